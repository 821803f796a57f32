// The chart of a run as an SVG picture that any browser opens: the train's speed, the exact
// pattern speed and the stop and restriction curves against position or time, the beacons
// and signals passed with each beacon's code and what it means, and a lane for each of
// pattern lamp, approach warning, service brake, emergency brake, the release, the
// immediate zone, vigilance alarm, vigilance trip, open doors and the door interlock.
#pragma once

#include <optional>
#include <string>

#include "sim/run_record.h"

namespace velkor::sim {

enum class ChartAxis { Position, Time };

// The stretch drawn: metres on a position axis, seconds after the start on a time axis.
struct ChartWindow {
    std::optional<double> from;
    std::optional<double> to;
};

std::string drawChart(const RunRecord& record, const std::string& title, ChartAxis axis,
                      const ChartWindow& window = {});

// A warning when the window lies wholly before or beyond the run, or empty when it shows
// some of it. A window narrower than 10 m or 10 s is drawn 10 wide.
std::string chartWindowWarning(const RunRecord& record, ChartAxis axis, const ChartWindow& window);

}  // namespace velkor::sim
