// Windows delivers the library notifications itself: the library-load step runs while the
// library's static objects are built, the module-file step at process attach and again at
// every thread attach, each on the thread that the loader notifies.
#include <windows.h>

#include <string>

#include "settings/settings_file.h"

namespace velkor {

namespace {

// No path the platform hands out is longer than this, in bytes of the ANSI code page.
constexpr DWORD kLongestModulePath = 1u << 17;

// The full path of the module's file, however long; empty when it cannot be had. A
// path cut to fit a buffer would name some other file, so it is never used.
std::string modulePath(HMODULE module) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(module, path.data(), size);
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

void runModuleFileStepFor(HMODULE module) noexcept {
    try {
        runModuleFileStep(modulePath(module));
    } catch (...) {
        // Out of memory: the settings stay as they are; the next thread attach tries again.
    }
}

struct LibraryLoad {
    LibraryLoad() noexcept {
        try {
            runLibraryLoadStep();
        } catch (...) {
            // Out of memory: the settings keep their defaults.
        }
    }
};

const LibraryLoad libraryLoad;

}  // namespace

}  // namespace velkor

// Loading the library never fails on account of the settings.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
        velkor::runModuleFileStepFor(module);
    }
    return TRUE;
}
