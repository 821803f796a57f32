// The driver who drives by the line (keeper = "line"): he keeps the line's limits with the
// whole train, the speed of each signal's aspect, stops short of a signal at stop and waits
// there until it clears; speed entries, where given, only lower what he keeps. (On this
// route his train then meets the protection as it leaves: the stop target taken at stop
// holds until its repeat, past where he stands.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "check_support.h"
#include "sim/run/line_keeper.h"
#include "sim/run/simulation.h"
#include "sim/show/run_words.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

// The well-placed route driven by the line: a 120 m train; B at 1500 m shows stop until
// 08:02:30, then aspect 5 (80 km/h); the line's 40 km/h from 2450 m to 2650 m. His speed
// entries and his stop are gone: two lines make his driver.
Scenario byTheLine(const std::string& extra = "") {
    std::string text = replaced(wellPlacedRoute(), "emergency_deceleration = 5.0",
                                "emergency_deceleration = 5.0\nlength = 120");
    text = replaced(text, "[driver]",
                    "[[route.limit]]\nfrom = 2450\nto = 2650\nspeed = 40\n\n[driver]\n"
                    "keeper = \"line\"");
    return readRoute(text.substr(0, text.find("braking = 1.5")) + "braking = 1.5\n" + extra);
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
    EXPECT_TRUE(signalsPassedAtStop(scenario, record).empty());
    // Stood short of B while it showed stop, near where he means to stand.
    double stoodAt = NAN;
    for (const FrameSample& s : record.samples) {
        if (s.time < 8 * 3600000 + 150000 && s.speed == 0.0 && s.position > 1000.0) {
            stoodAt = s.position;
        }
    }
    EXPECT_GT(stoodAt, 1500.0 - kStandShortOfSignal - 5.0);
    EXPECT_LT(stoodAt, 1500.0 - kStandShortOfSignal + 5.0);
    // The whole train under the limit until its rear has left it; the aspects' speeds.
    EXPECT_LE(highestWithin(record, 2450.0, 2650.0, 120.0), 40.5);
    EXPECT_GT(highestWithin(record, 2450.0, 2650.0, 120.0), 35.0);
    EXPECT_GT(record.summary.topSpeed, 70.0);
    EXPECT_LE(record.summary.topSpeed, 80.0);
}

TEST(LineKeeper, SpeedEntriesOnlyLowerWhatHeKeeps) {
    const Scenario scenario = byTheLine(
        "[[driver.speed]]\nfrom = 0\nspeed = 60\n"
        "[[driver.speed]]\nfrom = 2400\nspeed = 100\n");
    const RunRecord record = runScenario(scenario);
    EXPECT_LE(highestWithin(record, 0.0, 1400.0, 0.0), 61.0);
    EXPECT_LE(highestWithin(record, 2450.0, 2650.0, 120.0), 40.5);  // the line's, not 100
    EXPECT_LE(record.summary.topSpeed, 80.0);
    EXPECT_TRUE(signalsPassedAtStop(scenario, record).empty());
}

// Where no restriction holds him, a careless one keeps above the line's limit.
TEST(LineKeeper, ACarelessOneKeepsAboveTheLine) {
    Scenario scenario = byTheLine();
    scenario.driver.lineOver = 20.0;
    scenario.lineLimits.push_back({500.0, 700.0, 50.0, {}});
    Scenario plain = byTheLine();
    plain.lineLimits.push_back({500.0, 700.0, 50.0, {}});
    EXPECT_LE(highestWithin(runScenario(plain), 500.0, 700.0, 120.0), 50.0);
    EXPECT_GT(highestWithin(runScenario(scenario), 500.0, 700.0, 120.0), 55.0);
}

}  // namespace
}  // namespace velkor::sim
