/*
 * Returns the plug-in to its load state before a test and expands short calls into the host's
 * structures, zero-initialized so that fields not set here stay 0.
 */
#include "support/plugin_fixture.h"

#include "plugin/load_state.h"

namespace velkor::testing {

void resetPluginState() {
    resetToLoadState();
}

void PluginTest::startTrain(int32_t brakeNotches) {
    VehicleSpec spec{};
    spec.brakeNotches = brakeNotches;
    SetVehicleSpec(spec);
    Initialize(0);
}

Frame PluginTest::elapse(float speed, int32_t time) {
    Frame frame;
    // The sentinel lets panelWritten and soundWritten tell an entry Elapse left alone from one it
    // set to 0.
    frame.panel.fill(kUntouched);
    frame.sound.fill(kUntouched);
    VehicleState state{};
    state.speed = speed;
    state.time = time;
    frame.command = Elapse(state, frame.panel.data(), frame.sound.data());
    return frame;
}

void PluginTest::beacon(int32_t optional, float distance, int32_t signal, int32_t type) {
    BeaconData data{};
    data.type = type;
    data.signal = signal;
    data.distance = distance;
    data.optional = optional;
    SetBeaconData(data);
}

}  // namespace velkor::testing
