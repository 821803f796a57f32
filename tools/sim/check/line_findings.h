// The placement findings that measure the beacons against the line and the train: the
// line's own limits against the restrictions that announce them and the train's length,
// the restrictions against the line, and on each approach the train's brake on the line's
// gradients against the pattern's deceleration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/check/finding.h"
#include "sim/check/route_features.h"
#include "sim/run/gradient_profile.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// The speed the protection allows at a point apart from any target: the lower of PMaxspeed
// and the aspect in force; nothing where every aspect there is a stop.
using AllowedSpeed = std::function<std::optional<double>(double position)>;

// One approach the pattern draws a curve for: a stop target or a restriction.
struct Approach {
    const Beacon* beacon = nullptr;
    std::string at;         // the beacon in words
    double distance = 0.0;  // m from the beacon to its point
    double curveEnd = 0.0;  // m: where the curve reaches its speed
    double v = 0.0;         // km/h the train may have at the beacon
    double target = 0.0;    // km/h at the curve's end
    double margin = 0.0;    // m the curve ends before the point
};

class LineTruth {
public:
    LineTruth(const Scenario& scenario, const RouteFeatures& route, double pdecelerate);

    // The train's brake build-up, s, as the placement distances take it.
    double buildUp() const { return scenario_.train.brakeBuildUp; }

    void limitFindings(const AllowedSpeed& allowedAt, std::vector<Finding>& findings) const;
    void restrictionFindings(std::vector<Finding>& findings) const;
    void approachFindings(const Approach& approach, std::vector<Finding>& findings) const;

private:
    const Scenario& scenario_;
    const RouteFeatures& route_;
    double pdecelerate_;
    GradientProfile gradients_;
    double weakestBraking_;  // km/h/s: the highest service notch at the grid's lowest braking
    double weakestPercent_;
};

}  // namespace velkor::sim
