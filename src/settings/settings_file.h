// The settings file: "./ATS.ini" read once while the library loads, and the file beside
// the library read at every attach notification, or created from the values in memory
// when it is missing. Never touched from an entry point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace velkor {

inline constexpr const char* kSettingsSection = "DATA";
inline constexpr int32_t kTransferSave = 0;
inline constexpr int32_t kTransferLoad = 1;

enum class SettingKind { Integer, Real, Text };

// One row of the key table that every load and save walks, in file order.
struct SettingKey {
    const char* key;
    SettingKind kind;
    bool loaded;
    Published<int32_t> Settings::*integer;
    Published<double> Settings::*real;
};

inline constexpr SettingKey kSettingKeys[] = {
    {"PEnabled", SettingKind::Integer, true, &Settings::PEnabled, nullptr},
    {"EBEnabled", SettingKind::Integer, true, &Settings::EBEnabled, nullptr},
    {"PMaxspeed", SettingKind::Integer, true, &Settings::PMaxspeed, nullptr},
    {"Pdecelerate", SettingKind::Real, true, nullptr, &Settings::Pdecelerate},
    {"Margin", SettingKind::Integer, true, &Settings::Margin, nullptr},
    {"BarFullGauge", SettingKind::Real, true, nullptr, &Settings::BarFullGauge},
    {"BarFullNumber", SettingKind::Integer, true, &Settings::BarFullNumber, nullptr},
    {"DIR", SettingKind::Integer, true, &Settings::DIR, nullptr},
    {"WarningPattern", SettingKind::Integer, true, &Settings::WarningPattern, nullptr},
    {"Version", SettingKind::Text, false, nullptr, nullptr},
};

// The key table's row of key, or null when the plug-in has no such setting.
constexpr const SettingKey* findSettingKey(std::string_view key) noexcept {
    for (const SettingKey& row : kSettingKeys) {
        if (key == row.key) {
            return &row;
        }
    }
    return nullptr;
}

inline constexpr const char* kDefaultIniPath = "./ATS.ini";

// Reads every loadable key from the file at path (the default file when path is empty).
// Returns whether the file exists.
bool loadSettingsFile(const std::string& path);

// Walks the key table: kTransferLoad reads the loaded rows, kTransferSave writes all rows.
void transferSettings(const std::string& path, int32_t direction);

void transferIntKey(int32_t direction, const std::string& path, const char* section,
                    const char* key, Published<int32_t>& setting);
void transferRealKey(int32_t direction, const std::string& path, const char* section,
                     const char* key, Published<double>& setting);
void transferTextKey(int32_t direction, const std::string& path, const char* section,
                     const char* key, const char* text);

// Writes every row of the key table into a new settings file at path. It appears whole
// or, when a write fails, not at all.
void createSettingsFile(const std::string& path);

// While the library loads: reads "./ATS.ini" in the current directory if it is there.
void runLibraryLoadStep();

// At an attach notification: reads the file beside the library, or creates it.
void runModuleFileStep(const std::string& libraryPath);

// The settings file that belongs to a library: its file name's extension replaced by
// ".ini" (or ".ini" appended). backslashSeparates: '\' also ends a directory name.
std::string settingsPathForLibrary(const std::string& libraryPath, bool backslashSeparates);

// Value texts as the file holds them, whatever the locale: an integer as "%d" writes it,
// and a real as "%f" does, in fixed notation with six decimals ("nan", "inf" and their
// negatives as such).
std::string formatInteger(int32_t value);
std::string formatFixedReal(double value);

}  // namespace velkor
