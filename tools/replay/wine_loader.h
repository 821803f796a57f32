// Finding the Wine program that starts Windows programs of a given width, and telling
// whether this machine's kernel runs 32-bit programs at all (32-bit Wine is one).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velkor::replay {

struct WineLoader {
    std::filesystem::path program;  // empty when none was found
    std::string missing;            // then: what is missing, and how to install it
};

// The Wine loader for Windows programs of this width (32 or 64), looked for in each folder
// of searchPath (a PATH value; only absolute folders count) and in the lib/wine folder
// beside it, where Debian keeps its loaders: wine64 for 64-bit programs, Debian's 32-bit
// wine (package wine32:i386) for 32-bit ones, else a plain "wine" that is no Debian
// front end choosing between the two.
WineLoader findWineLoader(int bits, std::string_view searchPath);

// Why this machine runs no 32-bit x86 programs, or an empty text when it runs them or
// when that cannot be told (then Wine is left to try). A 96-byte 32-bit program that ends
// with status 42 is written into workFolder and started. VELKOR_NO_32BIT set (other than
// to 0) answers "none" without trying.
std::string whyNo32BitPrograms(const std::filesystem::path& workFolder);

}  // namespace velkor::replay
