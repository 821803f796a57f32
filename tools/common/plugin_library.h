// A build of the plug-in loaded from its file, the way a host loads it, with its sixteen
// entry points looked up by name.
#pragma once

#include <string>

#include "plugin/entry_points.h"

namespace velkor::host {

class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    // Loads the library and looks up every entry point. On failure returns false and
    // error() says why, to follow the library's name: "cannot be loaded: " and the
    // loader's own reason, or "does not export " and the missing entry point.
    bool open(const std::string& path);
    const EntryPoints& entryPoints() const { return entryPoints_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    EntryPoints entryPoints_;
    std::string error_;
};

// The file name extension of a loadable library on this platform: ".so" or ".dll".
const char* libraryExtension();

}  // namespace velkor::host
