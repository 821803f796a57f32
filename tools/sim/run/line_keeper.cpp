#include "sim/run/line_keeper.h"

#include <algorithm>
#include <cmath>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_rules.h"
#include "settings/settings.h"
#include "sim/scenario/setting_value.h"

namespace velkor::sim {

namespace {

// He keeps this much under each limit and aspect speed, as the speedometer lets him.
constexpr double kUnder = 2.0;  // km/h

}  // namespace

LineKnowledge lineKnowledge(const Scenario& scenario) {
    LineKnowledge line;
    line.limits = scenario.lineLimits;
    for (const Signal& signal : scenario.signals) {
        line.signals.push_back(signal.position);
    }
    // The aspects' speeds as the route's aspect entries give them; aspect 0 is a stop.
    line.aspects.fill(-1.0);
    line.aspects[0] = 0.0;
    for (const Beacon& beacon : scenario.beacons) {
        const BeaconCode code = decodeBeaconCode(beacon.optional);
        if (beacon.type == kPatternBeaconType && code.range->kind == BeaconKind::AspectEntry) {
            line.aspects[static_cast<std::size_t>(code.aspect)] = code.speed;
        }
    }
    line.topSpeed = integerSetting(scenario.settings, "PMaxspeed", Settings{}.PMaxspeed);
    line.length = scenario.train.length;
    return line;
}

LineGoal lineGoal(const LineKnowledge& line, const std::vector<int32_t>& aspects, double position,
                  double braking, double over) {
    const double perMetre = kSquaredSpeedPerMetre * braking;
    over -= kUnder;
    LineGoal goal{line.topSpeed + over, false};
    const auto lower = [&goal](double speed, bool fromCurve) {
        if (speed < goal.speed) {
            goal = {speed, fromCurve};
        }
    };
    // A speed at a point ahead: the curve down to it, or the speed itself once there.
    const auto ahead = [&](double speed, double at) {
        lower(std::sqrt(speed * speed + perMetre * std::max(0.0, at - position)), true);
    };
    const double rear = position - line.length;
    for (const LineLimit& limit : line.limits) {
        if (position >= limit.from && rear < limit.to) {
            lower(limit.speed + over, false);
        } else if (limit.from > position) {
            ahead(limit.speed + over, limit.from);
        }
    }
    // The section he is in, and the signal ahead.
    const auto next = std::upper_bound(line.signals.begin(), line.signals.end(), position);
    if (next != line.signals.begin()) {
        const auto s = static_cast<std::size_t>(next - line.signals.begin() - 1);
        const double speed = line.aspects[static_cast<std::size_t>(aspects[s])];
        if (speed > 0.0) {
            lower(speed + over, false);
        }
    }
    if (next != line.signals.end()) {
        const auto s = static_cast<std::size_t>(next - line.signals.begin());
        const double speed = line.aspects[static_cast<std::size_t>(aspects[s])];
        if (speed == 0.0) {
            // Stops short of it: within 5 m of the point he stands.
            const double left = *next - kStandShortOfSignal - position;
            lower(left > 5.0 ? std::sqrt(perMetre * left) : 0.0, true);
        } else if (speed > 0.0) {
            ahead(speed + over, *next);
        }
    }
    return goal;
}

}  // namespace velkor::sim
