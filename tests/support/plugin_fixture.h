// A fixture that runs the plug-in's code in-process from the state it has at library
// load, and drives it through its entry points the way the host does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/host_arrays.h"
#include "plugin/host_interface.h"

namespace velkor::testing {

inline constexpr int32_t kUntouched = script::kArraySentinel;

// What one Elapse answered.
struct Frame {
    HandleCommand command{};
    std::array<int32_t, script::kArrayEntries> panel{};
    std::array<int32_t, script::kArrayEntries> sound{};

    bool panelWritten(int index) const { return panel[index] != kUntouched; }
    bool soundWritten(int index) const { return sound[index] != kUntouched; }
};

// Every record back to its load-time state and every setting to its default.
void resetPluginState();

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { resetPluginState(); }

    // SetVehicleSpec with 8 service notches (emergency notch 9), then Initialize.
    void startTrain(int32_t brakeNotches = 8);

    Frame elapse(float speed, int32_t time);

    void beacon(int32_t optional, float distance = 0.0f, int32_t signal = 0, int32_t type = 27);
};

}  // namespace velkor::testing
