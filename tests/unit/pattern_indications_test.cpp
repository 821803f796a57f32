// What the pattern protection shows and sounds, walked frame by frame: the distances it
// counts, the pattern lamp, the approach warning, the acknowledgement chime and the brake
// and warning alternations.
#include <optional>
#include <vector>

#include "pattern/pattern_state.h"
#include "settings/settings.h"
#include "support/pattern_fixture.h"

namespace velkor::testing {
namespace {

// Runs the protection through successive elapse frames and compares its stored state with what
// each returned frame shows and sounds. patternState carries over between frames, so the steps of
// a walk depend on their order and on the gaps between their times, which together with the speed
// give the distance run. The first frame after startAt repeats its time and runs none. A sound
// entry of 1 marks a frame in which the sound starts, and 2 a frame without a new start.
struct CountStep {
    int32_t time;
    float speed;
    double stopDistance;
    double restrictDistance;
    double immediateDistance;
    bool immediateActive;
};

using Distances = PatternTest;

// 36 km/h for 1000 ms is 10 m; backwards it is -10 m.
TEST_F(Distances, AreCountedDownForwardsAndGrowBackwards) {
    startAt(36.0f, 0);
    setStopTarget(0, 300.0f);
    setRestriction(20, 50);
    setImmediateZone(30.0f);
    learnAspect(kCurrentAspect, 100);
    // Stored values carry offsets: beacon 300 starts at 400 and zone 30 at 35. The restriction
    // stops at 100 and stays there even backwards. The zone goes from 5 to -5, remains active for
    // that frame, and is cleared to 0 in the next.
    const std::vector<CountStep> steps = {
        {0, 36.0f, 400, 120, 35, true},     {1000, 36.0f, 390, 110, 25, true},
        {2000, 36.0f, 380, 100, 15, true},  {3000, 36.0f, 370, 100, 5, true},
        {4000, 36.0f, 360, 100, -5, true},  {5000, 36.0f, 350, 100, 0, false},
        {6000, -36.0f, 360, 100, 0, false}, {7000, -36.0f, 370, 100, 0, false},
    };
    for (const CountStep& step : steps) {
        SCOPED_TRACE(step.time);
        const Frame frame = elapse(step.speed, step.time);
        EXPECT_EQ(patternState.stopDistance, step.stopDistance);
        EXPECT_EQ(patternState.restrictDistance, step.restrictDistance);
        EXPECT_EQ(patternState.immediateDistance, step.immediateDistance);
        EXPECT_EQ(patternState.immediateActive, step.immediateActive);
        EXPECT_EQ(frame.panel[80], step.immediateActive ? 1 : 0);
    }
}

// The restriction is not yet reached, so 10 m backwards lengthen it from 120 to 130, and the zone
// from 35 to 45. No stop target is set, and its distance of 0 must not grow into one.
TEST_F(Distances, GrowBackwardsOnlyWhileCounted) {
    startAt(-36.0f, 0);
    setRestriction(20, 50);
    setImmediateZone(30.0f);
    learnAspect(kCurrentAspect, 100);
    elapse(-36.0f, 0);
    elapse(-36.0f, 1000);
    EXPECT_EQ(patternState.stopDistance, 0.0);
    EXPECT_EQ(patternState.restrictDistance, 130.0);
    EXPECT_EQ(patternState.immediateDistance, 45.0);
}

struct StopEndCase {
    // 100 m are added on storing: -92 becomes 8 m, which 10 m of travel turn into -2, while -90
    // becomes 10 m and lands on 0.
    float stopBeacon;
    double afterOneFrame;  // 10 m later
    bool lampAfterOneFrame;
};

void PrintTo(const StopEndCase& c, std::ostream* os) {
    *os << "beacon " << c.stopBeacon;
}

class StopTargetEnd : public PatternTest, public ::testing::WithParamInterface<StopEndCase> {};

// A stop distance that falls below 0 keeps its value, and the lamp, for the frame; the next
// frame ends the target. One that lands on 0 ends it at once.
TEST_P(StopTargetEnd, CountsAsNoTargetFromTheValue0) {
    const StopEndCase& c = GetParam();
    startAt(36.0f, 0);
    setStopTarget(0, c.stopBeacon);
    learnAspect(kCurrentAspect, 100);
    EXPECT_EQ(elapse(36.0f, 0).sound[30], 1);
    const Frame crossing = elapse(36.0f, 1000);
    EXPECT_EQ(patternState.stopDistance, c.afterOneFrame);
    // There was no curve before this frame either, since a Margin of 10 leaves x at -2 or 0 from
    // the start. The lamp therefore follows the stop distance and not the curve.
    EXPECT_EQ(patternState.stopPattern, -1.0);
    EXPECT_EQ(crossing.panel[73], c.lampAfterOneFrame ? 1 : 0);
    // Sound 32 belongs to the frame in which the lamp goes out: at 1000 ms for beacon -90, one
    // frame later for -92.
    EXPECT_EQ(crossing.sound[32], c.lampAfterOneFrame ? 2 : 1);
    const Frame after = elapse(36.0f, 2000);
    EXPECT_EQ(patternState.stopDistance, 0.0);
    EXPECT_EQ(after.panel[73], 0);
    EXPECT_EQ(after.sound[32], c.lampAfterOneFrame ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Ends, StopTargetEnd,
                         ::testing::Values(StopEndCase{-92.0f, -2.0, true},
                                           StopEndCase{-90.0f, 0.0, false}));

struct LampCase {
    const char* name;
    int32_t currentLimit;
    // Also decides whether there is a target: left empty none is set, while 0 sets one whose
    // aspect means stop.
    std::optional<int32_t> targetLimit{};  // stop target for kTargetAspect learned so
    std::optional<int32_t> restrictionCode{};
    bool lit;
};

void PrintTo(const LampCase& c, std::ostream* os) {
    *os << c.name;
}

class PatternLamp : public PatternTest, public ::testing::WithParamInterface<LampCase> {};

TEST_P(PatternLamp, ShowsATargetBelowTheCurrentAspectOrARestriction) {
    const LampCase& c = GetParam();
    startAt(5.0f, 0);
    if (c.targetLimit) {
        // At 1000 m the curve is above 130 km/h, far from the train's 5, so the lamp depends on
        // the two aspect speeds: a target of 30 lights it under a current 40, but not under 30 or
        // 20.
        setStopTarget(kTargetAspect, 1000.0f);
        learnAspect(kTargetAspect, *c.targetLimit);
    }
    if (c.restrictionCode) {
        beacon(*c.restrictionCode);
    }
    learnAspect(kCurrentAspect, c.currentLimit);
    const Frame first = elapse(5.0f, 0);
    EXPECT_EQ(first.panel[73], c.lit ? 1 : 0);
    EXPECT_EQ(first.sound[30], c.lit ? 1 : 2);
    EXPECT_EQ(elapse(5.0f, 100).sound[30], 2) << "only when the lamp comes on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternLamp,
    ::testing::Values(LampCase{"NoTarget", 40, {}, {}, false},
                      LampCase{"TargetAspectSlowerThanTheCurrent", 40, 30, {}, true},
                      LampCase{"TargetAspectAsFastAsTheCurrent", 30, 30, {}, false},
                      LampCase{"TargetAspectFasterThanTheCurrent", 20, 30, {}, false},
                      LampCase{"TargetAspectMeansStop", 20, 0, {}, true},
                      LampCase{"RestrictionOnly", 40, {}, -40, true}),
    [](const ::testing::TestParamInfo<LampCase>& info) { return std::string(info.param.name); });

TEST_F(PatternTest, LampGoesOffWithItsSoundWhenKey0CancelsTheTarget) {
    startAt(5.0f, 0);
    setStopTarget(kTargetAspect, 1000.0f);
    learnAspect(kTargetAspect, 30);
    learnAspect(kCurrentAspect, 40);
    elapse(5.0f, 0);
    // The key acts between two frames. The next evaluation finds the target gone, puts the lamp
    // out and plays sound 32 once.
    KeyDown(0);
    const Frame off = elapse(5.0f, 100);
    EXPECT_EQ(off.panel[73], 0);
    EXPECT_EQ(off.sound[32], 1);
    EXPECT_EQ(off.sound[36], 2) << "key 0's sound is overwritten by the evaluation";
    EXPECT_EQ(elapse(5.0f, 200).sound[32], 2);
}

struct WarningCase {
    const char* name;
    int32_t currentLimit;
    // An unlearned target aspect is braked for down to 0. Beacon 131.5 stores 231.5 m, which
    // leaves 81.5 after the 100 and the 50, less than 72 + 10 = 82, so the warning comes; 132
    // leaves exactly 82 and stays quiet.
    int32_t targetSignal = 2;  // not learned unless targetLimit is given
    std::optional<int32_t> targetLimit{};
    std::optional<float> stopBeacon{};
    std::optional<int32_t> restrictionCode{};
    float speed = 36.0f;  // 36 km/h covers 50 m in five seconds
    bool warning = false;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class ApproachWarning : public PatternTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(ApproachWarning, ComesOnAtTheBrakingDistanceOrNearThePattern) {
    const WarningCase& c = GetParam();
    startAt(c.speed, 0);
    if (c.stopBeacon) {
        setStopTarget(c.targetSignal, *c.stopBeacon);
    }
    if (c.targetLimit) {
        learnAspect(c.targetSignal, *c.targetLimit);
    }
    // A restriction gets no Margin: 71 m less 50 leaves 21, under the 22 needed, while 72 m leaves
    // exactly 22 and does not warn. Its speed matters too: towards 40 km/h in 20 m, 35 stays quiet
    // although five seconds cover more than the way left, and 35.5 warns.
    if (c.restrictionCode) {
        beacon(*c.restrictionCode);
    }
    learnAspect(kCurrentAspect, c.currentLimit);
    const Frame frame = elapse(c.speed, 0);
    EXPECT_EQ(frame.panel[74], c.warning ? 1 : 0);
    // Sound 31 marks a change of the warning, so a start without one gives 2. The alternation test
    // below hears it again when the warning ends.
    EXPECT_EQ(frame.sound[31], c.warning ? 1 : 2);
    EXPECT_FALSE(patternState.serviceBrake || patternState.emergencyBrake);
}

// At 36 km/h and 18 (km/h)^2 per metre the braking distance to 0 is 72 m, plus the 10 m
// Margin; the way left after five seconds is stop distance - 100 - 50. To 30 km/h it is
// 22 m. Every case keeps the speed more than 5 km/h below its pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApproachWarning,
    ::testing::Values(
        WarningCase{.name = "StopTargetWithinBrakingDistance",
                    .currentLimit = 100,
                    .stopBeacon = 131.5f,
                    .warning = true},
        WarningCase{
            .name = "StopTargetAtBrakingDistance", .currentLimit = 100, .stopBeacon = 132.0f},
        WarningCase{.name = "StopTargetOfAHigherAspectIndex",
                    .currentLimit = 100,
                    .targetSignal = 6,
                    .stopBeacon = 131.5f},
        WarningCase{.name = "StopTargetAspectNotSlower",
                    .currentLimit = 100,
                    .targetLimit = 40,
                    .stopBeacon = 40.0f},
        WarningCase{.name = "RestrictionWithinBrakingDistance",
                    .currentLimit = 100,
                    .restrictionCode = -71030,
                    .warning = true},
        WarningCase{
            .name = "RestrictionAtBrakingDistance", .currentLimit = 100, .restrictionCode = -72030},
        WarningCase{.name = "RestrictionAt5BelowItsSpeed",
                    .currentLimit = 100,
                    .restrictionCode = -20040,
                    .speed = 35.0f},
        WarningCase{.name = "RestrictionAbove5BelowItsSpeed",
                    .currentLimit = 100,
                    .restrictionCode = -20040,
                    .speed = 35.5f,
                    .warning = true},
        WarningCase{.name = "At5BelowThePattern", .currentLimit = 40, .speed = 35.0f},
        WarningCase{
            .name = "Within5OfThePattern", .currentLimit = 40, .speed = 35.5f, .warning = true}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

struct SoundStep {
    int32_t time;
    int32_t first;   // sound 38 or 41
    int32_t second;  // sound 39 or 42
};

class SoundWalk : public PatternTest {
protected:
    // Emergency mode: the brake is applied at 50 km/h in a frame before time, so the frame at
    // time at standstill releases it and starts the chime.
    void applyEmergencyBrakeBefore(int32_t time) {
        settings.PEnabled.publish(2);
        startAt(50.0f, time - 100);
        keepTargetSignal(kTargetAspect);
        learnAspect(kCurrentAspect, 40);
        elapse(50.0f, time - 100);
        // ASSERT_TRUE returns from this function alone, which is why the function has to be void.
        ASSERT_TRUE(patternState.emergencyBrake);
    }

    // first and second are indexes into the frame's sounds. The speed holds for the whole walk, so
    // unless it is 0 the gaps between the steps also move the train towards its target.
    void walk(const std::vector<SoundStep>& steps, float speed, int first, int second) {
        for (const SoundStep& step : steps) {
            const Frame frame = elapse(speed, step.time);
            EXPECT_EQ(frame.sound[first], step.first) << "t=" << step.time;
            EXPECT_EQ(frame.sound[second], step.second) << "t=" << step.time;
        }
    }
};

// Counted from 10200, sound 39 is due from 250 ms on, so the step at 300 ms has it. A new cycle
// needs more than 500 ms: 10700 is exactly 500 and silent, while 10800 sounds 38 and becomes the
// new start, from which 11100 is again 300 ms.
TEST_F(SoundWalk, ChimeRepeatsInCyclesOf500msUntilAcknowledged) {
    applyEmergencyBrakeBefore(10200);
    walk({{10200, 1, 2},
          {10300, 2, 2},
          {10400, 2, 2},
          {10500, 2, 1},
          {10600, 2, 2},
          {10700, 2, 2},
          {10800, 1, 2},
          {10900, 2, 2},
          {11000, 2, 2},
          {11100, 2, 1}},
         0.0f, 38, 39);
    // 11400 lies 600 ms after the last start at 10800 and would open a new cycle, so its 2 shows
    // that the key ended the chime.
    KeyDown(1);
    EXPECT_FALSE(patternState.ackPending);
    walk({{11200, 2, 2}, {11300, 2, 2}, {11400, 2, 2}, {11500, 2, 2}}, 0.0f, 38, 39);
}

TEST_F(SoundWalk, ChimeWhoseStartLiesAheadOfTheHostTimeStaysInItsFirstPart) {
    applyEmergencyBrakeBefore(10200);
    walk({{10200, 1, 2}, {10500, 2, 1}}, 0.0f, 38, 39);
    // At 9000 the elapsed time is -1200, which is below 250, so the chime goes back to its first
    // part and sounds 38. The start stays at 10200: 10449 is silent and 10450 sounds 39.
    walk({{9000, 1, 2},
          {9500, 2, 2},
          {10000, 2, 2},
          {10449, 2, 2},
          {10450, 2, 1},
          {10700, 2, 2},
          {10701, 1, 2}},
         0.0f, 38, 39);
    // The new start is the time of the frame that went past 500 ms, not the old start plus 500, so
    // late frames shift the cycles that follow.
    EXPECT_EQ(patternState.chimeBase, 10701);
}

// The service brake held below a stop curve that it came from, at 50 km/h, more than 5 km/h
// below the curve: only the brake alternation runs.
TEST_F(SoundWalk, BrakeAlternationRunsInCyclesOf3000ms) {
    startAt(90.0f, 10000);
    setStopTarget(kTargetAspect, 360.0f);  // curve about 85 km/h
    learnAspect(kTargetAspect, 30);
    learnAspect(kCurrentAspect, 100);
    walk({{10000, 1, 2}}, 90.0f, 41, 42);
    ASSERT_TRUE(patternState.serviceBrake);
    // 11500 is half a cycle after the start and sounds 42; 13000 is exactly 3000 ms and quiet, and
    // 13500 opens the next cycle. The train covers about 56 m meanwhile, which lowers the curve to
    // about 79 km/h, still far above 50.
    walk({{10500, 2, 2},
          {11000, 2, 2},
          {11500, 2, 1},
          {12000, 2, 2},
          {12500, 2, 2},
          {13000, 2, 2},
          {13500, 1, 2},
          {14000, 2, 2}},
         50.0f, 41, 42);
    EXPECT_TRUE(patternState.serviceBrake);
    EXPECT_FALSE(patternState.approachWarning);
}

// 38 km/h is within 5 of the limit of 40 but not above it, so the warning runs without the brake.
// 14000 is the half of 4000 ms, 18000 is exactly 8000 and quiet, and 19000 starts the cycle anew.
TEST_F(SoundWalk, WarningAlternationRunsInCyclesOf8000msWhileTheWarningHolds) {
    startAt(38.0f, 10000);
    learnAspect(kCurrentAspect, 40);
    EXPECT_EQ(elapse(38.0f, 10000).sound[31], 1);
    walk({{11000, 2, 2},
          {13000, 2, 2},
          {14000, 2, 1},
          {15000, 2, 2},
          {18000, 2, 2},
          {19000, 1, 2},
          {20000, 2, 2}},
         38.0f, 41, 42);
    // 23000 is 4000 ms after the restart at 19000, just when sound 42 would be due. 30 km/h is
    // more than 5 below the limit and ends the warning first.
    const Frame off = elapse(30.0f, 23000);
    EXPECT_EQ(off.sound[31], 1);
    EXPECT_EQ(off.panel[74], 0);
    EXPECT_EQ(off.sound[42], 2) << "no alternation without the warning";
}

// Service brake and approach warning together share one cycle: the brake's 3000 ms keep
// the warning in its first part, so its sound 41 follows every sound 42 of the brake.
TEST_F(SoundWalk, SharedAlternationSoundsBothInTheSecondHalfOfEachCycle) {
    startAt(50.0f, 10000);
    learnAspect(kCurrentAspect, 40);
    // From 1500 ms on the brake turns to the second part and the warning, whose half is 4000 ms,
    // back to the first, so each frame from 11500 to 13000 has both sounds. 13500 is quiet because
    // the new cycle opens in the first part, where the warning left it; 15000 is 1500 ms later and
    // has the pair again.
    walk({{10000, 1, 2},
          {10500, 2, 2},
          {11000, 2, 2},
          {11500, 1, 1},
          {12000, 1, 1},
          {12500, 1, 1},
          {13000, 1, 1},
          {13500, 2, 2},
          {14000, 2, 2},
          {14500, 2, 2},
          {15000, 1, 1}},
         50.0f, 41, 42);
    EXPECT_TRUE(patternState.serviceBrake);
    EXPECT_TRUE(patternState.approachWarning);
}

}  // namespace
}  // namespace velkor::testing
