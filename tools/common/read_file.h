// Reading a whole input file, with the reason when it cannot be read: a folder, a file that
// is missing or unreadable, or one that fails while it is read. "-" reads the standard
// input.
#pragma once

#include <string>

namespace velkor {

struct FileText {
    bool read = false;
    std::string text;
    std::string reason;  // why it could not be read, when read is false
};

FileText readWholeFile(const std::string& path);

// How a path is named in messages: "standard input" for "-", else the path.
std::string inputName(const std::string& path);

}  // namespace velkor
