// The built velkor-beacon program, run as a separate process: its exit codes and where it
// writes results and refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The exit code is -1 when no pipe could be opened or the command did not end by exiting. Since no
// case expects -1, such a run fails its test. The two streams are kept apart because a test may
// require one of them to be empty.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Binary mode keeps every byte as written, and a file that cannot be opened reads as an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs the program with arguments that need no quoting.
Outcome runProgram(const std::string& arguments) {
    // popen hands back only the standard output, so the standard error takes a detour through a
    // file. The process id in its name keeps test programs that run at the same time from
    // overwriting each other's file.
    const fs::path errPath =
        fs::temp_directory_path() / ("velkor-beacon-test-" + std::to_string(::getpid()) + ".err");
    // A shell reads this line, so a case may use shell syntax: '' reaches the program as an empty
    // argument, and ">/dev/full" moves its standard output to a device that refuses every write.
    // Neither path is quoted, so both must be free of spaces.
    const std::string command =
        std::string(VELKOR_BEACON_PROGRAM) + " " + arguments + " 2>" + errPath.string();
    Outcome outcome{-1, "", ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char chunk[4096];
    std::size_t got;
    // The pipe is drained to its end before pclose; closing it early could cut off a program that
    // is still writing. The chunk carries no terminating zero, hence the append with a length.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        outcome.out.append(chunk, got);
    }
    // pclose waits for the command and returns a wait status, not the exit code: on Linux an exit
    // with 2 arrives as 512, from which WEXITSTATUS takes the 2. Only after this wait is the error
    // file complete, so it is read afterwards.
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = readFile(errPath);
    fs::remove(errPath);
    return outcome;
}

// Both parts are substrings, not whole texts. An empty part is found in any text and so checks
// nothing; the loop's own checks for silence cover those streams.
struct Case {
    const char* arguments;
    int exitCode;
    const char* outPart;  // in the standard output
    const char* errPart;  // in the standard error
};

// Rows worth tracing: "restriction 45 60" becomes -(45 x 1000 + 60) = -45060, and "restriction
// 2147483 649" would become -2147483649, one below the smallest 32-bit value, so it is refused.
// Exit code 2 marks a refused command line, 1 an answer that could not be written.
TEST(BeaconProgram, ExitCodesAndMessages) {
    const Case cases[] = {
        {"decode 3045", 0, "3045: aspect 3 limited to 45 km/h; switches the protection on\n", ""},
        {"encode restriction 45 60", 0, "-45060: restriction to 60 km/h, 45 m", ""},
        {"encode stop-aspect 1", 2, "",
         "velkor-beacon encode stop-aspect: cannot be coded: aspect 1 cannot be made a stop "
         "aspect"},
        {"encode restriction 45 1000", 2, "", "999 km/h"},
        {"encode aspect 256 40", 2, "", "0 to 255"},
        {"encode aspect 12 1000", 2, "", "999 km/h"},
        {"encode restriction 2147483 649", 2, "", "-2147483648"},
        {"encode restriction -45 60", 2, "", "negative"},
        {"decode", 2, "", "N is required"},
        // Every number is decimal: a leading 0 is no octal, 0x no hexadecimal.
        {"encode restriction 300 045", 0, "-300045: restriction to 45 km/h, 300 m", ""},
        {"decode 03045", 0, "3045: aspect 3 limited to 45 km/h", ""},
        {"decode 08", 0, "8: ignored", ""},
        {"decode +3045", 0, "3045: aspect 3", ""},
        {"decode 0x10", 2, "", "N: '0x10' is not a whole number in decimal digits"},
        {"decode 2147483648", 2, "", "2147483648 lies outside the 32-bit range"},
        {"encode aspect 3 4.5", 2, "", "SPEED: '4.5' is not a whole number in decimal digits"},
        {"encode stop-target --distance 0x1p4", 2, "",
         "--distance: '0x1p4' is not a number in decimal digits"},
        {"encode immediate-zone --distance nan", 2, "",
         "--distance: 'nan' is not a number in decimal digits"},
        {"encode immediate-zone --distance ''", 2, "",
         "--distance: '' is not a number in decimal digits"},
        {"encode immediate-zone --distance .5e1", 0, "beacon: type 27, distance 5, optional 2", ""},
        // The conventions every tool keeps.
        {"--version", 0, "velkor-beacon " VELKOR_PROJECT_VERSION "\n", ""},
        {"--help", 0, "Usage: velkor-beacon [OPTIONS] SUBCOMMAND", ""},
        {"encode --help", 0, "Exit codes:\n  0  the value is explained", ""},
        {"--bogus", 2, "",
         "velkor-beacon: unknown option --bogus; velkor-beacon --help lists the options\n"},
        {"decode --bogus 5", 2, "",
         "velkor-beacon decode: unknown option --bogus; velkor-beacon decode --help lists the "
         "options\n"},
        {"encode", 2, "", "velkor-beacon encode: say what to do: aspect, "},
        {"decode 1 2", 2, "", "unexpected argument 2"},
        {"", 2, "", "say what to do: decode, encode or place"},
        {"place restriction --from 90 --at 3200", 2, "", "--to is required"},
        {"place stop-target --from 90 --at 2200", 0, "position = 1596\noptional = 1\n", ""},
        {"encode stop-target --signal 0 --signal 1", 2, "", "--signal is given more than once"},
        {"decode 5 >/dev/full", 1, "",
         "velkor-beacon: cannot write the answer to the standard output: No space left on "
         "device"},
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a failure; the arguments in each
    // message tell which row it was.
    for (const Case& c : cases) {
        const Outcome outcome = runProgram(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.out.find(c.outPart), std::string::npos) << c.arguments;
        EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << c.arguments;
        // A failed run must leave the standard output empty, so that a caller who captures it
        // never takes a partial answer for a result. A successful run must in turn be silent on
        // the standard error.
        if (c.exitCode != 0) {
            EXPECT_EQ(outcome.out, "") << c.arguments;
            // One line, under the tool's name and the subcommand's.
            EXPECT_EQ(outcome.err.rfind("velkor-beacon", 0), 0u) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        } else {
            EXPECT_EQ(outcome.err, "") << c.arguments;
        }
    }
}

TEST(BeaconProgram, HelpNamesTheToolAndPutsEachEntryOnOneLine) {
    for (const char* command : {"--help", "encode --help", "encode stop-target --help"}) {
        const Outcome help = runProgram(command);
        // The program is started by its full build path, which must not show up in the usage line
        // in place of the tool's name.
        EXPECT_EQ(help.out.find(VELKOR_BEACON_PROGRAM), std::string::npos)
            << "the build path: " << help.out;
        EXPECT_EQ(velkor::testing::wrappedHelpLine(help.out), "") << command;
    }
}

}  // namespace
