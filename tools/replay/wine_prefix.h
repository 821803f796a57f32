// The Wine prefixes of velkor-replay's own, under the user's cache folder: never the
// user's default prefix, made on first use, and run without windows, debug chatter or
// installer prompts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::replay {

// The folder that holds the prefixes: XDG_CACHE_HOME/velkor, else HOME/.cache/velkor (an
// XDG_CACHE_HOME that is no absolute path is ignored, as the XDG base directory rules
// say). Empty when neither names a folder. Either argument may be null (not set).
std::filesystem::path velkorCacheFolder(const char* xdgCacheHome, const char* home);

// The prefix for Windows programs of this width: wine32 or wine64 in the cache folder.
std::filesystem::path winePrefixFolder(const std::filesystem::path& cacheFolder, int bits);

// This process's environment for Wine runs in the prefix: the prefix and its width set,
// Wine's debug output off, no Mono or Gecko installer, no menu entries in the user's home,
// no display to open a window on.
std::vector<std::string> wineEnvironment(const std::filesystem::path& prefix, int bits);

// Makes the cache folder and, unless an earlier run made it, the prefix, with Wine's
// wineboot (a while: a line on standard error says so). One process at a time makes a
// prefix; others wait for it. Returns an empty text, or what went wrong.
std::string makeWinePrefix(const std::filesystem::path& wineLoader,
                           const std::filesystem::path& prefix, int bits);

// Makes the folder and its missing parents, each new one readable by its owner only.
bool makeFolders(const std::filesystem::path& folder, std::error_code& error);

}  // namespace velkor::replay
