#include "sim/run/plugin_host.h"

#include <algorithm>

#include "plugin/load_state.h"
#include "settings/real_text.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace velkor::sim {

double realAsStored(double value) {
    double stored = 0.0;
    textToReal(formatFixedReal(value), stored);
    return stored;
}

std::vector<std::string> moduleIniLines(const std::vector<SettingValue>& values) {
    std::vector<std::string> lines{std::string("[") + kSettingsSection + "]"};
    for (const SettingKey& row : kSettingKeys) {
        std::string text = settings.Version;
        if (const SettingValue* value = findSetting(values, row.key)) {
            text = row.kind == SettingKind::Real ? formatFixedReal(value->real)
                                                 : formatInteger(value->integer);
        }
        lines.push_back(std::string(row.key) + "=" + text);
    }
    return lines;
}

PluginHost::PluginHost(const std::vector<SettingValue>& values, script::CallScript* recording)
    : recording_(recording), plugin_(linkedEntryPoints()) {
    // The library's load-time state, with the settings as the file gives them.
    resetToLoadState();
    for (const SettingValue& value : values) {
        const SettingKey* row = findSettingKey(value.key);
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

script::CallAnswer PluginHost::perform(const script::Call& call) {
    if (recording_ != nullptr) {
        recording_->calls.push_back(call);
    }
    return script::perform(plugin_, call, panel_.data(), sound_.data());
}

}  // namespace velkor::sim
