/*
 * Asks dladdr which loaded object holds a variable of this library, and returns that object's
 * path.
 */
#include <dlfcn.h>

#include "platform/module_path.h"

namespace velkor::platform {

std::string ownLibraryPath() {
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    return info.dli_fname;
}

}  // namespace velkor::platform
