#include "plugin/frame_driver.h"

#include <cmath>

#include "pattern/pattern_outputs.h"
#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "vigilance/eb_device.h"

namespace velkor {

// The usual value, strictly between the saturation bounds, takes two comparisons; a NaN
// fails both and is sorted out with the saturated values.
int32_t truncateToPanel(double value) noexcept {
    if (value < 2147483648.0 && value > -2147483649.0) {
        return static_cast<int32_t>(value);
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value > 0.0 ? INT32_MAX : INT32_MIN;
}

BarScale readBarScale() noexcept {
    const int32_t fullNumber = settings.BarFullNumber;
    return {settings.BarFullGauge, fullNumber, static_cast<double>(fullNumber)};
}

int32_t barValue(double speed, const BarScale& scale) noexcept {
    if (speed < scale.fullGauge) {
        return truncateToPanel(scale.fullNumberAsDouble * speed / scale.fullGauge);
    }
    return scale.fullNumber;
}

void restartDevices() noexcept {
    trainState.speed = 0.0;
    if (settings.PEnabled != 0) {
        resetPatternState();
    }
    if (settings.EBEnabled != 0) {
        armEbDevice();
    }
}

namespace {

void writePatternOutputs(int32_t* panel, int32_t* sound) noexcept {
    PatternState& p = patternState;
    // Both bars of a frame use one reading of the scale.
    const BarScale scale = readBarScale();
    // Reads the record itself: a reference to it needs no capture, and clang says so.
    const auto bars = [&scale](OutputValue bar) noexcept {
        const PatternState& state = patternState;
        if (bar == OutputValue::SpeedBar) {
            return state.active ? barValue(trainState.speed, scale) : 0;
        }
        return state.active ? barValue(state.patternSpeed, scale) : scale.fullNumber;
    };
    writeOutputs<kPatternOutputs>(p, panel, sound, bars);
    // A one-shot reaches the host once, also while the evaluation does not run.
    restOneShotSounds(p);
}

}  // namespace

FrameStart startFrame(const VehicleState& state) noexcept {
    TrainState& train = trainState;
    const PatternState& p = patternState;

    // 1. Time. The first frame after load has no previous frame to measure from.
    int32_t deltaTime = 0;
    if (train.hadFrame) {
        deltaTime = wrappingDifference(state.time, train.time);
    }
    train.hadFrame = true;
    train.time = state.time;
    train.deltaTime = deltaTime;

    // 2. Speed.
    train.speed = std::fabs(static_cast<double>(state.speed));

    // 3. Distance, in single precision: the product is rounded, then the quotient.
    const float product = static_cast<float>(deltaTime) * state.speed;
    const double frameDistance = static_cast<double>(product / 3600.0f);

    // The device flags as they stand at the start of the frame, each read once for both
    // commands.
    const bool emergencyHeld = p.emergencyBrake || ebState.tripped;
    const bool serviceHeld = p.serviceBrake;

    // 4. Brake command.
    HandleCommand command{};
    if (emergencyHeld) {
        command.brake = train.emergencyNotch;
    } else if (serviceHeld && train.brakeNotch < train.emergencyNotch) {
        command.brake = wrappingSum(train.emergencyNotch, -1);
    } else {
        command.brake = train.brakeNotch;
    }

    // 5. Power command.
    const bool powerCut = (settings.DIR != 0 && !train.doorsClosed) || emergencyHeld || serviceHeld;
    command.power = powerCut ? 0 : train.powerNotch;

    // 6. Reverser.
    command.reverser = train.reverser;
    command.constantSpeed = 0;
    return {command, frameDistance};
}

// The frame as one function: the devices' passes are inlined into it wherever the compiler
// sees them (across files when the library is optimised at link time). Without flatten the
// busiest frame takes about 2 ns longer (docs/performance.md).
__attribute__((flatten)) HandleCommand runFrame(const VehicleState& state, int32_t* panel,
                                                int32_t* sound) noexcept {
    const auto [command, frameDistance] = startFrame(state);
    const PatternState& p = patternState;

    // 7. Pattern protection.
    const bool patternEnabled = settings.PEnabled != 0;
    if (patternEnabled && p.active) {
        evaluatePattern(frameDistance);
    }

    // 8. Vigilance device.
    if (settings.EBEnabled != 0) {
        stepEbDevice(panel, sound);
    }

    // 9. Pattern outputs.
    if (patternEnabled) {
        writePatternOutputs(panel, sound);
    }

    // 10. The command formed at the start of the frame goes back to the host.
    return command;
}

}  // namespace velkor
