// The sweep over worker processes, on whatever system velkor-sim runs: the plug-in holds
// one process-wide state, so runs in parallel need processes of their own. On Linux the
// workers are forked (sweep_fork.h); on Windows, which has no fork, they are velkor-sim.exe
// itself started in its worker mode (sweep_windows.cpp), which reads the scenario's text
// and then run indexes on its standard input and answers each with the run's result on
// its standard output. Either way every result crosses as the bytes of result_codec.h, so
// the report is the same on every system and for every number of workers.
#pragma once

#include <string>

#include "sim/check/sweep.h"
#include "sim/check/sweep_ledger.h"

namespace velkor::sim {

// The scenario as it was read, for workers that read it themselves.
struct ScenarioSource {
    std::string text;
    std::string name;  // as messages name it
};

SweepOutcome runSweepOnWorkers(const CheckPlan& plan, const ScenarioSource& source,
                               const SweepOptions& options, const SweepProgressFn& progress = {});

// The cores this machine has, for the default number of workers.
int coreCount();

// The argument that starts velkor-sim.exe as one of a sweep's workers (Windows only; not
// shown in --help), and the worker's whole work: its exit code.
inline constexpr const char* kSweepWorkerArgument = "--sweep-worker";
int runSweepWorker();

}  // namespace velkor::sim
