// The distances the manual's placement advice gives a stop-target and a restriction beacon
// before their point, by the plug-in's own braking constant: for velkor-sim check, which
// measures beacons against them, and velkor-beacon place, which places beacons by them.
#pragma once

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

// The shortest distance from a stop-target beacon to its stop point, and from a restriction
// beacon to the restriction's point (no margin).
constexpr double stopTargetDistance(double v, double target, double pdecelerate, double margin) {
    return brakingDistance(v, target, pdecelerate) + margin;
}
constexpr double restrictionDistance(double v, double target, double pdecelerate) {
    return brakingDistance(v, target, pdecelerate);
}

}  // namespace velkor
