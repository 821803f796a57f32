// A recorded run, replayed by velkor-replay against the shared library, gives the same
// handle commands and panel and sound values that the run saw in-process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/transcript.h"
#include "example_support.h"
#include "sim/output_file.h"
#include "sim/plugin_host.h"
#include "sim/simulation.h"

namespace velkor::sim {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> runAndCapture(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return lines;
    }
    std::string text;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        text.append(chunk, got);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class RecordedRun : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedRun, ReplaysToTheSamePanelAndSoundValues) {
    const Scenario scenario = testing::readExample(GetParam());
    script::CallScript recording;
    std::vector<std::string> seen;
    RunOptions options;
    options.recording = &recording;
    options.observer = [&seen](const HandleCommand& command, const int32_t* panel,
                               const int32_t* sound) {
        seen.push_back(script::formatElapseLine(command, panel, sound));
    };
    runScenario(scenario, options);

    const fs::path script =
        fs::temp_directory_path() /
        ("velkor-sim-test-" + std::to_string(::getpid()) + "-" + GetParam() + ".calls");
    std::string error;
    ASSERT_TRUE(writeOutputFile(script.string(), callScriptText(recording), error)) << error;
    const std::vector<std::string> transcript = runAndCapture(
        std::string(VELKOR_REPLAY) + " " + VELKOR_PLUGIN + " '" + script.string() + "'");
    fs::remove(script);

    std::vector<std::string> replayed;
    for (const std::string& line : transcript) {
        if (line.rfind("E ", 0) == 0) {
            replayed.push_back(line);
        }
    }
    ASSERT_EQ(replayed.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(replayed[i], seen[i]) << "frame " << i;
    }
    // The settings file the recording gives the library is the one it keeps: the library
    // loaded with exactly the run's settings and had nothing to add.
    std::vector<std::string> expectedFile{"module-ini"};
    for (const std::string& line : *recording.moduleIni) {
        expectedFile.push_back("| " + line);
    }
    const auto fileStart = std::find(transcript.begin(), transcript.end(), "module-ini");
    ASSERT_NE(fileStart, transcript.end());
    EXPECT_EQ(
        std::vector<std::string>(fileStart, fileStart + static_cast<long>(expectedFile.size())),
        expectedFile);
}

INSTANTIATE_TEST_SUITE_P(Examples, RecordedRun,
                         ::testing::Values("demo.toml", "careless-approach.toml",
                                           "speed-restriction.toml", "vigilance-and-doors.toml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '.'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// A real setting that the file's six decimals cannot hold is run with the value the file
// gives, so the recording replays alike.
TEST(RecordedSettings, RealSettingsRunAsTheFileStoresThem) {
    EXPECT_EQ(realAsStored(2.4), 2.4);
    EXPECT_EQ(realAsStored(2.123456789), 2.123457);
    std::vector<SettingValue> values{{"Pdecelerate", 0, 2.123456789}, {"PMaxspeed", 95, 0.0}};
    const std::vector<std::string> lines = moduleIniLines(values);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pdecelerate=2.123457"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PMaxspeed=95"), lines.end());
}

}  // namespace
}  // namespace velkor::sim
