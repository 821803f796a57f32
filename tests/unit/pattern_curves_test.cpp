// The pattern protection's braking curves and the choice of the pattern speed, each read
// after one evaluation that runs no distance, so the stored distances are the beacons'.
#include <cmath>
#include <limits>
#include <optional>

#include "pattern/pattern_state.h"
#include "settings/settings.h"
#include "support/pattern_fixture.h"

namespace velkor::testing {
namespace {

// Checks, from tables of cases, which speed the protection allows at one point of the line. A case
// publishes its settings, starts the train, sets its targets and learned aspects, and then calls
// elapse with the start's own time, after which patternState is read. The first suite covers the
// two braking curves, the second the choice among curves, limits and the highest speed. The last
// tests cover warning-pattern mode, where the result depends on the host time and on when the
// setting was latched.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal as stored values: NaN matches NaN.
::testing::AssertionResult sameValue(double actual, double expected) {
    // NaN compares unequal to itself, so EXPECT_EQ could not hold a case such as
    // NegativeDecelerationGivesNaNCurves, where the root is taken of -18 * 200 = -3600. Other
    // values have to match exactly, without a tolerance.
    if ((std::isnan(actual) && std::isnan(expected)) || actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

struct CurveCase {
    const char* name;
    // 2.5 gives the factor 18 in the formula below. With 0 the distance term vanishes and the
    // curve stays at the target's speed; a negative value makes the term subtract.
    double deceleration = 2.5;
    int32_t margin = 10;
    int32_t targetSpeed = 0;                   // aspectSpeed of the stop target's aspect
    std::optional<float> stopBeacon{};         // beacon distance of the stop target
    // A negative code holds metres times 1000 plus km/h: -150030 means 30 km/h in 150 m, so the
    // curve is sqrt(18 * 150 + 30^2) = 60. No Margin is taken off, and with 0 m left the curve
    // equals the speed itself.
    std::optional<int32_t> restrictionCode{};  // optional value of a restriction beacon
    double stopPattern = -1.0;
    double restrictPattern = -1.0;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class Curves : public PatternTest, public ::testing::WithParamInterface<CurveCase> {};

// Beacon 210 stores 310 m, so x = 300 and the curve to 0 is sqrt(18 * 200) = 60. Beacon 160 gives
// x = 250 and, with L = 30, sqrt(2700 + 900) = 60 again. Beacon -89.5 leaves x = 0.5, where L
// still holds, while -90 makes x exactly 0 and the curve is gone.
TEST_P(Curves, StopAndRestrictionCurveAtTheTrainsPosition) {
    const CurveCase& c = GetParam();
    settings.Pdecelerate.publish(c.deceleration);
    settings.Margin.publish(c.margin);
    startAt(5.0f, 1000);
    // Tested for presence, not for value, because a negative beacon distance still sets a target.
    // Without a target the stop distance is 0, which a Margin of -20 turns into x = 20 and so into
    // a curve.
    if (c.stopBeacon) {
        setStopTarget(kTargetAspect, *c.stopBeacon);
    }
    if (c.restrictionCode) {
        beacon(*c.restrictionCode);
    }
    learnAspect(kTargetAspect, c.targetSpeed);
    learnAspect(kCurrentAspect, 100);
    // Speed and time equal those of startAt, so no distance is counted before the curves are
    // worked out. A later time would shorten x and change the expected roots.
    elapse(5.0f, 1000);
    EXPECT_TRUE(sameValue(patternState.stopPattern, c.stopPattern)) << "stop curve";
    EXPECT_TRUE(sameValue(patternState.restrictPattern, c.restrictPattern)) << "restriction";
}

// Stop distance = beacon distance + 100; the curve runs on x = stop distance - Margin:
// sqrt(18 * (x - 100) + L^2) above x = 100, L on 0 < x <= 100, none below.
INSTANTIATE_TEST_SUITE_P(
    Values, Curves,
    ::testing::Values(
        CurveCase{.name = "NoTargets"},
        CurveCase{.name = "StopCurveDownToZero", .stopBeacon = 210.0f, .stopPattern = 60.0},
        CurveCase{.name = "StopCurveDownToTheTargetAspectSpeed",
                  .targetSpeed = 30,
                  .stopBeacon = 160.0f,
                  .stopPattern = 60.0},
        CurveCase{.name = "TargetAspectSpeedOverTheLast100m",
                  .targetSpeed = 30,
                  .stopBeacon = 10.0f,
                  .stopPattern = 30.0},
        CurveCase{.name = "TargetAspectSpeedJustBeforeTheEnd",
                  .targetSpeed = 30,
                  .stopBeacon = -89.5f,
                  .stopPattern = 30.0},
        CurveCase{.name = "NoStopCurveAtTheMarginPoint", .targetSpeed = 30, .stopBeacon = -90.0f},
        CurveCase{.name = "NegativeMarginMovesTheEndBeyondTheTarget",
                  .margin = -20,
                  .targetSpeed = 30,
                  .stopBeacon = -95.0f,
                  .stopPattern = 30.0},
        CurveCase{.name = "NegativeMarginGivesACurveWithoutStopTarget",
                  .margin = -20,
                  .targetSpeed = 30,
                  .stopPattern = 0.0},  // at aspect 0's speed: no target set its signal
        CurveCase{.name = "ZeroDecelerationFlattensBothCurves",
                  .deceleration = 0.0,
                  .targetSpeed = 30,
                  .stopBeacon = 210.0f,
                  .restrictionCode = -150040,
                  .stopPattern = 30.0,
                  .restrictPattern = 40.0},
        CurveCase{.name = "NegativeDecelerationGivesNaNCurves",
                  .deceleration = -2.5,
                  .stopBeacon = 210.0f,
                  .restrictionCode = -150040,
                  .stopPattern = kNaN,
                  .restrictPattern = kNaN},
        CurveCase{.name = "RestrictionCurve", .restrictionCode = -150030, .restrictPattern = 60.0},
        CurveCase{
            .name = "RestrictionSpeedAtItsTarget", .restrictionCode = -40, .restrictPattern = 40.0},
        CurveCase{.name = "RestrictionToZeroOneMetreAhead",
                  .restrictionCode = -1000,
                  .restrictPattern = std::sqrt(18.0)}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// patternLimited tells whether a curve undercut maxSpeed, and later steps leave it alone. In
// PostStopLimit the curve's 60 is lowered to 15 and stays limited; without a curve the same 15 is
// not limited.
struct SelectionCase {
    const char* name;
    // A low pattern is raised to 10, so 5 gives 10, but a negative one is not: -5 stays -5, and an
    // aspect limit of 40 replaces it instead of losing to the smaller number.
    int32_t maxSpeed = 120;
    double deceleration = 2.5;
    std::optional<int32_t> currentLimit{};  // learned for the current aspect; 0 = stop aspect
    int32_t targetSignal = kTargetAspect;
    std::optional<float> stopBeacon{};         // stop target for targetSignal, limit 0
    std::optional<int32_t> restrictionCode{};  // optional value of a restriction beacon
    bool postStopLimit = false;
    bool released = false;  // key 0 at the (stop) current aspect
    bool warningPattern = false;
    double patternSpeed = 0.0;
    // A curve has to be strictly lower to be taken: 60 against a highest speed of 60 leaves this
    // false. Comparisons with NaN are false too, so a NaN curve leaves the 120 in place.
    bool patternLimited = false;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class PatternSpeed : public PatternTest, public ::testing::WithParamInterface<SelectionCase> {};

// A stop aspect outranks the raise to 10: StopAspect ends at 0 although its curve gave 60, and
// once released the same aspect allows 15. Other aspect limits can only lower a pattern that is
// not negative, so 150 leaves 120 as it is.
TEST_P(PatternSpeed, IsChosenInTheOrderOfTheSelectionSteps) {
    const SelectionCase& c = GetParam();
    settings.PMaxspeed.publish(c.maxSpeed);
    settings.Pdecelerate.publish(c.deceleration);
    settings.WarningPattern.publish(c.warningPattern ? 1 : 0);
    startAt(5.0f, 1500);  // 1500 ms: the second half of a host second, no curve display
    if (c.stopBeacon) {
        setStopTarget(c.targetSignal, *c.stopBeacon);
    }
    if (c.restrictionCode) {
        beacon(*c.restrictionCode);
    }
    learnAspect(9, 100);  // protection on without touching the aspects under test
    if (c.targetSignal != 0) {
        learnAspect(c.targetSignal, 0);
    }
    if (c.currentLimit) {
        learnAspect(kCurrentAspect, *c.currentLimit);
    }
    // The key comes after the current aspect is learned as 0, since it is that stop which gets
    // released. The assertion ends a case without a release here, before it can show up as a wrong
    // speed.
    if (c.released) {
        KeyDown(0);
        ASSERT_TRUE(patternState.released);
    }
    patternState.postStopLimit = c.postStopLimit;
    elapse(5.0f, 1500);
    EXPECT_EQ(patternState.patternSpeed, c.patternSpeed);
    EXPECT_EQ(patternState.patternLimited, c.patternLimited);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternSpeed,
    ::testing::Values(
        SelectionCase{.name = "HighestPatternSpeedWithoutTargets", .patternSpeed = 120},
        SelectionCase{.name = "StopCurveBelowTheHighest",
                      .stopBeacon = 210.0f,
                      .patternSpeed = 60,
                      .patternLimited = true},
        SelectionCase{.name = "StopCurveEqualToTheHighestIsNotTaken",
                      .maxSpeed = 60,
                      .stopBeacon = 210.0f,
                      .patternSpeed = 60},
        SelectionCase{.name = "StopCurveAboveTheHighest",
                      .maxSpeed = 50,
                      .stopBeacon = 210.0f,
                      .patternSpeed = 50},
        SelectionCase{.name = "RestrictionCurveBelowTheStopCurve",
                      .stopBeacon = 210.0f,
                      .restrictionCode = -40,
                      .patternSpeed = 40,
                      .patternLimited = true},
        SelectionCase{.name = "RestrictionCurveAboveTheStopCurve",
                      .stopBeacon = 210.0f,
                      .restrictionCode = -80,
                      .patternSpeed = 60,
                      .patternLimited = true},
        SelectionCase{.name = "LowCurveRaisedTo10",
                      .restrictionCode = -5,
                      .patternSpeed = 10,
                      .patternLimited = true},
        SelectionCase{.name = "CurveOfZeroRaisedTo10",
                      .stopBeacon = 10.0f,
                      .patternSpeed = 10,
                      .patternLimited = true},
        SelectionCase{
            .name = "LowHighestPatternSpeedRaisedTo10", .maxSpeed = 5, .patternSpeed = 10},
        SelectionCase{.name = "PostStopLimit",
                      .stopBeacon = 210.0f,
                      .postStopLimit = true,
                      .patternSpeed = 15,
                      .patternLimited = true},
        SelectionCase{.name = "PostStopLimitUnderAHigherAspectLimit",
                      .currentLimit = 40,
                      .postStopLimit = true,
                      .patternSpeed = 15},
        SelectionCase{.name = "AspectLimitBelowThePattern", .currentLimit = 40, .patternSpeed = 40},
        SelectionCase{
            .name = "AspectLimitAboveThePattern", .currentLimit = 150, .patternSpeed = 120},
        SelectionCase{.name = "AspectLimitReplacesANegativePattern",
                      .maxSpeed = -5,
                      .currentLimit = 40,
                      .patternSpeed = 40},
        SelectionCase{
            .name = "NegativePatternWithoutAspectLimit", .maxSpeed = -5, .patternSpeed = -5},
        SelectionCase{.name = "StopAspect",
                      .currentLimit = 0,
                      .stopBeacon = 210.0f,
                      .patternSpeed = 0,
                      .patternLimited = true},
        SelectionCase{.name = "ReleasedAtAStopAspect",
                      .currentLimit = 0,
                      .released = true,
                      .patternSpeed = 15},
        SelectionCase{.name = "NaNCurveActsAsNoCurve",
                      .deceleration = -2.5,
                      .stopBeacon = 210.0f,
                      .restrictionCode = -150040,
                      .patternSpeed = 120},
        SelectionCase{.name = "WarningPatternModeDoesNotBrakeOnTheCurveOfATargetAspect",
                      .stopBeacon = 210.0f,
                      .warningPattern = true,
                      .patternSpeed = 120},
        SelectionCase{.name = "WarningPatternModeBrakesOnTheCurveOfAspect0",
                      .targetSignal = 0,
                      .stopBeacon = 210.0f,
                      .warningPattern = true,
                      .patternSpeed = 60,
                      .patternLimited = true}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) {
        // googletest makes this part of the test's name, so case names must be unique within the
        // suite and keep to letters, digits and underscores.
        return std::string(info.param.name);
    });

struct DisplayCase {
    // The remainder by 1000 decides: 1499 leaves 499 and shows the curve, 1500 leaves 500 and does
    // not. A negative time has a negative remainder in C++, so -1500 leaves -500 and shows it,
    // where a floored remainder of 500 would not.
    int32_t time;
    double patternSpeed;
    bool warning;
    // The bar is cut, not rounded: 60 * 60 / 140 = 25.7 gives 25, and 100 * 60 / 140 = 42.9 gives
    // 42.
    int32_t patternBar;  // panel 78 with the default 140 km/h = 60
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << "t=" << c.time;
}

class WarningPatternDisplay : public PatternTest,
                              public ::testing::WithParamInterface<DisplayCase> {};

// In warning-pattern mode a lower stop curve of a target aspect other than 0 is shown, and
// warned against, in the first 500 ms of each host second only; it never brakes.
TEST_P(WarningPatternDisplay, ShowsTheStopCurveInTheFirstHalfOfEachSecond) {
    const DisplayCase& c = GetParam();
    // Has to come before startAt. A value published after it does not take hold until the next
    // reset, as the last test shows.
    settings.WarningPattern.publish(1);
    startAt(56.0f, c.time);
    setStopTarget(kTargetAspect, 160.0f);
    learnAspect(kTargetAspect, 30);  // curve 60 km/h
    learnAspect(kCurrentAspect, 100);
    const Frame frame = elapse(56.0f, c.time);
    // The stored curve is 60 in both halves of the second; what changes is its use. In the second
    // half the pattern is the 100 of the current aspect.
    EXPECT_EQ(patternState.stopPattern, 60.0);
    EXPECT_EQ(patternState.patternSpeed, c.patternSpeed);
    EXPECT_EQ(patternState.approachWarning, c.warning) << "56 km/h within 5 km/h of 60";
    EXPECT_FALSE(patternState.serviceBrake);
    EXPECT_FALSE(patternState.emergencyBrake);
    EXPECT_EQ(frame.panel[78], c.patternBar);
}

INSTANTIATE_TEST_SUITE_P(
    Times, WarningPatternDisplay,
    ::testing::Values(DisplayCase{1000, 60, true, 25}, DisplayCase{1499, 60, true, 25},
                      DisplayCase{1500, 100, false, 42}, DisplayCase{700, 100, false, 42},
                      DisplayCase{-700, 60, true, 25}, DisplayCase{-1500, 60, true, 25}));

using WarningPatternMode = PatternTest;

TEST_F(WarningPatternMode, TakesTheSettingOnlyAtAReset) {
    // The start precedes the publish here, the reverse of the tests above, so the run keeps the
    // mode latched earlier. 65 km/h lies over the curve of 60 and under the limit of 100, so the
    // brake tells the two modes apart.
    startAt(65.0f, 1500);
    settings.WarningPattern.publish(1);
    setStopTarget(kTargetAspect, 160.0f);
    learnAspect(kTargetAspect, 30);
    learnAspect(kCurrentAspect, 100);
    elapse(65.0f, 1500);
    EXPECT_EQ(patternState.patternSpeed, 60) << "not latched yet: the curve brakes";
    EXPECT_TRUE(patternState.serviceBrake);

    // The reset latches the published value. kTargetAspect is not learned again below, but a curve
    // down to 30 would be 60 and one down to 0 about 52 km/h, both under 65, so a curve that still
    // braked would be noticed.
    Initialize(0);
    startAt(65.0f, 1500);
    setStopTarget(kTargetAspect, 160.0f);
    learnAspect(kCurrentAspect, 100);
    elapse(65.0f, 1500);
    EXPECT_EQ(patternState.patternSpeed, 100) << "latched: the curve is only shown";
    EXPECT_FALSE(patternState.serviceBrake);
}

}  // namespace
}  // namespace velkor::testing
