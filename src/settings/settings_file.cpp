#include "settings/settings_file.h"

#include <charconv>

#include "platform/profile.h"
#include "settings/real_text.h"

namespace velkor {

namespace {

// The file the last load tried; a save with no path of its own goes there. Made on first
// use, so it is ready whenever the library-load step's static constructor runs, in
// whatever order the platform runs them (clang cannot constant-initialise a std::string
// of GCC's library, so constinit is no way for every build).
std::string& lastIniPath() {
    static std::string path;
    return path;
}

#if defined(_WIN32)
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif

// The profile reader's value buffer: 255 characters and a terminator.
constexpr std::size_t kValueTextSize = 256;

}  // namespace

std::string formatInteger(int32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatFixedReal(double value) {
    return fixedRealText(value, 6);
}

void transferIntKey(int32_t direction, const std::string& path, const char* section,
                    const char* key, Published<int32_t>& setting) {
    if (direction == kTransferLoad) {
        setting.publish(platform::readProfileInt(section, key, setting, path.c_str()));
    } else {
        platform::writeProfileString(section, key, formatInteger(setting).c_str(), path.c_str());
    }
}

void transferRealKey(int32_t direction, const std::string& path, const char* section,
                     const char* key, Published<double>& setting) {
    if (direction == kTransferLoad) {
        char text[kValueTextSize];
        platform::readProfileString(section, key, "", text, sizeof text, path.c_str());
        // Only a text that is wholly a number changes the setting; it is stored once.
        double value = 0.0;
        if (textToReal(text, value)) {
            setting.publish(value);
        }
    } else {
        platform::writeProfileString(section, key, formatFixedReal(setting).c_str(), path.c_str());
    }
}

void transferTextKey(int32_t direction, const std::string& path, const char* section,
                     const char* key, const char* text) {
    if (direction == kTransferSave) {
        platform::writeProfileString(section, key, text, path.c_str());
    }
}

void transferSettings(const std::string& path, int32_t direction) {
    for (const SettingKey& row : kSettingKeys) {
        if (direction == kTransferLoad && !row.loaded) {
            continue;
        }
        switch (row.kind) {
            case SettingKind::Integer:
                transferIntKey(direction, path, kSettingsSection, row.key, settings.*row.integer);
                break;
            case SettingKind::Real:
                transferRealKey(direction, path, kSettingsSection, row.key, settings.*row.real);
                break;
            case SettingKind::Text:
                transferTextKey(direction, path, kSettingsSection, row.key, settings.Version);
                break;
        }
    }
}

bool loadSettingsFile(const std::string& path) {
    const std::string& inUse = path.empty() ? std::string(kDefaultIniPath) : path;
    lastIniPath() = inUse;
    if (!platform::fileExists(inUse.c_str())) {
        return false;
    }
    transferSettings(inUse, kTransferLoad);
    return true;
}

void runLibraryLoadStep() {
    lastIniPath().clear();
    loadSettingsFile(std::string());
}

namespace {

bool holdsEveryKey(const std::string& path) {
    for (const SettingKey& row : kSettingKeys) {
        char text[kValueTextSize];
        if (platform::readProfileString(kSettingsSection, row.key, "", text, sizeof text,
                                        path.c_str()) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void createSettingsFile(const std::string& path) {
    if (!platform::kProfileFilesMadeFromDraft) {
        transferSettings(path, kTransferSave);
        return;
    }
    const std::string draft = platform::draftPathFor(path);
    transferSettings(draft, kTransferSave);
    if (holdsEveryKey(draft)) {
        platform::publishDraft(draft, path);
    } else {
        platform::discardDraft(draft);
    }
}

void runModuleFileStep(const std::string& libraryPath) {
    if (libraryPath.empty()) {
        return;  // without the library's own path there is no file beside it
    }
    const std::string iniPath = settingsPathForLibrary(libraryPath, kBackslashSeparates);
    if (!loadSettingsFile(iniPath)) {
        createSettingsFile(iniPath.empty() ? lastIniPath() : iniPath);
    }
}

std::string settingsPathForLibrary(const std::string& libraryPath, bool backslashSeparates) {
    const std::size_t nameStart = libraryPath.find_last_of(backslashSeparates ? "/\\" : "/");
    const std::size_t nameBegin = nameStart == std::string::npos ? 0 : nameStart + 1;
    const std::size_t dot = libraryPath.rfind('.');
    std::string iniPath = libraryPath;
    if (dot != std::string::npos && dot >= nameBegin) {
        iniPath.erase(dot);
    }
    iniPath += ".ini";
    return iniPath;
}

}  // namespace velkor
