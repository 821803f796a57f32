// The envelope chart of a check: every run's speed against position as thin lines, the
// worst runs drawn over them with the permitted speed of each, the findings marked where
// they are, and the signals and beacons labelled with what their codes mean (beacons at one
// point kept apart).
#pragma once

#include <string>
#include <vector>

#include "sim/check/check_report.h"
#include "sim/check/grid_run.h"
#include "sim/show/svg_text.h"

namespace velkor::sim {

// Its lines keep at most four points per pixel column unless detail asks for every point.
std::string drawEnvelopeChart(const CheckPlan& plan, const CheckReport& report,
                              const std::vector<RunResult>& results,
                              const std::vector<DetailedRun>& worst,
                              svg::LineDetail detail = svg::LineDetail::PixelColumns);

}  // namespace velkor::sim
