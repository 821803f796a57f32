// Profile calls for platforms without them, on the project's own INI file code.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ini_file.h"
#include "platform/profile.h"

namespace velkor::platform {

bool fileExists(const char* path) noexcept {
    struct stat found {};
    return ::lstat(path, &found) == 0;
}

int32_t readProfileInt(const char* section, const char* key, int32_t fallback,
                       const char* path) noexcept {
    char text[256];
    if (!ini::readValue(path, section, key, text, sizeof text)) {
        return fallback;
    }
    // As the Windows call reads it: an optional sign and the decimal digits that follow,
    // anything after them passed over, no digits at all giving 0; the value is
    // accumulated in 32 bits.
    const char* cursor = text;
    const bool negative = *cursor == '-';
    if (*cursor == '-' || *cursor == '+') {
        ++cursor;
    }
    uint32_t value = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        value = value * 10u + static_cast<uint32_t>(*cursor - '0');
        ++cursor;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::size_t readProfileString(const char* section, const char* key, const char* fallback,
                              char* buffer, std::size_t size, const char* path) noexcept {
    if (size == 0) {
        return 0;
    }
    if (!ini::readValue(path, section, key, buffer, size)) {
        std::strncpy(buffer, fallback, size - 1);
        buffer[size - 1] = '\0';
    }
    return std::strlen(buffer);
}

void writeProfileString(const char* section, const char* key, const char* value,
                        const char* path) noexcept {
    ini::writeValue(path, section, key, value);
}

std::string draftPathFor(const std::string& path) {
    return path + "." + std::to_string(static_cast<long>(::getpid())) + ".draft";
}

void publishDraft(const std::string& draft, const std::string& path) noexcept {
    // A hard link never replaces a file that appeared meanwhile; where the file system
    // has no hard links, a rename does, after a last look.
    if (::link(draft.c_str(), path.c_str()) != 0 && errno != EEXIST && !fileExists(path.c_str())) {
        ::rename(draft.c_str(), path.c_str());
    }
    discardDraft(draft);
}

void discardDraft(const std::string& draft) noexcept {
    ::unlink(draft.c_str());
}

}  // namespace velkor::platform
