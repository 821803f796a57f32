// What a route holds for the check, worked out once from the scenario: its restrictions
// with where each starts and ends, the signal each stop-target beacon stands for, and the
// stretch of line the runs cover.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

inline constexpr double kNeverCleared = std::numeric_limits<double>::infinity();

struct RouteRestriction {
    std::size_t beacon = 0;      // the restriction beacon
    int32_t speed = 0;           // km/h
    double start = 0.0;          // m, where it applies from: the beacon plus its metres
    double end = kNeverCleared;  // m, the beacon that ends it, if any
    int endBeacon = -1;          // that beacon
    double tolerance = 0.0;      // km/h above the speed that still passes
    SourcePlace toleranceWhere;  // where a tolerance of its own was given
};

struct RouteFeatures {
    std::vector<RouteRestriction> restrictions;
    std::vector<int> restrictionOfBeacon;  // per beacon: its restriction, or -1
    std::vector<int> stopTargetSignal;     // per beacon: the signal a stop target is for, or -1
    std::vector<double> lastStopTarget;    // per signal: its last stop-target beacon, or -inf
    double extentStart = 0.0;              // m, the stretch the runs cover
    double extentEnd = 1.0;
};

RouteFeatures routeFeatures(const Scenario& scenario);

// Whether a beacon is one the plug-in reads as this kind (type 27, this code).
bool isPatternBeacon(const Beacon& beacon);

}  // namespace velkor::sim
