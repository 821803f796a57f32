// The value of one of the plug-in's settings, as a scenario gives it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/scenario/source_place.h"

namespace velkor::sim {

// A setting under its settings-file key; integer or real by the key's kind.
struct SettingValue {
    const char* key = nullptr;
    int32_t integer = 0;
    double real = 0.0;
    SourcePlace where;  // where the scenario gives it; unknown for a default
};

// The value of the setting under key in values, or null when values hold none.
inline const SettingValue* findSetting(const std::vector<SettingValue>& values,
                                       std::string_view key) {
    for (const SettingValue& value : values) {
        if (key == value.key) {
            return &value;
        }
    }
    return nullptr;
}

inline int32_t integerSetting(const std::vector<SettingValue>& values, std::string_view key,
                              int32_t fallback) {
    const SettingValue* value = findSetting(values, key);
    return value != nullptr ? value->integer : fallback;
}

inline double realSetting(const std::vector<SettingValue>& values, std::string_view key,
                          double fallback) {
    const SettingValue* value = findSetting(values, key);
    return value != nullptr ? value->real : fallback;
}

}  // namespace velkor::sim
