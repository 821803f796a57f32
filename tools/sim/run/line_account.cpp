/*
 * Words two facts about the line for the account: a fall that leaves the service brake weaker than
 * the pattern plans, and the limits the train enters and leaves. The first depends on its
 * arguments alone; the second compares each frame with the state kept from the frame before.
 */
#include "sim/run/line_account.h"

#include <cmath>

#include "sim/run/gradient_profile.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

std::string tenths(double value) {
    return numberText(std::round(value * 10.0) / 10.0);
}

std::string metres(double value) {
    return numberText(std::round(value)) + " m";
}

}  // namespace

std::string gradientAgainstPattern(double perMille, double serviceBrake, double pdecelerate) {
    if (perMille >= 0.0) {
        return {};
    }
    // The gradient's acceleration is positive on a fall, so it comes off the brake: 2.6 km/h/s at
    // -25 ‰ leaves 2.6 - 0.88, told as 1.7.
    const double gives = serviceBrake - gradientAcceleration(perMille);
    if (gives >= pdecelerate) {
        return {};
    }
    return "; falling " + tenths(-perMille) + " ‰: the service brake gives " + tenths(gives) +
           " km/h/s, the pattern " + tenths(pdecelerate);
}

LineLimitWatch::LineLimitWatch(const std::vector<LineLimit>& limits, double length)
    : limits_(limits), length_(length), under_(limits.size(), false) {}

std::vector<std::string> LineLimitWatch::pass(double front) {
    std::vector<std::string> told;
    for (std::size_t i = 0; i < limits_.size(); ++i) {
        const LineLimit& limit = limits_[i];
        // A limit from 500 to 800 holds a 200 m train from front 500 until just short of 1000.
        const bool under = front >= limit.from && front - length_ < limit.to;
        if (under == under_[i]) {
            continue;
        }
        under_[i] = under;
        const std::string name = "line limit " + tenths(limit.speed) + " km/h from " +
                                 metres(limit.from) + " to " + metres(limit.to);
        told.push_back(under ? name + ": held until the rear has left it at " +
                                   metres(limit.to + length_)
                             : name + ": the rear has left it");
    }
    return told;
}

}  // namespace velkor::sim
