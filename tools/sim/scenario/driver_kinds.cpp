/*
 * Lookups over the constant table of driver kinds, by kind or by name, and two listings of its
 * names in table order.
 */
#include "sim/scenario/driver_kinds.h"

#include <iterator>

namespace velkor::sim {

const DriverKindRow& driverKindRow(DriverKind kind) {
    for (const DriverKindRow& row : kDriverKinds) {
        if (row.kind == kind) {
            return row;
        }
    }
    // Reached only for a value that has no row; the reference then is to the first row, own.
    return kDriverKinds[0];
}

const DriverKindRow* driverKindNamed(std::string_view name) {
    for (const DriverKindRow& row : kDriverKinds) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<std::string> allDriverKindNames() {
    std::vector<std::string> names;
    for (const DriverKindRow& row : kDriverKinds) {
        names.emplace_back(row.name);
    }
    return names;
}

std::string driverKindNames() {
    std::string names;
    const std::size_t count = std::size(kDriverKinds);
    for (std::size_t i = 0; i < count; ++i) {
        // The four rows give "own", "careless", "late" or "inattentive".
        names += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        names += std::string("\"") + kDriverKinds[i].name + "\"";
    }
    return names;
}

}  // namespace velkor::sim
