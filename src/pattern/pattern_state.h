// The pattern protection's state: its switch, brake flags, targets, curves, alternation
// timers, the aspect tables learned from beacons and its sound commands.
#pragma once

#include <array>
#include <cstdint>

#include "plugin/host_records.h"

namespace velkor {

struct PatternState {
    // The flags that a cab lamp shows, in the order of their panel entries.
    bool active = false;             // protection switched on (panel 72)
    bool patternLamp = false;        // pattern target lamp (panel 73)
    bool approachWarning = false;    // close to the pattern (panel 74)
    bool serviceBrake = false;       // holds the highest service notch (panel 75)
    bool emergencyBrake = false;     // holds the emergency notch (panel 76)
    bool released = false;           // driver's release at a stop aspect (panel 79)
    bool immediateActive = false;    // an immediate zone was being counted (panel 80)
    bool patternLimited = false;     // this frame's pattern came from a curve
    bool postStopLimit = false;      // 15 km/h after an emergency stop short of a stop aspect
    double immediateDistance = 0.0;  // m left of the immediate zone; 0 outside one
    bool ackPending = false;         // acknowledgement chime repeats until key 1
    int32_t chimeBase = 0;           // ms, start of the 500 ms chime cycle
    int32_t chimePhase = 0;          // 1 in the first 250 ms of the chime cycle
    int32_t blinkBase = 0;           // ms, start of the brake / warning sound cycle
    int32_t blinkPhase = 0;          // 1 in the first part of that cycle
    bool warningPatternOn = false;   // warning-pattern mode, latched at each reset
    double stopDistance = 0.0;       // m to the stop target plus 100; 0 when none
    int32_t targetSignal = 0;        // aspect index of the stop target
    double restrictDistance = 0.0;   // m to the restriction target plus 100; 0 when none
    double restrictSpeed = 0.0;      // km/h of the restriction
    double restrictPattern = 0.0;    // km/h restriction curve here, -1 when none
    double stopPattern = 0.0;        // km/h stop curve here, -1 when none
    double patternSpeed = 0.0;       // km/h permitted speed (panel 78)
    std::array<int32_t, 256> aspectSpeed{};  // km/h learned for each aspect
    std::array<bool, 256> aspectStop{};      // the aspect means stop

    // Sound commands, each for the host sound index of its name. Only sound35 (the
    // emergency bell) is held; the others are one-shots that rest at "unchanged". They
    // lie in the order of their host indices, so that the frame copies them to the host
    // with a few wide loads and stores.
    int32_t sound30 = kSoundUnchanged;  // pattern lamp on
    int32_t sound31 = kSoundUnchanged;  // approach warning on or off
    int32_t sound32 = kSoundUnchanged;  // pattern lamp off
    int32_t sound33 = kSoundUnchanged;  // service or emergency brake applied
    int32_t sound34 = kSoundUnchanged;  // service brake applied
    int32_t sound35 = kSoundStop;       // emergency bell, looped while the brake holds
    int32_t sound36 = kSoundUnchanged;  // key 0 took effect
    int32_t sound37 = kSoundUnchanged;  // release switched
    int32_t sound38 = kSoundUnchanged;  // chime, first part
    int32_t sound39 = kSoundUnchanged;  // chime, second part
    int32_t sound41 = kSoundUnchanged;  // brake / warning alternation, first part
    int32_t sound42 = kSoundUnchanged;  // brake / warning alternation, second part
    int32_t sound43 = kSoundUnchanged;  // emergency brake released at standstill
};

extern PatternState patternState;

// The twelve one-shot commands, for code that looks at them together.
inline constexpr int32_t PatternState::*kOneShotSounds[] = {
    &PatternState::sound30, &PatternState::sound31, &PatternState::sound32, &PatternState::sound33,
    &PatternState::sound34, &PatternState::sound36, &PatternState::sound37, &PatternState::sound38,
    &PatternState::sound39, &PatternState::sound41, &PatternState::sound42, &PatternState::sound43,
};

// The twelve one-shot commands back to "unchanged", field by field: every frame does this
// twice, and plain stores to neighbouring fields become a few wide stores, where a loop
// over kOneShotSounds costs the busiest frame 125 instructions more (docs/performance.md).
inline void restOneShotSounds(PatternState& state) noexcept {
    state.sound30 = kSoundUnchanged;
    state.sound31 = kSoundUnchanged;
    state.sound32 = kSoundUnchanged;
    state.sound33 = kSoundUnchanged;
    state.sound34 = kSoundUnchanged;
    state.sound36 = kSoundUnchanged;
    state.sound37 = kSoundUnchanged;
    state.sound38 = kSoundUnchanged;
    state.sound39 = kSoundUnchanged;
    state.sound41 = kSoundUnchanged;
    state.sound42 = kSoundUnchanged;
    state.sound43 = kSoundUnchanged;
}

// Puts the protection into its reset state: off, no brake, no targets; the learned aspect
// speeds, the lamps and the one-shot sounds stay as they are.
void resetPatternState() noexcept;

// Runs the protection for one frame; frameDistance is the signed distance run, m.
void evaluatePattern(double frameDistance) noexcept;

// Key 0: release at a stop aspect, cancel the stop target and the post-stop limit.
void pressReleaseKey() noexcept;
// Key 1: acknowledge; ends the chime.
void pressAcknowledgeKey() noexcept;

}  // namespace velkor
