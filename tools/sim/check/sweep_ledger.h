// What every driver of the sweep over worker processes keeps the same way, whatever the
// processes and pipes of its system: which run goes to which worker next (two in hand, so
// that a worker starts its next run at once; one near the end, so that none waits idle
// while another holds two), each result taken in run order, what a worker answers for a
// run and how far it tells its run has got, and when a run is taken for hung: when its
// simulated time has stood still for the stall period (or it has told none for that long
// since it started), however long the run takes while it gets on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/check/sweep.h"

namespace velkor::sim {

// A run whose simulated time stands this long is taken for hung.
inline constexpr double kStallSeconds = 30.0;
// A worker tells its run's simulated time about this often.
inline constexpr double kProgressSeconds = 0.25;

// Called in the worker at every frame of a run, with the run and the frame's host time:
// for tests, which slow a forked worker down or stall it with it.
using WorkerFrameHook = std::function<void(std::size_t run, int32_t time)>;

struct SweepOptions {
    explicit SweepOptions(int workers) : jobs(workers) {}
    int jobs;
    double stallSeconds = kStallSeconds;
    WorkerFrameHook frameHook;  // forked workers only
};

// The runs handed to one worker, in order: it is doing the first; the next waits in its pipe.
struct WorkerRuns {
    using Clock = std::chrono::steady_clock;

    std::deque<std::size_t> runs;
    // How far the first has got: the simulated time it last told (none before it tells
    // any), and when that last advanced (or the run started).
    std::optional<int32_t> reached;
    Clock::time_point since;

    std::optional<std::size_t> run() const {
        return runs.empty() ? std::nullopt : std::optional<std::size_t>(runs.front());
    }
};

class SweepLedger {
public:
    using Clock = WorkerRuns::Clock;

    SweepLedger(const CheckPlan& plan, std::size_t workers, double stallSeconds,
                const SweepProgressFn& progress);

    // The next run for this worker, when it is to take one more; it is then in its hands.
    std::optional<uint32_t> handOut(WorkerRuns& worker);
    bool allHandedOut() const { return next_ >= total_; }
    bool allDone() const { return done_ >= total_; }

    // What the worker sent: a result, as result_codec.h writes it, taken into its place, or
    // how far its run has got (progressMessage); nothing, or the reason it cannot be taken.
    std::optional<std::string> take(WorkerRuns& worker, std::string_view bytes);

    // Why the worker's run is taken for hung, when its simulated time has stood too long.
    std::optional<std::string> overdue(const WorkerRuns& worker, Clock::time_point now) const;

    std::vector<RunResult> takeResults() { return std::move(results_); }

private:
    std::size_t total_;
    std::size_t workers_;
    double stallSeconds_;
    const SweepProgressFn& progress_;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    std::vector<RunResult> results_;
};

// What a worker sends while a run goes: the run's simulated time, sent like a result.
std::string progressMessage(int32_t time);

// A worker's answer for one run: its result as bytes, a failure among them when it threw.
// While the run goes, tell is given a progressMessage about every kProgressSeconds, and
// hook (when set) sees every frame.
std::string workerAnswer(const CheckPlan& plan, uint32_t index,
                         const std::function<void(const std::string& message)>& tell,
                         const WorkerFrameHook& hook = {});

}  // namespace velkor::sim
