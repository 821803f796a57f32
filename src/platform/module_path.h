// The path of the plug-in library's own file, as the operating system's loader knows it.
#pragma once

#include <string>

namespace velkor::platform {

#if defined(_WIN32)
// The full path of the module's file (module: the handle the loader passes to the
// library's entry function), however long; empty when it cannot be had. A path cut to fit
// a buffer would name some other file, so it is never returned.
std::string modulePath(void* module);
#else
// The path the dynamic loader loaded this library from; empty when it cannot tell.
std::string ownLibraryPath();
#endif

}  // namespace velkor::platform
