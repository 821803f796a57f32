// The sixteen entry points. Each only records what the host reports or hands a driver
// action to its device; every effect on the train happens in Elapse.
#include "pattern/beacon.h"
#include "pattern/pattern_state.h"
#include "plugin/frame_driver.h"
#include "plugin/host_interface.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "vigilance/eb_device.h"

using namespace velkor;

VELKOR_EXPORT void VELKOR_CALL Load() {}

VELKOR_EXPORT void VELKOR_CALL Dispose() {}

VELKOR_EXPORT int32_t VELKOR_CALL GetPluginVersion() {
    return kPluginVersion;
}

VELKOR_EXPORT void VELKOR_CALL SetVehicleSpec(VehicleSpec spec) {
    // With 8 service notches this stores 9: startFrame then commands 9 while an emergency flag is
    // held, and 8 for a service brake unless the driver's own notch is already 9 or more.
    trainState.emergencyNotch = wrappingSum(spec.brakeNotches, 1);
}

VELKOR_EXPORT void VELKOR_CALL Initialize(int32_t /*notRead*/) {
    restartDevices();
}

VELKOR_EXPORT HandleCommand VELKOR_CALL Elapse(VehicleState state, int32_t* panel, int32_t* sound) {
    // The returned command is formed before the devices advance, so a brake flag they raise in
    // this frame reaches the host with the next one.
    return runFrame(state, panel, sound);
}

VELKOR_EXPORT void VELKOR_CALL SetPower(int32_t notch) {
    trainState.powerNotch = notch;
    reportDriverActivity();
}

VELKOR_EXPORT void VELKOR_CALL SetBrake(int32_t notch) {
    // Must come before the store: during this call trainState.brakeNotch still holds the previous
    // notch, and afterwards the change could no longer be seen.
    reportBrakeHandle(notch);
    trainState.brakeNotch = notch;
}

VELKOR_EXPORT void VELKOR_CALL SetReverser(int32_t position) {
    trainState.reverser = position;
    reportDriverActivity();
}

VELKOR_EXPORT void VELKOR_CALL KeyDown(int32_t key) {
    switch (key) {
        case 0:
            pressReleaseKey();
            break;
        case 1:
            pressAcknowledgeKey();
            break;
        case 2:
            // Same call as for the power handle, reverser and horn.
            reportDriverActivity();
            break;
        default:
            break;
    }
}

VELKOR_EXPORT void VELKOR_CALL KeyUp(int32_t /*key*/) {}

VELKOR_EXPORT void VELKOR_CALL HornBlow(int32_t /*horn*/) {
    reportDriverActivity();
}

VELKOR_EXPORT void VELKOR_CALL DoorOpen() {
    // Cuts power from the next Elapse on, but only while settings.DIR is not 0.
    trainState.doorsClosed = false;
}

VELKOR_EXPORT void VELKOR_CALL DoorClose() {
    trainState.doorsClosed = true;
}

VELKOR_EXPORT void VELKOR_CALL SetSignal(int32_t aspect) {
    // A rejected aspect, such as 256, leaves the last accepted one in force.
    if (isAspectIndex(aspect)) {
        trainState.currentSignal = aspect;
    }
}

VELKOR_EXPORT void VELKOR_CALL SetBeaconData(BeaconData beacon) {
    receiveBeacon(beacon);
}
