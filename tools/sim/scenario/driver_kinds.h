// The driver kinds of the check's grid, listed once: the name a scenario's [check] table
// gives each, the words a run's description starts with, and the axis of the [check] table
// that gives its variants. The default grid has every kind, in this order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor::sim {

enum class DriverKind { Own, Careless, Late, Inattentive };

// What varies a kind's driver within the grid.
enum class DriverAxis {
    None,            // one driver of the kind
    OverAndBraking,  // careless_over × careless_braking
    LateBy,          // late_by
};

struct DriverKindRow {
    DriverKind kind;
    const char* name;   // in the [check] table's drivers list
    const char* words;  // a run's description, before the variant's values
    DriverAxis axis;
};

inline constexpr DriverKindRow kDriverKinds[] = {
    {DriverKind::Own, "own", "the scenario's driver", DriverAxis::None},
    {DriverKind::Careless, "careless", "careless driver", DriverAxis::OverAndBraking},
    {DriverKind::Late, "late", "late driver", DriverAxis::LateBy},
    {DriverKind::Inattentive, "inattentive",
     "inattentive driver (never answers the vigilance alarm)", DriverAxis::None},
};

// The row of a kind, and of a name (null when no kind has it).
const DriverKindRow& driverKindRow(DriverKind kind);
const DriverKindRow* driverKindNamed(std::string_view name);

// Every kind's name, in the table's order.
std::vector<std::string> allDriverKindNames();

// Every kind's name in quotes, the last after "or": "\"own\", \"careless\" or \"late\"".
std::string driverKindNames();

}  // namespace velkor::sim
