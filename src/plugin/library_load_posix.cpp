// Where the platform delivers no library notifications: the library's own loading runs
// the library-load step and then, as a process attach would, the module-file step once.
#include "platform/module_path.h"
#include "settings/settings_file.h"

namespace velkor {

namespace {

struct LibraryLoad {
    LibraryLoad() {
        runLibraryLoadStep();
        runModuleFileStep(platform::ownLibraryPath());
    }
};

const LibraryLoad libraryLoad;

}  // namespace

}  // namespace velkor
