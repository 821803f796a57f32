// The table of hard real value texts (tests/data/real-texts.txt), read by the tests that
// hold the project's conversion to glibc's strtod on every build.
//
// Each line that is not blank and does not start with '#' is one text, written as pieces
// that follow each other: "quoted text" with the escapes \\ \" \t \n \v \f \r \0 and \xHH,
// or COUNT*"quoted text" for that text repeated COUNT times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::testing {

struct RealTextCase {
    int line;          // in the table file
    std::string text;  // may hold any byte, a NUL too
};

// Throws std::runtime_error naming the line when the table is malformed.
std::vector<RealTextCase> readRealTextTable(const std::string& path);

// The text with every byte outside printable ASCII, the backslash and the quote escaped,
// in quotes: what a message shows of it.
std::string quotedText(std::string_view text);

// The bits of a double, as 16 hexadecimal digits.
std::string bitsText(double value);

}  // namespace velkor::testing
