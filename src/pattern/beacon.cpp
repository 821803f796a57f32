/*
 * Takes a passed beacon into the shared pattern state. Its optional value is decoded once,
 * beaconEffect refuses what must not act, and evaluatePattern's per-frame pass counts down and
 * applies what is stored here.
 */
#include "pattern/beacon.h"

#include "pattern/beacon_codes.h"
#include "pattern/pattern_rules.h"
#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor {

void receiveBeacon(const BeaconData& beacon) noexcept {
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    if (beaconEffect(beacon, code, settings.PEnabled, trainState.speed) != BeaconEffect::Acted) {
        return;
    }
    PatternState& p = patternState;
    const double distance = static_cast<double>(beacon.distance);
    switch (code.range->kind) {
        case BeaconKind::SwitchOff:
            p.active = false;
            resetPatternState();
            break;
        case BeaconKind::StopTarget:
            // beaconEffect has refused a signal outside the aspect tables.
            p.targetSignal = beacon.signal;
            // Margin aside, brakingCurve reaches the target speed with 100 m left, so a beacon
            // distance of 300 is stored as 400.
            p.stopDistance = distance + 100.0;
            break;
        case BeaconKind::ImmediateZone:
            p.immediateDistance = distance + kImmediateZoneBeyond;
            break;
        case BeaconKind::AspectEntry:
            // 25065 gives aspect 25 a limit of 65 km/h; 25000 makes it a stop aspect.
            p.aspectSpeed[static_cast<std::size_t>(code.aspect)] = code.speed;
            p.aspectStop[static_cast<std::size_t>(code.aspect)] = code.speed == 0;
            p.active = true;
            break;
        case BeaconKind::ClearRestriction:
            // At distance zero brakingCurve returns -1, which evaluatePattern takes as no limit.
            p.restrictDistance = 0.0;
            p.restrictSpeed = 0.0;
            break;
        case BeaconKind::RestrictionTarget:
            // -500045 stores 600 m and 45 km/h; the countdown ends once 100 or less is left, so
            // the limit outlasts its point.
            p.restrictDistance = 100.0 + code.metresAhead;
            p.restrictSpeed = code.speed;
            break;
        case BeaconKind::Ignored:
            break;
    }
}

}  // namespace velkor
