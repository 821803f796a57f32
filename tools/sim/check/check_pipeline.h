// The check from its plan to its outputs, in one place for velkor-sim check and the web
// page: the plan, the placement findings, the runs of the grid (spread by the caller: forked
// workers, or a page's Web Workers), the report, the worst runs again, then the report as
// text, Markdown and JSON and the envelope chart.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/check/check_plan.h"
#include "sim/check/check_report.h"
#include "sim/check/envelope_chart.h"
#include "sim/check/grid_run.h"
#include "sim/check/sweep.h"

namespace velkor::sim {

// What the check is to make besides its report as text.
struct CheckWanted {
    bool markdown = false;
    bool json = false;
    bool chart = false;                    // the envelope chart, SVG
    std::optional<std::string> recordDir;  // the worst runs as call scripts into this folder
};

struct CheckOutputs {
    // Not empty: the check could not be made ("the check could not be made in run 3: …"),
    // and nothing else was made.
    std::string failure;
    CheckReport report;
    std::string text;
    std::string markdown;
    std::string json;
    std::string chart;
    std::vector<std::pair<std::string, std::string>> recordings;  // path and call script
};

// The outputs from the results of every run of the plan, in run order: a plain function of
// them, so the same however the runs were spread.
CheckOutputs checkOutputs(const CheckPlan& plan, const SweepOutcome& sweep,
                          const CheckWanted& wanted);

// The report's worst runs again, in the order of report.worstRuns: for the envelope chart's
// lines of each (at the detail given) and, when scripts is given, the host calls of each (one
// script per worst run). A run that gives other outputs than in the sweep makes the check
// unsound: failure then says which, and lines stops there.
struct WorstRunsAgain {
    std::vector<EnvelopeLines> lines;
    std::string failure;
};
WorstRunsAgain runWorstAgain(const CheckPlan& plan, const CheckReport& report,
                             const std::vector<RunResult>& results,
                             std::vector<script::CallScript>* scripts = nullptr,
                             svg::LineDetail detail = svg::LineDetail::PixelColumns);

}  // namespace velkor::sim
