// The placement findings: what the scenario alone shows before anything runs, each beacon
// decoded through the plug-in's own code table and measured against the manual's placement
// advice (placement_rule.h).
#pragma once

#include <vector>

#include "sim/check/finding.h"
#include "sim/check/route_features.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

std::vector<Finding> placementFindings(const Scenario& scenario, const RouteFeatures& route);

}  // namespace velkor::sim
