/*
 * Turns the durations and paces of finished runs into a time limit with its reason, and words both
 * for a stopped run. A fixed limit holds until three runs are done; after that the largest of
 * three candidates wins.
 */
#include "sim/check/hang_limit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace velkor::sim {

namespace {

// Takes a copy, since nth_element reorders it. An even count gives the upper middle: 1, 2, 3, 4
// gives 3. The list must not be empty.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

HangLimit hangLimit(const Scenario& scenario, const std::vector<double>& durations,
                    const std::vector<double>& paces) {
    if (durations.size() < 3) {
        return {kFirstRunsLimitSeconds, "the limit before three runs are done"};
    }
    int32_t longest = kLongestRun;
    if (scenario.run.untilTime) {
        longest = std::min(longest, *scenario.run.untilTime - scenario.train.startTime);
    }
    HangLimit chosen{kHangFloorSeconds, "the least a run is given"};
    if (const double tenMedians = 10.0 * median(durations); tenMedians > chosen.seconds) {
        chosen = {tenMedians, "ten times the median run"};
    }
    // Milliseconds become seconds here: 600000 ms at a median pace of 0.01 gives 2 × 0.01 × 600 =
    // 12 s.
    const double longestAtPace = 2.0 * median(paces) * (longest / 1000.0);
    if (longestAtPace > chosen.seconds) {
        chosen = {longestAtPace,
                  "twice what a run to the scenario's end takes at the others' pace"};
    }
    return chosen;
}

std::string hungRunText(const HangLimit& limit) {
    char taken[32];
    std::snprintf(taken, sizeof taken, "%.1f s", limit.seconds);
    return std::string("the run took more than ")
        .append(taken)
        .append(" (")
        .append(limit.what)
        .append(") and was stopped");
}

}  // namespace velkor::sim
