#include "sim/run/train_model.h"

#include <algorithm>
#include <cmath>

namespace velkor::sim {

double Ramp::value() const {
    return elapsed_ >= duration_ ? to_ : from_ + (to_ - from_) * (elapsed_ / duration_);
}

void Ramp::aim(double target, double duration) {
    if (target == to_) {
        return;
    }
    from_ = value();
    to_ = target;
    elapsed_ = 0.0;
    duration_ = duration;
}

double Ramp::step(double seconds) {
    if (elapsed_ >= duration_) {
        return to_;
    }
    const double start = elapsed_;
    const double end = elapsed_ + seconds;
    elapsed_ = end;
    const double change = to_ - from_;
    if (end <= duration_) {
        return from_ + change * ((start + end) / (2.0 * duration_));
    }
    // Reaches the target within the step: the straight part, then the target.
    const double rising = from_ + change * ((start + duration_) / (2.0 * duration_));
    return (rising * (duration_ - start) + to_ * (end - duration_)) / seconds;
}

TrainModel::TrainModel(const TrainSpec& spec, const std::vector<GradientSection>& gradients)
    : spec_(spec), gradients_(gradients) {}

double TrainModel::brakeDeceleration(int32_t notch) const {
    if (notch <= 0) {
        return 0.0;
    }
    if (notch >= spec_.emergencyNotch()) {
        return spec_.emergencyDeceleration;
    }
    return spec_.brakeDeceleration[static_cast<std::size_t>(notch - 1)];
}

double TrainModel::tractionAcceleration(int32_t notch, double speed) const {
    if (notch <= 0) {
        return 0.0;
    }
    const int32_t used = std::min(notch, spec_.powerNotches);
    const double full = spec_.powerAcceleration[static_cast<std::size_t>(used - 1)];
    const double magnitude = std::fabs(speed);
    // Up to the base speed the motors give full tractive effort; above it the power stays
    // the same, so the acceleration falls with speed.
    return magnitude <= spec_.fullAccelerationUpTo ? full
                                                   : full * spec_.fullAccelerationUpTo / magnitude;
}

double TrainModel::resistance(double speed) const {
    const double ratio = speed / 100.0;
    return spec_.rollingResistance + spec_.airResistanceAt100 * ratio * ratio;
}

// Traction, km/h per s, signed along the reverser: the command's, and what still fades of a
// higher notch cut before.
inline double TrainModel::traction(const HandleCommand& command, double speed, double seconds) {
    const bool powered = command.brake <= 0 && command.reverser != 0 && command.power > 0;
    const int32_t notch = powered ? command.power : 0;
    const double direction = command.reverser > 0 ? 1.0 : -1.0;
    const double commanded = powered ? tractionAcceleration(notch, speed) * direction : 0.0;
    if (spec_.powerCutOff <= 0.0) {
        return commanded;
    }
    const bool lower = lastNotch_ > 0 && (notch < lastNotch_ || direction != lastDirection_);
    if (lower && fading_.settled()) {
        fadingNotch_ = lastNotch_;
        fadingDirection_ = lastDirection_;
        fading_ = Ramp{};
        fading_.aim(1.0, 0.0);
        fading_.aim(0.0, spec_.powerCutOff);
    } else if (powered && direction == fadingDirection_ && notch >= fadingNotch_) {
        fading_ = Ramp{};  // as much power again: nothing left to fade
    }
    lastNotch_ = notch;
    lastDirection_ = direction;
    const double weight = fading_.step(seconds);
    if (weight <= 0.0) {
        return commanded;
    }
    const double fading = tractionAcceleration(fadingNotch_, speed) * fadingDirection_;
    return commanded + (fading - commanded) * weight;
}

// The brake's mean deceleration over the step, km/h per s. It moves towards the notch's at
// the rate that takes it from release to the full notch, or from where it is to release,
// in brake_build_up seconds.
inline double TrainModel::brake(int32_t notch, double seconds) {
    const double target = brakeDeceleration(notch);
    if (spec_.brakeBuildUp <= 0.0 || brake_ == target) {
        brake_ = target;
        return target;
    }
    const double from = brake_;
    if (target != brakeTarget_) {  // a new command: its rate holds until it is reached
        brakeTarget_ = target;
        brakeRate_ = std::max(target, from) / spec_.brakeBuildUp;
    }
    const double rate = brakeRate_;
    const double reachedAfter = std::fabs(target - from) / rate;
    if (reachedAfter >= seconds) {
        brake_ = from + std::copysign(rate * seconds, target - from);
        return (from + brake_) / 2.0;
    }
    brake_ = target;
    return ((from + target) / 2.0 * reachedAfter + target * (seconds - reachedAfter)) / seconds;
}

void TrainModel::advance(TrainMotion& motion, const HandleCommand& command, double seconds) {
    const double v = motion.speed;
    const double pull = traction(command, v, seconds);
    const double retarding = brake(command.brake, seconds) + resistance(v);
    // The gradient under the train, along the line.
    const double slope =
        gradients_.level() ? 0.0
                           : gradientAcceleration(gradients_.under(motion.position, spec_.length));

    if (v == 0.0) {
        // Standing: the train starts only when traction and gradient overcome brakes and
        // resistance.
        const double driving = slope == 0.0 ? pull : pull + slope;
        const double net = std::fabs(driving) - retarding;
        if (net <= 0.0) {
            return;
        }
        const double next = std::copysign(net * seconds, driving);
        motion.speed = next;
        motion.position += next / 2.0 * seconds / 3.6;
        return;
    }

    const double direction = v > 0.0 ? 1.0 : -1.0;
    double acceleration = pull - direction * retarding;
    if (slope != 0.0) {
        acceleration += slope;
    }
    const double change = acceleration * seconds;
    const double next = v + change;
    if (next * direction > 0.0 || change * direction >= 0.0) {
        motion.speed = next;
        motion.position += (v + next) / 2.0 * seconds / 3.6;
        return;
    }
    // Comes to a stand within the step: it runs only for the part of the step it needs.
    const double stoppingTime = seconds * v / -change;
    motion.speed = 0.0;
    motion.position += v / 2.0 * stoppingTime / 3.6;
}

}  // namespace velkor::sim
