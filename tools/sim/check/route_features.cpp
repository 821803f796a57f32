/*
 * Derives from a scenario its restrictions, the signals its stop-target beacons stand for and the
 * stretch to cover. The per-beacon lists run parallel to scenario.beacons, and restrictionOfBeacon
 * points into restrictions, so none may be reordered alone. A restriction's end is sought only
 * among later beacons in the list, which therefore has to follow the line.
 */
#include "sim/check/route_features.h"

#include <algorithm>

#include "pattern/beacon_codes.h"

namespace velkor::sim {

bool isPatternBeacon(const Beacon& beacon) {
    return beacon.type == kPatternBeaconType;
}

namespace {

BeaconKind kindOf(const Beacon& beacon) {
    return decodeBeaconCode(beacon.optional).range->kind;
}

// A restriction ends at the next beacon that clears it, switches the protection off, or
// sets another restriction.
bool endsRestriction(const Beacon& beacon) {
    const BeaconKind kind = kindOf(beacon);
    return isPatternBeacon(beacon) &&
           (kind == BeaconKind::ClearRestriction || kind == BeaconKind::SwitchOff ||
            kind == BeaconKind::RestrictionTarget);
}

}  // namespace

RouteFeatures routeFeatures(const Scenario& scenario) {
    RouteFeatures route;
    const auto& beacons = scenario.beacons;
    route.restrictionOfBeacon.assign(beacons.size(), -1);
    route.stopTargetSignal.assign(beacons.size(), -1);
    // Minus infinity lets the first beacon win the max below, even at a negative position.
    route.lastStopTarget.assign(scenario.signals.size(), -kNeverCleared);
    for (std::size_t b = 0; b < beacons.size(); ++b) {
        const Beacon& beacon = beacons[b];
        if (!isPatternBeacon(beacon)) {
            continue;
        }
        const BeaconCode code = decodeBeaconCode(beacon.optional);
        if (code.range->kind == BeaconKind::StopTarget) {
            // The beacon's own target signal goes before signalIndex; if both are negative, no
            // signal is recorded.
            const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
            route.stopTargetSignal[b] = signal;
            if (signal >= 0) {
                double& last = route.lastStopTarget[static_cast<std::size_t>(signal)];
                last = std::max(last, beacon.position);
            }
        }
        if (code.range->kind != BeaconKind::RestrictionTarget) {
            continue;
        }
        RouteRestriction restriction;
        restriction.beacon = b;
        restriction.speed = code.speed;
        // A beacon at 1000 m with 250 metres ahead starts its restriction at 1250 m, but the end
        // is the ending beacon's own position.
        restriction.start = beacon.position + code.metresAhead;
        restriction.tolerance = scenario.check.restrictionTolerance;
        for (std::size_t later = b + 1; later < beacons.size(); ++later) {
            if (endsRestriction(beacons[later])) {
                restriction.end = beacons[later].position;
                restriction.endBeacon = static_cast<int>(later);
                break;
            }
        }
        for (const RestrictionTolerance& own : scenario.check.tolerances) {
            // The position must equal the computed start exactly; of several matches the last one
            // counts.
            if (own.position == restriction.start) {
                restriction.tolerance = own.tolerance;
                restriction.toleranceWhere = own.where;
            }
        }
        route.restrictionOfBeacon[b] = static_cast<int>(route.restrictions.size());
        route.restrictions.push_back(restriction);
    }
    // The stretch: from the start to the end of the run, or to the last thing on the line.
    route.extentStart = scenario.train.startPosition;
    double end = route.extentStart;
    for (const Signal& signal : scenario.signals) {
        end = std::max(end, signal.position);
    }
    for (const Beacon& beacon : beacons) {
        end = std::max(end, beacon.position);
    }
    end += 200.0;
    // A given end replaces the computed one, margin included.
    if (scenario.run.untilPosition) {
        end = *scenario.run.untilPosition;
    }
    // Keeps the stretch at least 1 m long: a start at 500 with an end at 300 gives 501.
    route.extentEnd = std::max(end, route.extentStart + 1.0);
    return route;
}

}  // namespace velkor::sim
