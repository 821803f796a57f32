// The check's grid of runs: every combination of a driver, a train, a timing of the aspect
// changes and a set of settings, each one variant of the scenario. Axes that cannot change
// a run (the start speed of a train that starts at a stand, say) are left out and said so.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct DriverVariant {
    DriverKind kind = DriverKind::Own;
    double over = 0.0;           // careless: km/h above the planned speeds
    double brakingFactor = 1.0;  // careless: times the scenario's planned braking
    double lateBy = 0.0;         // late: s before each braking starts
};

// One run of the grid: an index into each axis.
struct GridPoint {
    std::size_t driver = 0;
    std::size_t trainBraking = 0;
    std::size_t brakeBuildUp = 0;
    std::size_t startSpeed = 0;
    std::size_t signalShift = 0;
    std::size_t settings = 0;
};

struct Grid {
    std::vector<DriverVariant> drivers;
    std::vector<double> trainBraking;  // %
    std::vector<double> brakeBuildUp;  // times the train's; {1} for a train without one
    std::vector<double> startSpeed;    // %
    std::vector<double> signalShift;   // s
    std::vector<SettingsVariant> settings;
    std::vector<std::string> leftOut;  // axes or values left out, and why

    std::size_t size() const;
    // The driver varies fastest, the settings slowest.
    GridPoint point(std::size_t index) const;
};

Grid buildGrid(const Scenario& scenario);

// The scenario as the grid's run index has it.
Scenario scenarioAt(const Scenario& scenario, const Grid& grid, std::size_t index);

// The run's parameters in words: "careless driver (+20 km/h, plans braking × 1.5), train
// brakes 80 %, start speed 110 %, aspect changes 10 s later".
std::string describeRun(const Grid& grid, std::size_t index);
std::string describeDriver(const DriverVariant& driver);

// The value of a setting in the run, from the variant or else the scenario.
int32_t integerSetting(const Scenario& scenario, const Grid& grid, std::size_t index,
                       const char* key);

}  // namespace velkor::sim
