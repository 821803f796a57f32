// The form of a device's output table: every panel and sound entry the device writes, with
// the host array, the index, where the value comes from and what it shows or plays; and the
// one way to write a table's entries. Each device keeps its own table beside its state
// (pattern/pattern_outputs.h, vigilance/eb_device.h); the manual's index is checked
// against them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace velkor {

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
    bool State::*flag;        // for Flag
    int32_t State::*command;  // for Command
    const char* name;         // what the entry shows or plays
};

// The value of row I of Table from state. Bar rows take their value from bars(row.value).
template <const auto& Table, std::size_t I, typename State, typename Bars>
inline int32_t outputValue(const State& state, [[maybe_unused]] const Bars& bars) noexcept {
    constexpr const auto& row = Table[I];
    if constexpr (row.value == OutputValue::Flag) {
        return state.*(row.flag) ? 1 : 0;
    } else if constexpr (row.value == OutputValue::Command) {
        return state.*(row.command);
    } else {
        return bars(row.value);
    }
}

// Writes every row of Table, unrolled at compile time: a loop over the rows costs the
// busiest frame about 340 instructions and 20 ns more (docs/performance.md). Every value is
// taken before the first entry is written: the host's arrays cannot then be thought to
// overlap the state, and neighbouring entries are written together.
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
