// Track beacons of type 27, the reset of the pattern protection and the driver's keys 0 and 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "support/plugin_fixture.h"

namespace velkor::testing {
namespace {

// The extremes of the code, signal and type fields. kMin is the delicate one, as its magnitude
// 2147483648 does not fit in an int32_t.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// What beacons write.
struct TrackData {
    bool active;
    int32_t targetSignal;
    double stopDistance;
    double immediateDistance;
    double restrictDistance;
    double restrictSpeed;
    std::array<int32_t, 256> aspectSpeed;
    std::array<bool, 256> aspectStop;

    // Memberwise and exact, including the doubles and both 256-entry tables, so a change to an
    // entry that a row does not mention fails the test.
    bool operator==(const TrackData&) const = default;

    // Returns a copy, so a snapshot taken before a beacon does not follow the changes the beacon
    // makes.
    static TrackData now() {
        const PatternState& p = patternState;
        return {p.active,           p.targetSignal,  p.stopDistance, p.immediateDistance,
                p.restrictDistance, p.restrictSpeed, p.aspectSpeed,  p.aspectStop};
    }
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages
// in place of a raw byte dump.
void PrintTo(const TrackData& t, std::ostream* os) {
    *os << "active " << t.active << ", target " << t.targetSignal << " at " << t.stopDistance
        << ", immediate " << t.immediateDistance << ", restriction " << t.restrictSpeed
        << " km/h at " << t.restrictDistance << ", aspects";
    // Entries with speed 0 and no stop mark are left out, which keeps a message to the few aspects
    // that matter.
    for (std::size_t a = 0; a < 256; ++a) {
        if (t.aspectSpeed[a] != 0 || t.aspectStop[a]) {
            *os << " " << a << "=" << t.aspectSpeed[a] << (t.aspectStop[a] ? "(stop)" : "");
        }
    }
}

class Beacons : public PluginTest {
protected:
    // A train at speed with an aspect table, a stop target, an immediate zone and a
    // restriction, and the protection off, so that every change a beacon makes shows.
    void givenTrackDataAt(float speed) {
        // The frame has to come after Initialize, which leaves the train counted as standing. The
        // fields are then written directly, because an aspect beacon would switch the protection
        // on.
        startTrain();
        elapse(speed, 1000);
        PatternState& p = patternState;
        p.targetSignal = 3;
        p.stopDistance = 150.0;
        p.immediateDistance = 12.0;
        p.restrictDistance = 120.0;
        p.restrictSpeed = 30.0;
        p.aspectSpeed[7] = 45;
        // Aspect 9 is a stop aspect and aspect 7 a plain limit of 45, so a row can show a stop
        // mark being ended and a learned speed being kept.
        p.aspectSpeed[9] = 0;
        p.aspectStop[9] = true;
    }
};

struct BeaconCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of letters
    // and digits.
    const char* name;
    int32_t optional;
    float distance = 0.0f;
    int32_t signal = 0;
    // Nonzero by default, so that codes taken only while moving have an effect unless a row sets a
    // standstill.
    float speed = 20.0f;
    // Edits the snapshot taken before the beacon into the state expected after it. The default
    // edits nothing, so a row without a change states that its beacon is ignored.
    void (*change)(TrackData&) = [](TrackData&) {};
};

void PrintTo(const BeaconCase& c, std::ostream* os) {
    *os << c.name;
}

class BeaconTable : public Beacons, public ::testing::WithParamInterface<BeaconCase> {};

TEST_P(BeaconTable, ChangesExactlyWhatItsRowSays) {
    const BeaconCase& c = GetParam();
    givenTrackDataAt(c.speed);
    // The snapshot is taken after the setup and before the beacon, so the row's change applies to
    // the same starting state that the beacon meets.
    TrackData expected = TrackData::now();
    c.change(expected);
    beacon(c.optional, c.distance, c.signal);
    EXPECT_EQ(TrackData::now(), expected);
}

// The expected effect of code 0. aspectSpeed is left out on purpose: learned speeds such as 45 for
// aspect 7 outlive the reset, while the stop marks go back to aspect 0 alone.
void resetTrack(TrackData& t) {
    t.active = false;
    t.targetSignal = 0;
    t.stopDistance = 0.0;
    t.immediateDistance = 0.0;
    t.restrictDistance = 0.0;
    t.restrictSpeed = 0.0;
    t.aspectStop.fill(false);
    t.aspectStop[0] = true;
}

// Code -1 is a command of its own and not a restriction to 1 km/h, so both fields go to 0.
void clearRestriction(TrackData& t) {
    t.restrictDistance = 0.0;
    t.restrictSpeed = 0.0;
}

// 1001 is the lowest code that enters an aspect: 1001 / 1000 = 1 and 1001 % 1000 = 1. An aspect
// entry also switches the protection on, at standstill too.
void enterAspect1At1(TrackData& t) {
    t.aspectSpeed[1] = 1;
    t.active = true;
}

// NaN compares unequal to 0, so a train at this speed does not count as standing and its
// restriction beacon is taken.
const float kNaNSpeed = std::numeric_limits<float>::quiet_NaN();

// Rows sit on both sides of the limits: signals 0 and 255 are taken but -1 and 256 are not, and
// aspect codes run from 1001 to 255999 with 1000 and 256000 ignored. The standstill rows repeat
// codes that are refused there and codes that still work.
INSTANTIATE_TEST_SUITE_P(
    Rows, BeaconTable,
    ::testing::Values(
        BeaconCase{.name = "SwitchOff", .optional = 0, .change = resetTrack},
        BeaconCase{.name = "StopTarget",
                   .optional = 1,
                   .distance = 430.5f,
                   .signal = 0,
                   .change =
                       [](TrackData& t) {
                           t.targetSignal = 0;
                           // The stored distance is the beacon's plus 100: 430.5 + 100 = 530.5.
                           t.stopDistance = 530.5;
                       }},
        BeaconCase{.name = "StopTargetOfAspect255",
                   .optional = 1,
                   .distance = -12.25f,
                   .signal = 255,
                   .change =
                       [](TrackData& t) {
                           t.targetSignal = 255;
                           // A negative distance is taken as it is: -12.25 + 100 = 87.75.
                           t.stopDistance = 87.75;
                       }},
        BeaconCase{.name = "StopTargetDistanceWidenedBeforeTheOffset",
                   .optional = 1,
                   .distance = 0.1f,
                   .signal = 4,
                   .change =
                       [](TrackData& t) {
                           t.targetSignal = 4;
                           // 0.1f has no exact binary value, so adding 100 in float would round
                           // differently from adding it in double. The exact comparison tells the
                           // two apart.
                           t.stopDistance = static_cast<double>(0.1f) + 100.0;
                       }},
        BeaconCase{
            .name = "ImmediateZoneDistanceWidenedBeforeTheOffset",
            .optional = 2,
            .distance = 0.1f,
            .change = [](TrackData& t) { t.immediateDistance = static_cast<double>(0.1f) + 5.0; }},
        BeaconCase{.name = "StopTargetOfSignal256", .optional = 1, .distance = 50, .signal = 256},
        BeaconCase{.name = "StopTargetOfSignalMinus1", .optional = 1, .distance = 50, .signal = -1},
        BeaconCase{.name = "StopTargetOfSignalMin", .optional = 1, .distance = 50, .signal = kMin},
        BeaconCase{.name = "ImmediateZone",
                   .optional = 2,
                   .distance = 12.25f,
                   .change = [](TrackData& t) { t.immediateDistance = 17.25; }},
        BeaconCase{.name = "Code3", .optional = 3, .distance = 50},
        BeaconCase{.name = "Code1000", .optional = 1000},
        BeaconCase{.name = "Aspect1At1", .optional = 1001, .change = enterAspect1At1},
        BeaconCase{.name = "StopAspect",
                   .optional = 5000,
                   .change =
                       [](TrackData& t) {
                           t.aspectSpeed[5] = 0;
                           // A speed of 0 is what makes the entry a stop aspect: 5000 is aspect 5
                           // at 0.
                           t.aspectStop[5] = true;
                           t.active = true;
                       }},
        BeaconCase{.name = "AspectEntryEndsAStopAspect",
                   .optional = 9045,
                   .change =
                       [](TrackData& t) {
                           t.aspectSpeed[9] = 45;
                           // The setup marked aspect 9 as a stop aspect; entering it again with a
                           // speed above 0 has to take the mark away.
                           t.aspectStop[9] = false;
                           t.active = true;
                       }},
        BeaconCase{.name = "Aspect255At999",
                   .optional = 255999,
                   .change =
                       [](TrackData& t) {
                           t.aspectSpeed[255] = 999;
                           t.active = true;
                       }},
        BeaconCase{.name = "Code256000", .optional = 256000},
        BeaconCase{.name = "CodeMax", .optional = kMax},
        BeaconCase{.name = "ClearRestriction", .optional = -1, .change = clearRestriction},
        BeaconCase{.name = "Restriction2",
                   .optional = -2,
                   .change =
                       [](TrackData& t) {
                           // Code -2 holds 0 m and 2 km/h, and the stored distance again gets 100
                           // added, so a restriction that starts here is kept as 100.
                           t.restrictDistance = 100.0;
                           t.restrictSpeed = 2.0;
                       }},
        BeaconCase{.name = "Restriction60Here",
                   .optional = -60,
                   .change =
                       [](TrackData& t) {
                           t.restrictDistance = 100.0;
                           t.restrictSpeed = 60.0;
                       }},
        BeaconCase{.name = "Restriction999Here",
                   .optional = -999,
                   .change =
                       [](TrackData& t) {
                           t.restrictDistance = 100.0;
                           t.restrictSpeed = 999.0;
                       }},
        BeaconCase{.name = "Restriction0At1m",
                   .optional = -1000,
                   .change =
                       [](TrackData& t) {
                           // The magnitude 1000 splits into 1 m and 0 km/h, giving 1 + 100 = 101.
                           // A restriction to 0 is a valid one and differs from clearing it by its
                           // distance.
                           t.restrictDistance = 101.0;
                           t.restrictSpeed = 0.0;
                       }},
        BeaconCase{.name = "Restriction60At45m",
                   .optional = -45060,
                   .distance = 500.0f,
                   .change =
                       [](TrackData& t) {
                           // The distance comes from the code, 45 + 100 = 145; the 500 in the
                           // beacon's own distance field must not show up.
                           t.restrictDistance = 145.0;
                           t.restrictSpeed = 60.0;
                       }},
        BeaconCase{.name = "RestrictionMin",
                   .optional = kMin,
                   .change =
                       [](TrackData& t) {
                           // 2147483648 splits into 2147483 m and 648 km/h, and 2147483 + 100 =
                           // 2147583. Negating the code in 32 bits would overflow before the
                           // split.
                           t.restrictDistance = 2147583.0;
                           t.restrictSpeed = 648.0;
                       }},
        BeaconCase{.name = "StopTargetAtStandstill", .optional = 1, .distance = 50, .speed = 0.0f},
        BeaconCase{
            .name = "StopTargetAtNegativeZero", .optional = 1, .distance = 50, .speed = -0.0f},
        BeaconCase{.name = "ImmediateZoneAtStandstill", .optional = 2, .speed = 0.0f},
        BeaconCase{.name = "RestrictionAtStandstill", .optional = -2, .speed = 0.0f},
        BeaconCase{.name = "RestrictionMinAtStandstill", .optional = kMin, .speed = 0.0f},
        BeaconCase{
            .name = "SwitchOffAtStandstill", .optional = 0, .speed = 0.0f, .change = resetTrack},
        BeaconCase{.name = "ClearRestrictionAtStandstill",
                   .optional = -1,
                   .speed = 0.0f,
                   .change = clearRestriction},
        BeaconCase{.name = "AspectEntryAtStandstill",
                   .optional = 1001,
                   .speed = 0.0f,
                   .change = enterAspect1At1},
        BeaconCase{.name = "RestrictionAtAnUndecidedSpeed",
                   .optional = -2,
                   .speed = kNaNSpeed,
                   .change =
                       [](TrackData& t) {
                           t.restrictDistance = 100.0;
                           t.restrictSpeed = 2.0;
                       }}),
    [](const ::testing::TestParamInfo<BeaconCase>& info) { return std::string(info.param.name); });

TEST_F(Beacons, OfOtherTypesOrWithTheProtectionDisabledChangeNothing) {
    givenTrackDataAt(20.0f);
    const TrackData before = TrackData::now();
    // Type 27 is missing from this list, and its neighbours 26 and 28 and its negative are in it.
    // The codes below would each act on a moving train if the type matched.
    for (int32_t type : {0, 26, 28, -27, kMin, kMax}) {
        for (int32_t optional : {0, 1, 2, 5045, -1, -45060}) {
            beacon(optional, 50.0f, 3, type);
        }
    }
    EXPECT_EQ(TrackData::now(), before);
    // From here the beacons have the default type 27 again, so the disabled setting is what keeps
    // them from acting.
    settings.PEnabled.publish(0);
    for (int32_t optional : {0, 1, 2, 5045, -1, -45060}) {
        beacon(optional, 50.0f, 3);
    }
    EXPECT_EQ(TrackData::now(), before);
}

// An optional value and what it decodes to. Values that a kind does not carry are expected as 0,
// so code 1 has speed 0 and not 1.
struct CodeCase {
    int32_t optional;
    BeaconKind kind;
    int32_t aspect;
    int32_t speed;
    int32_t metresAhead;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.optional;
}

class BeaconCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BeaconCodes, DecodeIntoKindAndValues) {
    const CodeCase& c = GetParam();
    const BeaconCode code = decodeBeaconCode(c.optional);
    // The range is dereferenced for ignored codes too, so decoding has to supply one for any value
    // in the table.
    EXPECT_EQ(code.range->kind, c.kind);
    EXPECT_EQ(code.aspect, c.aspect);
    EXPECT_EQ(code.speed, c.speed);
    EXPECT_EQ(code.metresAhead, c.metresAhead);
    // Worked out from the kind instead of stored in the rows, so the three kinds that need a
    // moving train are named in one place.
    const bool moving = c.kind == BeaconKind::StopTarget || c.kind == BeaconKind::ImmediateZone ||
                        c.kind == BeaconKind::RestrictionTarget;
    EXPECT_EQ(code.range->onlyWhileMoving, moving);
}

// These rows check the split without any plug-in state: 3045 is aspect 3 at 45, -45060 is 60 km/h
// in 45 m, and kMin is 648 km/h in 2147483 m.
INSTANTIATE_TEST_SUITE_P(
    Codes, BeaconCodes,
    ::testing::Values(CodeCase{0, BeaconKind::SwitchOff, 0, 0, 0},
                      CodeCase{1, BeaconKind::StopTarget, 0, 0, 0},
                      CodeCase{2, BeaconKind::ImmediateZone, 0, 0, 0},
                      CodeCase{3, BeaconKind::Ignored, 0, 0, 0},
                      CodeCase{1000, BeaconKind::Ignored, 0, 0, 0},
                      CodeCase{1001, BeaconKind::AspectEntry, 1, 1, 0},
                      CodeCase{3045, BeaconKind::AspectEntry, 3, 45, 0},
                      CodeCase{255999, BeaconKind::AspectEntry, 255, 999, 0},
                      CodeCase{256000, BeaconKind::Ignored, 0, 0, 0},
                      CodeCase{kMax, BeaconKind::Ignored, 0, 0, 0},
                      CodeCase{-1, BeaconKind::ClearRestriction, 0, 0, 0},
                      CodeCase{-2, BeaconKind::RestrictionTarget, 0, 2, 0},
                      CodeCase{-1000, BeaconKind::RestrictionTarget, 0, 0, 1},
                      CodeCase{-45060, BeaconKind::RestrictionTarget, 0, 60, 45},
                      CodeCase{kMin, BeaconKind::RestrictionTarget, 0, 648, 2147483}));

// The parameter is true for the switch-off beacon and false for Initialize; both run through the
// same expectations.
class PatternReset : public PluginTest, public ::testing::WithParamInterface<bool> {};

// Initialize and the switch-off beacon reset alike.
TEST_P(PatternReset, KeepsLearnedSpeedsAndShownStateAndRebuildsTheStopMarks) {
    const bool bySwitchOffBeacon = GetParam();
    // Published before the train starts, because the reset is expected to turn warningPatternOn
    // back on from this setting.
    settings.WarningPattern.publish(1);
    startTrain();
    // Aspect 5 becomes a stop aspect and aspect 7 a limit of 45, so that the reset has a mark to
    // drop and a speed to keep.
    beacon(5000);
    beacon(7045);
    PatternState& p = patternState;
    // Fields are set to values other than those a reset gives, so that a field it clears can be
    // told from one it leaves alone.
    p.serviceBrake = p.emergencyBrake = p.released = p.postStopLimit = p.ackPending = true;
    p.patternLamp = p.approachWarning = p.immediateActive = p.patternLimited = true;
    p.stopPattern = 33.0;
    p.restrictPattern = 44.0;
    p.patternSpeed = 55.0;
    p.chimeBase = p.blinkBase = 1234;
    p.chimePhase = p.blinkPhase = 1;
    p.sound35 = -1;
    p.sound30 = p.sound43 = 1;
    // The opposite of what the setting asks for, so the check below passes only if the reset
    // writes the field.
    p.warningPatternOn = false;

    if (bySwitchOffBeacon) {
        // No frame has run since startTrain, so the beacon also has to work on a standing train.
        beacon(0);
    } else {
        Initialize(0);
    }

    // From here to the stop marks come the fields that the reset writes, and after them the ones
    // it must leave untouched.
    EXPECT_FALSE(p.active || p.serviceBrake || p.emergencyBrake || p.released);
    EXPECT_FALSE(p.postStopLimit || p.ackPending);
    EXPECT_EQ(p.sound35, -10000);
    EXPECT_EQ(p.patternSpeed, 0.0);
    EXPECT_EQ(p.chimeBase, 0);
    EXPECT_EQ(p.blinkBase, 0);
    EXPECT_EQ(p.chimePhase, 0);
    EXPECT_EQ(p.blinkPhase, 0);
    EXPECT_TRUE(p.warningPatternOn);
    // The learned speeds survive while the marks do not, so aspect 5 keeps its speed of 0 without
    // being a stop aspect any longer.
    EXPECT_EQ(p.aspectSpeed[5], 0);
    EXPECT_EQ(p.aspectSpeed[7], 45);
    EXPECT_TRUE(p.aspectStop[0]);
    // Together with the check on entry 0, a count of 1 proves that no other entry is marked,
    // without comparing all 256.
    EXPECT_EQ(std::count(p.aspectStop.begin(), p.aspectStop.end(), true), 1)
        << "aspect 5 is no stop aspect after the reset";
    // Lamps, pattern speeds and these two sounds keep the values set above; a reset that cleared
    // the whole record would fail here.
    EXPECT_TRUE(p.patternLamp && p.approachWarning && p.immediateActive && p.patternLimited);
    EXPECT_EQ(p.stopPattern, 33.0);
    EXPECT_EQ(p.restrictPattern, 44.0);
    EXPECT_EQ(p.sound30, 1);
    EXPECT_EQ(p.sound43, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, PatternReset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SwitchOffBeacon" : "Initialize");
                         });

TEST_F(Beacons, AfterInitializeTheTrainCountsAsStandingUntilTheNextFrame) {
    startTrain();
    elapse(20.0f, 1000);
    // Initialize forgets the speed of 20 from the frame before, so the stop target that follows is
    // refused as if at standstill.
    Initialize(0);
    beacon(1, 50.0f, 3);
    EXPECT_EQ(patternState.stopDistance, 0.0);
    elapse(20.0f, 1100);
    beacon(1, 50.0f, 3);
    // The new frame supplies a speed again, and the same beacon is now taken: 50 + 100 = 150.
    EXPECT_EQ(patternState.stopDistance, 150.0);
}

TEST_F(Beacons, BeforeTheFirstResetAspect0IsNoStopAspect) {
    // With the protection disabled before Initialize runs, Initialize does not reset the pattern
    // state. Aspect 0 therefore has no stop mark yet, and WarningPattern has not reached
    // warningPatternOn.
    settings.PEnabled.publish(0);
    settings.WarningPattern.publish(1);
    startTrain();
    EXPECT_FALSE(patternState.aspectStop[0]);
    EXPECT_FALSE(patternState.warningPatternOn);
}

// One press of key 0: the state before it, then the release and the two sound values expected
// after it.
struct KeyCase {
    const char* name;
    bool stopAspect;
    double immediateDistance;
    double stopDistance;
    bool releasedBefore;
    bool releasedAfter;
    // In the rows, sound36 is 1 where the press toggled the release or found a nonzero stop
    // distance, and 2 where it did neither. sound37 is 1 only where the release toggled.
    int32_t sound36;
    int32_t sound37;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReleaseKey : public PluginTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ReleaseKey, TogglesTheReleaseOnlyAtAStopAspectAndAlwaysCancelsTheStopTarget) {
    const KeyCase& c = GetParam();
    startTrain();
    SetSignal(4);
    PatternState& p = patternState;
    // Written straight into the state after SetSignal, so a row decides whether the current aspect
    // 4 is a stop aspect without a beacon that would switch the protection on.
    p.aspectStop[4] = c.stopAspect;
    p.immediateDistance = c.immediateDistance;
    p.stopDistance = c.stopDistance;
    p.released = c.releasedBefore;
    // Set for all rows, since the press is expected to clear it whether or not the release
    // toggles.
    p.postStopLimit = true;
    KeyDown(0);
    EXPECT_EQ(p.released, c.releasedAfter);
    EXPECT_EQ(p.sound36, c.sound36);
    EXPECT_EQ(p.sound37, c.sound37);
    EXPECT_EQ(p.stopDistance, 0.0);
    EXPECT_FALSE(p.postStopLimit);
    // The immediate zone only decides whether the release may toggle; the press must not use it
    // up.
    EXPECT_EQ(p.immediateDistance, c.immediateDistance);
}

// A nonzero immediate distance blocks the toggle with either sign, as 3.0 and -3.0 show. A stop
// distance of -2.0, already passed, still counts as a target to cancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseKey,
    ::testing::Values(KeyCase{"StopAspectReleases", true, 0.0, 0.0, false, true, 1, 1},
                      KeyCase{"StopAspectEndsTheRelease", true, 0.0, 0.0, true, false, 1, 1},
                      KeyCase{"StopAspectInAnImmediateZone", true, 3.0, 150.0, false, false, 1, 2},
                      KeyCase{"StopAspectPastAnImmediateZone", true, -3.0, 0.0, true, true, 2, 2},
                      KeyCase{"OtherAspectWithStopTarget", false, 0.0, 150.0, false, false, 1, 2},
                      KeyCase{"OtherAspectPastStopTarget", false, 0.0, -2.0, true, true, 1, 2},
                      KeyCase{"OtherAspectWithoutStopTarget", false, 0.0, 0.0, false, false, 2, 2}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

using Keys = PluginTest;

TEST_F(Keys, Key0And1DoNothingWithTheProtectionDisabled) {
    startTrain();
    // Disabled after the start, so the state has been reset as usual and only the handling of the
    // keys is cut off.
    settings.PEnabled.publish(0);
    PatternState& p = patternState;
    // Gives both keys something to act on: a target and a limit for key 0, a pending
    // acknowledgement for key 1.
    p.aspectStop[0] = true;
    p.stopDistance = 150.0;
    p.postStopLimit = true;
    p.ackPending = true;
    KeyDown(0);
    KeyDown(1);
    EXPECT_FALSE(p.released);
    EXPECT_EQ(p.stopDistance, 150.0);
    EXPECT_TRUE(p.postStopLimit);
    EXPECT_TRUE(p.ackPending);
    // The same value that the table above expects of a press with nothing to cancel.
    EXPECT_EQ(p.sound36, 2);
}

TEST_F(Keys, Key1EndsTheChimeOnly) {
    startTrain();
    PatternState& p = patternState;
    p.ackPending = true;
    // The release and the stop target are what key 0 acts on; they are set here to show that key 1
    // leaves them alone.
    p.released = true;
    p.stopDistance = 150.0;
    KeyDown(1);
    EXPECT_FALSE(p.ackPending);
    EXPECT_TRUE(p.released);
    EXPECT_EQ(p.stopDistance, 150.0);
}

}  // namespace
}  // namespace velkor::testing
