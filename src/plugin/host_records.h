// The records that cross the boundary between the host train simulator and the plug-in,
// byte for byte, and the values of the host's panel and sound arrays that the plug-in
// writes. The devices build on these; the entry points themselves are in host_interface.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Argument of SetVehicleSpec. Only the number of service brake notches is read.
struct VehicleSpec {
    int32_t brakeNotches;
    int32_t notRead[4];
};
static_assert(sizeof(VehicleSpec) == 20);
static_assert(offsetof(VehicleSpec, brakeNotches) == 0);
static_assert(offsetof(VehicleSpec, notRead) == 4);

// First argument of Elapse: the train as the host sees it this frame.
struct VehicleState {
    uint8_t notRead0[8];
    float speed;   // km/h, negative while the train runs backwards
    int32_t time;  // host time of day, ms
    uint8_t notRead16[24];
};
static_assert(sizeof(VehicleState) == 40);
static_assert(offsetof(VehicleState, speed) == 8);
static_assert(offsetof(VehicleState, time) == 12);
static_assert(offsetof(VehicleState, notRead16) == 16);

// Argument of SetBeaconData: a track beacon the train has just passed.
struct BeaconData {
    int32_t type;
    int32_t signal;  // aspect index of the signal the beacon belongs to
    float distance;  // m
    int32_t optional;
};
static_assert(sizeof(BeaconData) == 16);
static_assert(offsetof(BeaconData, type) == 0);
static_assert(offsetof(BeaconData, signal) == 4);
static_assert(offsetof(BeaconData, distance) == 8);
static_assert(offsetof(BeaconData, optional) == 12);

// Result of Elapse: what the host applies to the train this frame.
struct HandleCommand {
    int32_t brake;
    int32_t power;
    int32_t reverser;
    int32_t constantSpeed;  // 0 leaves the host's constant-speed control as it is
};
static_assert(sizeof(HandleCommand) == 16);
static_assert(offsetof(HandleCommand, brake) == 0);
static_assert(offsetof(HandleCommand, power) == 4);
static_assert(offsetof(HandleCommand, reverser) == 8);
static_assert(offsetof(HandleCommand, constantSpeed) == 12);

// The host's sound commands, as the plug-in writes them into the sound array.
inline constexpr int32_t kSoundPlayOnce = 1;   // start the sound once from its beginning
inline constexpr int32_t kSoundUnchanged = 2;  // leave it as it is
inline constexpr int32_t kSoundLoop = -1;      // keep it playing in a loop
inline constexpr int32_t kSoundStop = -10000;  // stop it
