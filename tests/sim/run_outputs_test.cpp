// What a run gives the user: the account, the chart and the trace agree with the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "example_support.h"
#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/account.h"
#include "sim/show/run_warnings.h"
#include "sim/show/run_words.h"
#include "sim/show/svg_chart.h"
#include "sim/show/trace_csv.h"
#include "sim/text/clock_text.h"

namespace velkor::sim {
namespace {

// Checks that the summary, account, chart and trace of a run agree with its recorded frames, and
// that runs which show less than expected give the right warnings. The frames are the reference:
// the number of times a flag comes on in them must equal the summary's counter and the number of
// bars in the chart. The text outputs are checked by counting substrings and matching line starts.
// The warning cases append their own scenario text to a common train section, run it and compare
// the whole list of warnings.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    // The search resumes one character further on, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// How often the flag comes on in the frames.
int risingEdges(const RunRecord& record, SampleFlag flag) {
    int edges = 0;
    // Starting from false makes a flag that is already on in the first frame count as one edge.
    // Off, on, on, off, on gives 2.
    bool was = false;
    for (const FrameSample& sample : record.samples) {
        edges += sample.has(flag) && !was ? 1 : 0;
        was = sample.has(flag);
    }
    return edges;
}

// SetUp reads and runs the demo anew for each test, so no test sees a record that another one
// changed.
class RunOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        scenario_ = testing::readExample("demo.toml");
        record_ = runScenario(scenario_);
    }

    Scenario scenario_;
    RunRecord record_;
};

TEST_F(RunOutputs, SummaryCountsEachApplicationOnce) {
    const RunSummary& s = record_.summary;
    EXPECT_EQ(s.approachWarnings, risingEdges(record_, kApproachWarning));
    EXPECT_EQ(s.serviceBrakes, risingEdges(record_, kServiceBrake));
    EXPECT_EQ(s.emergencyBrakes, risingEdges(record_, kEmergencyBrake));
    EXPECT_EQ(s.vigilanceAlarms, risingEdges(record_, kVigilanceAlarm));
    EXPECT_EQ(s.vigilanceTrips, risingEdges(record_, kVigilanceTrip));
    EXPECT_EQ(s.doorInterlocks, risingEdges(record_, kDoorInterlock));
    EXPECT_EQ(s.endTime, record_.samples.back().time);
    // The demo must set until_position, as it is dereferenced here unchecked. The train moves in
    // steps, so the last frame may lie beyond it.
    EXPECT_GE(s.endPosition, *scenario_.run.untilPosition);
}

TEST_F(RunOutputs, AccountTellsTheEventsInTimeOrder) {
    const std::string account = formatAccount(scenario_, record_);
    std::istringstream lines(account);
    std::string line;
    std::getline(lines, line);  // the heading
    std::vector<std::string> told;
    while (std::getline(lines, line) && !line.empty()) {
        told.push_back(line);
    }
    std::vector<const RunEvent*> expected;
    for (const RunEvent& event : record_.events) {
        if (event.kind != RunEvent::Kind::Handle) {
            expected.push_back(&event);
        }
    }
    ASSERT_EQ(told.size(), expected.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].rfind(clockText(expected[i]->time), 0), 0u) << told[i];
        const std::string text = eventText(scenario_, record_, *expected[i]);
        EXPECT_EQ(told[i].substr(told[i].size() - text.size()), text);
        if (i > 0) {
            EXPECT_LE(expected[i - 1]->time, expected[i]->time);
        }
    }
    // Handle moves only when asked for.
    EXPECT_EQ(count(account, "driver: power"), 0u);
    EXPECT_GT(
        count(formatAccount(scenario_, record_, AccountOptions{true, false}), "driver: power"), 0u);
}

TEST_F(RunOutputs, ChartHasALaneBarForEachTimeAFlagWasOn) {
    for (ChartAxis axis : {ChartAxis::Position, ChartAxis::Time}) {
        const std::string svg = drawChart(scenario_, record_, "Demo <1> & more", axis);
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
        EXPECT_EQ(count(svg, "Demo &lt;1&gt; &amp; more"), 1u);
        EXPECT_EQ(count(svg, "<title>Approach warning: "),
                  static_cast<std::size_t>(risingEdges(record_, kApproachWarning)));
        EXPECT_EQ(count(svg, "<title>Service brake: "),
                  static_cast<std::size_t>(risingEdges(record_, kServiceBrake)));
        EXPECT_EQ(count(svg, "<title>Vigilance alarm: "),
                  static_cast<std::size_t>(risingEdges(record_, kVigilanceAlarm)));
        EXPECT_EQ(count(svg, "<title>Doors open: "),
                  static_cast<std::size_t>(risingEdges(record_, kDoorsOpen)));
        EXPECT_EQ(count(svg, "<title>beacon at "), record_.beaconPassages.size());
        EXPECT_EQ(count(svg, "<title>signal "), record_.signals.size());
        // Each line is closed after its series' name, as each beacon mark after its own.
        EXPECT_GT(count(svg, "<path fill=\"none\""), 0u);
        EXPECT_EQ(count(svg, "<path fill=\"none\"") + record_.beaconPassages.size(),
                  count(svg, "</title></path>"));
        // S2 stood at stop as the train came up to it, and cleared before it passed.
        EXPECT_EQ(count(svg, ">S2 0→3</text>"), 1u);
    }
}

// The lanes show what happened even where no flag of their own was on: the emergency brake of
// a vigilance trip, a key 0 that cancelled a stop target, and doors open at a stand as a bar
// wider than a tick on a position axis.
TEST(RunChart, LanesShowTheTripsBrakeKeyZeroAndADwell) {
    struct Case {
        const char* file;
        const char* part;
    };
    const Case cases[] = {
        {"/vigilance-and-doors.toml", "<title>Emergency brake (vigilance trip): "},
        {"/vigilance-and-doors.toml", "width=\"8.0\" height=\"18.0\" fill=\"#2b8a3e\""},
        {"/../docs/examples/route-check.toml",
         "<title>key 0 at 08:03:00.0: the stop target and the hold after a stop cancelled"},
    };
    for (const Case& c : cases) {
        const ReadResult read = readScenarioFile(std::string(VELKOR_EXAMPLES_DIR) + c.file);
        ASSERT_TRUE(read.scenario) << read.error;
        const std::string svg =
            drawChart(*read.scenario, runScenario(*read.scenario), "Lanes", ChartAxis::Position);
        EXPECT_NE(svg.find(c.part), std::string::npos) << c.file << ": " << c.part;
    }
}

// The braking curves rise far above PMaxspeed away from their targets: they are drawn to the
// top of the speed axis, which goes no higher than a step above PMaxspeed and the train's
// top speed (a restriction 600 m on from a beacon at 110 km/h once stretched it to 250).
TEST(RunChart, TheSpeedAxisEndsNearPMaxspeed) {
    const ReadResult read =
        readScenarioFile(std::string(VELKOR_EXAMPLES_DIR) + "/../docs/examples/restriction.toml");
    ASSERT_TRUE(read.scenario) << read.error;
    const RunRecord record = runScenario(*read.scenario);
    const std::string svg = drawChart(*read.scenario, record, "Restriction", ChartAxis::Position);
    const std::regex tick(
        "<text class=\"tick\" x=\"[0-9.]+\" y=\"[0-9.]+\" "
        "text-anchor=\"end\">([0-9]+)<");
    double highest = 0.0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator();
         ++it) {
        highest = std::max(highest, std::stod((*it)[1]));
    }
    const double top =
        std::max(static_cast<double>(integerSetting(read.scenario->settings, "PMaxspeed", 120)),
                 record.summary.topSpeed);
    EXPECT_GE(highest, top);
    EXPECT_LE(highest, 1.3 * top) << "the axis ends at " << highest;
}

// Every signal and beacon label and lane name of a chart lies inside the picture, however
// wide it is drawn and wherever the stretch shown ends (here just beyond the restriction's
// beacon at 2700 m, whose long label would run off the right edge); the plot keeps at least
// half the width; a narrower chart has fewer ticks.
TEST_F(RunOutputs, ChartLabelsStayInsideThePictureAtAnyWidth) {
    const std::regex label(
        "<text class=\"(beaconlabel|signaltext|lane)\" x=\"([0-9.]+)\"[^>]*>([^<]*)<");
    const std::regex tick(
        "<text class=\"tick\" x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor=\"middle\">");
    for (const double width : {kDefaultChartWidth, 700.0, 360.0}) {
        for (const ChartWindow& window : {ChartWindow{}, ChartWindow{1000.0, 2750.0}}) {
            ChartScale scale;
            const std::string svg =
                drawChart(scenario_, record_, "Demo", ChartAxis::Position, window, &scale, width);
            EXPECT_EQ(scale.width, width);
            EXPECT_EQ(scale.plotRight, width - 40);
            EXPECT_GE(scale.plotRight - scale.plotLeft, width / 2) << "width " << width;
            std::size_t labels = 0;
            for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label);
                 it != std::sregex_iterator(); ++it, ++labels) {
                // The widest a character of the labels' fonts is drawn, on average.
                const double perCharacter = (*it)[1] == "beaconlabel" ? 6.4 : 7.5;
                const double x = std::stod((*it)[2]);
                const double size = perCharacter * static_cast<double>((*it)[3].length());
                // A lane's name ends at x, or starts there inside the lane on a narrow chart.
                const bool endsAtX =
                    (*it)[0].str().find("text-anchor=\"end\"") != std::string::npos;
                EXPECT_GE(endsAtX ? x - size : x, 0) << (*it)[0] << " at width " << width;
                EXPECT_LE(endsAtX ? x : x + size, width) << (*it)[0] << " at width " << width;
            }
            EXPECT_GT(labels, 2u);
            const auto ticks = static_cast<double>(std::distance(
                std::sregex_iterator(svg.begin(), svg.end(), tick), std::sregex_iterator()));
            EXPECT_LE(ticks, 1 + 10 * (width - 190) / 1090 * 1.5) << "width " << width;
        }
    }
}

TEST_F(RunOutputs, TraceHasARowPerFrameWithEveryColumn) {
    const std::string header = traceHeader();
    // One more column than commas: a header with 3 commas has 4 columns. No cell may hold a comma
    // itself, or the count of the rows goes wrong.
    const std::size_t columns = count(header, ",") + 1;
    std::string rows;
    for (const FrameSample& sample : record_.samples) {
        appendTraceRow(rows, sample);
    }
    EXPECT_EQ(count(rows, "\n"), record_.samples.size());
    EXPECT_EQ(count(rows, ","), record_.samples.size() * (columns - 1));
    // The first frame: the start, no curve yet (empty cells), the handles as set.
    std::string first;
    // Tied to the start time in demo.toml: 08:00:00 is 8 x 3600 x 1000 = 28800000 in the first
    // cell. The four commas after the second 0.000 enclose three empty cells.
    appendTraceRow(first, record_.samples.front());
    EXPECT_EQ(
        first.rfind(std::to_string(scenario_.train.startTime) + ",08:00:00.000,0.000,0.000,,,,", 0),
        0u)
        << first;
}

TEST_F(RunOutputs, ChartStaysWellFormedForTitlesThatAreNotUtf8) {
    const std::string svg = drawChart(
        scenario_, record_, "caf\xe9 \x01 Z\xc3\xbcrich \xc0\xaf \xed\xa0\x80", ChartAxis::Time);
    // Each byte that is no character of the file's UTF-8 becomes U+FFFD; the rest stays.
    EXPECT_NE(svg.find("caf\xEF\xBF\xBD \xEF\xBF\xBD Z\xc3\xbcrich \xEF\xBF\xBD\xEF\xBF\xBD "
                       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"),
              std::string::npos);
    for (const char bad : {'\xe9', '\x01', '\xc0', '\xed'}) {
        EXPECT_EQ(svg.find(bad), std::string::npos) << static_cast<int>(bad);
    }
}

// Keeps the order of the warnings, so the comparison with a case's list depends on order as well.
std::vector<std::string> warningTexts(const std::vector<RunWarning>& warnings) {
    std::vector<std::string> texts;
    for (const RunWarning& warning : warnings) {
        texts.push_back(warning.text);
    }
    return texts;
}

TEST_F(RunOutputs, TheDemoRunsWithoutWarnings) {
    EXPECT_EQ(runWarnings(scenario_, record_).size(), 0u);
}

// A short train and a run of a few minutes, with the route and driver each case gives.
struct WarningCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char* name;
    // Follows the keys of [train] directly, so it has to open with a table header; a bare key
    // would land in [train].
    const char* scenario;
    std::vector<std::string> warnings;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class RunWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(RunWarnings, SayWhatTheRunDidNotShow) {
    const std::string text = std::string(
                                 "[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = "
                                 "40\nbrake_deceleration = [1.0]\nemergency_deceleration = 4.0\n"
                                 "start_position = 100\n") +
                             GetParam().scenario;
    const ReadResult read = readScenarioText(text, "w.toml");
    ASSERT_TRUE(read.scenario) << read.error;
    const RunRecord record = runScenario(*read.scenario);
    EXPECT_EQ(warningTexts(runWarnings(*read.scenario, record)), GetParam().warnings)
        << formatAccount(*read.scenario, record);
}

// Expected by the four cases without [[driver.speed]] entries; with such entries the warning gives
// another cause or none.
constexpr const char* kNeverMoved =
    "the train never moved: the scenario gives the speed keeper no [[driver.speed]] entries";

// The value 3060 reads as 1000 x 3 + 60, aspect 3 and speed 60. NoAspectEntry fails it both ways:
// a value of 1, and a good value on type 26. In KeeperHeldAtAStand the stop lies at the start
// position and its dwell of 100 outlasts the run's 60. TwelveHourLimit cannot arrive: even 5 m/s
// for 43200 s covers only 216000 m of the 10000000 m. NothingToSay has a signal, a beacon and a
// speed entry, and expects an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunWarnings,
    ::testing::Values(
        WarningCase{"AspectEntryBehindTheStart",
                    "[run]\nuntil_time = 120\n[[route.beacon]]\nposition = 50\noptional = 3060\n",
                    {"the pattern protection never came on: the aspect-entry beacons lie behind "
                     "the start, and beacons behind the start are never passed",
                     kNeverMoved}},
        WarningCase{"AspectEntryNeverReached",
                    "[run]\nuntil_time = 60\n[[route.beacon]]\nposition = 5000\noptional = 3060\n",
                    {"the pattern protection never came on: the train never reached an "
                     "aspect-entry beacon (type 27, optional value 1000 x aspect + speed), the "
                     "only kind that switches it on",
                     kNeverMoved}},
        WarningCase{"NoAspectEntry",
                    "[run]\nuntil_time = 60\n[[route.beacon]]\nposition = 150\noptional = 1\n"
                    "[[route.beacon]]\nposition = 160\ntype = 26\noptional = 3060\n",
                    {"the pattern protection never came on: no beacon of the route is an aspect "
                     "entry (type 27, optional value 1000 x aspect + speed), the only kind that "
                     "switches it on",
                     kNeverMoved}},
        WarningCase{
            "ProtectionSwitchedOffInTheSettings",
            "[settings]\nPEnabled = 0\n[run]\nuntil_time = 60\n[[route.beacon]]\n"
            "position = 100\noptional = 3060\n",
            {"the pattern protection never came on: PEnabled is 0 in [settings]", kNeverMoved}},
        WarningCase{"KeeperHeldAtAStand",
                    "[run]\nuntil_time = 60\n[[route.beacon]]\nposition = 100\noptional = 3060\n"
                    "[[driver.speed]]\nfrom = 0\nspeed = 30\n[[driver.stop]]\nposition = 100\n"
                    "dwell = 100\n[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 3\n",
                    {"the train never moved"}},
        WarningCase{"HeldByTheProtectionWithoutSignals",
                    "[run]\nuntil_time = 60\n[[route.beacon]]\nposition = 100\noptional = 3060\n"
                    "[[driver.speed]]\nfrom = 0\nspeed = 30\n",
                    {"the train never moved: the protection's brake held it (in a section of "
                     "aspect 0, a stop aspect, or before the first signal, where the host reports "
                     "no aspect)"}},
        WarningCase{"TwelveHourLimit",
                    "[run]\nuntil_position = 1e7\nframe_step = 1000\n[[route.beacon]]\n"
                    "position = 100\noptional = 3060\n[[driver.speed]]\nfrom = 0\nspeed = 5\n"
                    "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 3\n",
                    {"the run stopped at the 12-hour limit of a run before it reached "
                     "until_position 10000000 m"}},
        WarningCase{"NothingToSay",
                    "[run]\nuntil_position = 300\n[[route.beacon]]\nposition = 100\n"
                    "optional = 3060\n[[driver.speed]]\nfrom = 0\nspeed = 30\n"
                    "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 3\n",
                    {}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::sim
