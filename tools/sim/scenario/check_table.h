// Reads a scenario's [check] table: the axes of the check's grid and the restrictions'
// tolerances, with the same FILE:LINE:COLUMN messages as every other table.
#pragma once

#include <string>

#include "sim/scenario/check_spec.h"
#include "sim/scenario/toml_fields.h"

namespace velkor::sim {

struct Scenario;

// The [check] table of the top-level fields, or the built-in grid when there is none. The
// scenario's route is read already, so that a tolerance can name its restriction.
CheckSpec readCheckTable(const Fields& top, const Scenario& scenario);

// The number of runs the [check] table, or the built-in grid, asks for, before axes that cannot
// change a run are left out.
std::size_t runsAskedFor(const CheckSpec& spec);

// Without a [check] table the built-in grid is held to the same limits, by the check alone (a
// run needs no grid): what keeps one of its axes from runs a scenario could hold, with the
// largest value a [check] table may give it; empty when nothing does.
std::string builtInGridBeyondTheFormat(const Scenario& scenario, const std::string& sourceName);

}  // namespace velkor::sim
