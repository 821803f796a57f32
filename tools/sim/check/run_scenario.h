// One run of the check's grid as a scenario of its own, which velkor-sim run loads and runs
// to the very same run: the scenario's text with the run's parameters applied (the train's
// brakes, the start speed, the aspect changes' timing, the driver, the settings), the
// route and the rest as written, without the [check] table and the comments, and a
// heading that says which run of which check it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sim/check/check_plan.h"

namespace velkor::sim {

// text and name are the scenario as the plan read it; index the run's, from 0.
std::string gridRunScenarioText(std::string_view text, const std::string& name,
                                const CheckPlan& plan, std::size_t index);

}  // namespace velkor::sim
