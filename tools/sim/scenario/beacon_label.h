// What a beacon's code means, in a few words, for the charts' labels and the check's
// messages, decoded through the plug-in's own code table.
#pragma once

#include <string>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

// "stop target S2, 600 m", "aspect 3: 45 km/h", "45 km/h in 300 m", "ignored code 500".
std::string beaconLabel(const Scenario& scenario, const Beacon& beacon);

}  // namespace velkor::sim
