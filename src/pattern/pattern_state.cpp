#include "pattern/pattern_state.h"

#include <algorithm>

#include "settings/settings.h"

namespace velkor {

PatternState patternState;

void resetPatternState() noexcept {
    PatternState& p = patternState;
    p.active = false;
    p.postStopLimit = false;
    p.immediateDistance = 0.0;
    p.sound35 = kSoundStop;
    p.ackPending = false;
    p.emergencyBrake = false;
    p.serviceBrake = false;
    p.released = false;
    p.stopDistance = 0.0;
    p.patternSpeed = 0.0;
    p.restrictDistance = 0.0;
    p.restrictSpeed = 0.0;
    p.targetSignal = 0;
    p.chimeBase = 0;
    p.chimePhase = 0;
    p.blinkPhase = 0;
    // Aspect 0 always means stop; every other aspect waits for a beacon to say so.
    p.aspectStop[0] = true;
    std::fill(p.aspectStop.begin() + 1, p.aspectStop.end(), false);
    p.blinkBase = 0;
    p.warningPatternOn = settings.WarningPattern != 0;
}

}  // namespace velkor
