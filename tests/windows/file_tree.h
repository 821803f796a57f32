// Files and folders at any path length, for the Windows test programs. The C runtime
// behind std::filesystem stops at MAX_PATH characters; these go through the wide Windows
// calls with the "\\?\" prefix, which do not. Each throws std::runtime_error on failure.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::windows_test {

// Creates the folder and every missing folder above it.
void makeFolders(const std::filesystem::path& folder);

// Copies the file, replacing what is at the destination.
void copyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Every file anywhere below the folder, in no particular order.
std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder);

// Removes the folder with everything in it; nothing happens when it is missing.
void removeTree(const std::filesystem::path& folder);

}  // namespace velkor::windows_test
