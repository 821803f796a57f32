// The few file calls that velkor-sim's outputs need and that differ between systems: a
// file made only when no file has its name, a second name (hard link) for a file, and a
// rename that replaces the file at its target. Each sets errno when it fails.
#pragma once

#include <string>

namespace velkor::sim {

// A new file opened for writing, its descriptor; -1 (errno EEXIST) when the name is taken.
int createNewFile(const std::string& name);

bool linkFile(const std::string& existing, const std::string& name);

bool replaceFile(const std::string& from, const std::string& to);

}  // namespace velkor::sim
