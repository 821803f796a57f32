// What a driver who drives by the line knows of it, and the speed he keeps from it: the
// line's limits, held from when the front reaches a limit until the rear has left it; the
// speed of the aspect of the section he is in; a lower limit or a lower aspect ahead, which
// he brakes for in time with his planned deceleration; and a signal at stop ahead, which he
// stops short of and waits at until it clears.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct LineKnowledge {
    std::vector<LineLimit> limits;
    std::vector<double> signals;        // positions, in order
    std::array<double, 256> aspects{};  // km/h per aspect index; 0 a stop aspect; < 0 none
    double topSpeed = 0.0;              // km/h: the line's highest, PMaxspeed
    double length = 0.0;                // m: the train's
};

LineKnowledge lineKnowledge(const Scenario& scenario);

// He stands this far short of a signal at stop.
inline constexpr double kStandShortOfSignal = 20.0;  // m

struct LineGoal {
    double speed = 0.0;      // km/h
    bool fromCurve = false;  // braking for something ahead
};

// The speed he keeps at a position with the aspects the signals show now, planning his
// braking with `braking` km/h/s: 2 km/h under the limits and aspects, or `over` km/h above
// that (a careless driver).
LineGoal lineGoal(const LineKnowledge& line, const std::vector<int32_t>& aspects, double position,
                  double braking, double over);

}  // namespace velkor::sim
