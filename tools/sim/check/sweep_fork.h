// The sweep over forked workers, for a native build: the plug-in holds one process-wide
// state, so runs in parallel need processes of their own. Each worker runs the runs it is
// handed in-process, one after another, and sends each result back over a pipe, and while
// a run goes, its simulated time (sweep_ledger.h); the next run goes to whichever worker is
// free. A worker that dies, or a run whose simulated time stands still for the stall
// period, stops the sweep with a failure that names the run.
#pragma once

#include "sim/check/sweep.h"
#include "sim/check/sweep_ledger.h"
#include "sim/check/sweep_workers.h"

namespace velkor::sim {

SweepOutcome runSweepForked(const CheckPlan& plan, const SweepOptions& options,
                            const SweepProgressFn& progress = {});

}  // namespace velkor::sim
