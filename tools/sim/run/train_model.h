// The train's motion: traction per power notch that falls with speed, deceleration per
// brake notch, the emergency brake, and running resistance. The simulator moves the train
// only by the handle command that the plug-in returned.
#pragma once

#include <cstdint>

#include "plugin/host_interface.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct TrainMotion {
    double position = 0.0;  // m, of the train's front
    double speed = 0.0;     // km/h, negative while running backwards
};

class TrainModel {
public:
    explicit TrainModel(const TrainSpec& spec) : spec_(spec) {}

    // Deceleration of a brake notch as the host applies it, km/h per s: none at 0 or below,
    // the emergency deceleration at the emergency notch and above.
    double brakeDeceleration(int32_t notch) const;

    // Traction of a power notch at a speed, km/h per s, before resistance.
    double tractionAcceleration(int32_t notch, double speed) const;

    // Running resistance at a speed, km/h per s, never negative.
    double resistance(double speed) const;

    // Moves the train for the given seconds under the command. Brakes and resistance slow
    // the train down to a stand and never push it the other way.
    void advance(TrainMotion& motion, const HandleCommand& command, double seconds) const;

private:
    const TrainSpec& spec_;
};

}  // namespace velkor::sim
