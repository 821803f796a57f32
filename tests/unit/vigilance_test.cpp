// The EB vigilance device: 60 s above 10 km/h without a driver action raise the alarm, 5 s
// more trip the emergency brake, which only the brake handle's emergency notch ends.
#include <cmath>
#include <limits>

#include "plugin/train_state.h"
#include "settings/settings.h"
#include "support/plugin_fixture.h"
#include "vigilance/eb_device.h"

namespace velkor::testing {
namespace {

// One above the eight brake notches of the vehicle spec that a test below sets.
constexpr int32_t kEmergencyNotch = 9;
// The driver's notches differ from the 9 and 0 that a trip commands, so a command passed through
// can be told from a forced one.
constexpr int32_t kDriverBrake = 2;
constexpr int32_t kDriverPower = 5;

// A copy of the device's global state, so that one comparison shows whether an action touched any
// of these fields.
struct EbSnapshot {
    bool armed;
    bool alarm;
    int32_t timer;
    bool tripped;
    int32_t sound;
    bool operator==(const EbSnapshot&) const = default;
    static EbSnapshot now() {
        return {ebState.armed, ebState.alarm, ebState.timer, ebState.tripped, ebState.sound};
    }
};

void PrintTo(const EbSnapshot& s, std::ostream* os) {
    *os << "armed " << s.armed << " alarm " << s.alarm << " timer " << s.timer << " tripped "
        << s.tripped << " sound " << s.sound;
}

class Vigilance : public PluginTest {
protected:
    // The device is enabled before the train starts, so that the start already finds it on; with
    // the default of 0 it would stay idle. The driver's notches come before the first frame
    // because setting them counts as driver activity and restarts the timer.
    void SetUp() override {
        PluginTest::SetUp();
        settings.EBEnabled.publish(1);
        startTrain();
        SetBrake(kDriverBrake);
        SetPower(kDriverPower);
        elapse(0.0f, 0);  // standing: the 100 ms frames below each add 100 ms
    }

    // Frames first..last, 100 ms each, at speed; frame n ends at host time 100 n.
    void runFrames(int first, int last, float speed = 20.0f) {
        for (int n = first; n <= last; ++n) {
            elapse(speed, 100 * n);
        }
    }
};

// A frame compares the timer left by the frame before and adds its own time afterwards. Frame 601
// finds 60000 ms and raises the alarm, frame 651 finds 65000 ms and trips. The brake command
// follows the trip as it stood when the frame began, hence one frame later, in 652.
TEST_F(Vigilance, AlarmOnFrame601TripOnFrame651EmergencyBrakeFromFrame652) {
    for (int n = 1; n <= 660; ++n) {
        const Frame frame = elapse(20.0f, 100 * n);
        ASSERT_EQ(frame.panel[10], n >= 601 ? 1 : 0) << "frame " << n;
        ASSERT_EQ(frame.sound[3], n >= 601 ? -1 : -10000) << "frame " << n;
        ASSERT_EQ(ebState.tripped, n >= 651) << "frame " << n;
        ASSERT_EQ(frame.command.brake, n >= 652 ? kEmergencyNotch : kDriverBrake) << "frame " << n;
        ASSERT_EQ(frame.command.power, n >= 652 ? 0 : kDriverPower) << "frame " << n;
        ASSERT_EQ(ebState.timer, 100 * n) << "the timer goes on counting";
    }
}

class SpeedThreshold : public Vigilance, public ::testing::WithParamInterface<float> {};

TEST_P(SpeedThreshold, OnlySpeedsAbove10CountAndTheOthersHoldTheTimerAt0) {
    const bool counts = std::fabs(GetParam()) > 10.0f;  // backwards counts alike
    for (int n = 1; n <= 601; ++n) {
        const Frame frame = elapse(GetParam(), 100 * n);
        ASSERT_EQ(ebState.timer, counts ? 100 * n : 0) << "frame " << n;
        ASSERT_EQ(frame.panel[10], counts && n == 601 ? 1 : 0) << "frame " << n;
    }
}

// nextafter gives the smallest float above 10, so the limit itself is shown not to count, in
// either direction.
INSTANTIATE_TEST_SUITE_P(Speeds, SpeedThreshold,
                         ::testing::Values(10.0f, std::nextafter(10.0f, 11.0f), -10.0f,
                                           -std::nextafter(10.0f, 11.0f)));

// The flag says whether the action restarts the timer while the alarm is on. After a trip it has
// no bearing.
struct Action {
    const char* name;
    void (*act)();
    bool isDriverActivity;
};

void PrintTo(const Action& a, std::ostream* os) {
    *os << a.name;
}

// The notches chosen here differ from those the fixture has set, so each one is a real change of
// the handle. Of the keys only key 2 counts, and only when pressed, not when released.
const Action kActions[] = {
    {"SetPower", [] { SetPower(1); }, true},
    {"SetReverser", [] { SetReverser(-1); }, true},
    {"HornBlow", [] { HornBlow(1); }, true},
    {"Key2", [] { KeyDown(2); }, true},
    {"SetBrakeServiceNotch", [] { SetBrake(3); }, true},
    {"Key0", [] { KeyDown(0); }, false},
    {"Key1", [] { KeyDown(1); }, false},
    {"Key3", [] { KeyDown(3); }, false},
    {"KeyUp2", [] { KeyUp(2); }, false},
    {"DoorOpen", [] { DoorOpen(); }, false},
    {"DoorClose", [] { DoorClose(); }, false},
    {"SetSignal", [] { SetSignal(3); }, false},
    {"Beacon",
     [] {
         SetBeaconData(BeaconData{27, 0, 10.0f, 3045});
     },
     false},
};

class DuringTheAlarm : public Vigilance, public ::testing::WithParamInterface<Action> {};

TEST_P(DuringTheAlarm, DriverActivityRestartsTheSixtySeconds) {
    runFrames(1, 620);
    ASSERT_TRUE(ebState.alarm);
    const EbSnapshot before = EbSnapshot::now();
    GetParam().act();
    // These actions must leave the complete state alone, so the checks of a restart do not apply
    // to them.
    if (!GetParam().isDriverActivity) {
        EXPECT_EQ(EbSnapshot::now(), before);
        return;
    }
    EXPECT_FALSE(ebState.alarm);
    EXPECT_EQ(ebState.timer, 0);
    EXPECT_EQ(ebState.sound, -10000);
    const Frame next = elapse(20.0f, 100 * 621);
    EXPECT_EQ(next.panel[10], 0);
    EXPECT_EQ(next.sound[3], -10000);
    // The timer restarts from 0 after frame 620. Frame 1220 finds 59900 ms and stays quiet; frame
    // 1221 finds 60000 ms and raises the alarm again.
    runFrames(622, 1220);
    EXPECT_FALSE(ebState.alarm);
    EXPECT_EQ(elapse(20.0f, 100 * 1221).panel[10], 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, DuringTheAlarm, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<Action>& info) {
                             return std::string(info.param.name);
                         });

class AfterTheTrip : public Vigilance, public ::testing::WithParamInterface<Action> {};

TEST_P(AfterTheTrip, NoActionButTheEmergencyNotchEndsIt) {
    runFrames(1, 660);
    ASSERT_TRUE(ebState.tripped);
    const EbSnapshot before = EbSnapshot::now();
    GetParam().act();
    // Even the actions that would have cleared the alarm before the trip change nothing now, the
    // service notch included.
    EXPECT_EQ(EbSnapshot::now(), before);
    const Frame frame = elapse(20.0f, 100 * 661);
    EXPECT_EQ(frame.command.brake, kEmergencyNotch);
    EXPECT_EQ(frame.command.power, 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, AfterTheTrip, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<Action>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Vigilance, EmergencyNotchEndsTheTripAndTheNextFramePassesTheDriversNotch) {
    runFrames(1, 660);
    SetBrake(kEmergencyNotch);
    // The reset happens within the SetBrake call itself, before any further frame.
    EXPECT_FALSE(ebState.tripped);
    EXPECT_FALSE(ebState.alarm);
    EXPECT_EQ(ebState.timer, 0);
    EXPECT_EQ(ebState.sound, -10000);
    const Frame ended = elapse(20.0f, 100 * 661);
    // This 9 is the driver's own notch. The power notch shows that the trip is over, as it passes
    // again instead of being held at 0.
    EXPECT_EQ(ended.command.brake, kEmergencyNotch);
    EXPECT_EQ(ended.command.power, kDriverPower);
    EXPECT_EQ(ended.panel[10], 0);
    SetBrake(0);
    EXPECT_EQ(elapse(20.0f, 100 * 662).command.brake, 0);
}

// At 10 km/h or less the timer is put to 0, but the alarm is not judged again, so it stays on.
// Frame 641 is above the limit, finds the timer at 0, clears the alarm and then adds its 100 ms.
TEST_F(Vigilance, SlowingDownKeepsTheAlarmUntilTheSpeedIsAbove10Again) {
    runFrames(1, 620);
    for (int n = 621; n <= 640; ++n) {
        const Frame slow = elapse(10.0f, 100 * n);
        ASSERT_EQ(slow.panel[10], 1) << n;
        ASSERT_EQ(slow.sound[3], -1) << n;
        ASSERT_EQ(ebState.timer, 0) << n;
    }
    const Frame again = elapse(20.0f, 100 * 641);
    EXPECT_EQ(again.panel[10], 0);
    EXPECT_EQ(again.sound[3], -10000);
    EXPECT_EQ(ebState.timer, 100);
}

TEST_F(Vigilance, TimerWrapsAsTwosComplementOnHugeTimeSteps) {
    elapse(20.0f, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ebState.timer, std::numeric_limits<int32_t>::max());
    // The step from the highest to the lowest int wraps to 1 ms. This frame still finds the
    // highest timer value, so alarm and trip come together, and only then does the added 1 ms turn
    // the timer negative.
    elapse(20.0f, std::numeric_limits<int32_t>::min());  // 1 ms later
    EXPECT_TRUE(ebState.alarm);
    EXPECT_TRUE(ebState.tripped);
    EXPECT_EQ(ebState.timer, std::numeric_limits<int32_t>::min());
    const Frame next = elapse(20.0f, std::numeric_limits<int32_t>::min() + 100);
    EXPECT_EQ(ebState.timer, std::numeric_limits<int32_t>::min() + 100);
    EXPECT_EQ(next.panel[10], 0) << "a negative timer is below 60 s";
    // The alarm follows the timer back, the trip does not: it holds until it is reset.
    EXPECT_TRUE(ebState.tripped);
}

using VigilanceStart = PluginTest;

TEST_F(VigilanceStart, FirstFrameAfterLoadAddsNothing) {
    settings.EBEnabled.publish(1);
    startTrain();
    // There is no earlier frame to measure from. Were the host's time counted as elapsed, these 70
    // s would already exceed the alarm limit.
    elapse(20.0f, 70000);
    EXPECT_EQ(ebState.timer, 0);
    elapse(20.0f, 70100);
    EXPECT_EQ(ebState.timer, 100);
}

// Enabled by a reload after Initialize: the device is put into its initial state by the
// first frame whose brake notch lies below the emergency notch, before that frame counts.
TEST_F(VigilanceStart, ArmingStepRunsBeforeTheSpeedStep) {
    settings.EBEnabled.publish(0);
    Initialize(0);  // no vehicle spec yet: the emergency notch is 0
    settings.EBEnabled.publish(1);
    elapse(20.0f, 0);
    for (int n = 1; n <= 660; ++n) {
        elapse(20.0f, 100 * n);
    }
    // With an emergency notch of 0 the brake notch 0 is not below it, so the device was never
    // armed. It counted and tripped all the same.
    ASSERT_FALSE(ebState.armed);
    ASSERT_TRUE(ebState.tripped);
    VehicleSpec spec{};
    spec.brakeNotches = 8;
    SetVehicleSpec(spec);
    const Frame arming = elapse(20.0f, 100 * 661);
    EXPECT_TRUE(ebState.armed);
    EXPECT_FALSE(ebState.tripped);
    // The reset put the timer to 0 and the speed step of the same frame then added 100 ms. In the
    // opposite order it would read 0 here.
    EXPECT_EQ(ebState.timer, 100);
    EXPECT_EQ(arming.panel[10], 0);
    EXPECT_EQ(arming.sound[3], -10000);
    EXPECT_EQ(arming.command.brake, kEmergencyNotch) << "the trip of before";
    EXPECT_EQ(elapse(20.0f, 100 * 662).command.brake, 0);
}

TEST_F(VigilanceStart, ArmingStepWaitsForABrakeBelowTheEmergencyNotch) {
    settings.EBEnabled.publish(0);
    startTrain();
    SetBrake(kEmergencyNotch);
    settings.EBEnabled.publish(1);
    elapse(20.0f, 0);
    elapse(20.0f, 100);
    EXPECT_FALSE(ebState.armed);
    // Counting does not depend on being armed: the second frame adds its 100 ms.
    EXPECT_EQ(ebState.timer, 100);
}

TEST_F(VigilanceStart, DisabledDeviceIsLeftAloneAndWritesNothing) {
    settings.EBEnabled.publish(0);
    // Set before the train starts, with values that a reset or a counting frame would change, so
    // that the start is covered by the comparison as well.
    ebState = EbState{false, true, 1234, false, -1};
    const EbSnapshot before = EbSnapshot::now();
    startTrain();
    for (const Action& action : kActions) {
        action.act();
    }
    SetBrake(kEmergencyNotch);
    SetBrake(0);
    // Long enough to pass both the alarm and the trip if the device were counting. Its panel and
    // sound entries must not be written at all, not even with their idle values.
    for (int n = 0; n <= 700; ++n) {
        const Frame frame = elapse(20.0f, 100 * n);
        ASSERT_FALSE(frame.panelWritten(10)) << n;
        ASSERT_FALSE(frame.soundWritten(3)) << n;
    }
    EXPECT_EQ(EbSnapshot::now(), before);
}

TEST_F(Vigilance, TripStandingWhenTheDeviceIsDisabledKeepsTheEmergencyBrake) {
    runFrames(1, 660);
    // Disabled before the handle moves: the same SetBrake call would end the trip on an enabled
    // device. Here the trip stays and the frame goes on forcing brake and power, although the
    // device no longer writes its panel entry.
    settings.EBEnabled.publish(0);
    SetBrake(kEmergencyNotch);
    SetBrake(0);
    const Frame frame = elapse(20.0f, 100 * 661);
    EXPECT_EQ(frame.command.brake, kEmergencyNotch);
    EXPECT_EQ(frame.command.power, 0);
    EXPECT_FALSE(frame.panelWritten(10));
}

}  // namespace
}  // namespace velkor::testing
