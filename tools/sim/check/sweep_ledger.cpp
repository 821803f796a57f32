/*
 * Keeps the account of a sweep without touching a process or pipe: a counter gives out runs in
 * index order, results land in the slot of their index whenever they come, and a time per worker
 * tells a stalled run from a slow one. A driver calls handOut until it declines, passes received
 * messages to take, and asks overdue as it waits. The worker's side makes the messages that take
 * reads.
 */
#include "sim/check/sweep_ledger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "sim/check/result_codec.h"
#include "sim/text/clock_text.h"

namespace velkor::sim {

namespace {

constexpr std::size_t kRunsInHand = 2;

// A progress message: these four bytes (a result's start with others), then the time.
constexpr char kProgressMagic[4] = {'V', 'K', 'P', '1'};
// Frames between two looks at the clock, to tell whether a progress message is due.
constexpr unsigned kFramesPerLook = 64;

// Both length and mark must match; other bytes are left for take to decode as a result.
std::optional<int32_t> progressTime(std::string_view bytes) {
    int32_t time = 0;
    if (bytes.size() != sizeof kProgressMagic + sizeof time ||
        std::memcmp(bytes.data(), kProgressMagic, sizeof kProgressMagic) != 0) {
        return std::nullopt;
    }
    std::memcpy(&time, bytes.data() + sizeof kProgressMagic, sizeof time);
    return time;
}

// Forgets the last run's time; otherwise the next run's early times would not count as an advance.
void startRun(WorkerRuns& worker, WorkerRuns::Clock::time_point now) {
    worker.reached.reset();
    worker.since = now;
}

}  // namespace

SweepLedger::SweepLedger(const CheckPlan& plan, std::size_t workers, double stallSeconds,
                         const SweepProgressFn& progress)
    : total_(plan.grid.size()),
      workers_(workers),
      stallSeconds_(stallSeconds),
      progress_(progress) {
    results_.resize(total_);
}

std::optional<uint32_t> SweepLedger::handOut(WorkerRuns& worker) {
    // With 2 workers, two in hand while more than 2 runs are left to give out, then one. next_
    // never passes total_, so the subtraction cannot wrap.
    const std::size_t inHand = total_ - next_ > workers_ ? kRunsInHand : 1;
    if (worker.runs.size() >= inHand || next_ >= total_) {
        return std::nullopt;
    }
    // A run queued behind another gets its start time in take, when the one before it is done.
    if (worker.runs.empty()) {
        startRun(worker, Clock::now());
    }
    worker.runs.push_back(next_);
    return static_cast<uint32_t>(next_++);
}

std::optional<std::string> SweepLedger::take(WorkerRuns& worker, std::string_view bytes) {
    if (const std::optional<int32_t> time = progressTime(bytes)) {
        // A repeated or earlier time leaves since alone, so a worker that keeps reporting the same
        // time still becomes overdue.
        if (worker.run() && (!worker.reached || *time > *worker.reached)) {
            worker.reached = time;
            worker.since = Clock::now();
        }
        return std::nullopt;
    }
    std::optional<RunResult> result = decodeRunResult(bytes);
    // A worker answers in the order it was given runs, so only the first in hand is accepted; this
    // also keeps the index within results_.
    if (!result || !worker.run() || result->index != *worker.run()) {
        return "a worker sent a result that cannot be read";
    }
    // Returns before the run is popped, so the caller can still name it.
    if (!result->failure.empty()) {
        return "the run failed: " + result->failure;
    }
    startRun(worker, Clock::now());  // the next run in hand starts now
    const std::size_t index = result->index;
    results_[index] = std::move(*result);
    ++done_;
    worker.runs.pop_front();
    if (progress_) {
        progress_(done_, total_);
    }
    return std::nullopt;
}

// A worker with no run in hand is never overdue, nor is one at exactly the stall period.
std::optional<std::string> SweepLedger::overdue(const WorkerRuns& worker,
                                                Clock::time_point now) const {
    if (!worker.run() ||
        std::chrono::duration<double>(now - worker.since).count() <= stallSeconds_) {
        return std::nullopt;
    }
    char period[32];
    std::snprintf(period, sizeof period, "%.1f s", stallSeconds_);
    const std::string where =
        worker.reached ? "stood at " + clockText(*worker.reached) : "did not get past the start";
    return "the run's simulated time " + where + " for more than " + period +
           ", so it was taken for hung and stopped";
}

std::string progressMessage(int32_t time) {
    std::string bytes(kProgressMagic, sizeof kProgressMagic);
    bytes.append(reinterpret_cast<const char*>(&time), sizeof time);
    return bytes;
}

std::string workerAnswer(const CheckPlan& plan, uint32_t index,
                         const std::function<void(const std::string& message)>& tell,
                         const WorkerFrameHook& hook) {
    using Clock = WorkerRuns::Clock;
    unsigned frames = 0;
    Clock::time_point told = Clock::now();
    const auto onSample = [&](const FrameSample& sample) {
        if (hook) {
            hook(index, sample.time);
        }
        // Spares a clock reading on most frames. A run that gives no frames tells nothing, which
        // is how a hang shows.
        if (++frames % kFramesPerLook != 0) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (std::chrono::duration<double>(now - told).count() >= kProgressSeconds) {
            told = now;
            tell(progressMessage(sample.time));
        }
    };
    RunResult result;
    // An exception becomes a result with its failure set, so the parent learns the reason and the
    // worker need not die.
    try {
        if (index >= plan.grid.size()) {
            // Runs are numbered from 1 in messages: index 5 is run 6.
            throw std::out_of_range("the grid has no run " + std::to_string(index + 1));
        }
        result = runGridPoint(plan, index, onSample);
    } catch (const std::exception& error) {
        result = RunResult{};
        result.index = index;
        result.failure = error.what();
    }
    return encodeRunResult(result);
}

}  // namespace velkor::sim
