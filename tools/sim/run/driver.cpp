#include "sim/run/driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pattern/pattern_rules.h"

namespace velkor::sim {

namespace {

// The keeper counts a stop as made when the train stands within this of it.
constexpr double kStopTolerance = 5.0;  // m
// It aims to stand this much short of the stop point.
constexpr double kStopAim = 1.0;  // m
// Below this goal the keeper starts and creeps with the first power notch.
constexpr double kCreepGoal = 20.0;  // km/h

// The keeper's bands around its goal speed, so that it neither hunts between power and brake
// nor lets the protection's curve catch it. All in km/h.
// Above a goal set by a curve ahead it brakes soon: the protection's curve is close above.
constexpr double kBrakeAboveCurveGoal = 0.5;
// Above a goal that is only the line's speed it lets the speed drift a little more.
constexpr double kBrakeAboveLineGoal = 1.5;
// Once braking, it keeps on until this far below the goal, rather than releasing at it.
constexpr double kBrakeOnBelowGoal = 2.0;
// It takes power only this far below the goal, and once powering keeps it to just below.
constexpr double kPowerBelowGoal = 3.0;
constexpr double kPowerOnBelowGoal = 0.5;
// How hard it brakes, in km/h/s: for a curve its planned braking and this much more per km/h
// above the goal, to come back under the curve; for the line's speed, gently.
constexpr double kCurveBrakingPerKmhOver = 0.4;
constexpr double kLineBraking = 0.3;
constexpr double kLineBrakingPerKmhOver = 0.3;

int32_t milliseconds(double seconds) {
    return static_cast<int32_t>(std::lround(seconds * 1000));
}

bool reached(const Trigger& trigger, const CabView& cab) {
    return trigger.kind == Trigger::Kind::Time ? cab.time >= trigger.time
                                               : cab.position >= trigger.position;
}

}  // namespace

Driver::Driver(const DriverSpec& spec, const TrainSpec& train, const LineKnowledge* line)
    : spec_(spec),
      train_(train),
      model_(train),
      line_(spec.keepsLine ? line : nullptr),
      keeper_(spec.keeperOn ? DriverAction::Keeper::On : DriverAction::Keeper::Off),
      braking_(spec.braking),
      reactionTime_(milliseconds(spec.reactionTime)) {
    // The actions in the order their triggers come: by time, and by position.
    for (std::size_t i = 0; i < spec.actions.size(); ++i) {
        (spec.actions[i].trigger.kind == Trigger::Kind::Time ? byTime_ : byPosition_).push_back(i);
    }
    const auto& actions = spec.actions;
    std::stable_sort(byTime_.begin(), byTime_.end(), [&actions](std::size_t a, std::size_t b) {
        return actions[a].trigger.time < actions[b].trigger.time;
    });
    std::stable_sort(byPosition_.begin(), byPosition_.end(),
                     [&actions](std::size_t a, std::size_t b) {
                         return actions[a].trigger.position < actions[b].trigger.position;
                     });
    aimQueues();
}

void Driver::aimQueues() {
    const auto& actions = spec_.actions;
    timeQueueAt_ = timeQueue_ < byTime_.size() ? actions[byTime_[timeQueue_]].trigger.time
                                               : std::numeric_limits<int32_t>::max();
    positionQueueAt_ = positionQueue_ < byPosition_.size()
                           ? actions[byPosition_[positionQueue_]].trigger.position
                           : std::numeric_limits<double>::infinity();
}

void Driver::start(DriverControls& controls) {
    doorsOpen_ = train_.startDoorsOpen;
    if (doorsOpen_) {
        controls.openDoors();
    } else {
        controls.closeDoors();
    }
    if (spec_.startReverser != 0) {
        reverser_ = spec_.startReverser;
        controls.moveReverser(reverser_);
    }
    setBrake(spec_.startBrake, controls);
    setPower(spec_.startPower, controls);
}

void Driver::setPower(int32_t notch, DriverControls& controls) {
    if (notch != power_) {
        power_ = notch;
        controls.movePower(notch);
    }
}

void Driver::setBrake(int32_t notch, DriverControls& controls) {
    if (notch != brake_) {
        brake_ = notch;
        controls.moveBrake(notch);
    }
}

void Driver::setDoors(bool open, DriverControls& controls) {
    if (open == doorsOpen_) {
        return;
    }
    doorsOpen_ = open;
    if (open) {
        controls.openDoors();
    } else {
        controls.closeDoors();
    }
}

void Driver::perform(const DriverAction& action, DriverControls& controls) {
    if (action.reverser && *action.reverser != reverser_) {
        reverser_ = *action.reverser;
        controls.moveReverser(reverser_);
    }
    if (action.power) {
        setPower(*action.power, controls);
    }
    if (action.brake) {
        setBrake(*action.brake, controls);
    }
    if (action.key) {
        controls.pressKey(*action.key);
    }
    if (action.horn) {
        controls.blowHorn(*action.horn);
    }
    if (action.doors != DriverAction::Doors::Unchanged) {
        setDoors(action.doors == DriverAction::Doors::Open, controls);
    }
    if (action.keeper != DriverAction::Keeper::Unchanged) {
        keeper_ = action.keeper;
    }
    if (action.braking) {
        braking_ = *action.braking;
    }
}

void Driver::runDueActions(const CabView& cab, DriverControls& controls) {
    // Those whose trigger is reached, at the front of each queue, in the scenario's order.
    const auto dueAt = [this, &cab](const std::vector<std::size_t>& order, std::size_t next) {
        return next < order.size() && reached(spec_.actions[order[next]].trigger, cab);
    };
    if (dueAt(byTime_, timeQueue_) || dueAt(byPosition_, positionQueue_)) {
        due_.clear();
        while (dueAt(byTime_, timeQueue_)) {
            due_.push_back(byTime_[timeQueue_++]);
        }
        while (dueAt(byPosition_, positionQueue_)) {
            due_.push_back(byPosition_[positionQueue_++]);
        }
        aimQueues();
        std::sort(due_.begin(), due_.end());
        for (const std::size_t i : due_) {
            perform(spec_.actions[i].action, controls);
        }
    }
    if (standing_) {
        const Stop& stop = spec_.stops[nextStop_];
        for (std::size_t i = 0; i < stop.actions.size(); ++i) {
            if (!stopActionDone_[i] && cab.time - arrival_ >= milliseconds(stop.actions[i].after)) {
                stopActionDone_[i] = true;
                perform(stop.actions[i].action, controls);
            }
        }
    }
}

// The service notch whose deceleration comes nearest to the wanted one.
int32_t Driver::brakeNotchFor(double deceleration) const {
    int32_t best = 1;
    for (int32_t notch = 2; notch <= train_.brakeNotches; ++notch) {
        const auto index = static_cast<std::size_t>(notch - 1);
        if (std::fabs(train_.brakeDeceleration[index] - deceleration) <
            std::fabs(train_.brakeDeceleration[index - 1] - deceleration)) {
            best = notch;
        }
    }
    return best;
}

Driver::Goal Driver::goalAt(const CabView& cab) const {
    const double position = cab.position;
    Goal goal;
    const auto& speeds = spec_.speeds;
    for (const SpeedTarget& target : speeds) {
        if (target.from <= position) {
            goal.speed = target.speed;
        }
    }
    const double perMetre = kSquaredSpeedPerMetre * braking_;
    for (const SpeedTarget& target : speeds) {
        if (target.from > position && target.speed < goal.speed) {
            const double curve =
                std::sqrt(target.speed * target.speed + perMetre * (target.from - position));
            if (curve < goal.speed) {
                goal = {curve, true};
            }
        }
    }
    // A driver who keeps the line: his speed entries, where given, only lower it.
    if (line_ != nullptr && cab.aspects != nullptr) {
        const LineGoal line = lineGoal(*line_, *cab.aspects, position, braking_, spec_.lineOver);
        if (speeds.empty() || line.speed < goal.speed) {
            goal = {line.speed, line.fromCurve};
        }
    }
    if (nextStop_ < spec_.stops.size() && !standing_) {
        // Within the stop's tolerance the keeper brakes to a stand.
        const double left = spec_.stops[nextStop_].position - kStopAim - position;
        const double curve = left > kStopTolerance - kStopAim ? std::sqrt(perMetre * left) : 0.0;
        if (curve < goal.speed) {
            goal = {curve, true};
        }
    }
    return goal;
}

// Arrives at, stands at and leaves the next stop. True while the stop has the driver's
// whole attention, so the keeper makes no other move.
bool Driver::serveStop(const CabView& cab, DriverControls& controls) {
    if (nextStop_ >= spec_.stops.size()) {
        return false;
    }
    const Stop& stop = spec_.stops[nextStop_];
    const double left = stop.position - cab.position;
    if (!standing_) {
        if (left < -kStopTolerance) {
            ++nextStop_;  // overran it: on to the next one
            return false;
        }
        if (cab.speed != 0.0 || std::fabs(left) > kStopTolerance) {
            return false;
        }
        standing_ = true;
        arrival_ = cab.time;
        stopActionDone_.assign(stop.actions.size(), false);
        brakingForCurve_ = false;
        setPower(0, controls);
        setBrake(std::max(1, train_.brakeNotches / 2), controls);
        if (stop.doors) {
            setDoors(true, controls);
        }
        return true;
    }
    const bool signalClear =
        stop.waitForSignal < 0 || (*cab.aspects)[static_cast<std::size_t>(stop.waitForSignal)] != 0;
    if (cab.time - arrival_ < milliseconds(stop.dwell) || !signalClear) {
        return true;
    }
    if (stop.doors && doorsOpen_) {
        setDoors(false, controls);
        return true;  // off once the doors are closed
    }
    if (stop.release) {
        controls.pressKey(0);
    }
    standing_ = false;
    ++nextStop_;
    return false;
}

void Driver::keep(const CabView& cab, DriverControls& controls) {
    const int32_t emergency = train_.emergencyNotch();
    if (cab.alarmLamp) {
        if (cab.command.brake >= emergency && brake_ < emergency) {
            // The vigilance device has tripped: at a stand, the emergency notch ends it.
            if (cab.speed == 0.0) {
                setPower(0, controls);
                setBrake(emergency, controls);
            }
            return;
        }
        if (spec_.answersVigilance) {
            controls.pressKey(2);
        }
    }
    if (chimeHeard_) {
        chimeHeard_ = false;
        controls.pressKey(1);
    }
    if (cab.protectionBrake && cab.speed != 0.0) {
        // The protection brakes: leave it to it, and take no power again before the lower
        // speed or the stop ahead is reached.
        brakingForCurve_ = true;
        setPower(0, controls);
        return;
    }
    if (serveStop(cab, controls)) {
        return;
    }
    if (cab.speed == 0.0) {
        brakingForCurve_ = false;
    }

    const Goal goal = goalAt(cab);
    const double v = cab.speed;
    const bool brakingNow = brake_ > 0;
    const double margin = goal.fromCurve ? kBrakeAboveCurveGoal : kBrakeAboveLineGoal;
    if (v > goal.speed + margin || (brakingNow && v > goal.speed - kBrakeOnBelowGoal && v > 0.0)) {
        // A late driver starts each braking only some time after he sees it is due.
        if (!brakingNow && spec_.lateBy > 0) {
            if (brakingSeen_ == kNotSeen) {
                brakingSeen_ = cab.time;
            }
            if (cab.time - brakingSeen_ < spec_.lateBy) {
                return;
            }
        }
        brakingSeen_ = kNotSeen;
        // Brakes with the planned deceleration and more the further above its goal it is;
        // resistance helps.
        const double over = std::max(0.0, v - goal.speed);
        double wanted = (goal.fromCurve ? braking_ + kCurveBrakingPerKmhOver * over
                                        : kLineBraking + kLineBrakingPerKmhOver * over) -
                        model_.resistance(v);
        if (cab.gradient != 0.0) {
            wanted += gradientAcceleration(cab.gradient);  // a fall takes more brake, a rise less
        }
        brakingForCurve_ = brakingForCurve_ || goal.fromCurve;
        setPower(0, controls);
        setBrake(brakeNotchFor(wanted), controls);
        return;
    }
    brakingSeen_ = kNotSeen;
    if (!goal.fromCurve) {
        brakingForCurve_ = false;
    }
    const bool powering = power_ > 0;
    if (!brakingForCurve_ && goal.speed > 0.0 &&
        (v < goal.speed - kPowerBelowGoal || (powering && v < goal.speed - kPowerOnBelowGoal))) {
        setBrake(0, controls);
        setPower(goal.speed < kCreepGoal ? 1 : spec_.powerNotch, controls);
        return;
    }
    setPower(0, controls);
    // On a fall he coasts with the brake that holds the train against it.
    const double pull =
        cab.gradient < 0.0 ? gradientAcceleration(cab.gradient) - model_.resistance(v) : 0.0;
    if (pull > 0.0 && v > 0.0) {
        setBrake(brakeNotchFor(pull), controls);
    } else if (v > 0.0 || goal.speed > 0.0) {
        setBrake(0, controls);
    } else if (brake_ == 0) {
        setBrake(std::max(1, train_.brakeNotches / 2), controls);  // standing: hold it
    }
}

}  // namespace velkor::sim
