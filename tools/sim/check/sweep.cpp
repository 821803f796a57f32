/*
 * Runs the grid's points one after another by index, storing each result before progress is told;
 * an empty progress function is skipped, as calling it would throw.
 */
#include "sim/check/sweep.h"

namespace velkor::sim {

SweepOutcome runSweepInProcess(const CheckPlan& plan, const SweepProgressFn& progress) {
    SweepOutcome outcome;
    const std::size_t total = plan.grid.size();
    outcome.results.reserve(total);
    for (std::size_t index = 0; index < total; ++index) {
        outcome.results.push_back(runGridPoint(plan, index));
        if (progress) {
            progress(index + 1, total);
        }
    }
    return outcome;
}

}  // namespace velkor::sim
