#include <windows.h>

#include "platform/module_path.h"

namespace velkor::platform {

namespace {

// No path the platform hands out is longer than this, in bytes of the ANSI code page.
constexpr DWORD kLongestModulePath = 1u << 17;

}  // namespace

std::string modulePath(void* module) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path.data(), size);
        if (length == 0) {
            return std::string();
        }
        if (length < size) {
            path.resize(length);
            return path;
        }
        // The buffer was filled to its end: the path was cut.
        if (size >= kLongestModulePath) {
            return std::string();
        }
        path.resize(static_cast<std::size_t>(size) * 2);
    }
}

}  // namespace velkor::platform
