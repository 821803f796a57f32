// The distances the manual's placement advice gives a stop-target and a restriction beacon
// before their point, by the plug-in's own braking constant: for velkor-sim check, which
// measures beacons against them, and velkor-beacon place, which places beacons by them.
#pragma once

#include <cmath>

#include "pattern/pattern_rules.h"

namespace velkor {

// The approach warning comes this long before the curve.
inline constexpr double kWarningSeconds = 5.0;

// Metres to brake from v down to the target speed at Pdecelerate: (v² - L²) / (7.2 x
// Pdecelerate); 0 when v is not above the target speed.
constexpr double brakingDistance(double v, double target, double pdecelerate) {
    return v <= target ? 0.0 : (v * v - target * target) / (kSquaredSpeedPerMetre * pdecelerate);
}

// The metres the approach warning needs on top: v x 5 / 3.6.
constexpr double warningDistance(double v) {
    return v * kWarningSeconds / 3.6;
}

// The metres a brake that builds up over t seconds costs on top, from v: the deceleration
// rises linearly, so the train runs half of v × t ÷ 3.6 as if unbraked: v × t ÷ 7.2.
constexpr double buildUpDistance(double v, double buildUp) {
    return v * buildUp / kSquaredSpeedPerMetre;
}

// The shortest distance from a stop-target beacon to its stop point, and from a restriction
// beacon to the restriction's point (no margin), for a train whose brake builds up over
// buildUp seconds.
constexpr double stopTargetDistance(double v, double target, double pdecelerate, double margin,
                                    double buildUp = 0.0) {
    const double distance = brakingDistance(v, target, pdecelerate) + margin;
    return buildUp > 0.0 ? distance + buildUpDistance(v, buildUp) : distance;
}
constexpr double restrictionDistance(double v, double target, double pdecelerate,
                                     double buildUp = 0.0) {
    const double distance = brakingDistance(v, target, pdecelerate);
    return buildUp > 0.0 ? distance + buildUpDistance(v, buildUp) : distance;
}

// Where a beacon goes that needs `needed` metres before its point for its curve from v down
// to the target's speed: that and the approach warning's metres on top (none when v is not
// above the target's speed), in whole metres rounded up. Where velkor-sim check --fix moves
// a misplaced beacon and velkor-beacon place lays one.
inline double beaconLead(double needed, double v, double target) {
    return std::ceil(needed + (v > target ? warningDistance(v) : 0.0));
}

}  // namespace velkor
