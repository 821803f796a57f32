// The check's plan, its first step: the scenario as read, the route's restrictions and
// signals as the check sees them, and the grid of runs. Every later step, wherever it runs,
// starts from the same plan.
#pragma once

#include "sim/check/grid.h"
#include "sim/check/route_features.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct CheckPlan {
    Scenario scenario;
    RouteFeatures route;
    Grid grid;
};

CheckPlan makeCheckPlan(const Scenario& scenario);

}  // namespace velkor::sim
