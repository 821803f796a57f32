// The check's report as the terminal shows it, as Markdown and as JSON (the JSON's schema is
// in docs/scenario-format.md). All three say the same.
#pragma once

#include <map>
#include <string>

#include "sim/check/check_report.h"
#include "sim/check/grid_run.h"

namespace velkor::sim {

// Recordings written for worst runs, by run index: the file's path.
using Recordings = std::map<std::size_t, std::string>;

// The scenario written beside a worst run's recording: run-N.toml beside run-N.calls.
std::string scenarioBeside(const std::string& recording);

std::string reportText(const CheckPlan& plan, const CheckReport& report,
                       const std::vector<RunResult>& results, const Recordings& recordings);
std::string reportMarkdown(const CheckPlan& plan, const CheckReport& report,
                           const std::vector<RunResult>& results, const Recordings& recordings);
std::string reportJson(const CheckPlan& plan, const CheckReport& report,
                       const std::vector<RunResult>& results, const Recordings& recordings);

// "FILE:LINE:COLUMN" of a place in the scenario, or the file alone.
std::string placeText(const std::string& file, SourcePlace where);

// The grid in words: "90 runs: 10 drivers × 3 train brakings × …".
std::string gridText(const Grid& grid);

}  // namespace velkor::sim
