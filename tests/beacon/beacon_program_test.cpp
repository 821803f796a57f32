// The built velkor-beacon program, run as a separate process: its exit codes and where it
// writes results and refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs the program with arguments that need no quoting.
Outcome runProgram(const std::string& arguments) {
    const fs::path errPath =
        fs::temp_directory_path() / ("velkor-beacon-test-" + std::to_string(::getpid()) + ".err");
    const std::string command =
        std::string(VELKOR_BEACON_PROGRAM) + " " + arguments + " 2>" + errPath.string();
    Outcome outcome{-1, "", ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        outcome.out.append(chunk, got);
    }
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = readFile(errPath);
    fs::remove(errPath);
    return outcome;
}

struct Case {
    const char* arguments;
    int exitCode;
    const char* outPart;  // in the standard output
    const char* errPart;  // in the standard error
};

TEST(BeaconProgram, ExitCodesAndMessages) {
    const Case cases[] = {
        {"decode 3045", 0, "3045: aspect 3 limited to 45 km/h; switches the protection on\n", ""},
        {"encode restriction 45 60", 0, "-45060: restriction to 60 km/h, 45 m", ""},
        {"encode stop-aspect 1", 2, "", "aspect 1 cannot be made a stop aspect"},
        {"encode restriction 45 1000", 2, "", "999 km/h"},
        {"encode aspect 256 40", 2, "", "0 to 255"},
        {"encode aspect 12 1000", 2, "", "999 km/h"},
        {"encode restriction 2147483 649", 2, "", "-2147483648"},
        {"encode restriction -45 60", 2, "", "negative"},
        {"decode", 2, "", "N"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runProgram(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.out.find(c.outPart), std::string::npos) << c.arguments;
        EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.arguments;
        if (c.exitCode != 0) {
            EXPECT_EQ(outcome.out, "") << c.arguments;
        } else {
            EXPECT_EQ(outcome.err, "") << c.arguments;
        }
    }
}

}  // namespace
