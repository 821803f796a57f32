// A library's file looked at before it is loaded: an ELF or PE file whose headers, segments
// or sections reach past its end (a file cut short, a download broken off) would make the
// loader map pages that the file does not have, and the process die of a bus error. Such a
// file is refused with the reason instead.
#pragma once

#include <filesystem>
#include <string>

namespace velkor::replay {

// Why the file cannot be loaded ("it is cut short: …"), or empty when its headers hold
// together, or when it is neither ELF nor PE (the loader then tells what it is not).
std::string refuseLibraryFile(const std::filesystem::path& path);

}  // namespace velkor::replay
