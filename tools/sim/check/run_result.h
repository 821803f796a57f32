// What one run of the check's grid gives: per signal and per restriction what happened, the
// beacons passed at a stand, the brake interventions, a digest of the panel and sound
// values the host saw, and a thinned speed profile for the envelope chart. A plain value
// that crosses a process or a worker as text (result_codec.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkor::sim {

inline constexpr double kNothing = NAN;  // a measure the run did not give

struct SignalOutcome {
    bool passedAtStop = false;        // the front passed it while it showed aspect 0
    bool protectionOn = false;        // the protection was on when it did
    double overrun = kNothing;        // m the front went beyond it while it still showed 0
    double shortestStand = kNothing;  // m short of it, standing while it showed 0
    bool emergencyBrake = false;      // the protection applied the emergency brake for it
    bool serviceBrake = false;        // the protection applied the service brake for it
    double staleLimit = kNothing;     // lowest permitted speed its stale stop target set, km/h
    double stalePosition = kNothing;  // where it first did
    int32_t staleAspect = 0;          // the aspect the stop target was taken at
};

struct RestrictionOutcome {
    double excessOn = kNothing;  // highest km/h above it after its point, protection on
    double positionOn = kNothing;
    double excessOff = kNothing;  // the same while the protection was off
    double positionOff = kNothing;
    bool emergencyBrake = false;
    bool serviceBrake = false;
};

struct RunResult {
    std::size_t index = 0;  // in the grid
    std::string failure;    // empty when the run went through
    std::vector<SignalOutcome> signals;
    std::vector<RestrictionOutcome> restrictions;
    std::vector<RestrictionOutcome> lineLimits;  // per line limit: the whole train above it
    std::vector<std::size_t> beaconsAtStand;     // passed at a stand, so they did nothing
    int emergencyBrakes = 0;                     // applications by the protection
    int serviceBrakes = 0;
    int vigilanceTrips = 0;
    bool protectionCameOn = false;
    double topSpeed = 0.0;       // km/h
    double endPosition = 0.0;    // m
    int32_t endTime = 0;         // host time, ms
    uint64_t outputDigest = 0;   // of every frame's handle command, panel and sound values
    std::vector<float> profile;  // position and speed pairs, thinned
};

}  // namespace velkor::sim
