// The placement findings: what the scenario alone shows before anything runs, each beacon
// decoded through the plug-in's own code table and measured against the manual's placement
// advice (placement_rule.h).
#pragma once

#include <vector>

#include "sim/check/finding.h"
#include "sim/check/route_features.h"
#include "sim/scenario.h"

namespace velkor::sim {

std::vector<Finding> placementFindings(const Scenario& scenario, const RouteFeatures& route);

// What a beacon's code means, in a few words, for labels: "stop target for S2, 600 m",
// "aspect 3: 45 km/h", "ignored code 500".
std::string beaconLabel(const Scenario& scenario, const Beacon& beacon);

}  // namespace velkor::sim
