// A plug-in library that lacks one of the sixteen entry points, the one that the build names
// with VELKOR_LACKS_<name>, for testing how a host stand-in reports it.
#include "plugin/host_interface.h"

#if !defined(VELKOR_LACKS_Load)
VELKOR_EXPORT void VELKOR_CALL Load() {}
#endif
VELKOR_EXPORT void VELKOR_CALL Dispose() {}
VELKOR_EXPORT int32_t VELKOR_CALL GetPluginVersion() {
    return kPluginVersion;
}
VELKOR_EXPORT void VELKOR_CALL SetVehicleSpec(VehicleSpec) {}
VELKOR_EXPORT void VELKOR_CALL Initialize(int32_t) {}
VELKOR_EXPORT HandleCommand VELKOR_CALL Elapse(VehicleState, int32_t*, int32_t*) {
    return {};
}
VELKOR_EXPORT void VELKOR_CALL SetPower(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL SetBrake(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL SetReverser(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL KeyDown(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL KeyUp(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL HornBlow(int32_t) {}
VELKOR_EXPORT void VELKOR_CALL DoorOpen() {}
VELKOR_EXPORT void VELKOR_CALL DoorClose() {}
VELKOR_EXPORT void VELKOR_CALL SetSignal(int32_t) {}
#if !defined(VELKOR_LACKS_SetBeaconData)
VELKOR_EXPORT void VELKOR_CALL SetBeaconData(BeaconData) {}
#endif
