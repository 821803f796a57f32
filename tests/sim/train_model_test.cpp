// The train model: braking follows the notch's deceleration to a stand and no further,
// traction falls with speed above its base speed, and the host's command alone moves it.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/run/train_model.h"

namespace velkor::sim {
namespace {

TrainSpec exampleTrain() {
    TrainSpec train;
    train.powerAcceleration = {1.0, 2.0, 3.0};
    train.powerNotches = 3;
    train.fullAccelerationUpTo = 40.0;
    train.brakeDeceleration = {0.5, 1.5, 2.5, 3.5};
    train.brakeNotches = 4;
    train.emergencyDeceleration = 4.5;
    return train;
}

HandleCommand command(int32_t brake, int32_t power, int32_t reverser = 1) {
    return HandleCommand{brake, power, reverser, 0};
}

// Runs the train until it stands; returns the seconds and metres it took.
std::pair<double, double> brakeToStand(TrainModel model, double speed, int32_t notch) {
    TrainMotion motion{0.0, speed};
    double seconds = 0.0;
    while (motion.speed > 0.0 && seconds < 1000.0) {
        model.advance(motion, command(notch, 0), 0.016);
        seconds += 0.016;
    }
    return {seconds, motion.position};
}

TEST(TrainModel, EachBrakeNotchStopsTheTrainWithItsDeceleration) {
    const TrainSpec train = exampleTrain();
    TrainModel model(train);
    for (int32_t notch = 1; notch <= train.emergencyNotch(); ++notch) {
        const double deceleration = notch == train.emergencyNotch()
                                        ? train.emergencyDeceleration
                                        : train.brakeDeceleration[notch - 1];
        const double speed = 72.0;
        const auto [seconds, metres] = brakeToStand(model, speed, notch);
        EXPECT_NEAR(seconds, speed / deceleration, 0.016) << "notch " << notch;
        EXPECT_NEAR(metres, speed * speed / (7.2 * deceleration), 0.01) << "notch " << notch;
    }
    // A brake command beyond the emergency notch is the emergency brake.
    EXPECT_EQ(model.brakeDeceleration(train.emergencyNotch() + 3), train.emergencyDeceleration);
    EXPECT_EQ(model.brakeDeceleration(0), 0.0);
}

TEST(TrainModel, BrakesStopTheTrainAndNeverPushItBack) {
    const TrainSpec train = exampleTrain();
    TrainModel model(train);
    TrainMotion motion{100.0, 1.0};
    model.advance(motion, command(train.emergencyNotch(), 0), 1.0);
    EXPECT_EQ(motion.speed, 0.0);
    const double stoodAt = motion.position;
    EXPECT_GT(stoodAt, 100.0);
    model.advance(motion, command(train.emergencyNotch(), 0), 1.0);
    EXPECT_EQ(motion.speed, 0.0);
    EXPECT_EQ(motion.position, stoodAt);
    // Power under an applied brake does not move it either.
    model.advance(motion, command(1, 3), 1.0);
    EXPECT_EQ(motion.speed, 0.0);
}

TEST(TrainModel, TractionIsFullUpToItsBaseSpeedAndFallsAboveIt) {
    const TrainSpec train = exampleTrain();
    TrainModel model(train);
    for (int32_t notch = 1; notch <= train.powerNotches; ++notch) {
        const double full = train.powerAcceleration[notch - 1];
        EXPECT_EQ(model.tractionAcceleration(notch, 0.0), full);
        EXPECT_EQ(model.tractionAcceleration(notch, train.fullAccelerationUpTo), full);
        EXPECT_DOUBLE_EQ(model.tractionAcceleration(notch, 2 * train.fullAccelerationUpTo),
                         full / 2);
    }
    // A notch beyond the train's gives its top notch; the reverser sets the direction.
    EXPECT_EQ(model.tractionAcceleration(9, 0.0), train.powerAcceleration.back());
    TrainMotion backwards{0.0, 0.0};
    model.advance(backwards, command(0, 2, -1), 1.0);
    EXPECT_DOUBLE_EQ(backwards.speed, -train.powerAcceleration[1]);
    EXPECT_LT(backwards.position, 0.0);
    TrainMotion neutral{0.0, 0.0};
    model.advance(neutral, command(0, 3, 0), 1.0);
    EXPECT_EQ(neutral.speed, 0.0);
}

TEST(TrainModel, ResistanceGrowsWithTheSquareOfSpeed) {
    TrainSpec train = exampleTrain();
    train.rollingResistance = 0.05;
    train.airResistanceAt100 = 0.2;
    TrainModel model(train);
    EXPECT_DOUBLE_EQ(model.resistance(0.0), 0.05);
    EXPECT_DOUBLE_EQ(model.resistance(100.0), 0.25);
    EXPECT_DOUBLE_EQ(model.resistance(50.0), 0.05 + 0.2 / 4);
}

}  // namespace
}  // namespace velkor::sim
