// Reads a scenario from TOML. Every problem is reported as "FILE:LINE:COLUMN: KEY: what is
// wrong", and a scenario with any problem is not returned: unknown keys, values of the
// wrong type and values that cannot be (a negative frame step, a brake notch beyond the
// train's emergency notch, a signal that does not exist) all stop the run before it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct ReadResult {
    std::optional<Scenario> scenario;
    std::string error;  // empty when the scenario was read
};

ReadResult readScenarioText(std::string_view text, const std::string& sourceName);
ReadResult readScenarioFile(const std::string& path);

}  // namespace velkor::sim
