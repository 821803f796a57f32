/*
 * Assigns fresh values over the global records in place, so references to them stay valid; the
 * full reset restores the settings first.
 */
#include "plugin/load_state.h"

#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "vigilance/eb_device.h"

namespace velkor {

void resetRecordsToLoadState() noexcept {
    trainState = TrainState{};
    patternState = PatternState{};
    ebState = EbState{};
}

void resetToLoadState() noexcept {
    restoreDefaultSettings();
    resetRecordsToLoadState();
}

}  // namespace velkor
