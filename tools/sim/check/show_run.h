// velkor-sim check --show-run N: one run of the grid as velkor-sim run shows a scenario, its
// account and its chart, without the sweep.
#pragma once

#include <cstddef>
#include <string>

#include "sim/check/check_plan.h"

namespace velkor::sim {

struct ShownRun {
    std::string account;
    std::string chart;  // SVG, along the line
};

// index counts from 0, as the grid does; the account and chart say the run's number.
ShownRun showGridRun(const CheckPlan& plan, std::size_t index);

}  // namespace velkor::sim
