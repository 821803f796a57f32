// Decimal and hexadecimal texts to the nearest double or float, exactly: the number is
// held as a fraction of two big integers times a power of two, the 53 (or 24) bits of the
// result come from a long division, and the remainder decides the rounding. No floating-point
// arithmetic is involved, so every compiler and processor gives the same bits.
#include "settings/real_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace velkor {

namespace {

// The same bits as another type: std::bit_cast by copying, as the standard library of the
// WebAssembly build (Emscripten's libc++ 13) has no std::bit_cast.
template <typename To, typename From>
To bitCopy(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// A binary floating-point format, with the bounds of its decimal range.
struct BinaryFormat {
    int significandBits;     // with the leading one
    int64_t lowestExponent;  // of the last bit of the smallest subnormal
    int64_t limitExponent;   // 2^limitExponent is beyond the largest finite value
    uint64_t infinityBits;
    uint64_t quietNanBits;
    uint64_t nanPayloadMask;   // below the quiet bit
    int64_t decimalOverflow;   // 10^decimalOverflow and above round to infinity
    int64_t decimalUnderflow;  // below 10^decimalUnderflow rounds to zero
    int signShift;             // the sign bit's place
};

constexpr BinaryFormat kDouble{
    53,  -1074, 1024, 0x7FF0000000000000, 0x7FF8000000000000, (uint64_t{1} << 51) - 1,
    309, -324,  63};
// Room for the digits of the largest double with nine decimals.
constexpr int kFixedTextDigits = 330;

constexpr BinaryFormat kFloat{24, -149, 128, 0x7F800000, 0x7FC00000, (1u << 22) - 1, 39, -46, 31};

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

// The bit of weight 2^index.
bool bitAt(const BigNumber& n, int64_t index) {
    const int64_t limb = index / 32;
    return limb < n.size && ((n.limbs[limb] >> (index % 32)) & 1u) != 0;
}

// Any bit of weight below 2^index.
bool anyBitBelow(const BigNumber& n, int64_t index) {
    const int64_t whole = std::min<int64_t>(index / 32, n.size);
    for (int64_t i = 0; i < whole; ++i) {
        if (n.limbs[i] != 0) {
            return true;
        }
    }
    const int part = static_cast<int>(index % 32);
    return part != 0 && whole < n.size && (n.limbs[whole] & ((1u << part) - 1)) != 0;
}

// n := n / 2^bits, the bits shifted out dropped
void shiftRight(BigNumber& n, int64_t bits) {
    const int64_t limbShift = bits / 32;
    const int bitShift = static_cast<int>(bits % 32);
    if (limbShift >= n.size) {
        n.size = 0;
        return;
    }
    const int newSize = n.size - static_cast<int>(limbShift);
    for (int i = 0; i < newSize; ++i) {
        const uint32_t low = n.limbs[i + limbShift];
        const uint32_t high = i + limbShift + 1 < n.size ? n.limbs[i + limbShift + 1] : 0;
        n.limbs[i] = bitShift == 0 ? low : (low >> bitShift) | (high << (32 - bitShift));
    }
    n.size = newSize;
    dropHighZeros(n);
}

// n := n / divisor; returns the remainder
uint32_t divide(BigNumber& n, uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = n.size - 1; i >= 0; --i) {
        const uint64_t part = (remainder << 32) | n.limbs[i];
        n.limbs[i] = static_cast<uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    dropHighZeros(n);
    return static_cast<uint32_t>(remainder);
}

// The bits of the value of the format nearest to numerator / denominator * 2^binaryExponent
// (a positive number), ties to even: infinity above the largest finite value, the
// subnormals and zero below the smallest normal one.
uint64_t nearestBits(BigNumber& numerator, BigNumber& denominator, int64_t binaryExponent,
                     const BinaryFormat& format) {
    const int significandBits = format.significandBits;
    // The number lies in [2^(magnitude - 1), 2^(magnitude + 1)).
    const int64_t magnitude = bitLength(numerator) - bitLength(denominator) + binaryExponent;
    if (magnitude - 1 >= format.limitExponent) {
        return format.infinityBits;
    }
    if (magnitude + 1 <= format.lowestExponent - 1) {
        return 0;  // below half the smallest subnormal
    }
    // The result is quotient * 2^exponent with a full quotient (53 bits for a double), or
    // a shorter one where the exponent cannot go lower (a subnormal).
    int64_t exponent = std::max(magnitude - significandBits, format.lowestExponent);
    const int64_t scale = exponent - binaryExponent;
    if (scale >= 0) {
        shiftLeft(denominator, scale);
    } else {
        shiftLeft(numerator, -scale);
    }
    BigNumber step = denominator;
    shiftLeft(step, significandBits);
    if (compare(numerator, step) >= 0) {  // a quotient one bit too long: one bit less
        shiftLeft(denominator, 1);
        ++exponent;
    }
    // Long division, one quotient bit at a time; the numerator keeps the remainder.
    uint64_t quotient = 0;
    step = denominator;
    shiftLeft(step, significandBits - 1);
    for (int bit = significandBits - 1; bit >= 0; --bit) {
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
    // A full quotient brings its own leading 1 into the exponent field; a subnormal's
    // shorter one leaves the exponent field 0.
    const uint64_t bits =
        (static_cast<uint64_t>(exponent - format.lowestExponent) << (significandBits - 1)) +
        quotient;
    return std::min(bits, format.infinityBits);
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

uint64_t decimalBits(DigitRun& run, int64_t exponent, const BinaryFormat& format) {
    if (run.significand.size == 0) {
        return 0;
    }
    // value = significand * 10^power, and 10^(digits - 1 + power) <= value < 10^(digits +
    // power). Beyond these bounds the result is clear; within them the numbers stay small.
    const int64_t power = saturatedSum(run.scale, exponent);
    if (run.significantDigits - 1 + power >= format.decimalOverflow) {
        return format.infinityBits;  // a double: at least 1e309
    }
    if (run.significantDigits + power <= format.decimalUnderflow) {
        return 0;  // a double: below 1e-324, less than half the smallest subnormal
    }
    BigNumber denominator;
    denominator.limbs[0] = 1;
    denominator.size = 1;
    if (power >= 0) {
        multiplyByPowerOfTen(run.significand, power);
    } else {
        multiplyByPowerOfTen(denominator, -power);
    }
    return nearestBits(run.significand, denominator, 0, format);
}

uint64_t hexadecimalBits(DigitRun& run, int64_t exponent, const BinaryFormat& format) {
    if (run.significand.size == 0) {
        return 0;
    }
    BigNumber one;
    one.limbs[0] = 1;
    one.size = 1;
    return nearestBits(run.significand, one, saturatedSum(run.scale * 4, exponent), format);
}

// The payload text of "nan(...)" as strtoull reads it with base 0: "0x" and hexadecimal
// digits, "0" and octal digits, or decimal digits, saturating. Nothing unless it is all of
// the text. The payload is the number's low bits, as many as the format has below its
// quiet bit.
uint64_t nanPayload(std::string_view text, const BinaryFormat& format) {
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
    return value & format.nanPayloadMask;
}

bool isNanCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// After "nan": an optional "(" letters, digits, underscores ")".
std::size_t readNan(std::string_view text, std::size_t at, uint64_t& bits,
                    const BinaryFormat& format) {
    bits = format.quietNanBits;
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
    bits |= nanPayload(text.substr(at + 1, close - at - 1), format);
    return close + 1;
}

// Reads the number at the start of text into the format's bits, sign included; the
// number of characters taken, 0 when there is no number.
std::size_t readPrefixBits(std::string_view text, const BinaryFormat& format, uint64_t& result) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    uint64_t bits = 0;
    std::size_t end;  // every way of reading a number below sets it
    if (holdsWord(text, at, "inf")) {
        bits = format.infinityBits;
        end = at + (holdsWord(text, at, "infinity") ? 8 : 3);
    } else if (holdsWord(text, at, "nan")) {
        end = readNan(text, at + 3, bits, format);
    } else {
        DigitRun hexadecimal;
        if (holdsWord(text, at, "0x")) {
            hexadecimal = readDigits(text, at + 2, 16, kKeptHexDigits);
        }
        int64_t exponent = 0;
        if (hexadecimal.hasDigits) {
            end = readExponent(text, hexadecimal.end, 'p', exponent);
            bits = hexadecimalBits(hexadecimal, exponent, format);
        } else {
            // Also "0x" without hexadecimal digits after it: the number is its "0".
            DigitRun decimal = readDigits(text, at, 10, kKeptDecimalDigits);
            if (!decimal.hasDigits) {
                return 0;
            }
            end = readExponent(text, decimal.end, 'e', exponent);
            bits = decimalBits(decimal, exponent, format);
        }
    }
    result = negative ? bits | uint64_t{1} << format.signShift : bits;
    return end;
}

}  // namespace

std::size_t readRealPrefix(std::string_view text, double& value) noexcept {
    uint64_t bits = 0;
    const std::size_t length = readPrefixBits(text, kDouble, bits);
    if (length > 0) {
        value = bitCopy<double>(bits);
    }
    return length;
}

std::size_t readFloatPrefix(std::string_view text, float& value) noexcept {
    uint64_t bits = 0;
    const std::size_t length = readPrefixBits(text, kFloat, bits);
    if (length > 0) {
        value = bitCopy<float>(static_cast<uint32_t>(bits));
    }
    return length;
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

void appendFixedReal(std::string& out, double value, int decimals) {
    const uint64_t bits = bitCopy<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int64_t exponentField = static_cast<int64_t>(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (exponentField == 0x7FF) {
        out += negative ? "-" : "";
        out += fraction != 0 ? "nan" : "inf";
        return;
    }
    // |value| = significand * 2^exponent; times 10^decimals, rounded to a whole number.
    const uint64_t significand = exponentField == 0 ? fraction : fraction | uint64_t{1} << 52;
    const int64_t exponent = (exponentField == 0 ? 1 : exponentField) - 1075;
    constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
    const uint32_t power = kPowers[decimals];
    char digits[kFixedTextDigits];
    char* first = digits + sizeof digits;
    int written = 0;
    if (exponent < 0 && exponent > -64 && significand <= UINT64_MAX / power) {
        // The values the tools write: the scaled number fits 64 bits, and the rounding is
        // a look at the bits shifted out.
        const uint64_t product = significand * power;
        const int shift = static_cast<int>(-exponent);
        uint64_t rounded = product >> shift;
        const uint64_t rest = product & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0)) {
            ++rounded;
        }
        do {
            *--first = static_cast<char>('0' + rounded % 10);
            rounded /= 10;
            ++written;
        } while (rounded != 0 || written <= decimals);
    } else {
        BigNumber scaled;
        scaled.limbs[0] = static_cast<uint32_t>(significand);
        scaled.limbs[1] = static_cast<uint32_t>(significand >> 32);
        scaled.size = 2;
        dropHighZeros(scaled);
        multiplyAdd(scaled, power, 0);
        if (exponent >= 0) {
            shiftLeft(scaled, exponent);
        } else {
            const bool half = bitAt(scaled, -exponent - 1);
            const bool aboveHalf = anyBitBelow(scaled, -exponent - 1);
            shiftRight(scaled, -exponent);
            if (half && (aboveHalf || bitAt(scaled, 0))) {
                multiplyAdd(scaled, 1, 1);
            }
        }
        // The digits from the lowest, nine at a time; at least one before the point.
        while (scaled.size > 0 || written <= decimals) {
            uint32_t chunk = divide(scaled, 1000000000u);
            for (int i = 0; i < 9 && (scaled.size > 0 || chunk != 0 || written <= decimals); ++i) {
                *--first = static_cast<char>('0' + chunk % 10);
                chunk /= 10;
                ++written;
            }
        }
    }
    const std::size_t whole = static_cast<std::size_t>(written - decimals);
    if (negative) {
        out += '-';
    }
    out.append(first, whole);
    if (decimals > 0) {
        out += '.';
        out.append(first + whole, static_cast<std::size_t>(decimals));
    }
}

std::string fixedRealText(double value, int decimals) {
    std::string text;
    appendFixedReal(text, value, decimals);
    return text;
}

}  // namespace velkor
