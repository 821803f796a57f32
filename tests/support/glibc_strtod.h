// glibc's strtod in the "C" locale, the yardstick for the project's own conversion of real
// value texts, with its one known miss mended: glibc (2.36) reads a hexadecimal text of
// exactly 2^-1075 + 2^-1128 as 0, although that lies above 2^-1075, halfway between 0 and
// the smallest subnormal, which is therefore its nearest double. strtold, with its 64-bit
// significand, reads such a text exactly, which tells that value from every other.
#pragma once

#include <locale.h>

#include <cmath>
#include <cstdlib>

namespace velkor::testing {

inline double glibcStrtod(const char* text, char** end) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const double value = ::strtod_l(text, end, cLocale);
    const long double exact = ::strtold_l(text, nullptr, cLocale);
    if (std::fabs(exact) == std::ldexp(1.0L, -1075) + std::ldexp(1.0L, -1128)) {
        return std::copysign(std::ldexp(1.0, -1074), value);
    }
    return value;
}

}  // namespace velkor::testing
