// velkor-beacon place: where a stop-target or restriction beacon must lie for the braking
// curve and the approach warning, by the formulas the manual gives and velkor-sim check
// measures with, and the scenario lines that place it.
#pragma once

#include <optional>
#include <string>

namespace velkor::beacon_tool {

enum class PlacedKind { StopTarget, Restriction };

struct PlaceRequest {
    PlacedKind kind = PlacedKind::StopTarget;
    double approach = 0.0;  // km/h the train may run at as it reaches the beacon
    double target = 0.0;    // km/h: the stop target's aspect speed, or the restriction's
    double point = 0.0;     // m: the stop point, or where the restriction starts
    double pdecelerate = 0.0;
    double margin = 0.0;                // m; stop targets only
    double brakeBuildUp = 0.0;          // s from a brake command to the notch's full deceleration
    std::optional<std::string> signal;  // the signal at the stop point, by name
};

struct PlaceAnswer {
    std::string text;     // the distances and the lines to paste
    std::string refusal;  // empty, or why no beacon can be placed
};

PlaceAnswer placeBeacon(const PlaceRequest& request);

}  // namespace velkor::beacon_tool
