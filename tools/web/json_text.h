// A few helpers for writing JSON by hand: the page's results are small, flat records.
#pragma once

#include <string>
#include <string_view>

namespace velkor::web {

// A JSON string: quoted, with quotes, backslashes and control characters escaped. Any
// text goes in as it stands otherwise (the page reads it as text, never as markup).
void appendJsonString(std::string& out, std::string_view text);

// A number as JSON has it: finite values exactly enough to read back, null for NaN and
// the infinities.
void appendJsonNumber(std::string& out, double value);

}  // namespace velkor::web
