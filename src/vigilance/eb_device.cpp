/*
 * Keeps a running time in one shared record, ebState, and turns it into an alarm and then a trip.
 * The per-frame step adds the frame's time while the train is fast enough and writes the outputs;
 * the report functions restart the time between frames. A trip is latched: ordinary driver reports
 * leave it alone, and among the reports only the emergency notch clears it.
 */
#include "vigilance/eb_device.h"

#include "plugin/host_records.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor {

EbState ebState;

namespace {
constexpr int32_t kAlarmAfterMs = 60000;
constexpr int32_t kTripAfterMs = 65000;
constexpr double kWatchedAboveKmh = 10.0;
}  // namespace

void armEbDevice() noexcept {
    ebState.armed = true;
    ebState.alarm = false;
    ebState.tripped = false;
    ebState.timer = 0;
    ebState.sound = kSoundStop;
}

void resetEbTimer() noexcept {
    ebState.alarm = false;
    ebState.timer = 0;
    ebState.sound = kSoundStop;
}

void reportDriverActivity() noexcept {
    if (settings.EBEnabled != 0 && !ebState.tripped) {
        resetEbTimer();
    }
}

void reportBrakeHandle(int32_t notch) noexcept {
    if (settings.EBEnabled == 0) {
        return;
    }
    if (notch == trainState.emergencyNotch) {
        ebState.armed = true;
        ebState.tripped = false;
        resetEbTimer();
    } else if (!ebState.tripped) {
        resetEbTimer();
    }
}

void stepEbDevice(int32_t* panel, int32_t* sound) noexcept {
    EbState& eb = ebState;
    if (!eb.armed && trainState.brakeNotch < trainState.emergencyNotch) {
        armEbDevice();
    }
    if (trainState.speed > kWatchedAboveKmh) {
        // The sum is tested before this frame's time is added. With 20 ms frames, the one that
        // brings it to 60000 is still silent and the next raises the alarm.
        if (eb.timer < kAlarmAfterMs) {
            eb.timer = wrappingSum(eb.timer, trainState.deltaTime);
            eb.alarm = false;
            eb.sound = kSoundStop;
        } else {
            eb.alarm = true;
            eb.sound = kSoundLoop;
            if (eb.timer >= kTripAfterMs) {
                eb.tripped = true;
            }
            eb.timer = wrappingSum(eb.timer, trainState.deltaTime);
        }
    } else {
        eb.timer = 0;
    }
    writeOutputs<kVigilanceOutputs>(eb, panel, sound, [](OutputValue) noexcept { return 0; });
}

}  // namespace velkor
