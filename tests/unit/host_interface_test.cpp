// The frame driver's handle rules and outputs, frame by frame.
#include <cmath>
#include <limits>

#include "pattern/pattern_outputs.h"
#include "pattern/pattern_state.h"
#include "plugin/frame_driver.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "support/plugin_fixture.h"
#include "vigilance/eb_device.h"

namespace velkor::testing {
namespace {

using HandleRules = PluginTest;

// startTrain(8) gives eight service notches, so 8 is full service and 9 is emergency. The flag is
// set by hand to test the handle rule alone. It lifts driver notches 0, 4 and 8 to 8, but must not
// pull an emergency handle at 9 back down to 8.
TEST_F(HandleRules, ServiceBrakeCommandsTheHighestServiceNotchUnlessTheDriverIsAtEmergency) {
    startTrain(8);
    patternState.serviceBrake = true;
    for (int32_t driverNotch : {0, 4, 8}) {
        SetBrake(driverNotch);
        EXPECT_EQ(elapse(0, 1000).command.brake, 8) << "driver notch " << driverNotch;
    }
    SetBrake(9);
    EXPECT_EQ(elapse(0, 1000).command.brake, 9);
}

TEST_F(HandleRules, BrakeFlagRaisedInAFrameReachesTheHandlesInTheNextFrame) {
    startTrain(8);
    SetPower(3);
    SetSignal(2);
    beacon(2010);  // aspect 2 limited to 10 km/h: protection on
    // 40 km/h is far above the limit of 10, so this frame raises the flag and already shows it on
    // the panel. The handles still follow the flag as it stood before the frame, hence brake 0 and
    // power 3.
    const Frame raised = elapse(40, 1000);
    EXPECT_EQ(raised.panel[kPanelServiceBrake], 1);
    EXPECT_EQ(raised.command.brake, 0);
    EXPECT_EQ(raised.command.power, 3);
    // The flag from the frame before now counts: brake goes to full service, and the power notch
    // is cut although the driver still holds 3.
    const Frame next = elapse(40, 1200);
    EXPECT_EQ(next.command.brake, 8);
    EXPECT_EQ(next.command.power, 0);
}

// The doors count as open until DoorClose is called, so power is cut in the first frame after the
// start. The driver's notch 4 is not lost meanwhile and comes back without a new SetPower.
TEST_F(HandleRules, DoorInterlockCutsPowerUntilTheDoorsAreClosed) {
    settings.DIR.publish(1);
    startTrain();
    SetPower(4);
    EXPECT_EQ(elapse(0, 100).command.power, 0);
    DoorClose();
    EXPECT_EQ(elapse(0, 200).command.power, 4);
    DoorOpen();
    EXPECT_EQ(elapse(0, 300).command.power, 0);
    // The doors are still open here. Power returns because the setting is read again while
    // running, with no restart of the train.
    settings.DIR.publish(0);
    EXPECT_EQ(elapse(0, 400).command.power, 4);
}

TEST_F(HandleRules, ReverserPassesThroughAndConstantSpeedIsAlwaysZero) {
    startTrain();
    SetReverser(-1);
    const Frame frame = elapse(0, 100);
    EXPECT_EQ(frame.command.reverser, -1);
    EXPECT_EQ(frame.command.constantSpeed, 0);
}

using FrameTiming = PluginTest;

// Without an earlier frame there is nothing to measure from, so host time 5000 gives 0 and not
// 5000. Initialize must not reset that reference: 6500 - 6000 gives 500.
TEST_F(FrameTiming, FirstFrameAfterLoadRunsNoDistanceLaterFramesMeasureFromThePrevious) {
    startTrain();
    elapse(36, 5000);
    EXPECT_EQ(trainState.deltaTime, 0);
    elapse(36, 6000);
    EXPECT_EQ(trainState.deltaTime, 1000);
    Initialize(0);
    elapse(36, 6500);
    EXPECT_EQ(trainState.deltaTime, 500) << "a later Initialize keeps the previous frame";
}

// The step from the largest to the smallest int32_t is one millisecond when the subtraction wraps.
// A plain signed subtraction would overflow, which is undefined behaviour in C++.
TEST_F(FrameTiming, HostTimeWrapsAsTwosComplement) {
    startTrain();
    elapse(0, std::numeric_limits<int32_t>::max());
    elapse(0, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(trainState.deltaTime, 1);
}

TEST_F(FrameTiming, DistanceRunIsSinglePrecisionAndSigned) {
    startTrain();
    beacon(3045);  // protection on, so the stop target is counted
    SetSignal(3);
    elapse(36, 0);
    beacon(1, 500.0f, 3);
    // Read from the state instead of assumed to be 500, so that the checks below depend only on
    // the distance run since.
    const double before = patternState.stopDistance;
    elapse(36, 1000);
    EXPECT_DOUBLE_EQ(before - patternState.stopDistance, 10.0);
    // Running backwards for 300 ms gives 300 * -30 / 3600 = -2.5 m, so the stop distance grows by
    // 2.5. The stored speed loses its sign, but the distance run keeps it.
    elapse(-30, 1300);
    EXPECT_EQ(trainState.speed, 30.0);
    // Worked out in float and widened only afterwards, in the same order as the driver is expected
    // to do it, because the next check demands exact equality.
    const float expected = (300.0f * -30.0f) / 3600.0f;
    EXPECT_EQ(patternState.stopDistance, before - 10.0 - static_cast<double>(expected));
}

using Outputs = PluginTest;

TEST_F(Outputs, DisabledDevicesWriteNothing) {
    settings.PEnabled.publish(0);
    settings.EBEnabled.publish(0);
    startTrain();
    const Frame frame = elapse(50, 100);
    // The check is for a write, not for a value, so writing a zero would fail as well.
    for (int i = 0; i < 256; ++i) {
        EXPECT_FALSE(frame.panelWritten(i)) << "panel " << i;
        EXPECT_FALSE(frame.soundWritten(i)) << "sound " << i;
    }
}

TEST_F(Outputs, OnlyTheDevicesEntriesAreWritten) {
    settings.EBEnabled.publish(1);
    startTrain();
    beacon(3045);
    const Frame frame = elapse(50, 100);
    for (int i = 0; i < 256; ++i) {
        const bool devicePanel = i == 10 || (i >= 72 && i <= 80);
        const bool deviceSound = i == 3 || (i >= 30 && i <= 43 && i != 40);
        // Compared both ways: an entry that is missing fails just like one written outside the
        // devices' ranges.
        EXPECT_EQ(frame.panelWritten(i), devicePanel) << "panel " << i;
        EXPECT_EQ(frame.soundWritten(i), deviceSound) << "sound " << i;
    }
}

TEST_F(Outputs, InactiveProtectionShowsAnEmptySpeedBarAndAFullPatternBar) {
    startTrain();
    const Frame frame = elapse(70, 100);
    EXPECT_EQ(frame.panel[kPanelSpeedBar], 0);
    EXPECT_EQ(frame.panel[kPanelPatternBar], 60);
}

TEST_F(Outputs, OneShotSoundLeftByKey0ReachesTheHostOnceWhileInactive) {
    startTrain();
    // The key sets its sounds between two frames. The first frame must pass on the 1 and then rest
    // the command, so that the second sends 2 and the sound does not start again.
    KeyDown(0);  // aspect 0 means stop after the reset: the release toggles
    const Frame first = elapse(0, 100);
    EXPECT_EQ(first.sound[36], 1);
    EXPECT_EQ(first.sound[37], 1);
    const Frame second = elapse(0, 200);
    EXPECT_EQ(second.sound[36], 2);
    EXPECT_EQ(second.sound[37], 2);
}

struct BarCase {
    double speed;
    int32_t expected;
    friend void PrintTo(const BarCase& c, std::ostream* os) { *os << c.speed << " km/h"; }
};

class BarGauge : public PluginTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarGauge, ScalesTruncatesAndSaturates) {
    // With these settings 70 km/h gives 70 / 140 * 60 = 30, and 139.99 gives 59.99, cut to 59 and
    // not rounded up.
    settings.BarFullGauge.publish(140.0);
    settings.BarFullNumber.publish(60);
    EXPECT_EQ(barValue(GetParam().speed, readBarScale()), GetParam().expected);
}

// NaN fills the bar, whereas truncateToPanel turns NaN into 0. The bar therefore has to deal with
// NaN before its value reaches that conversion.
INSTANTIATE_TEST_SUITE_P(Speeds, BarGauge,
                         ::testing::Values(BarCase{0.0, 0}, BarCase{70.0, 30}, BarCase{139.99, 59},
                                           BarCase{140.0, 60}, BarCase{500.0, 60},
                                           BarCase{std::numeric_limits<double>::quiet_NaN(), 60},
                                           BarCase{std::numeric_limits<double>::infinity(), 60}));

// Converting a double outside the int32_t range is undefined in C++, so the limits are tested from
// both sides. Truncation goes towards zero: -2.9 becomes -2, where rounding down would give -3.
TEST(PanelValue, TruncatesTowardZeroSaturatesAndMapsNaNToZero) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {-2.9, -2},
        {2.9, 2},
        {-0.5, 0},
        {2147483647.9, kMax},
        {2147483648.0, kMax},  // first value beyond the int range
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        // The processor answers INT32_MIN for everything it cannot represent, so values
        // that truncate to INT32_MIN themselves must come out the same as those beyond it.
        {-2147483648.0, kMin},
        {-2147483648.9, kMin},
        {-2147483647.9, kMin + 1},
        {-2147483649.0, kMin},
        {-1e300, kMin},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
        {-std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateToPanel(c.value), c.expected) << c.value;
    }
}

TEST_F(Outputs, TinyFullGaugeSaturatesTheBarInsteadOfOverflowing) {
    settings.BarFullGauge.publish(1e-300);
    settings.BarFullNumber.publish(std::numeric_limits<int32_t>::max());
    // 1 / 1e-300 * 2147483647 is beyond the largest double, so the product becomes minus infinity
    // and must end at the lowest int. Only the upper end of the bar is held at the full number.
    EXPECT_EQ(barValue(-1.0, readBarScale()), std::numeric_limits<int32_t>::min());
}

using Handlers = PluginTest;

TEST_F(Handlers, SignalOutsideTheAspectTablesIsIgnored) {
    // 255 comes first, so the check after the loop shows that none of the four later values
    // replaced it.
    for (int32_t aspect : {255, 256, 1000, -1, std::numeric_limits<int32_t>::min()}) {
        SetSignal(aspect);
    }
    EXPECT_EQ(trainState.currentSignal, 255);
}

TEST_F(Handlers, VersionAndVehicleSpec) {
    EXPECT_EQ(GetPluginVersion(), 131072);
    VehicleSpec spec{};
    // The emergency notch is one above the service notches. At the largest int that sum must wrap
    // to the smallest, not overflow.
    spec.brakeNotches = std::numeric_limits<int32_t>::max();
    SetVehicleSpec(spec);
    EXPECT_EQ(trainState.emergencyNotch, std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace velkor::testing
