// What the host last reported about the train, kept between calls.
#pragma once

#include <cstdint>

namespace velkor {

struct TrainState {
    int32_t time = 0;       // ms, host time of the latest frame
    double speed = 0.0;     // km/h, never negative
    int32_t deltaTime = 0;  // ms since the previous frame
    int32_t brakeNotch = 0;
    int32_t powerNotch = 0;
    int32_t reverser = 0;
    bool doorsClosed = false;
    int32_t currentSignal = 0;  // aspect index 0..255 of the signal ahead
    int32_t emergencyNotch = 0;
    bool hadFrame = false;  // a frame has run since load, so time holds a previous frame
};

extern TrainState trainState;

// Aspect indexes address 256-entry tables; everything else is ignored.
constexpr bool isAspectIndex(int32_t aspect) noexcept {
    return aspect >= 0 && aspect <= 255;
}

// 32-bit two's-complement difference of host times (or sum of timer values), as the host's
// clock wraps.
constexpr int32_t wrappingDifference(int32_t later, int32_t earlier) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
constexpr int32_t wrappingSum(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace velkor
