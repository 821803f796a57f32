/*
 * Turns one beacon into a short text by decoding its optional value and choosing the wording by
 * the decoded kind. Beacons of another type are answered before any decoding, and an ignored code
 * falls out of the switch to the last return.
 */
#include "sim/scenario/beacon_label.h"

#include <cmath>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_rules.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

std::string beaconLabel(const Scenario& scenario, const Beacon& beacon) {
    if (beacon.type != kPatternBeaconType) {
        return "type " + std::to_string(beacon.type) + ", not read";
    }
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    switch (code.range->kind) {
        case BeaconKind::SwitchOff:
            return "switch-off";
        case BeaconKind::StopTarget: {
            std::string target;
            // The beacon's own targetSignal wins over signalIndex; a negative index means none.
            // With both negative the label falls back to the aspect, so signalValue 0 gives "stop
            // target aspect 0, 600 m".
            const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
            if (signal >= 0) {
                target = " " + scenario.signals[static_cast<std::size_t>(signal)].name;
            } else {
                target = " aspect " + std::to_string(beacon.signalValue);
            }
            return "stop target" + target + ", " + numberText(std::round(beacon.distance)) + " m";
        }
        case BeaconKind::ImmediateZone:
            return "immediate zone " +
                   numberText(std::round(beacon.distance + kImmediateZoneBeyond)) + " m";
        case BeaconKind::AspectEntry:
            // Speed 0 reads as a stop, not as "0 km/h".
            return "aspect " + std::to_string(code.aspect) +
                   (code.speed == 0 ? std::string(": stop")
                                    : ": " + std::to_string(code.speed) + " km/h");
        case BeaconKind::ClearRestriction:
            return "restriction cleared";
        case BeaconKind::RestrictionTarget:
            return std::to_string(code.speed) + " km/h in " + std::to_string(code.metresAhead) +
                   " m";
        case BeaconKind::Ignored:
            break;
    }
    return "ignored code " + std::to_string(beacon.optional);
}

}  // namespace velkor::sim
