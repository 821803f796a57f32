// The account of a run on a line: the falling gradient that leaves the service brake below
// the pattern is named where the protection brakes, and a line limit is told as held from
// the front's reaching it until the rear has left it.
#include <gtest/gtest.h>

#include <string>

#include "check_support.h"
#include "sim/run/line_account.h"
#include "sim/run/simulation.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

const RunEvent* eventWith(const RunRecord& record, const std::string& part) {
    for (const RunEvent& event : record.events) {
        if (event.text.find(part) != std::string::npos) {
            return &event;
        }
    }
    return nullptr;
}

TEST(LineAccount, NamesTheFallWhereTheServiceBrakeCannotFollowThePattern) {
    // A driver who plans with 3.5 km/h/s comes up to the curve on −25 ‰, where the 2.6 km/h/s
    // brake gives 2.6 − 25 × 0.0353 = 1.7.
    std::string text = replaced(wellPlacedRoute(), "brake_deceleration = [1.0, 2.0, 3.0, 4.0]",
                                "brake_deceleration = [1.0, 2.0, 2.6]");
    text = replaced(text, "braking = 1.5", "braking = 3.5");
    text =
        replaced(text, "[driver]", "[[route.gradient]]\nfrom = 1000\nper_mille = -25\n\n[driver]");
    const RunRecord record = runScenario(readRoute(text));
    const RunEvent* brake = eventWith(record, "SERVICE BRAKE");
    ASSERT_NE(brake, nullptr);
    EXPECT_NE(
        brake->text.find("; falling 25 ‰: the service brake gives 1.7 km/h/s, the pattern 2.4"),
        std::string::npos)
        << brake->text;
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
    const RunRecord record = runScenario(readRoute(text));
    const RunEvent* held =
        eventWith(record,
                  "line limit 40 km/h from 2450 m to 2650 m: held until the rear has left it at "
                  "2800 m");
    const RunEvent* left =
        eventWith(record, "line limit 40 km/h from 2450 m to 2650 m: the rear has left it");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_GE(held->position, 2450.0);
    EXPECT_LT(held->position, 2452.0);
    EXPECT_GE(left->position, 2800.0);
    EXPECT_LT(left->position, 2802.0);
}

}  // namespace
}  // namespace velkor::sim
