// Windows delivers the library notifications itself: the library-load step runs while the
// library's static objects are built, the module-file step at process attach and again at
// every thread attach, each on the thread that the loader notifies.
#include <windows.h>

#include "platform/module_path.h"
#include "settings/settings_file.h"

namespace velkor {

namespace {

void runModuleFileStepFor(HMODULE module) noexcept {
    try {
        runModuleFileStep(platform::modulePath(module));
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
