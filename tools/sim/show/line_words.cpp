/*
 * Words two facts about the line, a falling gradient that leaves the service brake weaker than the
 * pattern's deceleration and a line limit the train comes under or leaves, with the scenario
 * overload working out the figures that the plain one compares.
 */
#include "sim/show/line_words.h"

#include <cmath>

#include "settings/settings.h"
#include "sim/run/gradient_profile.h"
#include "sim/run/train_model.h"
#include "sim/scenario/setting_value.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

std::string tenths(double value) {
    return numberText(std::round(value * 10.0) / 10.0);
}

}  // namespace

std::string gradientAgainstPattern(double perMille, double serviceBrake, double pdecelerate) {
    if (perMille >= 0.0) {
        return {};
    }
    // With 2.6 km/h/s on the level and 0.9 taken by the gradient, 1.7 is left; against a
    // Pdecelerate of 2.4 that falls short, so the text is returned.
    const double gives = serviceBrake - gradientAcceleration(perMille);
    if (gives >= pdecelerate) {
        return {};
    }
    return "; falling " + tenths(-perMille) + " ‰: the service brake gives " + tenths(gives) +
           " km/h/s, the pattern " + tenths(pdecelerate);
}

std::string gradientAgainstPattern(const Scenario& scenario, double perMille) {
    const TrainModel train(scenario.train);
    return gradientAgainstPattern(
        perMille, train.brakeDeceleration(scenario.train.brakeNotches),
        realSetting(scenario.settings, "Pdecelerate", Settings{}.Pdecelerate));
}

std::string lineLimitText(const LineLimit& limit, double trainLength, bool entered) {
    const std::string name = "line limit " + tenths(limit.speed) + " km/h from " +
                             roundedMetres(limit.from) + " to " + roundedMetres(limit.to);
    // The rear passes the limit's end one train length after the front: a limit to 3400 m and a
    // 200 m train give 3600 m.
    return entered ? name + ": held until the rear has left it at " +
                         roundedMetres(limit.to + trainLength)
                   : name + ": the rear has left it";
}

}  // namespace velkor::sim
