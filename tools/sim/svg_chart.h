// The chart of a run as an SVG picture that any browser opens: the train's speed, the exact
// pattern speed and the stop and restriction curves against position or time, the beacons
// and signals passed, and a lane for each of approach warning, service brake, emergency
// brake, vigilance alarm, vigilance trip and open doors.
#pragma once

#include <string>

#include "sim/run_record.h"

namespace velkor::sim {

enum class ChartAxis { Position, Time };

std::string drawChart(const RunRecord& record, const std::string& title, ChartAxis axis);

}  // namespace velkor::sim
