// Scenarios for the pattern protection: aspect limits, targets and key presses set up through
// the entry points before the frame under test evaluates them.
#pragma once

#include <cstdint>

#include "support/plugin_fixture.h"

namespace velkor::testing {

// The current signal of most scenarios; a non-stop aspect unless a test learns it as stop.
inline constexpr int32_t kCurrentAspect = 4;
// An aspect that a stop target belongs to and that is no stop aspect.
inline constexpr int32_t kTargetAspect = 5;

class PatternTest : public PluginTest {
protected:
    // 2.5 km/h/s makes Pdecelerate * 7.2 exactly 18 (km/h)^2 per metre, so the curves have
    // round values: 200 m before the margin point give 60 km/h down to 0.
    void SetUp() override;

    // Vehicle spec, Initialize, the current signal kCurrentAspect, and one frame at speed
    // while the protection is still off: the train moves (so beacons of moving trains are
    // taken) and the next frame at the same time runs no distance.
    void startAt(float speed, int32_t time);

    // Aspect entry: aspect limited to speed, 0 making it a stop aspect. Switches the
    // protection on.
    void learnAspect(int32_t aspect, int32_t speed);
    void setStopTarget(int32_t signal, float distance);
    void setRestriction(int32_t metresAhead, int32_t speed);
    void setImmediateZone(float distance);
    // A stop target for signal that key 0 cancels at once: the target aspect index stays
    // signal, with no target being counted.
    void keepTargetSignal(int32_t signal);
};

}  // namespace velkor::testing
