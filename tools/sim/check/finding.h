// A finding of the check: how bad, where in the scenario, what is wrong in a route author's
// words and how to fix it; for a finding of the runs, in how many runs and the worst.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "sim/scenario/source_place.h"

namespace velkor::sim {

enum class Severity { Error, Warning, Note };

// "error", "warning", "note".
constexpr const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

// Where a placement finding advises its beacon to go: far enough for the curve and the
// approach warning, the point it refers to kept.
struct BeaconMove {
    std::size_t beacon = 0;  // in the scenario's beacons
    double to = 0.0;         // m, the beacon's new position
};

struct Finding {
    Severity severity = Severity::Warning;
    std::string rule;  // the placement rule or run finding it comes from, as the docs name it
    SourcePlace where;
    double position = NAN;  // m on the line, where it is drawn; NaN for none
    std::string what;
    std::string fix;
    std::size_t runs = 0;                 // runs that show it; 0 for a placement finding
    std::optional<std::size_t> worstRun;  // the worst of them, or the first
    bool measured = false;                // worstRun is the worst by a measure, not the first
    std::optional<BeaconMove> move;       // a beacon that --fix moves
};

}  // namespace velkor::sim
