// The pattern protection's panel and sound entries, written by the frame driver in every
// frame while PEnabled is not 0.
#pragma once

#include <cstdint>

#include "pattern/pattern_state.h"
#include "plugin/output_table.h"

namespace velkor {

// Panel entries of the pattern protection.
enum PatternPanel : int32_t {
    // The entries run from 72 to 80 without a gap, and kPatternOutputs ties each to its source.
    // resetPatternState clears the flag behind this one.
    kPanelActive = 72,
    // A reset leaves this lamp's flag alone. Sounds 30 and 32 accompany its coming on and going
    // off.
    kPanelPatternLamp = 73,
    // One sound, 31, serves both changes of this lamp, and a reset does not clear its flag.
    kPanelApproachWarning = 74,
    // Applying this brake has its own sound 34, besides sound 33, which the emergency brake
    // shares.
    kPanelServiceBrake = 75,
    // Goes with the held bell, sound 35; a reset clears the flag and stops the bell together.
    kPanelEmergencyBrake = 76,
    // Its table row has neither a flag nor a command pointer, so OutputValue::SpeedBar alone
    // selects how the value is made.
    kPanelSpeedBar = 77,
    // Also without a field pointer in its row; PatternState keeps the permitted speed in
    // patternSpeed.
    kPanelPatternBar = 78,
    // pressReleaseKey toggles the flag behind this entry, so a second press under the same
    // conditions turns it off again.
    kPanelReleased = 79,
    // Fed by the flag immediateActive, not by the metres in immediateDistance. A reset zeroes the
    // distance but leaves the flag.
    kPanelImmediateZone = 80,
};

// Written in every frame while PEnabled is not 0, in this order.
inline constexpr OutputEntry<PatternState> kPatternOutputs[] = {
    {OutputArray::Panel, kPanelActive, OutputValue::Flag, &PatternState::active, nullptr,
     "pattern protection on"},
    {OutputArray::Panel, kPanelPatternLamp, OutputValue::Flag, &PatternState::patternLamp, nullptr,
     "pattern lamp"},
    {OutputArray::Panel, kPanelApproachWarning, OutputValue::Flag, &PatternState::approachWarning,
     nullptr, "approach warning"},
    {OutputArray::Panel, kPanelServiceBrake, OutputValue::Flag, &PatternState::serviceBrake,
     nullptr, "service brake applied"},
    {OutputArray::Panel, kPanelEmergencyBrake, OutputValue::Flag, &PatternState::emergencyBrake,
     nullptr, "emergency brake applied"},
    {OutputArray::Panel, kPanelSpeedBar, OutputValue::SpeedBar, nullptr, nullptr, "speed bar"},
    {OutputArray::Panel, kPanelPatternBar, OutputValue::PatternBar, nullptr, nullptr,
     "permitted speed bar"},
    {OutputArray::Panel, kPanelReleased, OutputValue::Flag, &PatternState::released, nullptr,
     "release at a stop aspect"},
    {OutputArray::Panel, kPanelImmediateZone, OutputValue::Flag, &PatternState::immediateActive,
     nullptr, "immediate zone"},
    {OutputArray::Sound, 30, OutputValue::Command, nullptr, &PatternState::sound30,
     "pattern lamp comes on"},
    {OutputArray::Sound, 31, OutputValue::Command, nullptr, &PatternState::sound31,
     "approach warning comes on or goes off"},
    {OutputArray::Sound, 32, OutputValue::Command, nullptr, &PatternState::sound32,
     "pattern lamp goes off"},
    {OutputArray::Sound, 33, OutputValue::Command, nullptr, &PatternState::sound33,
     "service or emergency brake applied"},
    {OutputArray::Sound, 34, OutputValue::Command, nullptr, &PatternState::sound34,
     "service brake applied"},
    {OutputArray::Sound, 35, OutputValue::Command, nullptr, &PatternState::sound35,
     "emergency bell"},
    {OutputArray::Sound, 36, OutputValue::Command, nullptr, &PatternState::sound36,
     "key 0 took effect"},
    {OutputArray::Sound, 37, OutputValue::Command, nullptr, &PatternState::sound37,
     "release switched"},
    {OutputArray::Sound, 38, OutputValue::Command, nullptr, &PatternState::sound38,
     "chime, first stroke"},
    {OutputArray::Sound, 39, OutputValue::Command, nullptr, &PatternState::sound39,
     "chime, second stroke"},
    {OutputArray::Sound, 41, OutputValue::Command, nullptr, &PatternState::sound41,
     "brake and warning sound, first part"},
    {OutputArray::Sound, 42, OutputValue::Command, nullptr, &PatternState::sound42,
     "brake and warning sound, second part"},
    {OutputArray::Sound, 43, OutputValue::Command, nullptr, &PatternState::sound43,
     "emergency brake released at standstill"},
};

}  // namespace velkor
