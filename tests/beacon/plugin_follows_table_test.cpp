// The plug-in's beacon handling acts on each optional value as the shared code table
// decodes it, at every boundary of the table.
#include <cstdint>
#include <limits>
#include <vector>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_state.h"
#include "support/plugin_fixture.h"

namespace velkor::testing {
namespace {

using PluginFollowsTable = PluginTest;

// Takes both ends of each table range and, where there is room, the values just inside them, so an
// off-by-one at either edge shows. A range of a single value is listed twice, which only repeats a
// check, since the test starts from a fresh state for each value.
std::vector<int32_t> boundaryValues() {
    std::vector<int32_t> values;
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        values.push_back(range.lowest);
        values.push_back(range.highest);
        // Only from a difference of 3 are the two inner values distinct: 10 to 13 adds 11 and 12,
        // while 10 to 12 adds nothing.
        if (range.highest - range.lowest > 2) {
            values.push_back(range.lowest + 1);
            values.push_back(range.highest - 1);
        }
    }
    // Picked by hand, on top of what the table yields.
    for (int32_t optional : {3045, 5000, -45060, -60, -1000}) {
        values.push_back(optional);
    }
    return values;
}

// The expected effect comes from decodeBeaconCode, so this holds the plug-in to the table; it does
// not check the table's own contents.
TEST_F(PluginFollowsTable, EachBoundaryValueActsAsItsKind) {
    constexpr float kBeaconDistance = 250.0f;
    constexpr int32_t kBeaconSignal = 4;
    for (int32_t optional : boundaryValues()) {
        // Each value needs the same start, or the effect of one beacon would carry over into the
        // next check.
        resetPluginState();
        startTrain();
        beacon(2010);          // aspect 2 at 10 km/h: protection on
        beacon(-20030, 0.0f);  // restriction ignored at standstill, so none yet
        elapse(20.0f, 1000);   // moving from here on
        beacon(-20030);        // restriction 30 km/h, 20 m ahead
        // A copy, taken before the beacon under test; `after` below is a reference to the live
        // state.
        const PatternState before = patternState;
        beacon(optional, kBeaconDistance, kBeaconSignal);
        const PatternState& after = patternState;
        const BeaconCode code = decodeBeaconCode(optional);
        const auto aspect = static_cast<std::size_t>(code.aspect);
        switch (code.range->kind) {
            case BeaconKind::AspectEntry:
                EXPECT_EQ(after.aspectSpeed[aspect], code.speed) << optional;
                EXPECT_EQ(after.aspectStop[aspect], code.speed == 0) << optional;
                EXPECT_TRUE(after.active) << optional;
                break;
            case BeaconKind::RestrictionTarget:
                // The stored distance is 100 m longer than the decoded one: 20 m ahead is kept as
                // 120.
                EXPECT_EQ(after.restrictDistance, 100.0 + code.metresAhead) << optional;
                EXPECT_EQ(after.restrictSpeed, code.speed) << optional;
                break;
            case BeaconKind::ClearRestriction:
                EXPECT_EQ(after.restrictDistance, 0.0) << optional;
                EXPECT_EQ(after.restrictSpeed, 0.0) << optional;
                break;
            case BeaconKind::SwitchOff:
                EXPECT_FALSE(after.active) << optional;
                EXPECT_EQ(after.restrictDistance, 0.0) << optional;
                EXPECT_EQ(after.aspectSpeed, before.aspectSpeed) << optional;
                break;
            case BeaconKind::StopTarget:
                EXPECT_EQ(after.targetSignal, kBeaconSignal) << optional;
                // The margin here is also 100 m, so a beacon distance of 250 gives 350.
                EXPECT_EQ(after.stopDistance, kBeaconDistance + 100.0) << optional;
                break;
            case BeaconKind::ImmediateZone:
                EXPECT_EQ(after.immediateDistance, kBeaconDistance + 5.0) << optional;
                break;
            case BeaconKind::Ignored:
                // The setup left protection on and a restriction set, so a beacon that wrongly
                // cleared either would be caught here.
                EXPECT_EQ(after.aspectSpeed, before.aspectSpeed) << optional;
                EXPECT_EQ(after.aspectStop, before.aspectStop) << optional;
                EXPECT_EQ(after.active, before.active) << optional;
                EXPECT_EQ(after.restrictDistance, before.restrictDistance) << optional;
                EXPECT_EQ(after.stopDistance, before.stopDistance) << optional;
                EXPECT_EQ(after.immediateDistance, before.immediateDistance) << optional;
                break;
        }
    }
}

// No time elapses after startTrain, so the train still stands when the beacon arrives.
TEST_F(PluginFollowsTable, MovingKindsDoNothingAtStandstill) {
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        if (!range.onlyWhileMoving) {
            continue;
        }
        resetPluginState();
        startTrain();
        beacon(2010);
        const PatternState before = patternState;
        // One value stands for the whole range. With 300 m passed in, a stop target taken by
        // mistake would be stored as 400.
        beacon(range.highest, 300.0f, 3);
        EXPECT_EQ(patternState.stopDistance, before.stopDistance) << range.name;
        EXPECT_EQ(patternState.immediateDistance, before.immediateDistance) << range.name;
        EXPECT_EQ(patternState.restrictDistance, before.restrictDistance) << range.name;
        EXPECT_EQ(patternState.restrictSpeed, before.restrictSpeed) << range.name;
    }
}

}  // namespace
}  // namespace velkor::testing
