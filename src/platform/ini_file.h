// A small INI reader and writer for platforms without profile-file calls. It reads files
// the way the Windows profile calls do for ordinary files: section and key names match
// whatever their letter case, blanks around names and values do not count, lines starting
// with ';' are comments, and CR LF and LF line ends both read. A write changes only its
// own key's line, writes CR LF line ends, and replaces the file in one step, so a reader
// never meets a half-written file.
#pragma once

#include <cstddef>

namespace velkor::ini {

// Longest line that is looked at; the rest of a longer line is passed over.
inline constexpr std::size_t kLineBufferSize = 1024;

enum class LineKind { Blank, Comment, Section, Entry, Other };

// One line, split in place: name and value point into the line, blanks trimmed.
struct ParsedLine {
    LineKind kind;
    const char* name;
    std::size_t nameLength;
    const char* value;
    std::size_t valueLength;
};

ParsedLine parseLine(const char* line, std::size_t length) noexcept;

// Copies the value of key in section into value (cut to valueSize - 1 characters,
// terminated). False when the file cannot be read or the section or key is missing.
bool readValue(const char* path, const char* section, const char* key, char* value,
               std::size_t valueSize) noexcept;

// Sets key=value in section: replaces the key's line, or adds the key at the end of the
// section, or the section with the key at the end of the file, or creates the file.
// False when the file could not be replaced; it is then left as it was.
bool writeValue(const char* path, const char* section, const char* key, const char* value) noexcept;

}  // namespace velkor::ini
