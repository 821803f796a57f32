/*
 * Bundles a scenario with the route features and grid derived from it.
 */
#include "sim/check/check_plan.h"

namespace velkor::sim {

CheckPlan makeCheckPlan(const Scenario& scenario) {
    return CheckPlan{scenario, routeFeatures(scenario), buildGrid(scenario)};
}

}  // namespace velkor::sim
