/*
 * Turns a state snapshot and the limit in force into the phrases the account prints. limitContext
 * first resolves the target indexes into words, and limitText joins those words with the limit and
 * the state. The brake reasons build on limitText, mostly through overspeed, which puts both
 * speeds in front of it. Where a function tests several conditions, the first that holds gives the
 * text, so the order of the tests decides what is told.
 */
#include "sim/show/limit_reasons.h"

#include <cmath>
#include <cstdio>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_rules.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

std::string whole(int value) {
    return std::to_string(value) + " km/h";
}

// One of the protection's fixed speeds, as the account names it ("10 km/h").
std::string rule(double speed) {
    // The cast drops any fraction, so 7.5 would read "7 km/h"; the speeds passed in need to be
    // whole numbers.
    return whole(static_cast<int>(speed));
}

// The leading space belongs to the phrase, so callers append it directly and an empty stop target
// leaves no stray blank.
std::string towards(const LimitContext& context) {
    return context.stopTarget.empty() ? std::string() : " towards " + context.stopTarget;
}

std::string overspeed(const StateSnapshot& s, PermittedLimit limit, const LimitContext& context) {
    std::string speed = tenthsKmh(s.trainSpeed);
    std::string permitted = tenthsKmh(s.patternSpeed);
    // If 45.04 and 45.01 both read the same in tenths, the sentence would put a speed above
    // itself; three decimals give 45.040 and 45.010.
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

LimitContext limitContext(const Scenario& scenario, const TargetsInForce& targets) {
    LimitContext context;
    // A negative index means no such target and leaves the string empty. Other indexes go straight
    // into scenario.beacons, so the targets must come from a run of this same scenario.
    if (targets.stopTarget >= 0) {
        const Beacon& beacon = scenario.beacons[static_cast<std::size_t>(targets.stopTarget)];
        // The beacon's targetSignal wins over its signalIndex. With neither, the stop point is
        // worked out from the beacon: one at 1400 m with a distance of 600 reads "the stop point
        // at 2000 m".
        const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
        context.stopTarget =
            signal >= 0 ? "signal " + scenario.signals[static_cast<std::size_t>(signal)].name
                        : "the stop point at " +
                              std::to_string(std::lround(beacon.position + beacon.distance)) + " m";
    }
    if (targets.restriction >= 0) {
        const Beacon& beacon = scenario.beacons[static_cast<std::size_t>(targets.restriction)];
        // The restriction's speed and start are both packed in the beacon's optional value; a
        // beacon at 2500 m with metresAhead 500 gives "from 3000 m".
        const BeaconCode code = decodeBeaconCode(beacon.optional);
        context.restriction = std::to_string(code.speed) + " km/h from " +
                              std::to_string(std::lround(beacon.position + code.metresAhead)) +
                              " m";
    }
    return context;
}

std::string limitText(PermittedLimit limit, const StateSnapshot& s, const LimitContext& context) {
    const std::string target = "aspect " + std::to_string(s.targetAspect);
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
            // The stop curve is named only when it lies from 0 up to, but not including, the floor
            // speed, for then the floor is what holds the limit up. A negative stopCurve is not
            // taken as a curve.
            return s.stopCurve >= 0.0 && s.stopCurve < kFloorSpeed
                       ? "the " + rule(kFloorSpeed) + " floor under the stop curve" +
                             towards(context) + " (" + target + ")"
                       : "the " + rule(kFloorSpeed) + " floor";
        case PermittedLimit::AfterStop:
            return rule(kHoldingSpeed) + " after the emergency stop short of the stop target" +
                   towards(context);
        case PermittedLimit::AspectLimit:
            return "aspect " + std::to_string(s.currentAspect) + "'s speed";
        case PermittedLimit::StopAspect:
            return "aspect " + std::to_string(s.currentAspect) + " is a stop aspect";
        case PermittedLimit::Release:
            return rule(kHoldingSpeed) + " under the release at the stop aspect (key 0)";
        case PermittedLimit::Other:
            break;
    }
    // Reached by Other, which leaves the switch through its break.
    return "a limit below 0 km/h from the settings";
}

std::string emergencyBrakeReason(const StateSnapshot& s, PermittedLimit limit,
                                 const LimitContext& context) {
    // A stop aspect without release is reason enough whatever the speed, so it is tested before
    // the speed comparisons and no speeds are given.
    if (s.currentAspectStop && !s.released) {
        return "the current aspect " + std::to_string(s.currentAspect) +
               " is a stop aspect and not released";
    }
    // The test above has already returned for an unreleased stop aspect, so whatever passes here
    // has released set and the words "under the release" hold.
    if (s.trainSpeed > s.patternSpeed && (s.currentAspectStop || s.released)) {
        return overspeed(s, limit, context) + " under the release";
    }
    // This comes before the PEnabled 2 test, so when both apply the account names the stop target
    // and the low speed rather than the mode.
    if (s.trainSpeed > s.patternSpeed && s.targetAspectStop && s.trainSpeed < kEmergencyBelow) {
        return overspeed(s, limit, context) + ", below " + rule(kEmergencyBelow) +
               " with the last stop target (aspect " + std::to_string(s.targetAspect) +
               ") a stop aspect";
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

std::string approachWarningReason(const StateSnapshot& s) {
    const std::string at = "at " + tenthsKmh(s.trainSpeed) + ", ";
    // Closeness to the permitted speed is tested first, so a train that is also too fast for a
    // target ahead is reported as close to the permitted speed.
    if (s.trainSpeed > s.patternSpeed - kWarningWithin) {
        return at + "within " + rule(kWarningWithin) + " of the permitted " +
               tenthsKmh(s.patternSpeed);
    }
    const std::string down = "too fast to brake down at Pdecelerate with 5 s to spare to ";
    // A distance of 0 stands for no target. With both a stop target and a restriction, the state
    // is not used to tell which one raised the warning, so the text names both with "or".
    if (s.stopDistance != 0.0 && s.restrictDistance != 0.0) {
        return at + down + "the stop target's aspect speed or the restriction ahead";
    }
    if (s.stopDistance != 0.0) {
        return at + down + "the stop target's aspect " + std::to_string(s.targetAspect) + " (" +
               whole(s.targetAspectSpeed) + ")";
    }
    return at + down + "the restriction's " + tenthsKmh(s.restrictSpeed) + " ahead";
}

std::string serviceReleaseReason(const StateSnapshot& s) {
    const double v = s.trainSpeed;
    // The low speed is enough by itself. Next comes a permitted speed not set by a curve, with the
    // train below both it and PMaxspeed. What remains is put down to the train being below the
    // aspect speed, the restriction if there is one, and PMaxspeed together.
    if (v < kServiceReleaseBelow) {
        return "below " + rule(kServiceReleaseBelow);
    }
    if (!s.curveLimited && s.patternSpeed > v && s.maxSpeed > v) {
        return "below the permitted speed and PMaxspeed";
    }
    std::string text =
        "below the last stop target's aspect speed (" + whole(s.targetAspectSpeed) + ")";
    if (s.restrictDistance != 0.0) {
        text += ", the restriction's " + tenthsKmh(s.restrictSpeed);
    }
    return text + " and PMaxspeed";
}

std::string serviceHeldReason(const StateSnapshot& s, PermittedLimit limit,
                              const LimitContext& context) {
    // The words "is a curve" are added whatever the limit, so this suits only a frame whose limit
    // is a curve.
    std::string text = "service brake held below the permitted " + tenthsKmh(s.patternSpeed) +
                       ": " + limitText(limit, s, context) +
                       " is a curve, so it lets go only below " + rule(kServiceReleaseBelow);
    // The other way, below every speed together, is told only when it can come first.
    const bool restricted = s.restrictDistance != 0.0;
    // The second way needs the train below all these speeds at once, so the smallest decides. If
    // that is at or under kServiceReleaseBelow, the train passes kServiceReleaseBelow first and
    // the second way is left out. The restriction's speed counts only while its distance is not 0.
    if (s.targetAspectSpeed <= kServiceReleaseBelow ||
        (restricted && s.restrictSpeed <= kServiceReleaseBelow) ||
        s.maxSpeed <= kServiceReleaseBelow) {
        return text;
    }
    text += ", or below the last stop target's aspect speed (aspect " +
            std::to_string(s.targetAspect) + ", " + whole(s.targetAspectSpeed) + ")";
    if (restricted) {
        text += ", the restriction's " + tenthsKmh(s.restrictSpeed);
    }
    return text + " and PMaxspeed together";
}

// Takes the limit alone, without state or context, so unlike limitText it names no aspect number,
// signal or PMaxspeed value.
std::string permittedLimitText(PermittedLimit limit) {
    switch (limit) {
        case PermittedLimit::None:
            return "protection off";
        case PermittedLimit::MaxSpeed:
            return "PMaxspeed";
        case PermittedLimit::StopCurve:
            return "the stop curve";
        case PermittedLimit::RestrictionCurve:
            return "the restriction curve";
        case PermittedLimit::Floor:
            return "the " + rule(kFloorSpeed) + " floor";
        case PermittedLimit::AfterStop:
            return rule(kHoldingSpeed) + " after a stop";
        case PermittedLimit::AspectLimit:
            return "the current aspect's speed";
        case PermittedLimit::StopAspect:
            return "the stop aspect";
        case PermittedLimit::Release:
            return rule(kHoldingSpeed) + " under the release";
        case PermittedLimit::Other:
            break;
    }
    return "another limit";
}

}  // namespace velkor::sim
