// The train's motion: traction per power notch that falls with speed, deceleration per
// brake notch, the emergency brake, running resistance, the gradient under the train, and
// the time its brakes take to build up and its traction to fade. The simulator moves the
// train only by the handle command that the plug-in returned.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"
#include "sim/run/gradient_profile.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct TrainMotion {
    double position = 0.0;  // m, of the train's front
    double speed = 0.0;     // km/h, negative while running backwards
};

// A value that goes from where it stands to a new target in a straight line over a time.
class Ramp {
public:
    double value() const;
    // A new target, reached `duration` s from now (at once for 0).
    void aim(double target, double duration);
    // The mean value over the next `seconds`, and the ramp that much further on.
    double step(double seconds);
    bool settled() const { return elapsed_ >= duration_; }

private:
    double from_ = 0.0;
    double to_ = 0.0;
    double elapsed_ = 0.0;
    double duration_ = 0.0;
};

class TrainModel {
public:
    TrainModel(const TrainSpec& spec, const std::vector<GradientSection>& gradients);
    explicit TrainModel(const TrainSpec& spec) : TrainModel(spec, {}) {}

    // Deceleration of a brake notch as the host applies it, km/h per s: none at 0 or below,
    // the emergency deceleration at the emergency notch and above.
    double brakeDeceleration(int32_t notch) const;

    // Traction of a power notch at a speed, km/h per s, before resistance.
    double tractionAcceleration(int32_t notch, double speed) const;

    // Running resistance at a speed, km/h per s, never negative.
    double resistance(double speed) const;

    // The mean gradient under the train with its front here, ‰.
    double gradientUnder(double front) { return gradients_.under(front, spec_.length); }

    // Moves the train for the given seconds under the command. The brake's deceleration
    // goes to the notch's linearly, at the rate that takes it from release to the notch in
    // brake_build_up, and from where it is to release in the same; traction cut or
    // lowered fades to the new notch's linearly over power_cut_off. Brakes and resistance
    // slow the train down to a stand and never push it the other way; the gradient under
    // the train pulls it either way, and moves it from a stand when it is more than the
    // brakes and resistance hold.
    void advance(TrainMotion& motion, const HandleCommand& command, double seconds);

private:
    double traction(const HandleCommand& command, double speed, double seconds);

    const TrainSpec& spec_;
    GradientProfile gradients_;
    double brake(int32_t notch, double seconds);
    double brake_ = 0.0;  // km/h per s, the deceleration the brake gives now
    double brakeTarget_ = 0.0;
    double brakeRate_ = 0.0;  // km/h per s per s, towards the target
    // Traction that fades after a cut: this notch and direction, weighted from 1 to 0.
    int32_t fadingNotch_ = 0;
    double fadingDirection_ = 0.0;
    Ramp fading_;
    int32_t lastNotch_ = 0;  // the notch and direction that gave traction in the last step
    double lastDirection_ = 0.0;
};

}  // namespace velkor::sim
