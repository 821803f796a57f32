// Every panel and sound entry the plug-in writes: the host array, the index, where the
// value comes from and what it shows or plays. The frame driver and the vigilance device
// write their entries from these tables, and the manual's index is checked against them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "pattern/pattern_state.h"
#include "vigilance/eb_device.h"

namespace velkor {

// Panel entries of the pattern protection.
enum PatternPanel : int32_t {
    kPanelActive = 72,
    kPanelPatternLamp = 73,
    kPanelApproachWarning = 74,
    kPanelServiceBrake = 75,
    kPanelEmergencyBrake = 76,
    kPanelSpeedBar = 77,
    kPanelPatternBar = 78,
    kPanelReleased = 79,
    kPanelImmediateZone = 80,
};

enum class OutputArray { Panel, Sound };

enum class OutputValue {
    Flag,        // a state flag as 0 or 1
    Command,     // a sound command as it stands
    SpeedBar,    // the train's speed as a bar
    PatternBar,  // the permitted speed as a bar
};

template <typename State>
struct OutputEntry {
    OutputArray array;
    int32_t index;
    OutputValue value;
    PanelFlag State::*flag;   // for Flag
    int32_t State::*command;  // for Command
    const char* name;         // what the entry shows or plays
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

// Written in every frame while EBEnabled is not 0.
inline constexpr OutputEntry<EbState> kVigilanceOutputs[] = {
    {OutputArray::Panel, kEbAlarmPanel, OutputValue::Flag, &EbState::alarm, nullptr,
     "vigilance alarm lamp"},
    {OutputArray::Sound, kEbAlarmSound, OutputValue::Command, nullptr, &EbState::sound,
     "vigilance alarm"},
};

// The value of row I of Table from state. Bar rows take their value from bars(row.value).
template <const auto& Table, std::size_t I, typename State, typename Bars>
inline int32_t outputValue(const State& state, [[maybe_unused]] const Bars& bars) noexcept {
    constexpr const auto& row = Table[I];
    if constexpr (row.value == OutputValue::Flag) {
        return (state.*(row.flag)).panelValue();
    } else if constexpr (row.value == OutputValue::Command) {
        return state.*(row.command);
    } else {
        return bars(row.value);
    }
}

// Writes every row of Table, unrolled at compile time. Every value is taken before the
// first entry is written: the host's arrays cannot then be thought to overlap the state,
// and neighbouring entries are written together.
template <const auto& Table, typename State, typename Bars>
inline void writeOutputs(const State& state, int32_t* panel, int32_t* sound,
                         const Bars& bars) noexcept {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const int32_t values[] = {outputValue<Table, I>(state, bars)...};
        ((void)((Table[I].array == OutputArray::Panel ? panel : sound)[Table[I].index] = values[I]),
         ...);
    }
    (std::make_index_sequence<std::size(Table)>{});
}

}  // namespace velkor
