#include "plugin/state_snapshot.h"

#include "pattern/pattern_state.h"
#include "vigilance/eb_device.h"

namespace velkor {

StateSnapshot takeStateSnapshot() noexcept {
    const PatternState& p = patternState;
    return {
        .protectionActive = p.active,
        .patternLamp = p.patternLamp,
        .approachWarning = p.approachWarning,
        .serviceBrake = p.serviceBrake,
        .emergencyBrake = p.emergencyBrake,
        .released = p.released,
        .immediateZone = p.immediateActive,
        .patternSpeed = p.patternSpeed,
        .stopCurve = p.stopPattern,
        .restrictionCurve = p.restrictPattern,
        .vigilanceAlarm = ebState.alarm,
        .vigilanceTripped = ebState.tripped,
    };
}

}  // namespace velkor
