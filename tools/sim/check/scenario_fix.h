// velkor-sim check --fix: the scenario's text with each movable beacon moved where its
// placement finding advises, every other character kept (comments, order, spacing); or why
// the scenario cannot be changed safely.
#pragma once

#include <string>
#include <vector>

#include "sim/check/finding.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct ScenarioFix {
    std::string text;                // the fixed scenario
    std::vector<std::string> moved;  // "line 48: stop-target beacon moved from 1700 m to 1596 m";
                                     // none when no finding advises a move: text as it was
    std::string refusal;             // not empty: nothing may be written, and why
};

// text and name are the scenario as read; findings those of its check.
ScenarioFix fixScenario(const std::string& text, const std::string& name, const Scenario& scenario,
                        const std::vector<Finding>& findings);

}  // namespace velkor::sim
