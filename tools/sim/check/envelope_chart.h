// The envelope chart of a check: every run's speed against position as thin lines, the
// worst runs drawn over them with the permitted speed of each, the findings marked where
// they are, and the signals and beacons labelled with what their codes mean (beacons at one
// point kept apart).
#pragma once

#include <string>
#include <vector>

#include "sim/check/check_report.h"
#include "sim/check/grid_run.h"
#include "sim/show/chart_columns.h"
#include "sim/show/svg_text.h"

namespace velkor::sim {

// A worst run's lines in the envelope chart, gathered as the run goes: its speed and its
// permitted speed against position, and the highest permitted speed.
struct EnvelopeLines {
    // Columns of a quarter pixel of the chart of the plan's route.
    explicit EnvelopeLines(const CheckPlan& plan,
                           svg::LineDetail detail = svg::LineDetail::PixelColumns);
    void add(const FrameSample& sample);

    ColumnLine speed;
    ColumnLine permitted;
    double topPermitted = 0.0;
};

// Its lines keep a few points per pixel column unless detail asks for every point (the worst
// runs' lines as they were gathered).
std::string drawEnvelopeChart(const CheckPlan& plan, const CheckReport& report,
                              const std::vector<RunResult>& results,
                              const std::vector<EnvelopeLines>& worst,
                              svg::LineDetail detail = svg::LineDetail::PixelColumns);

}  // namespace velkor::sim
