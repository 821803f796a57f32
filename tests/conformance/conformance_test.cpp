// Replays every call script of a folder against a build of the plug-in through
// velkor-replay, one process per script, and requires the expected transcript byte for
// byte. The replayer may be a command (for instance a Windows build under Wine).
//
//   velkor_conformance_test --replay=COMMAND --plugin=LIBRARY --scripts=FOLDER [--under-wine]
//
// --under-wine: the replayer runs under Wine, which on a loaded machine now and then fails
// to start a program. A replay that Wine failed to start is then made once more; a failure
// on both tries fails the test, and the retry is reported on the standard error and as a
// test property. A failure of velkor-replay itself is never retried.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/call_script_folder.h"
#include "support/shell_command.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;
using velkor::testing::runToolLine;
using velkor::testing::shellQuoted;
using velkor::testing::ToolRun;
using velkor::testing::wineFailedToStart;

namespace {

std::string replayCommand;
std::string pluginPath;
std::string scriptsFolder;
bool underWine = false;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> scriptNames() {
    return velkor::testing::callScriptNames(scriptsFolder);
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, TranscriptMatchesExpected) {
    const fs::path script = fs::path(scriptsFolder) / (GetParam() + ".calls");
    const fs::path expectedPath = fs::path(scriptsFolder) / (GetParam() + ".expected");
    ASSERT_TRUE(fs::exists(expectedPath)) << "no expected transcript " << expectedPath;
    const std::string command =
        replayCommand + " " + shellQuoted(pluginPath) + " " + shellQuoted(script.string());
    ToolRun run = runToolLine(fs::current_path(), command);
    if (underWine && wineFailedToStart(run)) {
        std::fprintf(stderr, "Wine failed to start velkor-replay on %s (status %d): trying again\n",
                     script.string().c_str(), run.exitCode);
        ::testing::Test::RecordProperty("retried_after_status", run.exitCode);
        run = runToolLine(fs::current_path(), command);
    }
    ASSERT_EQ(run.exitCode, 0) << "velkor-replay failed on " << script << ": " << run.err;
    const std::string& actual = run.out;
    const std::string expected = readFile(expectedPath);
    if (actual == expected) {
        return;
    }
    const std::vector<std::string> actualLines = splitLines(actual);
    const std::vector<std::string> expectedLines = splitLines(expected);
    const std::size_t common = std::min(actualLines.size(), expectedLines.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (actualLines[i] != expectedLines[i]) {
            FAIL() << script << ": transcript line " << i + 1
                   << " differs\n  expected: " << expectedLines[i]
                   << "\n  actual:   " << actualLines[i];
        }
    }
    FAIL() << script << ": transcript has " << actualLines.size() << " lines, expected "
           << expectedLines.size() << " (line ends or a missing last line end may differ)";
}

INSTANTIATE_TEST_SUITE_P(Scripts, Conformance, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return velkor::testing::testNameOfScript(info.param);
                         });

TEST(ConformanceFolder, HoldsScripts) {
    EXPECT_FALSE(scriptNames().empty()) << "no call scripts in " << scriptsFolder;
}

}  // namespace

int main(int argc, char** argv) {
    // The folder must be known before the tests are registered.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&](const std::string& prefix) { return argument.substr(prefix.size()); };
        if (argument.rfind("--replay=", 0) == 0) {
            replayCommand = value("--replay=");
        } else if (argument.rfind("--plugin=", 0) == 0) {
            pluginPath = value("--plugin=");
        } else if (argument.rfind("--scripts=", 0) == 0) {
            scriptsFolder = value("--scripts=");
        } else if (argument == "--under-wine") {
            underWine = true;
        }
    }
    if (replayCommand.empty() || pluginPath.empty() || scriptsFolder.empty()) {
        std::fprintf(
            stderr, "usage: %s --replay=COMMAND --plugin=LIBRARY --scripts=FOLDER [--under-wine]\n",
            argv[0]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
