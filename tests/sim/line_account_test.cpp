// The account of a run on a line: the falling gradient that leaves the service brake below
// the pattern is named where the protection brakes, and a line limit is told as held from
// the front's reaching it until the rear has left it.
#include <gtest/gtest.h>

#include <string>

#include "check_support.h"
#include "sim/run/simulation.h"
#include "sim/show/line_words.h"
#include "sim/show/run_words.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

// The first event whose line in the account holds part, with that line.
struct Told {
    const RunEvent* event = nullptr;
    std::string text;
};

Told eventWith(const Scenario& scenario, const RunRecord& record, const std::string& part) {
    const std::vector<std::string> texts = eventTexts(scenario, record);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        if (texts[i].find(part) != std::string::npos) {
            return {&record.events[i], texts[i]};
        }
    }
    return {};
}

TEST(LineAccount, NamesTheFallWhereTheServiceBrakeCannotFollowThePattern) {
    // A driver who plans with 3.5 km/h/s comes up to the curve on −25 ‰, where the 2.6 km/h/s
    // brake gives 2.6 − 25 × 0.0353 = 1.7.
    std::string text = replaced(wellPlacedRoute(), "brake_deceleration = [1.0, 2.0, 3.0, 4.0]",
                                "brake_deceleration = [1.0, 2.0, 2.6]");
    text = replaced(text, "braking = 1.5", "braking = 3.5");
    text =
        replaced(text, "[driver]", "[[route.gradient]]\nfrom = 1000\nper_mille = -25\n\n[driver]");
    const Scenario scenario = readRoute(text);
    const RunRecord record = runScenario(scenario);
    const Told brake = eventWith(scenario, record, "SERVICE BRAKE");
    ASSERT_NE(brake.event, nullptr);
    EXPECT_NE(
        brake.text.find("; falling 25 ‰: the service brake gives 1.7 km/h/s, the pattern 2.4"),
        std::string::npos)
        << brake.text;
    // Where the brake holds on the fall, or on the level, nothing is added.
    EXPECT_EQ(gradientAgainstPattern(-25.0, 4.0, 2.4), "");
    EXPECT_EQ(gradientAgainstPattern(0.0, 2.0, 2.4), "");
    EXPECT_EQ(gradientAgainstPattern(10.0, 2.0, 2.4), "");
}

TEST(LineAccount, TellsALimitHeldUntilTheRearHasLeftIt) {
    std::string text = replaced(wellPlacedRoute(), "emergency_deceleration = 5.0",
                                "emergency_deceleration = 5.0\nlength = 150");
    text = replaced(text, "[driver]",
                    "[[route.limit]]\nfrom = 2450\nto = 2650\nspeed = 40\n\n[driver]");
    const Scenario scenario = readRoute(text);
    const RunRecord record = runScenario(scenario);
    const Told held = eventWith(
        scenario, record,
        "line limit 40 km/h from 2450 m to 2650 m: held until the rear has left it at 2800 m");
    const Told left = eventWith(scenario, record,
                                "line limit 40 km/h from 2450 m to 2650 m: the rear has left it");
    ASSERT_NE(held.event, nullptr);
    ASSERT_NE(left.event, nullptr);
    EXPECT_GE(held.event->position, 2450.0);
    EXPECT_LT(held.event->position, 2452.0);
    EXPECT_GE(left.event->position, 2800.0);
    EXPECT_LT(left.event->position, 2802.0);
}

}  // namespace
}  // namespace velkor::sim
