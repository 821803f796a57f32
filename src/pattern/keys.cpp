/*
 * Turns two driver keys into changes of the shared patternState, acting only while PEnabled is not
 * 0.
 */
#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor {

void pressReleaseKey() noexcept {
    if (settings.PEnabled == 0) {
        return;
    }
    PatternState& p = patternState;
    if (p.aspectStop[static_cast<std::size_t>(trainState.currentSignal)] &&
        p.immediateDistance == 0.0) {
        p.sound36 = kSoundPlayOnce;
        p.released = !p.released;
        p.sound37 = kSoundPlayOnce;
    }
    // Tested before the distance is cleared below, so a press with no stop target left gives no
    // sound here.
    if (p.stopDistance != 0.0) {
        p.sound36 = kSoundPlayOnce;
    }
    p.stopDistance = 0.0;
    p.postStopLimit = false;
}

void pressAcknowledgeKey() noexcept {
    if (settings.PEnabled != 0) {
        patternState.ackPending = false;
    }
}

}  // namespace velkor
