// When the pattern protection applies its service or emergency brake, and when it releases
// them again: at standstill, after falling below the pattern, with the post-stop limit.
#include <optional>

#include "pattern/pattern_state.h"
#include "settings/settings.h"
#include "support/pattern_fixture.h"

namespace velkor::testing {
namespace {

constexpr int32_t kEmergencyNotch = 9;  // startTrain's 8 service notches plus one
// Has to differ from kCurrentAspect, because tests teach both in one run and the later limit would
// otherwise overwrite the earlier one.
constexpr int32_t kStoppingAspect = 6;  // learned as a stop aspect where a test needs one

// What a single evaluation applies, judged mainly by its sounds. Service does not promise that the
// brake is still set when the frame ends.
enum class Applied { None, Service, Emergency };

struct ApplicationCase {
    const char* name;
    int32_t mode;          // PEnabled
    int32_t currentLimit;  // km/h of the current aspect; 0 makes it a stop aspect
    bool released = false;
    bool targetStops = true;  // target aspect 0 (stop after a reset), else one limited to 30
    float speed;
    Applied applied;
};

void PrintTo(const ApplicationCase& c, std::ostream* os) {
    *os << c.name;
}

class BrakeApplication : public PatternTest,
                         public ::testing::WithParamInterface<ApplicationCase> {};

// The setup order matters: the mode is published before the start, and the aspects are learned
// before the key and the frame that depend on them. The frame uses the same time as the start, so
// no distance runs and the speed alone decides.
TEST_P(BrakeApplication, FollowsTheRulesOfOverspeedStopAspectsAndMode) {
    const ApplicationCase& c = GetParam();
    settings.PEnabled.publish(c.mode);
    startAt(c.speed, 1000);
    // Left alone, the target aspect means stop. It has to be kept and given a limit before the
    // rule for slow approaches to a stop can be ruled out.
    if (!c.targetStops) {
        keepTargetSignal(kTargetAspect);
        learnAspect(kTargetAspect, 30);
    }
    learnAspect(kCurrentAspect, c.currentLimit);
    if (c.released) {
        // The key releases only at a stop aspect, so the current limit of 0 must be learned first.
        // The assertion keeps a case from passing without its release.
        KeyDown(0);
        ASSERT_TRUE(patternState.released);
    }
    const Frame frame = elapse(c.speed, 1000);
    // On sounds 33 and 34, 1 plays once and 2 leaves the sound unchanged. On sound 35, -1 rings
    // the bell in a loop and -10000 stops it.
    switch (c.applied) {
        case Applied::None:
            EXPECT_EQ(frame.sound[33], 2);
            EXPECT_EQ(frame.sound[34], 2);
            EXPECT_EQ(frame.sound[35], -10000);
            EXPECT_FALSE(patternState.serviceBrake);
            EXPECT_FALSE(patternState.emergencyBrake);
            break;
        // Both one-shot sounds play and the bell stays off. The service flag is not checked, since
        // a slow overspeed can set and release it within the same frame.
        case Applied::Service:
            EXPECT_EQ(frame.sound[33], 1);
            EXPECT_EQ(frame.sound[34], 1);
            EXPECT_EQ(frame.sound[35], -10000);
            EXPECT_FALSE(patternState.emergencyBrake);
            break;
        case Applied::Emergency:
            EXPECT_EQ(frame.sound[33], 1);
            // Sound 34 belongs to the service application, so it stays unchanged here while the
            // bell rings.
            EXPECT_EQ(frame.sound[34], 2);
            EXPECT_EQ(frame.sound[35], -1);
            EXPECT_TRUE(patternState.emergencyBrake);
            EXPECT_EQ(frame.panel[76], 1);
            break;
    }
}

// Overspeed brakes only in modes 1 and 2, and only strictly above the pattern: 40 at a limit of 40
// applies nothing. A stop aspect, and a speed over the pattern but below 25 towards a stopping
// target, bring the emergency brake even in mode 3. With the release, 15 km/h still passes at a
// stop aspect and 20 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrakeApplication,
    ::testing::Values(
        ApplicationCase{"ServiceModeOverspeed", 1, 40, false, true, 50.0f, Applied::Service},
        ApplicationCase{"ServiceModeAtThePattern", 1, 40, false, true, 40.0f, Applied::None},
        ApplicationCase{"EmergencyModeOverspeed", 2, 40, false, true, 50.0f, Applied::Emergency},
        ApplicationCase{"OtherModeOverspeed", 3, 40, false, true, 50.0f, Applied::None},
        ApplicationCase{"NegativeModeOverspeed", -1, 40, false, true, 50.0f, Applied::None},
        ApplicationCase{"StopAspectAtStandstill", 1, 0, false, true, 0.0f, Applied::Emergency},
        ApplicationCase{"StopAspectInOtherMode", 3, 0, false, true, 0.0f, Applied::Emergency},
        ApplicationCase{"ReleasedAbove15", 3, 0, true, true, 20.0f, Applied::Emergency},
        ApplicationCase{"ReleasedAt15", 1, 0, true, true, 15.0f, Applied::None},
        ApplicationCase{"StoppingTargetBelow25", 1, 20, false, true, 24.5f, Applied::Emergency},
        ApplicationCase{"StoppingTargetAt25", 1, 20, false, true, 25.0f, Applied::Service},
        ApplicationCase{"StoppingTargetInOtherMode", 3, 20, false, true, 24.0f, Applied::Emergency},
        ApplicationCase{"NonStoppingTargetBelow25", 1, 20, false, false, 24.0f, Applied::Service},
        ApplicationCase{"NonStoppingTargetInOtherMode", 3, 20, false, false, 24.0f, Applied::None}),
    [](const ::testing::TestParamInfo<ApplicationCase>& info) {
        return std::string(info.param.name);
    });

using BrakeIntervention = PatternTest;

// The two flags are independent. The emergency application does not clear the service flag, so
// both lamps are lit and the handle rule must let emergency win.
TEST_F(BrakeIntervention, EmergencyApplicationLeavesTheServiceBrakeSet) {
    startAt(50.0f, 1000);
    learnAspect(kCurrentAspect, 40);
    learnAspect(kStoppingAspect, 0);
    elapse(50.0f, 1000);
    ASSERT_TRUE(patternState.serviceBrake);
    SetSignal(kStoppingAspect);
    const Frame applied = elapse(50.0f, 1000);
    EXPECT_TRUE(patternState.serviceBrake);
    EXPECT_TRUE(patternState.emergencyBrake);
    EXPECT_EQ(applied.panel[75], 1);
    EXPECT_EQ(applied.panel[76], 1);
    // The handles lag one frame behind the flags. This frame still commands notch 8 from the
    // service flag, and the next one commands 9.
    EXPECT_EQ(applied.command.brake, kEmergencyNotch - 1) << "the service flag of before";
    EXPECT_EQ(elapse(50.0f, 1000).command.brake, kEmergencyNotch);
}

// Service mode, a pattern of 10 km/h and 12 km/h with neither aspect meaning stop: the
// service brake is applied and released within each evaluation.
TEST_F(BrakeIntervention, SlowOverspeedAppliesAndReleasesTheServiceBrakeInTheSameFrame) {
    startAt(12.0f, 1000);
    // Without this the target would mean stop, and 12 km/h over a pattern of 10 would bring the
    // emergency brake, as in the next test.
    keepTargetSignal(kTargetAspect);
    learnAspect(kTargetAspect, 30);
    learnAspect(kCurrentAspect, 10);
    SetPower(3);
    for (int32_t time = 1000; time <= 3000; time += 100) {
        SCOPED_TRACE(time);
        const Frame frame = elapse(12.0f, time);
        // The application starts afresh in each of the 21 frames, so the sounds are commanded
        // again instead of falling back to 2. Panel 75 and the handles see only the state after
        // the release, so the lamp stays dark and power 3 is kept.
        EXPECT_EQ(frame.sound[33], 1);
        EXPECT_EQ(frame.sound[34], 1);
        EXPECT_EQ(frame.panel[75], 0);
        EXPECT_EQ(frame.panel[74], 1);
        EXPECT_EQ(frame.command.brake, 0);
        EXPECT_EQ(frame.command.power, 3);
        EXPECT_FALSE(patternState.serviceBrake);
    }
}

// The same speed and pattern as the test before, but the target means stop. Speeds below 25 km/h
// then get the emergency brake in place of a service brake that would release at once.
TEST_F(BrakeIntervention, SlowOverspeedTowardsAStoppingTargetAppliesTheEmergencyBrake) {
    startAt(12.0f, 1000);
    learnAspect(kCurrentAspect, 10);  // target aspect 0 means stop since the reset
    elapse(12.0f, 1000);
    EXPECT_TRUE(patternState.emergencyBrake);
    EXPECT_EQ(elapse(12.0f, 1100).command.brake, kEmergencyNotch);
}

TEST_F(BrakeIntervention, EmergencyBrakeIsReleasedOnlyAtStandstillWithBellStopAndChime) {
    // Mode 2 makes the overspeed of 50 against 40 apply the emergency brake directly, with no
    // service brake before it.
    settings.PEnabled.publish(2);
    startAt(50.0f, 10000);
    keepTargetSignal(kTargetAspect);
    learnAspect(kCurrentAspect, 40);
    SetPower(4);

    const Frame applied = elapse(50.0f, 10000);
    EXPECT_EQ(applied.panel[76], 1);
    EXPECT_EQ(applied.sound[35], -1);
    EXPECT_EQ(applied.command.brake, 0);
    EXPECT_EQ(applied.command.power, 4);

    // 20 km/h is well below the pattern of 40, which would release a service brake. The emergency
    // brake holds, and its flag from the frame before now reaches the handles.
    const Frame slowing = elapse(20.0f, 10100);
    EXPECT_EQ(slowing.panel[76], 1) << "below the pattern, but moving";
    EXPECT_EQ(slowing.sound[35], -1);
    EXPECT_EQ(slowing.command.brake, kEmergencyNotch);
    EXPECT_EQ(slowing.command.power, 0);

    // Standstill clears the flag, silences the bell and starts the sounds of the release in one
    // frame. The handles stay at emergency until the next frame, where the driver's brake 0 and
    // power 4 return.
    const Frame standing = elapse(0.0f, 10200);
    EXPECT_EQ(standing.panel[76], 0);
    EXPECT_EQ(standing.sound[35], -10000);
    EXPECT_EQ(standing.sound[43], 1);
    EXPECT_EQ(standing.sound[38], 1) << "the acknowledgement chime starts";
    EXPECT_TRUE(patternState.ackPending);
    EXPECT_EQ(standing.command.brake, kEmergencyNotch) << "the flag of the frame before";

    const Frame after = elapse(0.0f, 10300);
    EXPECT_EQ(after.sound[35], -10000);
    EXPECT_EQ(after.sound[43], 2);
    EXPECT_EQ(after.command.brake, 0);
    EXPECT_EQ(after.command.power, 4);
}

// Standing still is not enough while the aspect means stop and the driver has not released it, so
// the brake stays on in all five frames.
TEST_F(BrakeIntervention, StopAspectHoldsTheEmergencyBrakeAtStandstill) {
    startAt(0.0f, 1000);
    learnAspect(kCurrentAspect, 0);
    for (int32_t time = 1000; time <= 2000; time += 250) {
        const Frame frame = elapse(0.0f, time);
        EXPECT_EQ(frame.panel[76], 1) << time;
        EXPECT_EQ(frame.sound[35], -1) << time;
        EXPECT_EQ(frame.panel[74], 1) << "0 km/h is within 5 km/h of a pattern of 0";
    }
    // A standstill release would set this, so false shows that the brake was not let go and
    // applied again between the frames.
    EXPECT_FALSE(patternState.ackPending);
}

// The release raises the pattern of the stop aspect to 15 km/h, so 20 still brings the emergency
// brake. It also makes the standstill release possible, and that leaves the driver's release in
// force without arming the post-stop limit.
TEST_F(BrakeIntervention, ReleaseAtAStopAspectAllowsTheStandstillRelease) {
    startAt(20.0f, 1000);
    learnAspect(kCurrentAspect, 0);
    KeyDown(0);
    elapse(20.0f, 1000);
    ASSERT_TRUE(patternState.emergencyBrake) << "above the 15 km/h of the release";
    const Frame standing = elapse(0.0f, 1100);
    EXPECT_FALSE(patternState.emergencyBrake);
    EXPECT_EQ(standing.sound[35], -10000);
    EXPECT_EQ(standing.sound[43], 1);
    EXPECT_TRUE(patternState.ackPending);
    EXPECT_TRUE(patternState.released);
    EXPECT_FALSE(patternState.postStopLimit);
}

TEST_F(BrakeIntervention, ReleaseEndsWhenTheAspectClearsWithItsSound) {
    startAt(10.0f, 1000);
    learnAspect(kCurrentAspect, 0);
    learnAspect(7, 60);
    KeyDown(0);
    EXPECT_EQ(elapse(10.0f, 1000).panel[79], 1);
    // Aspect 7 is limited to 60 and does not mean stop, so the release has nothing left to apply
    // to. It ends without the key, and sound 37 plays for one frame.
    SetSignal(7);
    const Frame cleared = elapse(10.0f, 1100);
    EXPECT_EQ(cleared.panel[79], 0);
    EXPECT_EQ(cleared.sound[37], 1);
    EXPECT_EQ(elapse(10.0f, 1200).sound[37], 2);
}

TEST_F(BrakeIntervention, ImmediateZoneEndsTheReleaseAndItsStandstillRelease) {
    startAt(10.0f, 1000);
    learnAspect(kCurrentAspect, 0);
    KeyDown(0);
    setImmediateZone(500.0f);
    // The release ends in this frame, but the brakes were still judged by its pattern of 15 km/h.
    // 10 km/h therefore passes once.
    const Frame first = elapse(10.0f, 1000);
    EXPECT_EQ(first.sound[37], 1);
    EXPECT_FALSE(patternState.released);
    EXPECT_FALSE(patternState.emergencyBrake) << "10 km/h was below the released pattern";
    // Now the stop aspect counts without the release, and the same 10 km/h brings the emergency
    // brake.
    elapse(10.0f, 1100);
    EXPECT_TRUE(patternState.emergencyBrake);
    // With the release gone, standstill no longer lets the brake go.
    elapse(0.0f, 1200);
    EXPECT_TRUE(patternState.emergencyBrake) << "no release at a stop aspect";
    EXPECT_FALSE(patternState.ackPending);
}

struct PostStopCase {
    const char* name;
    bool targetStops;
    float stopBeacon;  // stop distance at the standstill is this + 100
    bool armed;
    double patternSpeed;  // in the frame after the standstill
};

void PrintTo(const PostStopCase& c, std::ostream* os) {
    *os << c.name;
}

class PostStopLimit : public PatternTest, public ::testing::WithParamInterface<PostStopCase> {};

// The limit is armed at the moment the emergency brake is released at standstill, provided the
// target means stop and the stop distance is at least 75 m.
TEST_P(PostStopLimit, IsArmedByAStandstillReleaseShortOfAStoppingTarget) {
    const PostStopCase& c = GetParam();
    settings.PEnabled.publish(2);
    startAt(60.0f, 1000);
    const int32_t target = c.targetStops ? kStoppingAspect : kTargetAspect;
    setStopTarget(target, c.stopBeacon);
    learnAspect(target, c.targetStops ? 0 : 30);
    learnAspect(kCurrentAspect, 40);
    elapse(60.0f, 1000);
    ASSERT_TRUE(patternState.emergencyBrake);
    elapse(0.0f, 1100);
    EXPECT_FALSE(patternState.emergencyBrake);
    EXPECT_EQ(patternState.postStopLimit, c.armed);
    // A second standing frame is needed: a limit armed in the frame before enters the pattern
    // speed only now.
    elapse(0.0f, 1200);
    EXPECT_EQ(patternState.patternSpeed, c.patternSpeed);
}

// The distances at standstill are 195, 75 and 74.5 m. At exactly 75 the limit is armed and holds
// the pattern at 15; at 74.5 it is not, and the pattern is 10. The last case also stands at 75 m,
// but its target is limited to 30 and the pattern is 30.
INSTANTIATE_TEST_SUITE_P(Cases, PostStopLimit,
                         ::testing::Values(PostStopCase{"StoppingTarget", true, 95.0f, true, 15},
                                           PostStopCase{"At75", true, -25.0f, true, 15},
                                           PostStopCase{"Below75", true, -25.5f, false, 10},
                                           PostStopCase{"NonStoppingTarget", false, -25.0f, false,
                                                        30}),
                         [](const ::testing::TestParamInfo<PostStopCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BrakeIntervention, PostStopLimitHoldsUntilTheStopDistanceFallsBelow75) {
    settings.PEnabled.publish(2);
    startAt(60.0f, 1000);
    setStopTarget(kStoppingAspect, 95.0f);
    learnAspect(kStoppingAspect, 0);
    learnAspect(kCurrentAspect, 40);
    elapse(60.0f, 1000);
    elapse(0.0f, 2000);
    ASSERT_TRUE(patternState.postStopLimit);
    // 9 km/h for 4 s: exactly 10 m a frame.
    int32_t time = 2000;
    // The distance starts at 195 and loses 9 * 4000 / 3600 = 10 m a frame. Twelve frames lead from
    // 185 to 75, and the last of them still keeps the limit. Whole metres allow the exact
    // comparison.
    for (double expected = 185.0; expected >= 75.0; expected -= 10.0) {
        time += 4000;
        elapse(9.0f, time);
        ASSERT_EQ(patternState.stopDistance, expected);
        EXPECT_TRUE(patternState.postStopLimit) << expected;
        EXPECT_EQ(patternState.patternSpeed, 15.0) << expected;
    }
    // 65 m clears the limit, but only after the pattern speed was worked out, so 15 still shows
    // here and the drop to 10 follows one frame later. At 9 km/h the train stays under both.
    elapse(9.0f, time += 4000);
    ASSERT_EQ(patternState.stopDistance, 65.0);
    EXPECT_FALSE(patternState.postStopLimit);
    EXPECT_EQ(patternState.patternSpeed, 15.0) << "the limit still counted in this frame";
    elapse(9.0f, time += 4000);
    EXPECT_EQ(patternState.patternSpeed, 10.0) << "the stop curve's 0 raised to 10";
}

// An empty stopBeacon means no stop target is set and the current aspect alone makes the pattern.
// An empty restrictionCode sends no restriction beacon.
struct ReleaseCase {
    const char* name;
    int32_t currentLimit;
    std::optional<float> stopBeacon;  // stop target for an aspect limited to 30 km/h
    std::optional<int32_t> restrictionCode;
    float testSpeed;
    bool released;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceBrakeRelease : public PatternTest,
                            public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ServiceBrakeRelease, NeedsTheSpeedBelowWhatThePatternCameFrom) {
    const ReleaseCase& c = GetParam();
    startAt(70.0f, 1000);
    if (c.stopBeacon) {
        setStopTarget(kTargetAspect, *c.stopBeacon);
    } else {
        keepTargetSignal(kTargetAspect);
    }
    if (c.restrictionCode) {
        // The cases use -20 and -10, which act as restrictions to 20 and 10 km/h.
        beacon(*c.restrictionCode);
    }
    learnAspect(kTargetAspect, 30);
    learnAspect(kCurrentAspect, c.currentLimit);
    // 70 km/h must lie above the pattern of each case, or there would be no brake to release. The
    // assertion catches a case where it does not.
    elapse(70.0f, 1000);
    ASSERT_TRUE(patternState.serviceBrake);
    // The time does not advance, so the stop distance and the curve stay as they were and only the
    // speed differs from the frame that braked.
    elapse(c.testSpeed, 1000);
    EXPECT_EQ(!patternState.serviceBrake, c.released);
}

// The release needs a speed strictly below its threshold: 39.5 releases at a limit of 40, and 40
// does not. On a curve the threshold is the speed the curve leads to, so 50 holds the brake and
// 29.5 releases it for a target of 30. A restriction to 20 lowers it to 20, but it does not sink
// under 15: with a restriction to 10, 14.5 already releases.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceBrakeRelease,
    ::testing::Values(ReleaseCase{"BelowAnAspectLimit", 40, {}, {}, 39.5f, true},
                      ReleaseCase{"AtAnAspectLimit", 40, {}, {}, 40.0f, false},
                      ReleaseCase{
                          "BelowACurveAboveTheTargetAspectSpeed", 100, 160.0f, {}, 50.0f, false},
                      ReleaseCase{"BelowTheTargetAspectSpeed", 100, 160.0f, {}, 29.5f, true},
                      ReleaseCase{"AtTheTargetAspectSpeed", 100, 160.0f, {}, 30.0f, false},
                      ReleaseCase{"AtTheRestrictionSpeed", 100, 160.0f, -20, 20.0f, false},
                      ReleaseCase{"BelowTheRestrictionSpeed", 100, 160.0f, -20, 19.5f, true},
                      ReleaseCase{"Below15", 100, 160.0f, -10, 14.5f, true},
                      ReleaseCase{"At15", 100, 160.0f, -10, 15.0f, false}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::testing
