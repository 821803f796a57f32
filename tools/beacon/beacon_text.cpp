/*
 * Puts decoded optional values into words and formats distances, for the command's answers and the
 * placement text alike. The decoded code brings a range whose name and effect supply the general
 * wording, while aspect entries and restrictions add their own numbers.
 */
#include "beacon/beacon_text.h"

#include <charconv>

#include "pattern/beacon_codes.h"

namespace velkor::beacon_tool {

namespace {

std::string whatItIs(const BeaconCode& code) {
    const std::string speed = std::to_string(code.speed);
    // Listing each kind without a default lets the compiler warn when a new one is not handled.
    switch (code.range->kind) {
        case BeaconKind::AspectEntry:
            if (code.speed == 0) {
                return "aspect " + std::to_string(code.aspect) + " becomes a stop aspect (0 km/h)";
            }
            return "aspect " + std::to_string(code.aspect) + " limited to " + speed + " km/h";
        case BeaconKind::RestrictionTarget:
            return "restriction to " + speed + " km/h, " + std::to_string(code.metresAhead) +
                   " m beyond the beacon";
        case BeaconKind::SwitchOff:
        case BeaconKind::StopTarget:
        case BeaconKind::ImmediateZone:
        case BeaconKind::ClearRestriction:
        case BeaconKind::Ignored:
            break;
    }
    return code.range->name;
}

}  // namespace

std::string explainBeaconCode(int32_t optional) {
    const BeaconCode code = decodeBeaconCode(optional);
    std::string line = std::to_string(optional) + ": " + whatItIs(code) + "; " + code.range->effect;
    if (code.range->onlyWhileMoving) {
        line += "; acts only while the train moves";
    }
    return line;
}

std::string formatBeaconDistance(float distance) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, distance);
    // to_chars writes no terminating null, so its end pointer sets the length. A float 0.1 gives
    // "0.1", not its longer double expansion.
    return std::string(text, result.ptr);
}

}  // namespace velkor::beacon_tool
