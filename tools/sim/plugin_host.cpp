/*
 * Stands between the simulation and the plug-in's functions and drives the plug-in as its host
 * would. Constructing a PluginHost resets the plug-in's shared records and settings, so two hosts
 * cannot be in use side by side. Each method then notes its call in the recording, when there is
 * one, and passes it on to the plug-in. callScriptText turns that recording into text, settings
 * first and then the calls in the order they were made.
 */
#include "sim/plugin_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "vigilance/eb_device.h"

namespace velkor::sim {

namespace {

const SettingKey* keyRow(const char* key) {
    for (const SettingKey& row : kSettingKeys) {
        if (std::strcmp(row.key, key) == 0) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// Passes the value through its text form, so that the simulated plug-in works with the number a
// settings file would give it, rounding included.
double realAsStored(double value) {
    return std::strtod(formatReal(value).c_str(), nullptr);
}

std::vector<std::string> moduleIniLines(const std::vector<SettingValue>& values) {
    std::vector<std::string> lines{std::string("[") + kSettingsSection + "]"};
    for (const SettingKey& row : kSettingKeys) {
        std::string text = settings.Version;
        for (const SettingValue& value : values) {
            // The search goes on after a match, so a key listed twice ends with its last value,
            // just as the constructor's later publish replaces the earlier one.
            if (std::strcmp(value.key, row.key) != 0) {
                continue;
            }
            text = row.kind == SettingKind::Real ? formatReal(value.real)
                                                 : formatInteger(value.integer);
        }
        lines.push_back(std::string(row.key) + "=" + text);
    }
    return lines;
}

std::string callScriptText(const script::CallScript& recording) {
    std::string text = "# Recorded by velkor-sim: the host calls of one run, for velkor-replay.\n";
    if (recording.moduleIni) {
        for (const std::string& line : *recording.moduleIni) {
            text += "module-ini " + line + "\n";
        }
    }
    for (const script::Call& call : recording.calls) {
        text += script::formatCall(call);
        text += '\n';
    }
    return text;
}

PluginHost::PluginHost(const std::vector<SettingValue>& values, script::CallScript* recording)
    : recording_(recording) {
    // The library's load-time state: every record as at load, the settings as the file
    // gives them.
    restoreDefaultSettings();
    trainState = TrainState{};
    patternState = PatternState{};
    ebState = EbState{};
    // Published over the defaults restored above, so a setting absent from values keeps its
    // default.
    for (const SettingValue& value : values) {
        const SettingKey* row = keyRow(value.key);
        // An unknown key is passed over without an error; moduleIniLines leaves it out as well,
        // since it walks the known rows.
        if (row == nullptr) {
            continue;
        }
        if (row->kind == SettingKind::Integer) {
            (settings.*(row->integer)).publish(value.integer);
        } else if (row->kind == SettingKind::Real) {
            (settings.*(row->real)).publish(realAsStored(value.real));
        }
    }
    if (recording_ != nullptr) {
        recording_->moduleIni = moduleIniLines(values);
    }
}

// Serves the calls that carry at most one whole number; elapse and setBeaconData carry more and
// build their Call themselves. Does nothing without a recording.
void PluginHost::record(script::CallName name, int32_t number) {
    if (recording_ != nullptr) {
        script::Call call{name};
        call.number = number;
        recording_->calls.push_back(call);
    }
}

void PluginHost::load() {
    record(script::CallName::Load);
    Load();
}

void PluginHost::dispose() {
    record(script::CallName::Dispose);
    Dispose();
}

// Only the brake notches are filled in and the rest of VehicleSpec stays value-initialised, so the
// one recorded number is all that this call carries.
void PluginHost::setVehicleSpec(int32_t brakeNotches) {
    record(script::CallName::SetVehicleSpec, brakeNotches);
    VehicleSpec spec{};
    spec.brakeNotches = brakeNotches;
    SetVehicleSpec(spec);
}

void PluginHost::initialize() {
    record(script::CallName::Initialize, 0);
    Initialize(0);
}

HandleCommand PluginHost::elapse(float speed, int32_t time) {
    if (recording_ != nullptr) {
        script::Call call{script::CallName::Elapse};
        call.real = speed;
        call.number = time;
        recording_->calls.push_back(call);
    }
    // Refilled before every frame, so an entry the plug-in leaves alone holds the sentinel rather
    // than the last frame's value.
    panel_.fill(script::kArraySentinel);
    sound_.fill(script::kArraySentinel);
    VehicleState state{};
    state.speed = speed;
    state.time = time;
    return Elapse(state, panel_.data(), sound_.data());
}

void PluginHost::setPower(int32_t notch) {
    record(script::CallName::SetPower, notch);
    SetPower(notch);
}

void PluginHost::setBrake(int32_t notch) {
    record(script::CallName::SetBrake, notch);
    SetBrake(notch);
}

void PluginHost::setReverser(int32_t position) {
    record(script::CallName::SetReverser, position);
    SetReverser(position);
}

void PluginHost::keyDown(int32_t key) {
    record(script::CallName::KeyDown, key);
    KeyDown(key);
}

void PluginHost::keyUp(int32_t key) {
    record(script::CallName::KeyUp, key);
    KeyUp(key);
}

void PluginHost::hornBlow(int32_t horn) {
    record(script::CallName::HornBlow, horn);
    HornBlow(horn);
}

void PluginHost::doorOpen() {
    record(script::CallName::DoorOpen);
    DoorOpen();
}

void PluginHost::doorClose() {
    record(script::CallName::DoorClose);
    DoorClose();
}

void PluginHost::setSignal(int32_t aspect) {
    record(script::CallName::SetSignal, aspect);
    SetSignal(aspect);
}

void PluginHost::setBeaconData(const BeaconData& beacon) {
    // A Call has shared fields: distance goes into the real field that elapse uses for speed, and
    // type into the number field it uses for time.
    if (recording_ != nullptr) {
        script::Call call{script::CallName::SetBeaconData};
        call.number = beacon.type;
        call.signal = beacon.signal;
        call.real = beacon.distance;
        call.optional = beacon.optional;
        recording_->calls.push_back(call);
    }
    SetBeaconData(beacon);
}

}  // namespace velkor::sim
