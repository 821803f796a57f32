// The line's gradients as the train feels them: the gradient at a point, and the mean
// gradient under a train of some length, looked up by position with cursors that move
// from where the last look-up left them, so that a run over thousands of sections costs
// amortised O(1) a frame.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

// 9.81 m/s² × ‰ ÷ 1000, in km/h per s (× 3.6): what 1 ‰ rising takes off the train's
// acceleration, and 1 ‰ falling adds.
inline constexpr double kGravity = 9.81;                                  // m/s²
inline constexpr double kPerMilleAcceleration = kGravity / 1000.0 * 3.6;  // km/h per s per ‰

// The acceleration a gradient gives a train, km/h per s: negative rising, positive falling.
constexpr double gradientAcceleration(double perMille) {
    return -perMille * kPerMilleAcceleration;
}

class GradientProfile {
public:
    explicit GradientProfile(const std::vector<GradientSection>& sections);

    bool level() const { return from_.empty(); }

    // The gradient at a point, ‰ (0 before the first section).
    double at(double position);
    // The mean gradient under a train whose front is at front, ‰: the rise from its rear to
    // its front over its length; the gradient at the front for a train of length 0.
    double under(double front, double length);
    // The steepest falling mean gradient under a train of that length whose front lies
    // between two points, ‰ (0 where all of it rises or is level). Made afresh each time:
    // for the check, not the frame loop.
    double steepestFall(double from, double to, double length) const;

private:
    struct Cursor {
        std::size_t passed = 0;  // sections whose `from` lies at or behind the position
    };
    void move(Cursor& cursor, double position) const;
    // The rise from the first section's start to a point, ‰ × m.
    double height(Cursor& cursor, double position) const;

    std::vector<double> from_;
    std::vector<double> perMille_;
    std::vector<double> height_;  // the rise at each section's `from`
    Cursor front_;
    Cursor rear_;
};

}  // namespace velkor::sim
