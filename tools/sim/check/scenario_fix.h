// velkor-sim check --fix: the scenario's text with each movable beacon moved where its
// placement finding advises, every other character kept (comments, order, spacing); or why
// the scenario cannot be changed safely.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/check/finding.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// One value of the scenario's text replaced: the bytes [begin, end) by `by`.
struct TextEdit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string by;
};

struct ScenarioFix {
    std::string text;                // the fixed scenario
    std::vector<TextEdit> edits;     // what made it of the text, first in the text first
    std::vector<std::string> moved;  // "line 48: stop-target beacon moved from 1700 m to 1596 m";
                                     // none when no finding advises a move: text as it was
    std::string refusal;             // not empty: nothing may be written, and why
};

// text and name are the scenario as read; findings those of its check. With `only`, the
// move of that one finding (an index in findings) alone is made, as the page offers it: the
// other findings that advise a move may stand after it.
ScenarioFix fixScenario(const std::string& text, const std::string& name, const Scenario& scenario,
                        const std::vector<Finding>& findings,
                        std::optional<std::size_t> only = std::nullopt);

}  // namespace velkor::sim
