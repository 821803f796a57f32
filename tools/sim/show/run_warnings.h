// Warnings about a run that shows less than its scenario was likely written for: the
// protection never came on, the train never moved (never got 1 m from its start), or the
// run was cut off at the longest time a run may take. They do not change the outcome of
// the run.
#pragma once

#include <string>
#include <vector>

#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct RunWarning {
    std::string text;  // one line, with what the scenario lacks where that can be told
    // The scenario's key it is about, dotted ("settings.PEnabled", "route.beacon", "run"),
    // so that an editor can mark the warning at its line.
    std::string key;
};

std::vector<RunWarning> runWarnings(const Scenario& scenario, const RunRecord& record);

}  // namespace velkor::sim
