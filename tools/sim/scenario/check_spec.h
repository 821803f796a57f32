// What `velkor-sim check` varies and how strictly it judges: the axes of its grid of runs
// and the restrictions' tolerances. A scenario's [check] table sets them; without one the
// built-in grid holds (docs/scenario-format.md).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sim/scenario/driver_kinds.h"
#include "sim/scenario/setting_value.h"
#include "sim/scenario/source_place.h"

namespace velkor::sim {

struct SettingsVariant {
    std::string label;                    // "PEnabled 2, Pdecelerate 2"; empty: the scenario's own
    std::vector<SettingValue> overrides;  // over the scenario's own settings
};

// A tolerance of its own for the restriction whose point lies at this position.
struct RestrictionTolerance {
    double position = 0.0;   // m, where the restriction starts
    double tolerance = 0.0;  // km/h
    SourcePlace where;
};

// A rule raised to an error or lowered to a warning by the [check] table's `errors` or
// `warnings` list, whatever level the check gives it.
struct RuleLevel {
    std::string rule;  // as kCheckRuleNames names it
    bool error = false;
    SourcePlace where;
};

struct CheckSpec {
    // Driver kinds by their names; every kind, in the order of their table, by default.
    std::vector<std::string> drivers = allDriverKindNames();
    std::vector<double> carelessOver{10, 20, 40};    // km/h above the planned speeds
    std::vector<double> carelessBraking{1.5, 2.0};   // times the scenario's braking
    std::vector<double> lateBy{2, 5};                // s before each braking starts
    std::vector<double> trainBraking{80, 100, 120};  // % of the brakes' decelerations
    std::vector<double> brakeBuildUp{1.0, 1.5};      // times the train's brake build-up
    std::vector<double> startSpeed{90, 100, 110};    // % of the start speed
    std::vector<double> signalShift{-10, 0, 10};     // s: each aspect change this much later
    std::vector<SettingsVariant> settings{SettingsVariant{}};
    double restrictionTolerance = 5.0;  // km/h
    std::vector<RestrictionTolerance> tolerances;
    std::vector<RuleLevel> levels;  // from `errors`, then `warnings`
    bool given = false;             // the scenario has a [check] table
    SourcePlace where;              // of the [check] table
};

// The limits of what a driver of the grid does, for the [check] table's axes and for the
// scenario keys that give one run's driver and aspect timing.
inline constexpr double kMostOverKept = 200.0;        // km/h above the planned speeds
inline constexpr double kLongestLateBy = 60.0;        // s before each braking starts
inline constexpr double kLargestSignalShift = 600.0;  // s, either way

// The most runs a grid may have.
inline constexpr std::size_t kMostRuns = 20000;

}  // namespace velkor::sim
