/*
 * Turns scenarios into the signals, frames, beacons and key presses that the entry points take.
 * startAt comes first, because the setters for targets, restrictions and zones assert a moving
 * train. Values are packed into the beacon code: learnAspect(3, 45) sends 3045 and
 * setRestriction(45, 60) sends -45060.
 */
#include "support/pattern_fixture.h"

#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor::testing {

void PatternTest::SetUp() {
    PluginTest::SetUp();
    settings.Pdecelerate.publish(2.5);
}

void PatternTest::startAt(float speed, int32_t time) {
    startTrain();
    SetSignal(kCurrentAspect);
    elapse(speed, time);
}

void PatternTest::learnAspect(int32_t aspect, int32_t speed) {
    beacon(1000 * aspect + speed);
}

void PatternTest::setStopTarget(int32_t signal, float distance) {
    ASSERT_NE(trainState.speed, 0.0) << "stop targets are taken only while moving";
    beacon(1, distance, signal);
}

void PatternTest::setRestriction(int32_t metresAhead, int32_t speed) {
    ASSERT_NE(trainState.speed, 0.0) << "restrictions are taken only while moving";
    beacon(-(1000 * metresAhead + speed));
}

void PatternTest::setImmediateZone(float distance) {
    ASSERT_NE(trainState.speed, 0.0) << "immediate zones are taken only while moving";
    beacon(2, distance);
}

void PatternTest::keepTargetSignal(int32_t signal) {
    ASSERT_FALSE(patternState.aspectStop[static_cast<std::size_t>(trainState.currentSignal)])
        << "key 0 would toggle the release";
    setStopTarget(signal, 1000.0f);
    // Key 0 zeroes the stop distance but leaves targetSignal alone, which the two checks below
    // confirm.
    KeyDown(0);
    ASSERT_EQ(patternState.targetSignal, signal);
    ASSERT_EQ(patternState.stopDistance, 0.0);
}

}  // namespace velkor::testing
