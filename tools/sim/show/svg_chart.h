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
#include "sim/show/chart_store.h"
#include "sim/show/svg_text.h"

namespace velkor::sim {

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

// The chart of a run from what its store gathered as it went (the record's passages, events
// and summary besides); its scale too, when scale is given. A narrower chart (the web page
// draws one as wide as it shows it) has a narrower plot with fewer ticks, the rest as ever.
std::string drawChart(const Scenario& scenario, const RunRecord& record, const ChartStore& store,
                      const std::string& title, ChartScale* scale = nullptr,
                      double width = kDefaultChartWidth);

// The store of a record that kept every frame's sample.
ChartStore chartStoreOf(const Scenario& scenario, const RunRecord& record, ChartAxis axis,
                        const ChartWindow& window = {},
                        svg::LineDetail detail = svg::LineDetail::PixelColumns);

// The chart of a record that kept every frame's sample, its lines of a few points per pixel
// column unless detail asks for every frame.
std::string drawChart(const Scenario& scenario, const RunRecord& record, const std::string& title,
                      ChartAxis axis, const ChartWindow& window = {}, ChartScale* scale = nullptr,
                      double width = kDefaultChartWidth,
                      svg::LineDetail detail = svg::LineDetail::PixelColumns);

// A warning when the window lies wholly before or beyond the run, or empty when it shows
// some of it. A window narrower than 10 m or 10 s is drawn 10 wide.
std::string chartWindowWarning(const ChartStore& store);
std::string chartWindowWarning(const RunRecord& record, ChartAxis axis, const ChartWindow& window);

}  // namespace velkor::sim
