#include "sim/check/sweep_ledger.h"

#include <algorithm>
#include <stdexcept>

#include "sim/check/hang_limit.h"
#include "sim/check/result_codec.h"

namespace velkor::sim {

namespace {

constexpr std::size_t kRunsInHand = 2;

}  // namespace

SweepLedger::SweepLedger(const CheckPlan& plan, std::size_t workers,
                         const SweepProgressFn& progress)
    : plan_(plan), total_(plan.grid.size()), workers_(workers), progress_(progress) {
    results_.resize(total_);
}

std::optional<uint32_t> SweepLedger::handOut(WorkerRuns& worker) {
    const std::size_t inHand = total_ - next_ > workers_ ? kRunsInHand : 1;
    if (worker.runs.size() >= inHand || next_ >= total_) {
        return std::nullopt;
    }
    if (worker.runs.empty()) {
        worker.since = Clock::now();
    }
    worker.runs.push_back(next_);
    return static_cast<uint32_t>(next_++);
}

std::optional<std::string> SweepLedger::take(WorkerRuns& worker, std::string_view bytes) {
    std::optional<RunResult> result = decodeRunResult(bytes);
    if (!result || !worker.run() || result->index != *worker.run()) {
        return "a worker sent a result that cannot be read";
    }
    if (!result->failure.empty()) {
        return "the run failed: " + result->failure;
    }
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - worker.since).count();
    durations_.push_back(seconds);
    const double simulated = (result->endTime - plan_.scenario.train.startTime) / 1000.0;
    paces_.push_back(seconds / std::max(1.0, simulated));
    worker.since = now;  // the next run in hand starts now
    const std::size_t index = result->index;
    results_[index] = std::move(*result);
    ++done_;
    worker.runs.pop_front();
    if (progress_) {
        progress_(done_, total_);
    }
    return std::nullopt;
}

std::optional<std::string> SweepLedger::overdue(const WorkerRuns& worker,
                                                Clock::time_point now) const {
    if (!worker.run()) {
        return std::nullopt;
    }
    const HangLimit hang = hangLimit(plan_.scenario, durations_, paces_);
    if (std::chrono::duration<double>(now - worker.since).count() > hang.seconds) {
        return hungRunText(hang);
    }
    return std::nullopt;
}

std::string workerAnswer(const CheckPlan& plan, uint32_t index) {
    RunResult result;
    try {
        if (index >= plan.grid.size()) {
            throw std::out_of_range("the grid has no run " + std::to_string(index + 1));
        }
        result = runGridPoint(plan, index);
    } catch (const std::exception& error) {
        result = RunResult{};
        result.index = index;
        result.failure = error.what();
    }
    return encodeRunResult(result);
}

}  // namespace velkor::sim
