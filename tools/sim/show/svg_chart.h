// The chart of a run as an SVG picture that any browser opens: the train's speed, the exact
// pattern speed and the stop and restriction curves against position or time, the beacons
// and signals passed with each beacon's code and what it means, and a lane for each of
// pattern lamp, approach warning, service brake, emergency brake, the release, the
// immediate zone, vigilance alarm, vigilance trip, open doors and the door interlock.
#pragma once

#include <optional>
#include <string>

#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

enum class ChartAxis { Position, Time };

// The stretch drawn: metres on a position axis, seconds after the start on a time axis.
struct ChartWindow {
    std::optional<double> from;
    std::optional<double> to;
};

// Where a chart puts things, in the picture's own units: x (a position in m, or a time in
// ms of the day) from xMin at plotLeft to xMax at plotRight, speed from 0 at plotBottom to
// yMax at plotTop. For a page that points into the picture.
struct ChartScale {
    double width = 0, height = 0;
    double plotLeft = 0, plotRight = 0, plotTop = 0, plotBottom = 0;
    double xMin = 0, xMax = 0, yMax = 0;
};

// The width of velkor-sim's charts, in the picture's units.
constexpr double kDefaultChartWidth = 1280;

// The chart; its scale too, when scale is given. A narrower chart (the web page draws one
// as wide as it shows it) has a narrower plot with fewer ticks, the rest as ever.
std::string drawChart(const Scenario& scenario, const RunRecord& record, const std::string& title,
                      ChartAxis axis, const ChartWindow& window = {}, ChartScale* scale = nullptr,
                      double width = kDefaultChartWidth);

// A warning when the window lies wholly before or beyond the run, or empty when it shows
// some of it. A window narrower than 10 m or 10 s is drawn 10 wide.
std::string chartWindowWarning(const RunRecord& record, ChartAxis axis, const ChartWindow& window);

}  // namespace velkor::sim
