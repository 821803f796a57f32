/*
 * Compares the beacons' restrictions with the line's own limits in both directions, and the
 * train's service brake with the pattern's curve on each approach. The constructor works out the
 * lowest braking of the grid once, and the three checks then append to the caller's list of
 * findings without changing any state of their own. The limit check asks a callback for the speed
 * allowed at a point, so it depends on what the caller has learned of the aspects.
 */
#include "sim/check/line_findings.h"

#include <algorithm>
#include <cmath>

#include "sim/check/placement_rule.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// Half a metre either way is the rounding of the distances, not a misplacement.
constexpr double kSlack = 0.5;  // m

std::string metres(double value) {
    return numberText(std::round(value)) + " m";
}

std::string kmh(double value) {
    return numberText(std::round(value * 10.0) / 10.0) + " km/h";
}

// Rounds down, because the text offers the figure as the most Pdecelerate may be: 2.38 is told as
// 2.3, which the train can still reach.
std::string deceleration(double value) {
    return numberText(std::floor(value * 10.0) / 10.0) + " km/h/s";
}

void add(std::vector<Finding>& findings, Severity severity, const char* rule, SourcePlace where,
         double position, std::string what, std::string fix) {
    findings.push_back(Finding{
        severity, rule, where, position, std::move(what), std::move(fix), 0, {}, false, {}});
}

std::string limitName(const LineLimit& limit) {
    return "the line's limit of " + kmh(limit.speed) + " from " + metres(limit.from) + " to " +
           metres(limit.to);
}

}  // namespace

LineTruth::LineTruth(const Scenario& scenario, const RouteFeatures& route, double pdecelerate)
    : scenario_(scenario),
      route_(route),
      pdecelerate_(pdecelerate),
      gradients_(scenario.gradients) {
    // The last notch counts as the strongest service brake. It is scaled by the lowest braking
    // percentage of the grid: 3.0 km/h/s at 80 % gives 2.4. With no percentages the brake counts
    // in full; with no notches the braking is 0, and approachFindings then tells nothing.
    const auto& braking = scenario.check.trainBraking;
    weakestPercent_ = braking.empty() ? 100.0 : *std::min_element(braking.begin(), braking.end());
    const auto& notches = scenario.train.brakeDeceleration;
    weakestBraking_ = notches.empty() ? 0.0 : notches.back() * weakestPercent_ / 100.0;
}

// Each limit below what the protection otherwise allows must be held by restrictions from
// its start until the train's rear has left its end.
void LineTruth::limitFindings(const AllowedSpeed& allowedAt, std::vector<Finding>& findings) const {
    const double length = scenario_.train.length;
    const double start = scenario_.train.startPosition;
    for (const LineLimit& limit : scenario_.lineLimits) {
        // The limit binds until the rear is out, so a limit from 1000 to 1400 m must be held to
        // 1600 m for a 200 m train. A limit already cleared at the start position is skipped.
        const double clearAt = limit.to + length;
        if (clearAt <= start ||
            (scenario_.run.untilPosition && limit.from > *scenario_.run.untilPosition)) {
            continue;  // never reached
        }
        const std::optional<double> allowed = allowedAt(limit.from);
        // Nothing allowed means that every aspect there is a stop, so no running speed is left to
        // compare with the limit.
        if (!allowed || limit.speed >= *allowed) {
            continue;  // the protection keeps the train under it already
        }
        // Walk the limit through the restrictions at its speed or lower.
        double held = std::max(limit.from, start);
        const RouteRestriction* last = nullptr;
        // Each step takes the restriction that covers the held point and reaches furthest. With
        // restrictions from 1000 to 1300 and from 1300 to 1700 m, held goes from 1000 to 1300 to
        // 1700. Requiring an end beyond held makes each step move forward, so the walk ends.
        while (held < clearAt - kSlack) {
            const RouteRestriction* best = nullptr;
            for (const RouteRestriction& r : route_.restrictions) {
                if (r.speed <= limit.speed && r.start <= held + kSlack && r.end > held &&
                    (best == nullptr || r.end > best->end)) {
                    best = &r;
                }
            }
            if (best == nullptr) {
                break;
            }
            last = best;
            held = best->end;
        }
        if (held >= clearAt - kSlack) {
            continue;
        }
        // Braking distance from the allowed speed, build-up included. It goes into the advice
        // only; whether there is a finding was settled by the walk above.
        const double needed = restrictionDistance(*allowed, limit.speed, pdecelerate_, buildUp());
        const std::string lay =
            "lay a restriction beacon -(1000 × metres + " + numberText(std::floor(limit.speed)) +
            ") at least " + metres(std::ceil(needed)) + " before " + metres(limit.from) + " (" +
            metres(needed + warningDistance(*allowed)) + " with the approach warning)";
        if (last == nullptr) {
            add(findings, Severity::Error, "line-limit-unannounced", limit.where, limit.from,
                limitName(limit) + " lies below the " + kmh(*allowed) +
                    " the protection otherwise allows there, and no restriction announces it: "
                    "nothing holds the train under it",
                lay + ", and its clear beacon (-1) at " + metres(clearAt) + " or beyond");
            continue;
        }
        // A restriction that no beacon ends has a negative index; the finding then points at the
        // limit's own place in the source.
        const Beacon* clear = last->endBeacon >= 0
                                  ? &scenario_.beacons[static_cast<std::size_t>(last->endBeacon)]
                                  : nullptr;
        const SourcePlace where = clear != nullptr ? clear->where : limit.where;
        const std::string what = "the restriction to " + std::to_string(last->speed) +
                                 " km/h from " + metres(last->start) + " ends at " + metres(held);
        // The gap opens either inside the limit or after it, while the train's rear is still in
        // it. The remedy is the same, but the reason told differs.
        if (held < limit.to) {
            add(findings, Severity::Error, "restriction-cleared-early", where, held,
                what + ", inside " + limitName(limit) +
                    ": from there nothing holds the train "
                    "under it",
                "move its clear beacon to " + metres(clearAt) + " or beyond");
        } else {
            add(findings, Severity::Error, "restriction-cleared-early", where, held,
                what + ", before the rear of the " + metres(length) + " train has left " +
                    limitName(limit) + " at " + metres(clearAt),
                "move its clear beacon to " + metres(clearAt) + " or beyond");
        }
    }
}

// A route that gives its line's limits: restrictions that match none, or ask for less.
void LineTruth::restrictionFindings(std::vector<Finding>& findings) const {
    if (scenario_.lineLimits.empty()) {
        return;
    }
    for (const RouteRestriction& r : route_.restrictions) {
        // Its end lies before its start, so there is no stretch to compare with the line.
        if (r.end < r.start) {
            continue;  // never applies: told among the beacons
        }
        const Beacon& beacon = scenario_.beacons[r.beacon];
        std::optional<double> line;
        for (const LineLimit& limit : scenario_.lineLimits) {
            // The start may lie up to half a metre before the limit, but must lie before its end.
            // Where limits overlap the lowest one counts, so a restriction is not called stricter
            // than a limit that another one undercuts.
            if (limit.from - kSlack <= r.start && r.start < limit.to) {
                line = std::min(line.value_or(limit.speed), limit.speed);
            }
        }
        const std::string at = "restriction beacon at " + metres(beacon.position) + " (" +
                               std::to_string(r.speed) + " km/h from " + metres(r.start) + ")";
        if (!line) {
            add(findings, Severity::Warning, "restriction-without-line-limit", beacon.where,
                beacon.position,
                at + " matches no limit of the line: the protection holds trains to " +
                    std::to_string(r.speed) + " km/h where the line allows more",
                "give the line's limit there ([[route.limit]]), or remove the beacon");
        } else if (r.speed + kSlack < *line) {
            add(findings, Severity::Warning, "restriction-stricter-than-line", beacon.where,
                beacon.position,
                at + " asks for less than the line's " + kmh(*line) +
                    " there: the protection is stricter than the line",
                "give it the line's speed: -(1000 × metres + " + numberText(std::floor(*line)) +
                    ")");
        }
    }
}

// The weakest train of the grid brakes with its highest service notch on the steepest
// falling gradient under it within the braking distance: below Pdecelerate it cannot
// follow the curve.
void LineTruth::approachFindings(const Approach& a, std::vector<Finding>& findings) const {
    // With no speed to lose there is no curve to follow, and without a positive pattern
    // deceleration or a known service brake there is nothing to compare.
    if (a.v <= a.target || !(pdecelerate_ > 0.0) || weakestBraking_ <= 0.0) {
        return;
    }
    // The stretch looked at starts where the curve leaves the speed v, but not before the beacon,
    // as the pattern has no target until the train passes it. A curve ending at 2000 m with 600 m
    // of braking starts at 1400 m; a beacon at 1500 m moves that to 1500 m.
    const double brakingFrom = a.curveEnd - brakingDistance(a.v, a.target, pdecelerate_);
    const double from = std::max(a.beacon->position, brakingFrom);
    const double steepest = gradients_.steepestFall(from, a.curveEnd, scenario_.train.length);
    const double train = weakestBraking_ - gradientAcceleration(steepest);
    // The small tolerance keeps a train whose braking equals Pdecelerate from being told because
    // of floating-point rounding.
    if (train + 1e-9 >= pdecelerate_) {
        return;
    }
    const std::string on = steepest < 0.0 ? "on the falling " +
                                                numberText(std::round(-steepest * 10.0) / 10.0) +
                                                " ‰ within its braking distance"
                                          : "on the level";
    std::string fix = "give Pdecelerate at most " + deceleration(train) +
                      " for this train and line (a train-author fix)";
    // A train that cannot slow down at all on the gradient is helped by no distance, so only the
    // lower Pdecelerate is offered. Otherwise the distance is worked out again with the train's
    // own deceleration, plus build-up and margin, and a move is offered when it exceeds the
    // present distance by more than half a metre.
    if (train > 0.0) {
        const double needed = (a.v * a.v - a.target * a.target) / (kSquaredSpeedPerMetre * train) +
                              buildUpDistance(a.v, buildUp()) + a.margin;
        if (needed > a.distance + kSlack) {
            fix += ", or lay the beacon " + metres(std::ceil(needed - a.distance)) +
                   " further back, " + metres(needed) +
                   " before its point with the build-up, for a driver who brakes as he passes "
                   "it (a route-author fix)";
        }
    }
    add(findings, Severity::Error, "train-against-pattern", a.beacon->where, a.beacon->position,
        a.at + ": " + on + " the service brake of the weakest train of the grid (brakes " +
            numberText(weakestPercent_) + " %) gives " + deceleration(train) + ", the pattern " +
            numberText(pdecelerate_) +
            ": the train cannot follow the curve, and meets the emergency brake or overruns",
        fix);
}

}  // namespace velkor::sim
