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
};

inline constexpr BeaconCodeRange kBeaconCodeRanges[] = {
    {BeaconKind::SwitchOff, 0, 0, false, "switch-off"},
    {BeaconKind::StopTarget, 1, 1, true, "stop target"},
    {BeaconKind::ImmediateZone, 2, 2, true, "immediate zone"},
    {BeaconKind::AspectEntry, 1001, 255999, false, "aspect entry"},
    {BeaconKind::ClearRestriction, -1, -1, false, "clear restriction"},
    {BeaconKind::RestrictionTarget, std::numeric_limits<int32_t>::min(), -2, true,
     "restriction target"},
};

inline constexpr BeaconCodeRange kIgnoredBeaconCode{BeaconKind::Ignored, 0, 0, false,
                                                    "ignored"};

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

}  // namespace velkor
