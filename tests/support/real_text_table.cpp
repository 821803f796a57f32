/*
 * Parses lines of quoted pieces into raw byte strings, and formats bytes and doubles as text.
 * readRealTextTable walks a line with one index: it reads an optional count, hands the index to
 * readQuoted, which moves it past the closing quote, and then skips blanks to the next piece. The
 * line number travels along so that malformed can name the place. quotedText writes only escapes
 * that readQuoted accepts, so its output can be read back as a piece.
 */
#include "support/real_text_table.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace velkor::testing {

namespace {

[[noreturn]] void malformed(const std::string& path, int line, const std::string& what) {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The quoted text that starts at `at` (on its opening quote); at ends after the closing one.
std::string readQuoted(const std::string& line, std::size_t& at, const std::string& path,
                       int number) {
    std::string text;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            text += line[at];
            continue;
        }
        if (++at >= line.size()) {
            break;
        }
        switch (line[at]) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 't':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case 'v':
                text += '\v';
                break;
            case 'f':
                text += '\f';
                break;
            case 'r':
                text += '\r';
                break;
            case '0':
                // Appended as a char, the NUL becomes a byte of the text; appended as a string
                // literal it would add nothing.
                text += '\0';
                break;
            case 'x': {
                // The bounds checks turn an escape cut off by the end of the line into -1, so it
                // is reported instead of read past the end.
                const int high = at + 1 < line.size() ? hexDigit(line[at + 1]) : -1;
                const int low = at + 2 < line.size() ? hexDigit(line[at + 2]) : -1;
                if (high < 0 || low < 0) {
                    malformed(path, number, "\\x needs two hexadecimal digits");
                }
                // For \x41 this is 4 * 16 + 1 = 65, the letter A.
                text += static_cast<char>(high * 16 + low);
                at += 2;
                break;
            }
            default:
                malformed(path, number, std::string("unknown escape \\") + line[at]);
        }
    }
    // A lone backslash at the end of the line also arrives here, since its break only leaves the
    // loop.
    if (at >= line.size()) {
        malformed(path, number, "unclosed quote");
    }
    ++at;
    return text;
}

}  // namespace

std::vector<RealTextCase> readRealTextTable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<RealTextCase> cases;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // The file is read in binary, so a CRLF line keeps its CR, which would otherwise be taken
        // for the start of another piece.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] == '#') {
            continue;
        }
        RealTextCase row{number, {}};
        while (at < line.size()) {
            std::size_t count = 1;
            if (line[at] >= '0' && line[at] <= '9') {
                std::size_t digits = 0;
                // digits receives the number of characters consumed: for 3*"ab" it is 1, which
                // puts at on the asterisk, and the row gains ababab.
                count = std::stoul(line.substr(at), &digits);
                at += digits;
                if (at >= line.size() || line[at] != '*') {
                    malformed(path, number, "a count is followed by *");
                }
                ++at;
            }
            if (at >= line.size() || line[at] != '"') {
                malformed(path, number, "expected a quoted text");
            }
            const std::string piece = readQuoted(line, at, path, number);
            for (std::size_t i = 0; i < count; ++i) {
                row.text += piece;
            }
            // When nothing but blanks is left this yields npos, which is not below line.size() and
            // so ends the loop.
            at = line.find_first_not_of(" \t", at);
        }
        cases.push_back(row);
    }
    return cases;
}

std::string quotedText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9
        // instead of two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string bitsText(double value) {
    // Sixteen digits and the terminating NUL; 1.0 gives 3FF0000000000000.
    char text[17];
    std::snprintf(text, sizeof text, "%016llX",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return text;
}

}  // namespace velkor::testing
