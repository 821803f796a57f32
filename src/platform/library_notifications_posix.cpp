// Where the platform delivers no library notifications: the library's own loading runs
// the library-load step and then, as a process attach would, the module-file step once.
#include <dlfcn.h>

#include <string>

#include "settings/settings_file.h"

namespace velkor {

namespace {

// The path the dynamic loader loaded this library from; empty when it cannot tell.
std::string ownLibraryPath() {
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    return info.dli_fname;
}

struct LibraryLoad {
    LibraryLoad() {
        runLibraryLoadStep();
        runModuleFileStep(ownLibraryPath());
    }
};

const LibraryLoad libraryLoad;

}  // namespace

}  // namespace velkor
