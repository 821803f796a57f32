#include "sim/check/sweep_fork.h"

namespace velkor::sim {

// A forked worker has the plan already: it needs no text.
SweepOutcome runSweepOnWorkers(const CheckPlan& plan, const ScenarioSource&, int jobs,
                               const SweepProgressFn& progress) {
    return runSweepForked(plan, jobs, progress);
}

}  // namespace velkor::sim
