// The train on the line: the gradient under it, averaged over its length, pulls it; its
// brake builds up and lets go linearly, its traction fades after a cut; the gradient
// look-up by cursors agrees with a plain search wherever the train goes. Each against
// values worked by hand from the formulas of docs/scenario-format.md.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/run/gradient_profile.h"
#include "sim/run/train_model.h"

namespace velkor::sim {
namespace {

constexpr double kStep = 0.02;  // s: a whole number of steps to each second

TrainSpec plainTrain() {
    TrainSpec train;
    train.powerAcceleration = {1.0, 2.0};
    train.powerNotches = 2;
    train.fullAccelerationUpTo = 200.0;
    train.brakeDeceleration = {1.0, 3.0};
    train.brakeNotches = 2;
    train.emergencyDeceleration = 4.0;
    return train;
}

HandleCommand handles(int32_t brake, int32_t power) {
    return HandleCommand{brake, power, 1, 0};
}

// Moves the train under one command for so many seconds, or until it stands.
void runFor(TrainModel& model, TrainMotion& motion, const HandleCommand& command, double seconds) {
    const long steps = std::lround(seconds / kStep);
    for (long i = 0; i < steps && !(motion.speed == 0.0 && i > 0); ++i) {
        model.advance(motion, command, kStep);
    }
}

TEST(LineModel, StopsFrom100OnAFallingGradientWithBuildUpWhereWorkedByHand) {
    // 100 km/h on −20 ‰ with the 3 km/h/s notch and a 2 s build-up. The gradient adds
    // g = 20 × 9.81 × 3.6 ÷ 1000 = 0.70632 km/h/s. During the build-up the deceleration rises
    // linearly to b = 3: v1 = v0 + g T − b T ÷ 2 = 98.41264 km/h after
    // s1 = (v0 T + g T² ÷ 2 − b T² ÷ 6) ÷ 3.6 = 55.392 m; then v1² ÷ (7.2 (b − g)) = 586.46 m.
    TrainSpec train = plainTrain();
    train.brakeBuildUp = 2.0;
    TrainModel model(train, {{-1000.0, -20.0, {}}});
    TrainMotion motion{0.0, 100.0};
    runFor(model, motion, handles(2, 0), 600.0);
    const double g = 20.0 * 9.81 * 3.6 / 1000.0;
    const double b = 3.0;
    const double v1 = 100.0 + g * 2.0 - b;
    const double s1 = (100.0 * 2.0 + g * 2.0 - b * 4.0 / 6.0) / 3.6;
    const double s2 = v1 * v1 / (7.2 * (b - g));
    EXPECT_EQ(motion.speed, 0.0);
    EXPECT_NEAR(motion.position, s1 + s2, 0.5);
    EXPECT_NEAR(s1 + s2, 641.85, 0.01);  // the hand-worked figure itself
}

struct GradientCase {
    const char* name;
    std::vector<GradientSection> line;
    double length;        // m
    double front;         // m
    double meanPerMille;  // under the train, worked by hand
};

class GradientUnderTheTrain : public ::testing::TestWithParam<GradientCase> {};

TEST_P(GradientUnderTheTrain, IsTheRiseFromRearToFrontOverTheLength) {
    const GradientCase& c = GetParam();
    GradientProfile profile(c.line);
    EXPECT_NEAR(profile.under(c.front, c.length), c.meanPerMille, 1e-9);
    // And a coasting train gains or loses 9.81 × 3.6 ÷ 1000 km/h/s per ‰ of it.
    TrainSpec train = plainTrain();
    train.length = c.length;
    TrainModel model(train, c.line);
    TrainMotion motion{c.front, 50.0};
    model.advance(motion, handles(0, 0), 0.1);
    EXPECT_NEAR((motion.speed - 50.0) / 0.1, -c.meanPerMille * 9.81 * 3.6 / 1000.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GradientUnderTheTrain,
    ::testing::Values(
        GradientCase{"LevelBeforeTheFirstSection", {{100.0, 20.0, {}}}, 0.0, 50.0, 0.0},
        GradientCase{"APointTrainFeelsTheSectionItIsIn",
                     {{0.0, -25.0, {}}, {500.0, 10.0, {}}},
                     0.0,
                     499.0,
                     -25.0},
        GradientCase{"HalfOnAFallHalfOnTheLevel", {{1000.0, -20.0, {}}}, 200.0, 1100.0, -10.0},
        GradientCase{"AcrossARiseAndAFall",
                     {{0.0, 10.0, {}}, {300.0, -30.0, {}}},
                     400.0,
                     400.0,
                     (10.0 * 300.0 - 30.0 * 100.0) / 400.0},
        GradientCase{
            "WhollyBeyondTheLastSection", {{0.0, 5.0, {}}, {10.0, 15.0, {}}}, 100.0, 900.0, 15.0}),
    [](const ::testing::TestParamInfo<GradientCase>& info) {
        return std::string(info.param.name);
    });

TEST(LineModel, TheCursorsAgreeWithAPlainSearchGoingEitherWay) {
    std::mt19937 random(20);
    std::uniform_real_distribution<double> slope(-100.0, 100.0);
    std::vector<GradientSection> line;
    for (int i = 0; i < 3000; ++i) {
        line.push_back({i * 7.5, slope(random), {}});
    }
    const auto plain = [&line](double x) {
        double g = 0.0;
        for (const GradientSection& section : line) {
            if (section.from <= x) {
                g = section.perMille;
            }
        }
        return g;
    };
    GradientProfile profile(line);
    std::uniform_real_distribution<double> jump(-60.0, 100.0);
    double x = -50.0;
    for (int i = 0; i < 2000; ++i) {
        x += jump(random);
        ASSERT_EQ(profile.at(x), plain(x)) << "at " << x;
    }
    // A long way back at once.
    EXPECT_EQ(profile.at(3.0), plain(3.0));
}

TEST(LineModel, TheSteepestFallIsTheSteepestMeanUnderTheTrain) {
    const std::vector<GradientSection> line{{0.0, 5.0, {}}, {1000.0, -30.0, {}}, {1100.0, 0.0, {}}};
    const GradientProfile profile(line);
    // A point train meets −30 ‰ anywhere it reaches the section; a 200 m train never has
    // more than its 100 m on it: −15 ‰.
    EXPECT_EQ(profile.steepestFall(0.0, 2000.0, 0.0), -30.0);
    EXPECT_NEAR(profile.steepestFall(0.0, 2000.0, 200.0), -15.0, 1e-9);
    EXPECT_EQ(profile.steepestFall(0.0, 900.0, 0.0), 0.0);  // rising only
}

TEST(LineModel, TheBrakeBuildsUpAndLetsGoLinearly) {
    TrainSpec train = plainTrain();
    train.brakeBuildUp = 3.0;
    TrainModel model(train, {});
    TrainMotion motion{0.0, 100.0};
    // Over the build-up the mean deceleration is half the notch's: 3 s × 1.5 km/h/s.
    runFor(model, motion, handles(2, 0), 3.0);
    EXPECT_NEAR(motion.speed, 100.0 - 4.5, 1e-6);
    runFor(model, motion, handles(2, 0), 1.0);
    EXPECT_NEAR(motion.speed, 100.0 - 4.5 - 3.0, 1e-6);
    // Released, it lets go over the same time: another 4.5 km/h.
    runFor(model, motion, handles(0, 0), 3.0);
    EXPECT_NEAR(motion.speed, 100.0 - 7.5 - 4.5, 1e-6);
    runFor(model, motion, handles(0, 0), 1.0);
    EXPECT_NEAR(motion.speed, 100.0 - 12.0, 1e-6);
}

TEST(LineModel, TractionFadesOverThePowerCutOff) {
    TrainSpec train = plainTrain();
    train.powerCutOff = 2.0;
    TrainModel model(train, {});
    TrainMotion motion{0.0, 10.0};
    runFor(model, motion, handles(0, 2), 1.0);
    EXPECT_NEAR(motion.speed, 12.0, 1e-6);
    // Cut: the 2 km/h/s fade to nothing over 2 s, 2 km/h more; then no more.
    runFor(model, motion, handles(0, 0), 2.0);
    EXPECT_NEAR(motion.speed, 14.0, 1e-6);
    runFor(model, motion, handles(0, 0), 1.0);
    EXPECT_NEAR(motion.speed, 14.0, 1e-6);
    // Without a cut-off, a cut takes the traction at once.
    TrainSpec prompt = plainTrain();
    TrainModel at(prompt, {});
    TrainMotion other{0.0, 10.0};
    runFor(at, other, handles(0, 2), 1.0);
    runFor(at, other, handles(0, 0), 2.0);
    EXPECT_NEAR(other.speed, 12.0, 1e-6);
}

TEST(LineModel, AGradientMovesAStandingTrainOnlyBeyondWhatItsBrakeHolds) {
    const TrainSpec train = plainTrain();
    // −40 ‰ pulls with 1.41 km/h/s: notch 1 (1 km/h/s) does not hold it, notch 2 does.
    for (const auto& [notch, moves] :
         {std::pair{2, false}, std::pair{1, true}, std::pair{0, true}}) {
        TrainModel model(train, {{0.0, -40.0, {}}});
        TrainMotion motion{100.0, 0.0};
        model.advance(motion, handles(notch, 0), 1.0);
        EXPECT_EQ(motion.speed > 0.0, moves) << "notch " << notch;
    }
    // A rising gradient rolls a released train back.
    TrainModel model(train, {{0.0, 40.0, {}}});
    TrainMotion motion{100.0, 0.0};
    model.advance(motion, handles(0, 0), 1.0);
    EXPECT_LT(motion.speed, 0.0);
}

}  // namespace
}  // namespace velkor::sim
