// The sweep over forked workers, for a native build: the plug-in holds one process-wide
// state, so runs in parallel need processes of their own. Each worker runs the runs it is
// handed in-process, one after another, and sends each result back over a pipe; the next
// run goes to whichever worker is free. A worker that dies, or a run that takes more than
// ten times the median run (at least kHangFloorSeconds, and at least twice what the longest
// run the scenario allows takes at the others' pace), stops the sweep with a failure that
// names the run.
#pragma once

#include "sim/check/sweep.h"

namespace velkor::sim {

// A run is taken for hung only after this long, so that tiny runs do not trip it.
inline constexpr double kHangFloorSeconds = 2.0;
// Before a few runs are done there is no median: this long then.
inline constexpr double kFirstRunsLimitSeconds = 120.0;

SweepOutcome runSweepForked(const CheckPlan& plan, int jobs, const SweepProgressFn& progress = {});

// The cores this machine has, for the default number of workers.
int coreCount();

}  // namespace velkor::sim
