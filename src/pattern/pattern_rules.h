// The pattern protection's fixed rules: the speeds it holds the train to, the factor of its
// braking distances, the immediate zone's length, and which beacons it takes. The plug-in's
// code uses them, and so do the tools that explain and check what it does, so an account or
// a check cannot tell a rule the plug-in no longer has.
#pragma once

#include <cstdint>

#include "pattern/beacon_codes.h"
#include "plugin/host_records.h"
#include "plugin/train_state.h"

namespace velkor {

// The permitted speed under a curve never falls below this.
inline constexpr double kFloorSpeed = 10.0;  // km/h
// The permitted speed after an emergency stop short of a stop target, and under the
// driver's release at a stop aspect.
inline constexpr double kHoldingSpeed = 15.0;  // km/h
// The service brake lets go below this, whatever the limits.
inline constexpr double kServiceReleaseBelow = 15.0;  // km/h
// Below this the emergency brake, not the service brake, answers an overspeed when the last
// stop target's aspect is a stop aspect.
inline constexpr double kEmergencyBelow = 25.0;  // km/h

// The approach warning comes on within this of the permitted speed.
inline constexpr double kWarningWithin = 5.0;  // km/h

// 2 × 3.6: a deceleration in km/h per s over a distance in m gives a difference of squared
// speeds in (km/h)²; the curves' braking rate is Pdecelerate times this.
inline constexpr double kSquaredSpeedPerMetre = 7.2;

// An immediate zone runs for the beacon's distance field and this much more.
inline constexpr double kImmediateZoneBeyond = 5.0;  // m

// What a beacon does when the host reports it: the plug-in takes it, or why it does nothing.
enum class BeaconEffect : uint8_t {
    Acted,             // the plug-in took it
    OtherType,         // not type 27: the protection reads type 27 only
    ProtectionOff,     // PEnabled is 0: every beacon is ignored
    IgnoredCode,       // its optional value is no code the plug-in uses
    AtStand,           // a kind that acts only while the train moves, passed at a stand
    SignalOutOfRange,  // a stop target whose signal field lies outside 0 to 255
};

// Whether the plug-in acts on this beacon, its optional value decoded as code, with PEnabled
// at patternEnabled and the train at trainSpeed.
constexpr BeaconEffect beaconEffect(const BeaconData& beacon, const BeaconCode& code,
                                    int32_t patternEnabled, double trainSpeed) noexcept {
    if (beacon.type != kPatternBeaconType) {
        return BeaconEffect::OtherType;
    }
    if (patternEnabled == 0) {
        return BeaconEffect::ProtectionOff;
    }
    if (code.range->kind == BeaconKind::Ignored) {
        return BeaconEffect::IgnoredCode;
    }
    if (code.range->onlyWhileMoving && trainSpeed == 0.0) {
        return BeaconEffect::AtStand;
    }
    if (code.range->kind == BeaconKind::StopTarget && !isAspectIndex(beacon.signal)) {
        return BeaconEffect::SignalOutOfRange;
    }
    return BeaconEffect::Acted;
}

constexpr BeaconEffect beaconEffect(const BeaconData& beacon, int32_t patternEnabled,
                                    double trainSpeed) noexcept {
    return beaconEffect(beacon, decodeBeaconCode(beacon.optional), patternEnabled, trainSpeed);
}

}  // namespace velkor
