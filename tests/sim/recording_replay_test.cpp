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
#include "sim/command/output_file.h"
#include "sim/run/plugin_host.h"
#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/account.h"
#include "sim/show/trace_csv.h"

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

// Runs the scenario recording its calls, replays the recording with velkor-replay against
// the shared library and requires the same handle commands and panel and sound values,
// frame by frame.
void expectReplaysAlike(const Scenario& scenario, const std::string& name) {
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
        ("velkor-sim-test-" + std::to_string(::getpid()) + "-" + name + ".calls");
    OutputSet outputs;
    OutputFile& file = outputs.add(script.string());
    ASSERT_TRUE(outputs.open()) << outputs.error();
    file.write(script::callScriptText(recording));
    ASSERT_TRUE(outputs.commit()) << outputs.error();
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

class RecordedRun : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedRun, ReplaysToTheSamePanelAndSoundValues) {
    expectReplaysAlike(testing::readExample(GetParam()), GetParam());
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

// A run from 23:59:30 on into the next day: the host time goes on past 24:00:00 without a
// step back, the run goes frame for frame as the same run at noon (the vigilance device
// counts its minute across midnight), and the recording replays alike.
Scenario vigilanceRunFrom(const std::string& start, const std::string& end) {
    const ReadResult read = readScenarioText(
        "[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = 40\n"
        "brake_deceleration = [1.0, 2.0]\nemergency_deceleration = 4.0\nstart_speed = 60\n"
        "start_time = " +
            start + "\n[settings]\nEBEnabled = 1\n[run]\nuntil_time = " + end +
            "\n[driver]\nkeeper = \"off\"\n[[route.signal]]\nname = \"A\"\nposition = 0\n"
            "aspect = 3\n[[route.beacon]]\nposition = 0\noptional = 3090\n",
        "midnight.toml");
    EXPECT_TRUE(read.scenario) << read.error;
    return read.scenario.value_or(Scenario{});
}

TEST(RunPastMidnight, GoesAsAtNoonAndReplaysAlike) {
    const Scenario night = vigilanceRunFrom("23:59:30", "00:01:30");
    const Scenario noon = vigilanceRunFrom("11:59:30", "12:01:30");
    const RunRecord atNight = runScenario(night);
    const RunRecord atNoon = runScenario(noon);
    constexpr int32_t kMidnight = 24 * 3600 * 1000;
    constexpr int32_t kTwelveHours = 12 * 3600 * 1000;
    EXPECT_EQ(atNight.samples.front().time, kMidnight - 30 * 1000);
    EXPECT_EQ(atNight.samples.back().time, kMidnight + 90 * 1000);
    ASSERT_EQ(atNight.samples.size(), atNoon.samples.size());
    for (std::size_t i = 0; i < atNight.samples.size(); ++i) {
        FrameSample shifted = atNoon.samples[i];
        shifted.time += kTwelveHours;
        std::string nightRow;
        std::string noonRow;
        appendTraceRow(nightRow, atNight.samples[i]);
        appendTraceRow(noonRow, shifted);
        ASSERT_EQ(nightRow, noonRow) << "frame " << i;
    }
    // The run shows the vigilance alarm and trip, and they fall after midnight.
    EXPECT_EQ(atNight.summary.vigilanceTrips, 1);
    const auto alarm =
        std::find_if(atNight.samples.begin(), atNight.samples.end(),
                     [](const FrameSample& sample) { return sample.has(kVigilanceAlarm); });
    ASSERT_NE(alarm, atNight.samples.end());
    EXPECT_GT(alarm->time, kMidnight);
    const auto atMidnight =
        std::find_if(atNight.samples.begin(), atNight.samples.end(),
                     [](const FrameSample& sample) { return sample.time == kMidnight; });
    ASSERT_NE(atMidnight, atNight.samples.end());
    std::string row;
    appendTraceRow(row, *atMidnight);
    EXPECT_EQ(row.rfind("86400000,24:00:00.000,", 0), 0u) << row;
    EXPECT_NE(formatSummary(night, atNight).find("(23:59:30 to 24:01:30)"), std::string::npos)
        << formatSummary(night, atNight);
    expectReplaysAlike(night, "midnight");
}

// A real setting that the file's six decimals cannot hold is run with the value the file
// gives, so the recording replays alike.
TEST(RecordedSettings, RealSettingsRunAsTheFileStoresThem) {
    EXPECT_EQ(realAsStored(2.4), 2.4);
    EXPECT_EQ(realAsStored(2.123456789), 2.123457);
    std::vector<SettingValue> values{{"Pdecelerate", 0, 2.123456789, {}},
                                     {"PMaxspeed", 95, 0.0, {}}};
    const std::vector<std::string> lines = moduleIniLines(values);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pdecelerate=2.123457"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PMaxspeed=95"), lines.end());
}

}  // namespace
}  // namespace velkor::sim
