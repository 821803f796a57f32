// What a run gives the user: the account, the chart and the trace agree with the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "example_support.h"
#include "sim/account.h"
#include "sim/clock_text.h"
#include "sim/simulation.h"
#include "sim/svg_chart.h"
#include "sim/trace_csv.h"

namespace velkor::sim {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// How often the flag comes on in the frames.
int risingEdges(const RunRecord& record, SampleFlag flag) {
    int edges = 0;
    bool was = false;
    for (const FrameSample& sample : record.samples) {
        edges += sample.has(flag) && !was ? 1 : 0;
        was = sample.has(flag);
    }
    return edges;
}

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
    EXPECT_GE(s.endPosition, *scenario_.run.untilPosition);
}

TEST_F(RunOutputs, AccountTellsTheEventsInTimeOrder) {
    const std::string account = formatAccount(record_);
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
        EXPECT_EQ(told[i].substr(told[i].size() - expected[i]->text.size()), expected[i]->text);
        if (i > 0) {
            EXPECT_LE(expected[i - 1]->time, expected[i]->time);
        }
    }
    // Handle moves only when asked for.
    EXPECT_EQ(count(account, "driver: power"), 0u);
    EXPECT_GT(count(formatAccount(record_, true), "driver: power"), 0u);
}

TEST_F(RunOutputs, ChartHasALaneBarForEachTimeAFlagWasOn) {
    for (ChartAxis axis : {ChartAxis::Position, ChartAxis::Time}) {
        const std::string svg = drawChart(record_, "Demo <1> & more", axis);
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
        EXPECT_EQ(count(svg, "<title>beacon at "), record_.beacons.size());
        EXPECT_EQ(count(svg, "<title>signal "), record_.signals.size());
        EXPECT_EQ(count(svg, "<polyline"), count(svg, "</polyline>"));
    }
}

TEST_F(RunOutputs, TraceHasARowPerFrameWithEveryColumn) {
    const std::string header = traceHeader();
    const std::size_t columns = count(header, ",") + 1;
    std::string rows;
    for (const FrameSample& sample : record_.samples) {
        appendTraceRow(rows, sample);
    }
    EXPECT_EQ(count(rows, "\n"), record_.samples.size());
    EXPECT_EQ(count(rows, ","), record_.samples.size() * (columns - 1));
    // The first frame: the start, no curve yet (empty cells), the handles as set.
    std::string first;
    appendTraceRow(first, record_.samples.front());
    EXPECT_EQ(
        first.rfind(std::to_string(scenario_.train.startTime) + ",08:00:00.000,0.000,0.000,,,,", 0),
        0u)
        << first;
}

}  // namespace
}  // namespace velkor::sim
