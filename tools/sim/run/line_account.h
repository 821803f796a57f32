// What the account tells of the line: a falling gradient that leaves the service brake
// below the pattern's deceleration, and the line's limits the train comes under, held until
// its rear has left each.
#pragma once

#include <string>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

// "; falling 25 ‰: the service brake gives 1.7 km/h/s, the pattern 2.4" where the gradient
// under the train falls and leaves the service brake (km/h/s on the level) below
// Pdecelerate; empty otherwise.
std::string gradientAgainstPattern(double perMille, double serviceBrake, double pdecelerate);

// Watches the line's limits as the train goes: tells when its front comes under one and
// when its rear has left it.
class LineLimitWatch {
public:
    LineLimitWatch(const std::vector<LineLimit>& limits, double length);
    // What changed since the last frame, for the account.
    std::vector<std::string> pass(double front);

private:
    const std::vector<LineLimit>& limits_;
    double length_;
    std::vector<bool> under_;
};

}  // namespace velkor::sim
