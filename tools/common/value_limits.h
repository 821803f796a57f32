// What trains and routes have. A value beyond these, in a scenario or on a tool's command
// line, is a mistake, not a train, and is refused; the plug-in's settings are not held to
// them.
#pragma once

namespace velkor {

inline constexpr double kHighestSpeed = 1000.0;       // km/h
inline constexpr double kHighestAcceleration = 50.0;  // km/h per second; decelerations too
inline constexpr double kFarthest = 10'000'000.0;     // m either way: positions and distances
inline constexpr double kSteepest = 100.0;            // per mille, rising or falling
inline constexpr double kLongestTrain = 5000.0;       // m
inline constexpr double kSlowestResponse = 60.0;      // s: brake build-up, power cut-off

}  // namespace velkor
