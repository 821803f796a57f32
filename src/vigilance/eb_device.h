// The driver-vigilance (EB) device: above 10 km/h, 60 s without a driver action raise the
// alarm, 5 s more trip the emergency brake, which only the brake handle's emergency notch
// ends.
#pragma once

#include <cstdint>

#include "plugin/host_records.h"
#include "plugin/output_table.h"

namespace velkor {

inline constexpr int32_t kEbAlarmPanel = 10;
inline constexpr int32_t kEbAlarmSound = 3;

struct EbState {
    bool armed = false;          // put into its initial state since load
    bool alarm = false;          // alarm lamp (panel 10)
    int32_t timer = 0;           // ms run above 10 km/h without a break
    bool tripped = false;        // holds the emergency brake
    int32_t sound = kSoundStop;  // command for sound 3: stop, or loop while the alarm sounds
};

extern EbState ebState;

// The device's entries, written by stepEbDevice in every frame while EBEnabled is not 0.
inline constexpr OutputEntry<EbState> kVigilanceOutputs[] = {
    {OutputArray::Panel, kEbAlarmPanel, OutputValue::Flag, &EbState::alarm, nullptr,
     "vigilance alarm lamp"},
    {OutputArray::Sound, kEbAlarmSound, OutputValue::Command, nullptr, &EbState::sound,
     "vigilance alarm"},
};

// Initial state; by Initialize and by the first frame after the device was enabled.
void armEbDevice() noexcept;
// Restarts the 60 s; a trip stays.
void resetEbTimer() noexcept;
// SetPower, SetReverser, HornBlow, key 2.
void reportDriverActivity() noexcept;
// SetBrake with the new notch.
void reportBrakeHandle(int32_t notch) noexcept;
// One frame: arming, timer, alarm and trip; writes panel 10 and sound 3.
void stepEbDevice(int32_t* panel, int32_t* sound) noexcept;

}  // namespace velkor
