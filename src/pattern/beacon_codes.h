// The coding of a type-27 beacon's optional value. One table serves the plug-in's beacon
// handling and the tools that explain and form codes, so they cannot disagree.
#pragma once

#include <cstdint>
#include <limits>

namespace velkor {

inline constexpr int32_t kPatternBeaconType = 27;

enum class BeaconKind {
    SwitchOff,          // 0: protection off and reset
    StopTarget,         // 1: stop target at the beacon's distance, for the beacon's signal
    ImmediateZone,      // 2: immediate zone of the beacon's distance plus 5 m
    AspectEntry,        // 1000 * aspect + speed: speed limit of an aspect; protection on
    ClearRestriction,   // -1: no restriction
    RestrictionTarget,  // -(1000 * metres + speed): restriction ahead
    Ignored,            // everything else
};

struct BeaconCodeRange {
    BeaconKind kind;
    int32_t lowest;
    int32_t highest;
    bool onlyWhileMoving;  // ignored while the train stands exactly still
    const char* name;
    const char* effect;  // what the plug-in does with it; for ignored codes, why
};

// Every optional value lies in exactly one row; the rows ascend.
inline constexpr BeaconCodeRange kBeaconCodeRanges[] = {
    {BeaconKind::RestrictionTarget, std::numeric_limits<int32_t>::min(), -2, true,
     "restriction target",
     "stays in force past its point until a clear code, another restriction or a switch-off"},
    {BeaconKind::ClearRestriction, -1, -1, false, "clear restriction",
     "ends the speed restriction"},
    {BeaconKind::SwitchOff, 0, 0, false, "switch-off",
     "switches the protection off and resets it; learned aspect speeds are kept"},
    {BeaconKind::StopTarget, 1, 1, true, "stop target",
     "the beacon's signal field names the target's aspect, its distance field the metres to "
     "the stop point"},
    {BeaconKind::ImmediateZone, 2, 2, true, "immediate zone",
     "the zone runs for the beacon's distance field plus 5 m"},
    {BeaconKind::Ignored, 3, 999, false, "ignored", "3 to 999 are not used"},
    {BeaconKind::Ignored, 1000, 1000, false, "ignored",
     "1000 lies below the aspect entries (1001 to 255999), so aspect 1 cannot be made a stop "
     "aspect"},
    {BeaconKind::AspectEntry, 1001, 255999, false, "aspect entry", "switches the protection on"},
    {BeaconKind::Ignored, 256000, std::numeric_limits<int32_t>::max(), false, "ignored",
     "aspect entries end at 255999: aspects run from 0 to 255"},
};

inline constexpr BeaconCodeRange kIgnoredBeaconCode{BeaconKind::Ignored, 0,        0, false,
                                                    "ignored",           "no code"};

// A decoded optional value. aspect and speed are set for an aspect entry; metresAhead
// (the restriction's distance from the beacon) and speed for a restriction target.
struct BeaconCode {
    const BeaconCodeRange* range;
    int32_t aspect;
    int32_t speed;
    int32_t metresAhead;
};

constexpr BeaconCode decodeBeaconCode(int32_t optional) noexcept {
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        if (optional < range.lowest || optional > range.highest) {
            continue;
        }
        BeaconCode code{&range, 0, 0, 0};
        if (range.kind == BeaconKind::AspectEntry) {
            code.aspect = optional / 1000;
            code.speed = optional % 1000;
        } else if (range.kind == BeaconKind::RestrictionTarget) {
            const int32_t thousands = optional / 1000;  // truncated toward zero, so <= 0
            code.metresAhead = -thousands;
            code.speed = thousands * 1000 - optional;
        }
        return code;
    }
    return BeaconCode{&kIgnoredBeaconCode, 0, 0, 0};
}

// Forming codes. A code either exists (refusal is null) or cannot be formed, and refusal
// says why. Every formed code decodes to what it was formed from.
struct BeaconEncoding {
    int32_t code;
    const char* refusal;

    constexpr bool formed() const noexcept { return refusal == nullptr; }
};

inline constexpr int32_t kSwitchOffCode = 0;
inline constexpr int32_t kStopTargetCode = 1;
inline constexpr int32_t kImmediateZoneCode = 2;
inline constexpr int32_t kClearRestrictionCode = -1;
// Speeds take the code's last three digits.
inline constexpr int32_t kHighestCodedSpeed = 999;

// An aspect's speed limit: 1000 * aspect + speed; speed 0 makes it a stop aspect.
constexpr BeaconEncoding encodeAspectEntry(int32_t aspect, int32_t speed) noexcept {
    if (aspect < 0 || speed < 0) {
        return {0, "negative values cannot be coded"};
    }
    if (speed > kHighestCodedSpeed) {
        return {0, "a speed takes the code's last three digits, so 999 km/h is the highest"};
    }
    if (aspect > 255) {
        return {0, "aspects run from 0 to 255"};
    }
    if (aspect == 0) {
        return {0, "aspect 0 cannot be coded: it is always a stop aspect"};
    }
    if (aspect == 1 && speed == 0) {
        return {0, "aspect 1 cannot be made a stop aspect: its code 1000 is ignored"};
    }
    const int32_t code = aspect * 1000 + speed;
    const BeaconCode decoded = decodeBeaconCode(code);
    if (decoded.range->kind != BeaconKind::AspectEntry || decoded.aspect != aspect ||
        decoded.speed != speed) {
        return {0, "the code would not be read as this aspect entry"};
    }
    return {code, nullptr};
}

// A speed restriction metresAhead beyond the beacon: -(1000 * metresAhead + speed).
constexpr BeaconEncoding encodeRestriction(int32_t metresAhead, int32_t speed) noexcept {
    if (metresAhead < 0 || speed < 0) {
        return {0, "negative values cannot be coded"};
    }
    if (speed > kHighestCodedSpeed) {
        return {0, "a speed takes the code's last three digits, so 999 km/h is the highest"};
    }
    const int64_t magnitude = static_cast<int64_t>(metresAhead) * 1000 + speed;
    if (magnitude > -static_cast<int64_t>(std::numeric_limits<int32_t>::min())) {
        return {0, "the code would lie below -2147483648, the lowest value a beacon holds"};
    }
    if (magnitude == -static_cast<int64_t>(kSwitchOffCode)) {
        return {0, "0 m at 0 km/h would give 0, the switch-off code"};
    }
    if (magnitude == -static_cast<int64_t>(kClearRestrictionCode)) {
        return {0, "0 m at 1 km/h would give -1, the clear code"};
    }
    const auto code = static_cast<int32_t>(-magnitude);
    const BeaconCode decoded = decodeBeaconCode(code);
    if (decoded.range->kind != BeaconKind::RestrictionTarget ||
        decoded.metresAhead != metresAhead || decoded.speed != speed) {
        return {0, "the code would not be read as this restriction"};
    }
    return {code, nullptr};
}

}  // namespace velkor
