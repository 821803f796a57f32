#include "common/transcript.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velkor::script {

namespace {

void appendWritten(std::string& line, const int32_t* entries) {
    for (int i = 0; i < kArrayEntries; ++i) {
        if (entries[i] != kArraySentinel) {
            line += ' ';
            line += std::to_string(i);
            line += '=';
            line += std::to_string(entries[i]);
        }
    }
}

}  // namespace

std::string formatElapseLine(const HandleCommand& command, const int32_t* panel,
                             const int32_t* sound) {
    std::string line = "E " + std::to_string(command.brake) + " " + std::to_string(command.power) +
                       " " + std::to_string(command.reverser) + " " +
                       std::to_string(command.constantSpeed) + " | P";
    appendWritten(line, panel);
    line += " | S";
    appendWritten(line, sound);
    return line;
}

std::vector<std::string> replayCalls(const host::EntryPoints& plugin, const CallScript& script) {
    std::vector<std::string> lines;
    for (const Call& call : script.calls) {
        switch (call.name) {
            case CallName::Load:
                plugin.Load();
                break;
            case CallName::Dispose:
                plugin.Dispose();
                break;
            case CallName::GetPluginVersion:
                lines.push_back("version " + std::to_string(plugin.GetPluginVersion()));
                break;
            case CallName::SetVehicleSpec: {
                VehicleSpec spec{};
                spec.brakeNotches = call.number;
                plugin.SetVehicleSpec(spec);
                break;
            }
            case CallName::Initialize:
                plugin.Initialize(call.number);
                break;
            case CallName::Elapse: {
                VehicleState state{};
                state.speed = call.real;
                state.time = call.number;
                int32_t panel[kArrayEntries];
                int32_t sound[kArrayEntries];
                std::fill(std::begin(panel), std::end(panel), kArraySentinel);
                std::fill(std::begin(sound), std::end(sound), kArraySentinel);
                const HandleCommand command = plugin.Elapse(state, panel, sound);
                lines.push_back(formatElapseLine(command, panel, sound));
                break;
            }
            case CallName::SetPower:
                plugin.SetPower(call.number);
                break;
            case CallName::SetBrake:
                plugin.SetBrake(call.number);
                break;
            case CallName::SetReverser:
                plugin.SetReverser(call.number);
                break;
            case CallName::KeyDown:
                plugin.KeyDown(call.number);
                break;
            case CallName::KeyUp:
                plugin.KeyUp(call.number);
                break;
            case CallName::HornBlow:
                plugin.HornBlow(call.number);
                break;
            case CallName::SetSignal:
                plugin.SetSignal(call.number);
                break;
            case CallName::DoorOpen:
                plugin.DoorOpen();
                break;
            case CallName::DoorClose:
                plugin.DoorClose();
                break;
            case CallName::SetBeaconData: {
                BeaconData beacon{};
                beacon.type = call.number;
                beacon.signal = call.signal;
                beacon.distance = call.real;
                beacon.optional = call.optional;
                plugin.SetBeaconData(beacon);
                break;
            }
        }
    }
    return lines;
}

std::vector<std::string> settingsFileLines(const std::string& name, const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {name + " absent"};
    }
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<std::string> lines{name};
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(position, end - position);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back("| " + line);
        position = end + 1;
    }
    return lines;
}

}  // namespace velkor::script
