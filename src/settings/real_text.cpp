// Decimal and hexadecimal texts to the nearest double, exactly: the number is held as a
// fraction of two big integers times a power of two, the 53 bits of the result come from
// a long division, and the remainder decides the rounding. No floating-point arithmetic
// is involved, so every compiler and processor gives the same bits.
#include "settings/real_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace velkor {

namespace {

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kInfinityBits = 0x7FF0000000000000;
constexpr uint64_t kQuietNanBits = 0x7FF8000000000000;
constexpr uint64_t kNanPayloadMask = (uint64_t{1} << 51) - 1;  // below the quiet bit

// The binary exponent of the last bit of the smallest subnormal: 2^-1074.
constexpr int64_t kLowestExponent = -1074;
constexpr int kSignificandBits = 53;

// Significant digits kept from a long text. Halfway points between doubles have at most
// 767 significant decimal digits, so a decimal text cut to 800 digits, with a digit 1
// standing for whatever non-zero digits were cut, lies on the same side of every one of
// them. Hexadecimal digits carry 4 bits each: 32 of them are far more than 53 bits.
constexpr int kKeptDecimalDigits = 800;
constexpr int kKeptHexDigits = 32;

// Exponents written in the text are taken up to this size; anything larger is far out of
// range either way, and the sums below stay well inside 64 bits.
constexpr int64_t kExponentLimit = int64_t{1} << 40;

// An unsigned integer of 32-bit limbs, lowest first. The range checks before each
// conversion keep every number of it below 3800 bits.
struct BigNumber {
    static constexpr int kCapacity = 128;
    uint32_t limbs[kCapacity];
    int size = 0;  // limbs in use; the highest of them is not zero
};

void dropHighZeros(BigNumber& n) {
    while (n.size > 0 && n.limbs[n.size - 1] == 0) {
        --n.size;
    }
}

// n := n * factor + addend
void multiplyAdd(BigNumber& n, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (int i = 0; i < n.size; ++i) {
        const uint64_t product = uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0 && n.size < BigNumber::kCapacity) {
        n.limbs[n.size++] = static_cast<uint32_t>(carry);
    }
}

void multiplyByPowerOfTen(BigNumber& n, int64_t power) {
    constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
    for (; power >= 9; power -= 9) {
        multiplyAdd(n, kPowers[9], 0);
    }
    multiplyAdd(n, kPowers[power], 0);
}

// n := n * 2^bits
void shiftLeft(BigNumber& n, int64_t bits) {
    if (n.size == 0 || bits == 0) {
        return;
    }
    const int limbShift = static_cast<int>(bits / 32);
    const int bitShift = static_cast<int>(bits % 32);
    const int newSize = std::min(n.size + limbShift + 1, BigNumber::kCapacity);
    for (int i = newSize - 1; i >= 0; --i) {
        const int from = i - limbShift;
        const uint32_t high = from >= 0 && from < n.size ? n.limbs[from] : 0;
        const uint32_t low = from >= 1 && from - 1 < n.size ? n.limbs[from - 1] : 0;
        n.limbs[i] = bitShift == 0 ? high : (high << bitShift) | (low >> (32 - bitShift));
    }
    n.size = newSize;
    dropHighZeros(n);
}

// n := n / 2, for a number with its lowest bit clear
void halve(BigNumber& n) {
    for (int i = 0; i < n.size; ++i) {
        const uint32_t next = i + 1 < n.size ? n.limbs[i + 1] : 0;
        n.limbs[i] = (n.limbs[i] >> 1) | (next << 31);
    }
    dropHighZeros(n);
}

int64_t bitLength(const BigNumber& n) {
    if (n.size == 0) {
        return 0;
    }
    return int64_t{n.size - 1} * 32 + (32 - std::countl_zero(n.limbs[n.size - 1]));
}

int compare(const BigNumber& a, const BigNumber& b) {
    if (a.size != b.size) {
        return a.size < b.size ? -1 : 1;
    }
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limbs[i] != b.limbs[i]) {
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
    }
    return 0;
}

// a := a - b, for a >= b
void subtract(BigNumber& a, const BigNumber& b) {
    uint32_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        const uint64_t taken = uint64_t{i < b.size ? b.limbs[i] : 0} + borrow;
        borrow = a.limbs[i] < taken ? 1 : 0;
        a.limbs[i] = static_cast<uint32_t>(a.limbs[i] - taken);
    }
    dropHighZeros(a);
}

// The bits of the double nearest to numerator / denominator * 2^binaryExponent (a
// positive number), ties to even: infinity above the largest double, the subnormals and
// zero below the smallest normal one.
uint64_t nearestDoubleBits(BigNumber& numerator, BigNumber& denominator, int64_t binaryExponent) {
    // The number lies in [2^(magnitude - 1), 2^(magnitude + 1)).
    const int64_t magnitude = bitLength(numerator) - bitLength(denominator) + binaryExponent;
    if (magnitude - 1 >= 1024) {
        return kInfinityBits;
    }
    if (magnitude + 1 <= kLowestExponent - 1) {
        return 0;  // below half the smallest subnormal
    }
    // The result is quotient * 2^exponent with a 53-bit quotient, or a shorter one where
    // the exponent cannot go lower (a subnormal).
    int64_t exponent = std::max(magnitude - kSignificandBits, kLowestExponent);
    const int64_t scale = exponent - binaryExponent;
    if (scale >= 0) {
        shiftLeft(denominator, scale);
    } else {
        shiftLeft(numerator, -scale);
    }
    BigNumber step = denominator;
    shiftLeft(step, kSignificandBits);
    if (compare(numerator, step) >= 0) {  // a quotient of 54 bits: one bit less
        shiftLeft(denominator, 1);
        ++exponent;
    }
    // Long division, one quotient bit at a time; the numerator keeps the remainder.
    uint64_t quotient = 0;
    step = denominator;
    shiftLeft(step, kSignificandBits - 1);
    for (int bit = kSignificandBits - 1; bit >= 0; --bit) {
        if (compare(numerator, step) >= 0) {
            subtract(numerator, step);
            quotient |= uint64_t{1} << bit;
        }
        if (bit > 0) {
            halve(step);
        }
    }
    shiftLeft(numerator, 1);
    const int half = compare(numerator, denominator);
    if (half > 0 || (half == 0 && (quotient & 1) != 0)) {
        ++quotient;  // may carry into the exponent, which is what the bits below need
    }
    // A 53-bit quotient brings its own leading 1 into the exponent field; a subnormal's
    // shorter one leaves the exponent field 0.
    const uint64_t bits = (static_cast<uint64_t>(exponent - kLowestExponent) << 52) + quotient;
    return std::min(bits, kInfinityBits);
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digitValue(char c, int base) {
    int value = base;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text holds word (in lower case) at, in any letter case.
bool holdsWord(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerCase(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

int64_t saturatedSum(int64_t a, int64_t b) {
    return std::clamp(a + b, -kExponentLimit * 4, kExponentLimit * 4);
}

// Digits with an optional point: value = significand * base^scale.
struct DigitRun {
    std::size_t end = 0;  // the first character after the digits and point
    bool hasDigits = false;
    BigNumber significand;
    int64_t scale = 0;
    int64_t significantDigits = 0;  // digits held in the significand
};

DigitRun readDigits(std::string_view text, std::size_t at, int base, int kept) {
    DigitRun run;
    // Digits are gathered in a small chunk and moved into the significand when it is full.
    const uint32_t chunkLimit = base == 10 ? 1000000000u : 1u << 28;
    uint32_t chunk = 0;
    uint32_t chunkFactor = 1;
    bool afterPoint = false;
    bool droppedNonZero = false;
    for (; at < text.size(); ++at) {
        if (text[at] == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        const int digit = digitValue(text[at], base);
        if (digit < 0) {
            break;
        }
        run.hasDigits = true;
        if (run.significantDigits == 0 && digit == 0) {
            run.scale -= afterPoint ? 1 : 0;  // a leading zero
        } else if (run.significantDigits < kept) {
            chunk = chunk * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
            chunkFactor *= static_cast<uint32_t>(base);
            if (chunkFactor == chunkLimit) {
                multiplyAdd(run.significand, chunkFactor, chunk);
                chunk = 0;
                chunkFactor = 1;
            }
            ++run.significantDigits;
            run.scale -= afterPoint ? 1 : 0;
        } else {
            droppedNonZero = droppedNonZero || digit != 0;
            run.scale += afterPoint ? 0 : 1;
        }
    }
    multiplyAdd(run.significand, chunkFactor, chunk);
    if (droppedNonZero) {
        multiplyAdd(run.significand, static_cast<uint32_t>(base), 1);
        --run.scale;
        ++run.significantDigits;
    }
    run.end = at;
    return run;
}

// An exponent at the marker: the marker, an optional sign and at least one decimal digit.
// Returns the position after it, or at itself (and 0) when there is no such exponent.
std::size_t readExponent(std::string_view text, std::size_t at, char marker, int64_t& exponent) {
    exponent = 0;
    if (at >= text.size() || lowerCase(text[at]) != marker) {
        return at;
    }
    std::size_t cursor = at + 1;
    const bool negative = cursor < text.size() && text[cursor] == '-';
    if (cursor < text.size() && (text[cursor] == '-' || text[cursor] == '+')) {
        ++cursor;
    }
    const std::size_t digits = cursor;
    for (; cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9'; ++cursor) {
        exponent = std::min(exponent * 10 + (text[cursor] - '0'), kExponentLimit);
    }
    if (cursor == digits) {
        exponent = 0;
        return at;
    }
    exponent = negative ? -exponent : exponent;
    return cursor;
}

uint64_t decimalBits(DigitRun& run, int64_t exponent) {
    if (run.significand.size == 0) {
        return 0;
    }
    // value = significand * 10^power, and 10^(digits - 1 + power) <= value < 10^(digits +
    // power). Beyond these bounds the result is clear; within them the numbers stay small.
    const int64_t power = saturatedSum(run.scale, exponent);
    if (run.significantDigits - 1 + power >= 309) {
        return kInfinityBits;  // at least 1e309
    }
    if (run.significantDigits + power <= -324) {
        return 0;  // below 1e-324, less than half the smallest subnormal
    }
    BigNumber denominator;
    denominator.limbs[0] = 1;
    denominator.size = 1;
    if (power >= 0) {
        multiplyByPowerOfTen(run.significand, power);
    } else {
        multiplyByPowerOfTen(denominator, -power);
    }
    return nearestDoubleBits(run.significand, denominator, 0);
}

uint64_t hexadecimalBits(DigitRun& run, int64_t exponent) {
    if (run.significand.size == 0) {
        return 0;
    }
    BigNumber one;
    one.limbs[0] = 1;
    one.size = 1;
    return nearestDoubleBits(run.significand, one, saturatedSum(run.scale * 4, exponent));
}

// The payload text of "nan(...)" as strtoull reads it with base 0: "0x" and hexadecimal
// digits, "0" and octal digits, or decimal digits, saturating. Nothing unless it is all of
// the text.
uint64_t nanPayload(std::string_view text) {
    int base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && lowerCase(text[1]) == 'x' &&
        digitValue(text[2], 16) >= 0) {
        base = 16;
        at = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0) {
            return 0;
        }
        const uint64_t limit =
            (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<unsigned>(base);
        value = value > limit ? UINT64_MAX
                              : value * static_cast<unsigned>(base) + static_cast<uint64_t>(digit);
    }
    return value & kNanPayloadMask;
}

bool isNanCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// After "nan": an optional "(" letters, digits, underscores ")".
std::size_t readNan(std::string_view text, std::size_t at, uint64_t& bits) {
    bits = kQuietNanBits;
    if (at >= text.size() || text[at] != '(') {
        return at;
    }
    std::size_t close = at + 1;
    while (close < text.size() && isNanCharacter(text[close])) {
        ++close;
    }
    if (close >= text.size() || text[close] != ')') {
        return at;
    }
    bits |= nanPayload(text.substr(at + 1, close - at - 1));
    return close + 1;
}

}  // namespace

std::size_t readRealPrefix(std::string_view text, double& value) noexcept {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    uint64_t bits = 0;
    std::size_t end = at;
    if (holdsWord(text, at, "inf")) {
        bits = kInfinityBits;
        end = at + (holdsWord(text, at, "infinity") ? 8 : 3);
    } else if (holdsWord(text, at, "nan")) {
        end = readNan(text, at + 3, bits);
    } else {
        DigitRun hexadecimal;
        if (holdsWord(text, at, "0x")) {
            hexadecimal = readDigits(text, at + 2, 16, kKeptHexDigits);
        }
        int64_t exponent = 0;
        if (hexadecimal.hasDigits) {
            end = readExponent(text, hexadecimal.end, 'p', exponent);
            bits = hexadecimalBits(hexadecimal, exponent);
        } else {
            // Also "0x" without hexadecimal digits after it: the number is its "0".
            DigitRun decimal = readDigits(text, at, 10, kKeptDecimalDigits);
            if (!decimal.hasDigits) {
                return 0;
            }
            end = readExponent(text, decimal.end, 'e', exponent);
            bits = decimalBits(decimal, exponent);
        }
    }
    value = std::bit_cast<double>(negative ? bits | kSignBit : bits);
    return end;
}

bool textToReal(std::string_view text, double& value) noexcept {
    double read = 0.0;
    const std::size_t length = readRealPrefix(text, read);
    if (length == 0 || length != text.size()) {
        return false;
    }
    value = read;
    return true;
}

}  // namespace velkor
