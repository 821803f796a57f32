// Real value texts, read by the project's own conversion so that a settings file (and a
// call script) gives the same numbers on every build, whatever the platform's C runtime
// would make of it.
//
// The texts taken are exactly those that the standard strtod takes in the "C" locale:
// leading white space (blank, tab, line feed, vertical tab, form feed, carriage return),
// an optional sign, and then
//   - a decimal number: digits with an optional point ("12", "2.4", ".5", "5."), at least
//     one digit, and an optional exponent "e" or "E" with an optional sign and digits;
//   - a hexadecimal number: "0x" or "0X", hexadecimal digits with an optional point, at
//     least one digit, and an optional binary exponent "p" or "P" with an optional sign
//     and decimal digits ("0x1p3" is 8, "0x.8" is 0.5);
//   - "inf" or "infinity";
//   - "nan", optionally followed by "(" letters, digits and underscores ")".
// Letters are taken in either case. An exponent marker without digits, a "0x" without
// hexadecimal digits, an unclosed "nan(" end the number before them.
//
// Each number becomes the nearest double, ties to the one with an even last digit: huge
// values become infinity, tiny ones the nearest subnormal or zero, and the sign is kept
// (also on zero). A NaN is quiet and carries the sign written before it; "nan(N)" where N
// reads wholly as an unsigned number in C's notation (decimal, "0x" hexadecimal or "0"
// octal, saturating at 2^64 - 1) has the low 51 bits of N as its payload, any other text
// in the parentheses leaves the payload 0. So every text converts to the bits that
// glibc's strtod gives it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkor {

// Reads the longest real number at the start of text, as described above. Returns the
// number of characters that make it up, white space included, and stores the number in
// value; returns 0 and leaves value alone when the text does not start with a number.
std::size_t readRealPrefix(std::string_view text, double& value) noexcept;

// True when the whole text is one real number, which is stored in value. False, with
// value left alone, for an empty text, a text without a number or one with anything
// after the number (trailing blanks included).
bool textToReal(std::string_view text, double& value) noexcept;

// The same texts read straight to the nearest float, as strtof reads them (rounded once,
// never through a double). A NaN's payload is the low 22 bits of its number.
std::size_t readFloatPrefix(std::string_view text, float& value) noexcept;

// Writes a double in fixed notation with decimals digits after the point (0 to 9): the
// exact value rounded to the nearest, ties to the even digit, with a minus sign whenever
// the sign bit is set ("-0.000"); "inf", "-inf", "nan", "-nan" for the values without
// digits. The text is that of std::to_chars(first, last, value, std::chars_format::fixed,
// decimals) and of printf's "%.*f" in the "C" locale.
void appendFixedReal(std::string& out, double value, int decimals);
std::string fixedRealText(double value, int decimals);

}  // namespace velkor
