// The sixteen entry points that the host finds in the library by name, listed once. The
// library's export list, the host stand-ins' look-ups, the call scripts' call names and
// argument shapes, and the one dispatch of a recorded call all follow from this list; each
// entry point is declared, with its contract, in host_interface.h.
//
// The order numbers the calls in the entry-point fuzz target's byte form, so a new entry
// point goes at the end. The file holds nothing but the list, so that the build can run it
// through the preprocessor alone to write the export list.
#pragma once

#define VELKOR_FOR_EACH_ENTRY_POINT(X) \
    X(Load)                            \
    X(Dispose)                         \
    X(GetPluginVersion)                \
    X(SetVehicleSpec)                  \
    X(Initialize)                      \
    X(Elapse)                          \
    X(SetPower)                        \
    X(SetBrake)                        \
    X(SetReverser)                     \
    X(KeyDown)                         \
    X(KeyUp)                           \
    X(HornBlow)                        \
    X(SetSignal)                       \
    X(DoorOpen)                        \
    X(DoorClose)                       \
    X(SetBeaconData)
