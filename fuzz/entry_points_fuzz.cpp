// Any run of calls to the sixteen entry points, with any arguments, and settings changing
// between calls as a reload would change them. After every frame, checks what must hold
// whatever came before:
//   - only panel 10 and 72..80 and sound 3, 30..39 and 41..43 are written, and each
//     device writes all of its own entries when it is enabled;
//   - the lamps are 0 or 1, every sound command is 1, 2, -1 or -10000;
//   - the brake command is the driver's notch, the emergency notch or the one below it;
//     the power command is 0 or the driver's notch; the reverser passes through.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "call_bytes.h"
#include "common/host_arrays.h"
#include "common/perform_call.h"
#include "plugin/entry_points.h"
#include "plugin/load_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

using namespace velkor;

namespace {

constexpr int32_t kSentinel = script::kArraySentinel;
constexpr int kEntries = script::kArrayEntries;

// What the host has told the plug-in, kept by the host's side of the boundary.
struct HostView {
    int32_t brakeNotch = 0;
    int32_t powerNotch = 0;
    int32_t reverser = 0;
    int32_t emergencyNotch = 0;
    int32_t time = 0;
};

[[noreturn]] void fail(const char* what, int index, int32_t value) {
    std::fprintf(stderr, "invariant broken: %s (index %d, value %d)\n", what, index, value);
    std::abort();
}

bool isPanelOutput(int index) {
    return index == 10 || (index >= 72 && index <= 80);
}
bool isFlagPanel(int index) {
    return index == 10 || (index >= 72 && index <= 80 && index != 77 && index != 78);
}
bool isSoundOutput(int index) {
    return index == 3 || (index >= 30 && index <= 43 && index != 40);
}
bool isSoundCommand(int32_t value) {
    return value == kSoundPlayOnce || value == kSoundUnchanged || value == kSoundLoop ||
           value == kSoundStop;
}

void checkFrame(const HostView& host, const HandleCommand& command,
                const std::array<int32_t, kEntries>& panel,
                const std::array<int32_t, kEntries>& sound, bool patternEnabled,
                bool vigilanceEnabled) {
    for (int i = 0; i < kEntries; ++i) {
        const bool written = panel[i] != kSentinel;
        if (written && !isPanelOutput(i)) {
            fail("panel entry written that the plug-in does not own", i, panel[i]);
        }
        const bool owned = i == 10 ? vigilanceEnabled : patternEnabled;
        // A bar value can equal the sentinel, so only the lamps must be seen written.
        if (isFlagPanel(i) && written != owned) {
            fail(owned ? "panel entry of an enabled device not written"
                       : "panel entry of a disabled device written",
                 i, panel[i]);
        }
        if (written && isFlagPanel(i) && panel[i] != 0 && panel[i] != 1) {
            fail("lamp neither 0 nor 1", i, panel[i]);
        }
    }
    for (int i = 0; i < kEntries; ++i) {
        const bool written = sound[i] != kSentinel;
        if (written && !isSoundOutput(i)) {
            fail("sound entry written that the plug-in does not own", i, sound[i]);
        }
        if (isSoundOutput(i) && written != (i == 3 ? vigilanceEnabled : patternEnabled)) {
            fail("sound entry written against its device's setting", i, sound[i]);
        }
        if (written && !isSoundCommand(sound[i])) {
            fail("sound command outside 1, 2, -1, -10000", i, sound[i]);
        }
    }
    const int32_t belowEmergency = wrappingSum(host.emergencyNotch, -1);
    if (command.brake != host.brakeNotch && command.brake != host.emergencyNotch &&
        command.brake != belowEmergency) {
        fail("brake command is no notch the driver or a device asked for", -1, command.brake);
    }
    if (command.power != 0 && command.power != host.powerNotch) {
        fail("power command neither 0 nor the driver's notch", -1, command.power);
    }
    if (command.reverser != host.reverser) {
        fail("reverser not passed through", -1, command.reverser);
    }
    if (command.constantSpeed != 0) {
        fail("constant-speed command changed", -1, command.constantSpeed);
    }
}

void publishSetting(fuzz::CallReader& in) {
    const std::size_t rows = sizeof kSettingKeys / sizeof kSettingKeys[0];
    const SettingKey& row = kSettingKeys[in.byte() % rows];
    switch (row.kind) {
        case SettingKind::Integer:
            (settings.*row.integer).publish(in.integer());
            break;
        case SettingKind::Real:
            (settings.*row.real).publish(in.wideReal());
            break;
        case SettingKind::Text:
            break;  // the version text is never loaded
    }
}

// What the host knows of what it told the plug-in, after this call.
void noteCall(const script::Call& call, HostView& host) {
    switch (call.name) {
        case script::CallName::SetVehicleSpec:
            host.emergencyNotch = wrappingSum(call.number, 1);
            break;
        case script::CallName::Elapse:
            host.time = call.number;
            break;
        case script::CallName::SetPower:
            host.powerNotch = call.number;
            break;
        case script::CallName::SetBrake:
            host.brakeNotch = call.number;
            break;
        case script::CallName::SetReverser:
            host.reverser = call.number;
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    resetToLoadState();
    const EntryPoints plugin = linkedEntryPoints();
    HostView host;
    std::array<int32_t, kEntries> panel;
    std::array<int32_t, kEntries> sound;
    fuzz::CallReader in(data, size);
    while (!in.atEnd()) {
        const fuzz::Operation operation = in.operation();
        if (operation.publishSetting) {
            publishSetting(in);
            continue;
        }
        const script::Call call = in.call(operation.call, host.time);
        noteCall(call, host);
        const bool patternEnabled = settings.PEnabled != 0;
        const bool vigilanceEnabled = settings.EBEnabled != 0;
        const script::CallAnswer answer = script::perform(plugin, call, panel.data(), sound.data());
        switch (answer.kind) {
            case script::CallAnswer::Kind::Nothing:
                break;
            case script::CallAnswer::Kind::Version:
                if (answer.version != kPluginVersion) {
                    fail("plug-in version changed", -1, answer.version);
                }
                break;
            case script::CallAnswer::Kind::Command:
                checkFrame(host, answer.command, panel, sound, patternEnabled, vigilanceEnabled);
                break;
        }
    }
    return 0;
}
