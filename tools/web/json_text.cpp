/*
 * Appends JSON values to a string the caller owns, so a record can be built up in one buffer;
 * commas, keys and brackets are left to the caller.
 */
#include "web/json_text.h"

#include <cmath>

#include "settings/real_text.h"

namespace velkor::web {

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters where char
        // is signed.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Six decimals hold every position, time and speed a page shows to the last digit.
    appendFixedReal(out, value, 6);
}

}  // namespace velkor::web
