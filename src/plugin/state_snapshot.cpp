/*
 * Gathers values from the pattern, vigilance, train and settings globals into one flat struct
 * returned by value, so a caller's snapshot stays unchanged when later calls move those globals
 * on.
 */
#include "plugin/state_snapshot.h"

#include <cstddef>

#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "vigilance/eb_device.h"

namespace velkor {

// The fields are read one after another with no lock here, so they agree with each other only if
// no device call changes the globals meanwhile.
StateSnapshot takeStateSnapshot() noexcept {
    const PatternState& p = patternState;
    // Both indexes lie within the tables: the host's aspect and a stop target's aspect are
    // taken only when they do.
    const auto current = static_cast<std::size_t>(trainState.currentSignal);
    // The casts check nothing: an aspect of -1 would become a huge index, so code that stores an
    // aspect must keep it in 0 to 255.
    const auto target = static_cast<std::size_t>(p.targetSignal);
    // Designated initializers must follow the declaration order in StateSnapshot, and a field left
    // out here would silently read as 0 or false.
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
        .trainSpeed = trainState.speed,
        .enabledMode = settings.PEnabled,
        .maxSpeed = settings.PMaxspeed,
        .curveLimited = p.patternLimited,
        .postStopLimit = p.postStopLimit,
        .warningPatternOn = p.warningPatternOn,
        .currentAspect = trainState.currentSignal,
        .currentAspectSpeed = p.aspectSpeed[current],
        .currentAspectStop = p.aspectStop[current],
        .targetAspect = p.targetSignal,
        .targetAspectSpeed = p.aspectSpeed[target],
        .targetAspectStop = p.aspectStop[target],
        .stopDistance = p.stopDistance,
        .restrictDistance = p.restrictDistance,
        .restrictSpeed = p.restrictSpeed,
    };
}

}  // namespace velkor
