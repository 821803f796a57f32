// Profile calls on Windows: the platform's own INI file calls and existence test.
#include <windows.h>

#include <cstring>
#include <limits>

#include "platform/profile.h"

namespace velkor::platform {

namespace {

DWORD bufferLength(std::size_t size) noexcept {
    constexpr std::size_t kLargest = std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(size < kLargest ? size : kLargest);
}

// The profile calls take paths of up to MAX_PATH - 1 characters. A longer one is never
// handed to them: they do not fail cleanly on it everywhere, and some then write to a
// file of another name. Such a file is taken as missing and unwritable.
bool profileCallsTake(const char* path) noexcept {
    return std::strlen(path) < MAX_PATH;
}

}  // namespace

bool fileExists(const char* path) noexcept {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return true;
}

int32_t readProfileInt(const char* section, const char* key, int32_t fallback,
                       const char* path) noexcept {
    if (!profileCallsTake(path)) {
        return fallback;
    }
    // The call hands the value back unsigned; the text it read may well be negative.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, fallback, path));
}

std::size_t readProfileString(const char* section, const char* key, const char* fallback,
                              char* buffer, std::size_t size, const char* path) noexcept {
    if (size == 0) {
        return 0;
    }
    if (!profileCallsTake(path)) {
        std::strncpy(buffer, fallback, size - 1);
        buffer[size - 1] = '\0';
        return std::strlen(buffer);
    }
    return GetPrivateProfileStringA(section, key, fallback, buffer, bufferLength(size), path);
}

void writeProfileString(const char* section, const char* key, const char* value,
                        const char* path) noexcept {
    if (profileCallsTake(path)) {
        WritePrivateProfileStringA(section, key, value, path);
    }
}

std::string draftPathFor(const std::string& path) {
    return path + "." + std::to_string(GetCurrentProcessId()) + ".draft";
}

void publishDraft(const std::string& draft, const std::string& path) noexcept {
    MoveFileExA(draft.c_str(), path.c_str(), 0);  // never over a file that appeared
    discardDraft(draft);
}

void discardDraft(const std::string& draft) noexcept {
    DeleteFileA(draft.c_str());
}

}  // namespace velkor::platform
