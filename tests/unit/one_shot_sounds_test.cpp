// Resting the one-shot sounds touches exactly the twelve one-shot commands.
#include <gtest/gtest.h>

#include "pattern/pattern_state.h"

namespace velkor {
namespace {

TEST(OneShotSounds, RestingSetsEveryOneShotToUnchangedAndLeavesTheBell) {
    PatternState state;
    for (auto field : kOneShotSounds) {
        state.*field = kSoundPlayOnce;
    }
    state.sound35 = kSoundLoop;
    restOneShotSounds(state);
    for (auto field : kOneShotSounds) {
        EXPECT_EQ(state.*field, kSoundUnchanged);
    }
    EXPECT_EQ(state.sound35, kSoundLoop);
}

}  // namespace
}  // namespace velkor
