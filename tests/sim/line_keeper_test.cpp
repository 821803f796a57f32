// The driver who drives by the line (keeper = "line"): he keeps the line's limits with the
// whole train, the speed of each signal's aspect, stops short of a signal at stop and waits
// there until it clears; speed entries, where given, only lower what he keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim {
namespace {

// A 120 m train; B at 1500 m shows stop until 08:03:00, then aspect 3 (50 km/h); C at 2500 m
// aspect 5 (80 km/h); the line's 40 km/h from 3000 m to 3300 m. No speed entry, no stop.
constexpr const char* kByTheLine = R"(title = "By the line"
[train]
power_acceleration = [1.0, 2.0, 3.0]
full_acceleration_up_to = 40
brake_deceleration = [1.0, 2.0, 3.0, 4.0]
emergency_deceleration = 5.0
rolling_resistance = 0.03
start_time = 08:00:00
length = 120
brake_build_up = 1.5

[settings]
PMaxspeed = 90

[run]
frame_step = 50
until_position = 4000

[[route.signal]]
name = "A"
position = 0
aspect = 5

[[route.signal]]
name = "B"
position = 1500
aspect = 0
changes = [{ time = 08:03:00, aspect = 3 }]

[[route.signal]]
name = "C"
position = 2500
aspect = 5

[[route.beacon]]
position = 10
optional = 5080

[[route.beacon]]
position = 11
optional = 3050

[[route.limit]]
from = 3000
to = 3300
speed = 40

[driver]
keeper = "line"
braking = 1.5
)";

Scenario byTheLine(const std::string& extra = "") {
    const ReadResult read = readScenarioText(std::string(kByTheLine) + extra, "line.toml");
    EXPECT_TRUE(read.scenario) << read.error;
    return read.scenario.value_or(Scenario{});
}

// The highest speed of the run while the train's front is past `from` and its rear before `to`.
double highestWithin(const RunRecord& record, double from, double to, double length) {
    double highest = 0.0;
    for (const FrameSample& s : record.samples) {
        if (s.position >= from && s.position - length < to) {
            highest = std::max(highest, std::fabs(s.speed));
        }
    }
    return highest;
}

TEST(LineKeeper, KeepsTheLineAndTheAspectsAndWaitsAtAStopSignal) {
    const Scenario scenario = byTheLine();
    const RunRecord record = runScenario(scenario);
    EXPECT_EQ(record.summary.end, RunEnd::Position);
    EXPECT_TRUE(record.summary.signalsPassedAtStop.empty());
    EXPECT_EQ(record.summary.serviceBrakes + record.summary.emergencyBrakes, 0);
    // Stood short of B while it showed stop, near where he means to stand.
    double stoodAt = NAN;
    for (const FrameSample& s : record.samples) {
        if (s.time < 8 * 3600000 + 3 * 60000 && s.speed == 0.0 && s.position > 1000.0) {
            stoodAt = s.position;
        }
    }
    EXPECT_GT(stoodAt, 1500.0 - 15.0);
    EXPECT_LT(stoodAt, 1500.0 - 5.0);
    // The whole train under the limit until its rear has left it; the aspects' speeds.
    EXPECT_LE(highestWithin(record, 3000.0, 3300.0, 120.0), 40.5);
    EXPECT_GT(highestWithin(record, 3000.0, 3300.0, 120.0), 35.0);
    EXPECT_LE(highestWithin(record, 1500.0, 2500.0, 0.0), 50.0);
    EXPECT_GT(record.summary.topSpeed, 70.0);
    EXPECT_LE(record.summary.topSpeed, 80.0);
}

TEST(LineKeeper, SpeedEntriesOnlyLowerWhatHeKeeps) {
    const Scenario scenario = byTheLine(
        "[[driver.speed]]\nfrom = 0\nspeed = 60\n"
        "[[driver.speed]]\nfrom = 2600\nspeed = 100\n");
    const RunRecord record = runScenario(scenario);
    EXPECT_LE(highestWithin(record, 0.0, 1400.0, 0.0), 61.0);
    EXPECT_LE(highestWithin(record, 3000.0, 3300.0, 120.0), 40.5);  // the line's, not 100
    EXPECT_LE(record.summary.topSpeed, 80.0);
    EXPECT_TRUE(record.summary.signalsPassedAtStop.empty());
}

TEST(LineKeeper, ACarelessOneKeepsAboveTheLine) {
    Scenario scenario = byTheLine();
    scenario.driver.lineOver = 20.0;
    const RunRecord record = runScenario(scenario);
    EXPECT_GT(highestWithin(record, 3000.0, 3300.0, 120.0), 50.0);
}

}  // namespace
}  // namespace velkor::sim
