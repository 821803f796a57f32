// Which limit set the permitted speed, read from the plug-in's state after a frame: the
// value that the permitted speed equals, taking the steps of its forming from the last one
// back, so that the step that had the last word is named.
#pragma once

#include <cstdint>

#include "pattern/pattern_rules.h"
#include "plugin/state_snapshot.h"

namespace velkor::sim {

enum class PermittedLimit : uint8_t {
    None,              // the protection is off
    MaxSpeed,          // PMaxspeed
    StopCurve,         // the stop curve towards the stop target
    RestrictionCurve,  // the restriction curve
    Floor,             // kFloorSpeed under a curve
    AfterStop,         // kHoldingSpeed after an emergency stop short of a stop aspect
    AspectLimit,       // the current aspect's speed
    StopAspect,        // 0: the current aspect is a stop aspect
    Release,           // kHoldingSpeed under the driver's release at a stop aspect
    Other,             // none of these (a limit the settings make negative, say)
};

PermittedLimit permittedLimit(const StateSnapshot& state);

// A curve's limit follows the train down; the others hold a value.
inline bool isCurve(PermittedLimit limit) {
    return limit == PermittedLimit::StopCurve || limit == PermittedLimit::RestrictionCurve;
}

}  // namespace velkor::sim
