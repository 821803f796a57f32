// How long a run of the check may take before it is taken for hung, and what set that: ten
// times the median run, at least kHangFloorSeconds, and at least twice what the longest run
// the scenario allows (to its end time, or the longest a run may take) takes at the median
// pace, so that a train that stands to the end of a long run is not taken for a hang. Shared
// by every driver that runs the grid on worker processes.
#pragma once

#include <string>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

// A run is taken for hung only after this long, so that tiny runs do not trip it.
inline constexpr double kHangFloorSeconds = 2.0;
// Before a few runs are done there is no median: this long then.
inline constexpr double kFirstRunsLimitSeconds = 120.0;

struct HangLimit {
    double seconds;
    std::string what;
};

// durations: of the runs done, s; paces: s per simulated s of the same runs.
HangLimit hangLimit(const Scenario& scenario, const std::vector<double>& durations,
                    const std::vector<double>& paces);

// "the run took more than 2.0 s (the least a run is given) and was stopped"
std::string hungRunText(const HangLimit& limit);

}  // namespace velkor::sim
