/*
 * Puts into words why the protection brakes, lets go or holds on, from the plug-in's state after a
 * frame and the limit already named for it. limitText() words the limit itself, and the brake
 * reasons wrap it with the speeds through overspeed(). The functions only read the state: where
 * several causes hold at once, the order of the tests picks the one that is told.
 */
#include "sim/run/limit_reasons.h"

#include <cstdio>

namespace velkor::sim {

namespace {

std::string kmh(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km/h", value);
    return text;
}

std::string whole(int value) {
    return std::to_string(value) + " km/h";
}

std::string towards(const LimitContext& context) {
    // The leading space belongs to the text, so callers append it directly and an empty target
    // leaves no gap.
    return context.stopTarget.empty() ? std::string() : " towards " + context.stopTarget;
}

std::string overspeed(const StateSnapshot& s, PermittedLimit limit, const LimitContext& context) {
    std::string speed = kmh(s.trainSpeed);
    std::string permitted = kmh(s.patternSpeed);
    // The texts are compared, not the numbers: 45.04 and 45.01 both print as 45.0 km/h, and are
    // then shown as 45.040 and 45.010.
    if (speed == permitted) {  // a hair above: shown finer, so the two differ
        char text[2][32];
        std::snprintf(text[0], sizeof text[0], "%.3f km/h", s.trainSpeed);
        std::snprintf(text[1], sizeof text[1], "%.3f km/h", s.patternSpeed);
        speed = text[0];
        permitted = text[1];
    }
    return speed + ", above the permitted " + permitted + " (" + limitText(limit, s, context) + ")";
}

}  // namespace

std::string limitText(PermittedLimit limit, const StateSnapshot& s, const LimitContext& context) {
    const std::string target = "aspect " + std::to_string(s.targetAspect);
    // There is no default: Other breaks out to the last return, which also serves a value outside
    // the enum.
    switch (limit) {
        case PermittedLimit::None:
            return "the protection is off";
        case PermittedLimit::MaxSpeed:
            return "PMaxspeed " + whole(s.maxSpeed);
        case PermittedLimit::StopCurve:
            return "the stop curve" + towards(context) + " (" + target + ")";
        case PermittedLimit::RestrictionCurve:
            return "the restriction curve" +
                   (context.restriction.empty() ? std::string() : " to " + context.restriction);
        case PermittedLimit::Floor:
            // A negative stop curve means there is none. A stop curve at 6 km/h names the stop
            // target; with only the restriction curve under the floor the short text is given. The
            // 10 is written out in both texts while the test reads kFloorSpeed, so the two must
            // change together.
            return s.stopCurve >= 0.0 && s.stopCurve < kFloorSpeed
                       ? "the 10 km/h floor under the stop curve" + towards(context) + " (" +
                             target + ")"
                       : "the 10 km/h floor";
        case PermittedLimit::AfterStop:
            return "15 km/h after the emergency stop short of the stop target" + towards(context);
        case PermittedLimit::AspectLimit:
            return "aspect " + std::to_string(s.currentAspect) + "'s speed";
        case PermittedLimit::StopAspect:
            return "aspect " + std::to_string(s.currentAspect) + " is a stop aspect";
        case PermittedLimit::Release:
            return "15 km/h under the release at the stop aspect (key 0)";
        case PermittedLimit::Other:
            break;
    }
    return "a limit below 0 km/h from the settings";
}

std::string emergencyBrakeReason(const StateSnapshot& s, PermittedLimit limit,
                                 const LimitContext& context) {
    // Tested before the speeds, because a stop aspect that is not released explains the brake even
    // at a stand.
    if (s.currentAspectStop && !s.released) {
        return "the current aspect " + std::to_string(s.currentAspect) +
               " is a stop aspect and not released";
    }
    // A stop aspect that gets this far has been released, since the test above has returned for
    // the others.
    if (s.trainSpeed > s.patternSpeed && (s.currentAspectStop || s.released)) {
        return overspeed(s, limit, context) + " under the release";
    }
    // Comes before the PEnabled test, so at 20 km/h with a stop target the reason is the low
    // speed, even in mode 2. The 25 in the text stands for kEmergencyBelow.
    if (s.trainSpeed > s.patternSpeed && s.targetAspectStop && s.trainSpeed < kEmergencyBelow) {
        return overspeed(s, limit, context) + ", below 25 km/h with the last stop target (aspect " +
               std::to_string(s.targetAspect) + ") a stop aspect";
    }
    if (s.trainSpeed > s.patternSpeed && s.enabledMode == 2) {
        return overspeed(s, limit, context) + ", and PEnabled 2 brakes with the emergency brake";
    }
    return overspeed(s, limit, context);
}

std::string serviceBrakeReason(const StateSnapshot& s, PermittedLimit limit,
                               const LimitContext& context) {
    return overspeed(s, limit, context);
}

std::string serviceReleaseReason(const StateSnapshot& s) {
    const double v = s.trainSpeed;
    // The low speed is told first, even where the train is also below the other speeds.
    if (v < kServiceReleaseBelow) {
        return "below 15 km/h";
    }
    // Needs a permitted speed that no curve limits, and a train strictly below both values; at
    // equality the longer text follows.
    if (!s.curveLimited && s.patternSpeed > v && s.maxSpeed > v) {
        return "below the permitted speed and PMaxspeed";
    }
    std::string text =
        "below the last stop target's aspect speed (" + whole(s.targetAspectSpeed) + ")";
    // A restriction distance of 0 means no restriction, so its speed is left out.
    if (s.restrictDistance != 0.0) {
        text += ", the restriction's " + kmh(s.restrictSpeed);
    }
    return text + " and PMaxspeed";
}

std::string serviceHeldReason(const StateSnapshot& s, PermittedLimit limit,
                              const LimitContext& context) {
    // Being below the permitted speed is not enough on a curve. The text lists the speeds the
    // train must get under, taking the restriction's in only when there is one.
    std::string text = "service brake held below the permitted " + kmh(s.patternSpeed) + ": " +
                       limitText(limit, s, context) +
                       " is a curve, so it lets go only below 15 km/h, or below the last stop "
                       "target's aspect speed (aspect " +
                       std::to_string(s.targetAspect) + ", " + whole(s.targetAspectSpeed) + ")";
    if (s.restrictDistance != 0.0) {
        text += ", the restriction's " + kmh(s.restrictSpeed);
    }
    return text + " and PMaxspeed together";
}

}  // namespace velkor::sim
