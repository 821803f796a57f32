// A device flag that a cab lamp shows: held as the host's panel value, 0 or 1, so that the
// frame hands it to the host as a plain word copy. Everywhere else it reads and is set as a
// bool.
#pragma once

#include <cstdint>

namespace velkor {

class PanelFlag {
public:
    constexpr PanelFlag() noexcept = default;
    // Implicit both ways: the devices set and test their flags as the bools they are.
    constexpr PanelFlag(bool on) noexcept : value_(on ? 1 : 0) {}     // NOLINT
    constexpr operator bool() const noexcept { return value_ != 0; }  // NOLINT

    // The panel entry's value: 1 while the flag is set, else 0.
    constexpr int32_t panelValue() const noexcept { return value_; }

private:
    int32_t value_ = 0;
};

static_assert(sizeof(PanelFlag) == sizeof(int32_t));

}  // namespace velkor
