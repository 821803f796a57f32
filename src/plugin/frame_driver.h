// Elapse: once per frame, turns the driver's handles and the devices' flags into the
// handle command, advances both devices and writes their panel and sound entries.
#pragma once

#include <cstdint>

#include "plugin/host_records.h"

namespace velkor {

HandleCommand runFrame(const VehicleState& state, int32_t* panel, int32_t* sound) noexcept;

// The first part of a frame, which every frame runs: the host's time and speed taken in and
// the handle command formed from the flags as they stand at the start of the frame.
struct FrameStart {
    HandleCommand command;
    double frameDistance;  // m run since the previous frame, signed
};
FrameStart startFrame(const VehicleState& state) noexcept;

// Initialize: speed 0, and the devices restarted where enabled.
void restartDevices() noexcept;

// The bar gauge scale, as the settings stand when it is read; both bars of a frame use one
// reading.
struct BarScale {
    double fullGauge;
    int32_t fullNumber;
    double fullNumberAsDouble;  // fullNumber, converted once for both bars
};
BarScale readBarScale() noexcept;

// Bar gauge value for a speed: BarFullNumber when the speed reaches BarFullGauge (or the
// comparison is undecided), else the proportional part truncated toward zero.
int32_t barValue(double speed, const BarScale& scale) noexcept;

// A real panel value as the host's int: truncated toward zero, saturated, NaN as 0.
int32_t truncateToPanel(double value) noexcept;

}  // namespace velkor
