// The project's conversion of real value texts, held to glibc's strtod in the "C" locale:
// the same number of characters taken and the same bits, over the table of hard cases and
// over many doubles written out in the ways people and programs write them (where glibc
// itself misses the nearest double, the nearest double: see glibc_strtod.h). Floats are
// held to glibc's strtof alike, and the fixed-notation texts to the standard library's
// std::to_chars.
#include "settings/real_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <charconv>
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

// Floats: the same texts, the same characters taken and the same bits as glibc's strtof,
// which rounds once to the nearest float. Texts near the point halfway between two floats
// are where a reading through a double would round twice and miss.
::testing::AssertionResult readsAsGlibcStrtof(const std::string& text) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    const float expected = ::strtof_l(text.c_str(), &end, cLocale);
    const auto expectedLength = static_cast<std::size_t>(end - text.c_str());
    float actual = -1234.5f;
    const std::size_t length = readFloatPrefix(text, actual);
    const float wanted = expectedLength > 0 ? expected : -1234.5f;
    if (length == expectedLength &&
        std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(wanted)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << quotedText(text) << ": took " << length << " characters, bits " << std::hex
           << std::bit_cast<uint32_t>(actual) << "; glibc took " << std::dec << expectedLength
           << ", bits " << std::hex << std::bit_cast<uint32_t>(wanted);
}

TEST(RealText, FloatsReadAsGlibcStrtofReadsThem) {
    const std::vector<RealTextCase> table =
        readRealTextTable(std::string(VELKOR_TEST_DATA) + "/real-texts.txt");
    for (const RealTextCase& row : table) {
        EXPECT_TRUE(readsAsGlibcStrtof(row.text)) << "table line " << row.line;
    }
    std::mt19937 random(20261101);
    char text[200];
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        const int precision = static_cast<int>(random() % 12);
        switch (i % 4) {
            case 0:
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
                break;
            case 1:
                std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
                break;
            case 2:
                std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
                break;
            default:
                std::snprintf(text, sizeof text, "%.*f", precision, static_cast<double>(value));
        }
        ASSERT_TRUE(readsAsGlibcStrtof(text));
        if (std::isfinite(value) && std::fabs(value) < 3e38f) {
            // Halfway to the next float, exactly and a hair to either side.
            const double halfway = (static_cast<double>(value) +
                                    static_cast<double>(std::nextafter(value, INFINITY))) /
                                   2;  // exact in a double
            std::snprintf(text, sizeof text, "%.120e", halfway);
            ASSERT_TRUE(readsAsGlibcStrtof(text));
            for (double side : {-INFINITY, INFINITY}) {
                std::snprintf(text, sizeof text, "%.25e", std::nextafter(halfway, side));
                ASSERT_TRUE(readsAsGlibcStrtof(text));
            }
        }
    }
    const std::string alphabet = "0123456789.eE+-xXpPafinINtyAN() \t";
    for (int i = 0; i < 100000; ++i) {
        std::string shortText;
        for (std::size_t length = random() % 12; length > 0; --length) {
            shortText += alphabet[random() % alphabet.size()];
        }
        ASSERT_TRUE(readsAsGlibcStrtof(shortText));
    }
}

// Fixed notation: the text std::to_chars writes, for doubles of any bits at every number
// of decimals, for values of the size the tools write, and for the exact halfway points
// where the rounding goes to the even digit.
::testing::AssertionResult writesAsToChars(double value, int decimals) {
    char expected[400];
    const auto end = std::to_chars(expected, expected + sizeof expected, value,
                                   std::chars_format::fixed, decimals);
    const std::string wanted(expected, end.ptr);
    std::string actual = "prefix ";
    appendFixedReal(actual, value, decimals);
    if (actual == "prefix " + wanted && fixedRealText(value, decimals) == wanted) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << bitsText(value) << " with " << decimals
                                         << " decimals: " << actual << ", to_chars " << wanted;
}

TEST(FixedRealText, WritesWhatToCharsWrites) {
    std::mt19937_64 random(1729);
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(random() % 10);
        ASSERT_TRUE(writesAsToChars(std::bit_cast<double>(random()), decimals));
        const double sized = std::ldexp(static_cast<double>(random() >> 11), -53) *
                             std::pow(10.0, static_cast<double>(random() % 12) - 3.0);
        ASSERT_TRUE(writesAsToChars(i % 2 == 0 ? sized : -sized, decimals));
        const double halfway = static_cast<double>(random() % 1000000) / 2048.0;
        ASSERT_TRUE(writesAsToChars(halfway, 3));
        ASSERT_TRUE(writesAsToChars(static_cast<double>(random() % 100000) / 20.0, 1));
    }
    for (double value :
         {0.0, -0.0, 0.5, 1.5, 2.5, -0.0004, 0.0005, 0.0015, 1e-300, 5e-324, 1.7976931348623157e308,
          -1.7976931348623157e308, 4503599627370495.5, 9007199254740993.0, double{INFINITY},
          -double{INFINITY}, double{NAN}, -double{NAN}}) {
        for (int decimals = 0; decimals <= 9; ++decimals) {
            EXPECT_TRUE(writesAsToChars(value, decimals));
        }
    }
}

}  // namespace
}  // namespace velkor::testing
