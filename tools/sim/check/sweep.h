// Running the check's grid: every driver of the sweep gives the results in run order, or the
// failure that stopped it. This one runs them one after another in this process; the
// forked workers of sweep_fork.h and a web page's workers give the same results.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/check/grid_run.h"
#include "sim/check/run_result.h"

namespace velkor::sim {

struct SweepFailure {
    std::optional<std::size_t> run;  // the run it happened in, when one was going
    std::string what;
};

struct SweepOutcome {
    std::vector<RunResult> results;  // results[i] is run i's, when there is no failure
    std::optional<SweepFailure> failure;
};

// Told after each run: how many are done, of how many.
using SweepProgressFn = std::function<void(std::size_t done, std::size_t total)>;

SweepOutcome runSweepInProcess(const CheckPlan& plan, const SweepProgressFn& progress = {});

}  // namespace velkor::sim
