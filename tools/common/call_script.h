// Call scripts: the settings files that exist before a host loads the plug-in, then the
// host's calls in order. Read by velkor-replay, written by velkor-sim's recorder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::script {

enum class CallName {
    Load,
    Dispose,
    GetPluginVersion,
    SetVehicleSpec,
    Initialize,
    Elapse,
    SetPower,
    SetBrake,
    SetReverser,
    KeyDown,
    KeyUp,
    HornBlow,
    SetSignal,
    DoorOpen,
    DoorClose,
    SetBeaconData,
};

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

struct ParseResult {
    CallScript script;
    std::string error;  // empty when the script is good; else names the line
};

ParseResult parseCallScript(std::string_view text);

const char* callNameText(CallName name);

// One script line for a call, as parseCallScript reads it back to the same call.
std::string formatCall(const Call& call);

// The shortest decimal text that reads back to exactly this float.
std::string formatReal(float value);

}  // namespace velkor::script
