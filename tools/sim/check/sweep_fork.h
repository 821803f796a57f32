// The sweep over forked workers, for a native build: the plug-in holds one process-wide
// state, so runs in parallel need processes of their own. Each worker runs the runs it is
// handed in-process, one after another, and sends each result back over a pipe, and while
// a run goes, its simulated time (at most every kProgressSeconds); the next run goes to
// whichever worker is free. A worker that dies, or a run whose simulated time has not
// advanced for the stall period, stops the sweep with a failure that names the run: a run
// is hung when it stops getting on, however long it takes while it does.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/check/sweep.h"

namespace velkor::sim {

// A run whose simulated time stands this long is taken for hung.
inline constexpr double kStallSeconds = 30.0;
// A worker tells its run's simulated time at most this often.
inline constexpr double kProgressSeconds = 0.25;

// Called in the worker at every frame of a run, with the run and the frame's host time:
// for tests, which slow a worker down or stall it with it.
using WorkerFrameHook = std::function<void(std::size_t run, int32_t time)>;

struct ForkOptions {
    explicit ForkOptions(int workers) : jobs(workers) {}
    int jobs;  // workers
    double stallSeconds = kStallSeconds;
    WorkerFrameHook frameHook;
};

SweepOutcome runSweepForked(const CheckPlan& plan, const ForkOptions& options,
                            const SweepProgressFn& progress = {});

// The cores this machine has, for the default number of workers.
int coreCount();

}  // namespace velkor::sim
