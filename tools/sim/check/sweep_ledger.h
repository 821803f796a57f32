// What every driver of the sweep over worker processes keeps the same way, whatever the
// processes and pipes of its system: which run goes to which worker next (two in hand, so
// that a worker starts its next run at once; one near the end, so that none waits idle
// while another holds two), each result taken in run order with the time it took, when a
// run is taken for hung (hang_limit.h), and what a worker answers for a run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/check/sweep.h"

namespace velkor::sim {

// The runs handed to one worker, in order: it is doing the first; the next waits in its pipe.
struct WorkerRuns {
    using Clock = std::chrono::steady_clock;

    std::deque<std::size_t> runs;
    Clock::time_point since;  // when it started the first

    std::optional<std::size_t> run() const {
        return runs.empty() ? std::nullopt : std::optional<std::size_t>(runs.front());
    }
};

class SweepLedger {
public:
    using Clock = WorkerRuns::Clock;

    SweepLedger(const CheckPlan& plan, std::size_t workers, const SweepProgressFn& progress);

    // The next run for this worker, when it is to take one more; it is then in its hands.
    std::optional<uint32_t> handOut(WorkerRuns& worker);
    bool allHandedOut() const { return next_ >= total_; }
    bool allDone() const { return done_ >= total_; }

    // A result the worker sent, as result_codec.h writes it: taken into its place, or the
    // reason it cannot be.
    std::optional<std::string> take(WorkerRuns& worker, std::string_view bytes);

    // Why the worker's run is taken for hung, when it has taken too long.
    std::optional<std::string> overdue(const WorkerRuns& worker, Clock::time_point now) const;

    std::vector<RunResult> takeResults() { return std::move(results_); }

private:
    const CheckPlan& plan_;
    std::size_t total_;
    std::size_t workers_;
    const SweepProgressFn& progress_;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    std::vector<RunResult> results_;
    std::vector<double> durations_;  // of the runs done, s
    std::vector<double> paces_;      // of the runs done, s per simulated s
};

// A worker's answer for one run: its result as bytes, a failure among them when it threw.
std::string workerAnswer(const CheckPlan& plan, uint32_t index);

}  // namespace velkor::sim
