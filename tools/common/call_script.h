// Call scripts: the settings files that exist before a host loads the plug-in, then the
// host's calls in order. Read by velkor-replay, written by velkor-sim's recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plugin/entry_points.h"

namespace velkor::script {

// One name for each entry point, in the order of the entry-point list.
enum class CallName {
#define VELKOR_CALL_NAME(name) name,
    VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_CALL_NAME)
#undef VELKOR_CALL_NAME
};

// What a call script line gives after the call's name, worked out from the entry point's
// declared arguments.
enum class ArgumentShape {
    None,          // no arguments
    OneInt,        // an int, or the brake notches of a VehicleSpec
    SpeedAndTime,  // VehicleState's speed and time; the host's arrays go with them
    Beacon,        // BeaconData: type, signal, distance, optional
};

template <typename Function>
constexpr ArgumentShape argumentShapeOf() {
    if constexpr (std::is_invocable_v<Function, VehicleState, int32_t*, int32_t*>) {
        return ArgumentShape::SpeedAndTime;
    } else if constexpr (std::is_invocable_v<Function, BeaconData>) {
        return ArgumentShape::Beacon;
    } else if constexpr (std::is_invocable_v<Function, VehicleSpec> ||
                         std::is_invocable_v<Function, int32_t>) {
        return ArgumentShape::OneInt;
    } else {
        static_assert(std::is_invocable_v<Function>, "an entry point of an unknown shape");
        return ArgumentShape::None;
    }
}

ArgumentShape argumentShape(CallName name);

struct Call {
    CallName name;
    int32_t number = 0;    // the integer argument; Elapse: time; SetBeaconData: type
    float real = 0.0f;     // Elapse: speed; SetBeaconData: distance
    int32_t signal = 0;    // SetBeaconData
    int32_t optional = 0;  // SetBeaconData
    int lineNumber = 0;    // where the call stands in its script
};

struct CallScript {
    std::optional<std::vector<std::string>> moduleIni;  // lines of the file beside the library
    std::optional<std::vector<std::string>> cwdIni;     // lines of ATS.ini
    std::vector<Call> calls;
};

// Sees each call as a host stand-in makes it (a recording written as the run goes).
using CallSink = std::function<void(const Call& call)>;

struct ParseResult {
    CallScript script;
    std::string error;  // empty when the script is good; else names the line
};

ParseResult parseCallScript(std::string_view text);

const char* callNameText(CallName name);

// One script line for a call, as parseCallScript reads it back to the same call.
std::string formatCall(const Call& call);

// A script as text, as velkor-sim records a run: a comment, the settings files' lines, then
// one line per call; parseCallScript reads it back to the same script.
std::string callScriptText(const CallScript& script);
// The same text up to the first call, for a recording that adds the calls as they are made.
std::string callScriptHead(const CallScript& script);

// The shortest decimal text that reads back to exactly this float, or this double.
std::string formatShortestReal(float value);
std::string formatShortestReal(double value);

// The call script line of an Elapse with this speed and time, and of a passed beacon.
Call elapseCall(float speed, int32_t time);
Call beaconCall(const BeaconData& beacon);

}  // namespace velkor::script
