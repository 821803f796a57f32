/*
 * Names the limit behind the permitted speed by finding the value it equals, testing the last step
 * of its forming first. The comparisons are exact, so a limit is named only when the permitted
 * speed holds its very value. Moving a test changes the name given wherever two limits share a
 * value.
 */
#include "sim/run/permitted_limit.h"

namespace velkor::sim {

namespace {

bool hasCurve(double curve) {
    // A negative value means there is no such curve.
    return curve >= 0.0;
}

}  // namespace

PermittedLimit permittedLimit(const StateSnapshot& s) {
    if (!s.protectionActive) {
        return PermittedLimit::None;
    }
    const double p = s.patternSpeed;
    if (s.released && p == kHoldingSpeed) {
        return PermittedLimit::Release;
    }
    if (s.currentAspectStop && p == 0.0) {
        return PermittedLimit::StopAspect;
    }
    // A curve that comes down exactly to the aspect's speed is named as the curve.
    const bool curveHere = s.curveLimited && (p == s.stopCurve || p == s.restrictionCurve);
    // With an aspect speed of 45 and a stop curve that has just reached 45, this is passed over
    // and StopCurve is named.
    if (s.currentAspectSpeed > 0 && p == s.currentAspectSpeed && !curveHere) {
        return PermittedLimit::AspectLimit;
    }
    if (s.postStopLimit && p == kHoldingSpeed) {
        return PermittedLimit::AfterStop;
    }
    const bool stopCurveBelowFloor = hasCurve(s.stopCurve) && s.stopCurve < kFloorSpeed;
    const bool restrictionBelowFloor =
        hasCurve(s.restrictionCurve) && s.restrictionCurve < kFloorSpeed;
    // A stop curve at 6 with 10 permitted is the floor; a curve at exactly 10 is not below it and
    // is named as the curve.
    if (p == kFloorSpeed && s.curveLimited && (stopCurveBelowFloor || restrictionBelowFloor)) {
        return PermittedLimit::Floor;
    }
    if (hasCurve(s.stopCurve) && p == s.stopCurve) {
        return PermittedLimit::StopCurve;
    }
    if (hasCurve(s.restrictionCurve) && p == s.restrictionCurve) {
        return PermittedLimit::RestrictionCurve;
    }
    if (p == s.maxSpeed) {
        return PermittedLimit::MaxSpeed;
    }
    // The floor also lifts a PMaxspeed of, say, 5 without any curve.
    if (p == kFloorSpeed && s.maxSpeed >= 0 && s.maxSpeed < kFloorSpeed) {
        return PermittedLimit::Floor;
    }
    return PermittedLimit::Other;
}

}  // namespace velkor::sim
