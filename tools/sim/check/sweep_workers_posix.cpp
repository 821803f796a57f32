#include "sim/check/sweep_fork.h"

namespace velkor::sim {

// A forked worker has the plan already: it needs no text.
SweepOutcome runSweepOnWorkers(const CheckPlan& plan, const ScenarioSource&,
                               const SweepOptions& options, const SweepProgressFn& progress) {
    return runSweepForked(plan, options, progress);
}

}  // namespace velkor::sim
