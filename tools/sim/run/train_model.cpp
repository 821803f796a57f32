#include "sim/run/train_model.h"

#include <algorithm>
#include <cmath>

namespace velkor::sim {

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

void TrainModel::advance(TrainMotion& motion, const HandleCommand& command, double seconds) const {
    const double v = motion.speed;
    double traction = 0.0;  // km/h per s, signed along the reverser
    if (command.brake <= 0 && command.reverser != 0) {
        traction = tractionAcceleration(command.power, v) * (command.reverser > 0 ? 1.0 : -1.0);
    }
    const double retarding = brakeDeceleration(command.brake) + resistance(v);

    if (v == 0.0) {
        // Standing: the train starts only when traction overcomes brakes and resistance.
        const double net = std::fabs(traction) - retarding;
        if (net <= 0.0) {
            return;
        }
        const double next = std::copysign(net * seconds, traction);
        motion.speed = next;
        motion.position += next / 2.0 * seconds / 3.6;
        return;
    }

    const double direction = v > 0.0 ? 1.0 : -1.0;
    const double change = (traction - direction * retarding) * seconds;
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
