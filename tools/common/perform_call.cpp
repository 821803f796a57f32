/*
 * Turns one recorded call into a real call on the plug-in. perform() expands the entry-point list
 * into a switch that picks the function by the call's name, and invoke() lets that function's type
 * decide which fields of the Call become its arguments. Only the speed-and-time shape uses the
 * panel, sound and writable arguments.
 */
#include "common/perform_call.h"

#include <algorithm>
#include <type_traits>

#include "common/host_arrays.h"

namespace velkor::script {

namespace {

// The call made through one entry point; its arguments follow from the entry point's type.
template <typename Function>
CallAnswer invoke(Function function, const Call& call, int32_t* panel, int32_t* sound,
                  const WritableEntries* writable) {
    // The shape is a compile-time constant so that if constexpr drops the branches whose call
    // would not compile for this Function.
    constexpr ArgumentShape shape = argumentShapeOf<Function>();
    CallAnswer answer;
    if constexpr (shape == ArgumentShape::None) {
        if constexpr (std::is_void_v<std::invoke_result_t<Function>>) {
            function();
        } else {
            answer.kind = CallAnswer::Kind::Version;
            answer.version = function();
        }
    } else if constexpr (shape == ArgumentShape::OneInt) {
        // A function taking a VehicleSpec shares this shape with one taking a plain integer; the
        // number then travels as brakeNotches.
        if constexpr (std::is_invocable_v<Function, VehicleSpec>) {
            VehicleSpec spec{};
            spec.brakeNotches = call.number;
            function(spec);
        } else {
            function(call.number);
        }
    } else if constexpr (shape == ArgumentShape::SpeedAndTime) {
        answer.kind = CallAnswer::Kind::Command;
        answer.command = performElapse(function, call.real, call.number, panel, sound, writable);
    } else {
        BeaconData beacon{};
        beacon.type = call.number;
        beacon.signal = call.signal;
        beacon.distance = call.real;
        beacon.optional = call.optional;
        function(beacon);
    }
    return answer;
}

}  // namespace

CallAnswer perform(const EntryPoints& plugin, const Call& call, int32_t* panel, int32_t* sound,
                   const WritableEntries* writable) {
    switch (call.name) {
#define VELKOR_PERFORM(name) \
    case CallName::name:     \
        return invoke(plugin.name, call, panel, sound, writable);
        VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_PERFORM)
#undef VELKOR_PERFORM
    }
    // Reached when the name matches no case; the answer's kind is then Nothing.
    return {};
}

}  // namespace velkor::script
