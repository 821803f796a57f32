// The whole interface between the host train simulator and the plug-in: the records that
// cross the boundary (host_records.h) and the sixteen exported entry points.
//
// The host calls every entry point on its one simulation thread, one call at a time.
// Records go by value; the panel and sound arrays belong to the host and are only ever
// written, never read or kept beyond the call.
#pragma once

#include <cstdint>

#include "plugin/host_records.h"

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
// 32-bit Windows: the callee pops its arguments. The host only guarantees a 4-byte aligned
// stack on entry, so each entry point realigns it before any SSE value is spilled.
#define VELKOR_CALL __attribute__((stdcall, force_align_arg_pointer))
#else
#define VELKOR_CALL
#endif

#if defined(VELKOR_BUILDING_PLUGIN)
#if defined(_WIN32)
#define VELKOR_EXPORT extern "C" __declspec(dllexport)
#else
#define VELKOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#else
#define VELKOR_EXPORT extern "C"
#endif

inline constexpr int32_t kPluginVersion = 0x00020000;

// Called once after the library is loaded. Does nothing: the settings were read when the
// library was attached.
VELKOR_EXPORT void VELKOR_CALL Load();
// Called before the library is unloaded. Does nothing; nothing is saved.
VELKOR_EXPORT void VELKOR_CALL Dispose();
// Any time. Returns 0x00020000.
VELKOR_EXPORT int32_t VELKOR_CALL GetPluginVersion();
// Before Initialize. Stores the emergency notch, one above the service notches.
VELKOR_EXPORT void VELKOR_CALL SetVehicleSpec(VehicleSpec spec);
// At the start of a run and at any later restart: speed 0, pattern protection reset, the
// vigilance device armed (each when enabled). The argument is not read.
VELKOR_EXPORT void VELKOR_CALL Initialize(int32_t notRead);
// Once per frame: advances both devices, writes their panel and sound entries and returns
// the brake, power and reverser command.
VELKOR_EXPORT HandleCommand VELKOR_CALL Elapse(VehicleState state, int32_t* panel, int32_t* sound);
// Between frames, when the driver moves the power handle. Counts as driver activity.
VELKOR_EXPORT void VELKOR_CALL SetPower(int32_t notch);
// Between frames, when the driver moves the brake handle.
VELKOR_EXPORT void VELKOR_CALL SetBrake(int32_t notch);
// Between frames, when the driver moves the reverser. Counts as driver activity.
VELKOR_EXPORT void VELKOR_CALL SetReverser(int32_t position);
// Between frames, when the driver presses a plug-in key: 0 release / cancel stop target,
// 1 acknowledge, 2 vigilance reset; every other key does nothing.
VELKOR_EXPORT void VELKOR_CALL KeyDown(int32_t key);
// Between frames. Does nothing.
VELKOR_EXPORT void VELKOR_CALL KeyUp(int32_t key);
// Between frames, when the driver blows the horn. Counts as driver activity.
VELKOR_EXPORT void VELKOR_CALL HornBlow(int32_t horn);
// Between frames, when the doors start to open.
VELKOR_EXPORT void VELKOR_CALL DoorOpen();
// Between frames, when all doors are closed.
VELKOR_EXPORT void VELKOR_CALL DoorClose();
// Between frames, when the aspect the host reports for the section the train is in (the
// signal it last passed) changes. Aspects outside 0..255 are ignored.
VELKOR_EXPORT void VELKOR_CALL SetSignal(int32_t aspect);
// Between frames, when the train passes a beacon.
VELKOR_EXPORT void VELKOR_CALL SetBeaconData(BeaconData beacon);
