// velkor-sim check's sweep over the built-in grid of the demo route (examples/demo.toml):
// runs per second with one worker and with two, taken in turns in one run so that both see
// the same load; and a sweep on one worker against the same runs one after another in this
// process, which tells what the workers cost beyond the runs themselves.
// Goals: two workers at least 1.8 times one worker on a 2-core machine; one worker at most
// 1.1 times the runs in-process.
#include <benchmark/benchmark.h>

#include <chrono>

#include "sim/check/grid_run.h"
#include "sim/check/sweep.h"
#include "sim/check/sweep_fork.h"
#include "sim/scenario/demo_scenario.h"
#include "sim/scenario/scenario_reader.h"

namespace {

using namespace velkor::sim;
using Clock = std::chrono::steady_clock;

const CheckPlan* demoPlan() {
    static const CheckPlan* plan = [] {
        const ReadResult read = readScenarioText(kDemoScenarioText, kDemoScenarioName);
        return read.scenario ? new CheckPlan(makeCheckPlan(*read.scenario)) : nullptr;
    }();
    return plan;
}

template <typename Sweep>
double secondsOf(Sweep sweep) {
    const Clock::time_point start = Clock::now();
    sweep();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BuiltInSweepOfTheDemo_OneAndTwoWorkers(benchmark::State& state) {
    const CheckPlan* plan = demoPlan();
    if (plan == nullptr) {
        state.SkipWithError("the demo scenario cannot be read");
        return;
    }
    double one = 0.0;
    double two = 0.0;
    for (auto _ : state) {
        one +=
            secondsOf([plan] { benchmark::DoNotOptimize(runSweepForked(*plan, SweepOptions(1))); });
        two +=
            secondsOf([plan] { benchmark::DoNotOptimize(runSweepForked(*plan, SweepOptions(2))); });
    }
    const double runs = static_cast<double>(plan->grid.size() * state.iterations());
    state.counters["runs"] = static_cast<double>(plan->grid.size());
    state.counters["runs_per_s_1_worker"] = runs / one;
    state.counters["runs_per_s_2_workers"] = runs / two;
    state.counters["speedup"] = one / two;
}

void BuiltInSweepOfTheDemo_OneWorkerAgainstInProcess(benchmark::State& state) {
    const CheckPlan* plan = demoPlan();
    if (plan == nullptr) {
        state.SkipWithError("the demo scenario cannot be read");
        return;
    }
    double worker = 0.0;
    double inProcess = 0.0;
    for (auto _ : state) {
        worker +=
            secondsOf([plan] { benchmark::DoNotOptimize(runSweepForked(*plan, SweepOptions(1))); });
        inProcess += secondsOf([plan] {
            for (std::size_t run = 0; run < plan->grid.size(); ++run) {
                benchmark::DoNotOptimize(runGridPoint(*plan, run));
            }
        });
    }
    const double runs = static_cast<double>(plan->grid.size() * state.iterations());
    state.counters["ms_per_run_1_worker"] = worker / runs * 1000.0;
    state.counters["ms_per_run_in_process"] = inProcess / runs * 1000.0;
    state.counters["overhead"] = worker / inProcess;
}

BENCHMARK(BuiltInSweepOfTheDemo_OneAndTwoWorkers)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BuiltInSweepOfTheDemo_OneWorkerAgainstInProcess)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
