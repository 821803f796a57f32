// What the account tells of the line: a falling gradient that leaves the service brake below
// the pattern's deceleration, and the line's limits the train comes under, held until its
// rear has left each.
#pragma once

#include <string>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

// "; falling 25 ‰: the service brake gives 1.7 km/h/s, the pattern 2.4" where the gradient
// (‰) falls and leaves the service brake (km/h/s on the level) below Pdecelerate; empty
// otherwise.
std::string gradientAgainstPattern(double perMille, double serviceBrake, double pdecelerate);

// The same for a scenario's train and settings, on this gradient.
std::string gradientAgainstPattern(const Scenario& scenario, double perMille);

// "line limit 40 km/h from 3000 m to 3400 m: held until the rear has left it at 3600 m",
// when the train's front came under it, or "…: the rear has left it" when it left it.
std::string lineLimitText(const LineLimit& limit, double trainLength, bool entered);

}  // namespace velkor::sim
