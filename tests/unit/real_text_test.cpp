// The project's conversion of real value texts, held to glibc's strtod in the "C" locale:
// the same number of characters taken and the same bits, over the table of hard cases and
// over many doubles written out in the ways people and programs write them (where glibc
// itself misses the nearest double, the nearest double: see glibc_strtod.h).
#include "settings/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/glibc_strtod.h"
#include "support/real_text_table.h"

namespace velkor::testing {
namespace {

constexpr double kUntouched = -1234.5;

struct Reading {
    std::size_t length = 0;
    double value = kUntouched;
};

Reading glibcReading(const std::string& text) {
    Reading reading;
    char* end = nullptr;
    const double value = glibcStrtod(text.c_str(), &end);
    reading.length = static_cast<std::size_t>(end - text.c_str());
    if (reading.length > 0) {
        reading.value = value;
    }
    return reading;
}

Reading ourReading(const std::string& text) {
    Reading reading;
    reading.length = readRealPrefix(text, reading.value);
    return reading;
}

// Failures show the text and both answers, bit for bit.
::testing::AssertionResult readsAsGlibc(const std::string& text) {
    const Reading expected = glibcReading(text);
    const Reading actual = ourReading(text);
    if (actual.length == expected.length &&
        std::bit_cast<uint64_t>(actual.value) == std::bit_cast<uint64_t>(expected.value)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << quotedText(text) << ": took " << actual.length << " characters, bits "
           << bitsText(actual.value) << "; glibc took " << expected.length << ", bits "
           << bitsText(expected.value);
}

TEST(RealText, EveryHardCaseReadsAsGlibcReadsIt) {
    const std::vector<RealTextCase> table =
        readRealTextTable(std::string(VELKOR_TEST_DATA) + "/real-texts.txt");
    ASSERT_FALSE(table.empty());
    for (const RealTextCase& row : table) {
        EXPECT_TRUE(readsAsGlibc(row.text)) << "table line " << row.line;
    }
}

// A settings value changes only for a text that is wholly a number: strtod takes all of it.
TEST(RealText, OnlyAWholeNumberIsAValue) {
    const std::vector<RealTextCase> table =
        readRealTextTable(std::string(VELKOR_TEST_DATA) + "/real-texts.txt");
    for (const RealTextCase& row : table) {
        const Reading glibc = glibcReading(row.text);
        const bool whole = glibc.length > 0 && glibc.length == row.text.size();
        double value = kUntouched;
        EXPECT_EQ(textToReal(row.text, value), whole)
            << "table line " << row.line << ": " << quotedText(row.text);
        EXPECT_EQ(bitsText(value), bitsText(whole ? glibc.value : kUntouched))
            << "table line " << row.line << ": " << quotedText(row.text);
    }
}

// Any double, written as printf writes it: shortest round trip, every precision in
// scientific and general notation, fixed notation, hexadecimal; and the exact point halfway
// to the next double, which must round to the even one of the two.
TEST(RealText, DoublesWrittenInEveryFormReadAsGlibcReadsThem) {
    std::mt19937_64 random(20240611);
    char text[1200];
    for (int i = 0; i < 20000; ++i) {
        // Every exponent alike: the bits are drawn at random, NaNs and infinities included.
        const double value = std::bit_cast<double>(random());
        const int precision = static_cast<int>(random() % 25);
        const char* formats[] = {"%.17g", "%.*e", "%.*g", "%a", "%.*f"};
        const char* format = formats[i % 5];
        if (std::string(format).find('*') != std::string::npos) {
            std::snprintf(text, sizeof text, format, precision, value);
        } else {
            std::snprintf(text, sizeof text, format, value);
        }
        ASSERT_TRUE(readsAsGlibc(text));

        if (std::isfinite(value) && std::abs(value) < 1e300) {
            const long double halfway =
                (static_cast<long double>(value) +
                 static_cast<long double>(std::nextafter(value, INFINITY))) /
                2;  // exact in the 64-bit significand of long double
            std::snprintf(text, sizeof text, "%.780Le", halfway);
            ASSERT_TRUE(readsAsGlibc(text));
            std::snprintf(text, sizeof text, "%.*Le", 16 + precision, halfway);  // close by
            ASSERT_TRUE(readsAsGlibc(text));
        }
    }
}

// Short texts of the characters that numbers are made of, in any order.
TEST(RealText, ShortTextsOfNumberCharactersReadAsGlibcReadsThem) {
    std::mt19937_64 random(7);
    const std::string alphabet = "0123456789.eE+-xXpPafinINtyAN() \t";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        for (std::size_t length = random() % 12; length > 0; --length) {
            text += alphabet[random() % alphabet.size()];
        }
        ASSERT_TRUE(readsAsGlibc(text));
    }
}

}  // namespace
}  // namespace velkor::testing
