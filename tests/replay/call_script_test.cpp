// The call-script reader: the settings file lines it takes as they stand, the calls and
// whole scripts it reads back from what the recorder writes, and real numbers read and written as
// the standard library's std::from_chars and std::to_chars read and write floats.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/call_script.h"

namespace velkor::script {
namespace {

// Hands script text to parseCallScript and checks the ParseResult, whose error is empty when the
// script was read. Settings file lines are held to hand-written pairs, while calls and whole
// scripts go out through formatCall and callScriptText and must come back unchanged. For reals,
// formatShortestReal and the speed read from an Elapse line are held to the standard library, on
// chosen edge cases and on random values. The random engines have fixed seeds, so a failing value
// turns up again on the next run.
struct FileLineCase {
    const char* scriptLine;
    const char* fileLine;
};

class SettingsFileLine : public ::testing::TestWithParam<FileLineCase> {};

TEST_P(SettingsFileLine, IsEverythingAfterTheBlankThatEndsTheKeyword) {
    // The newline added here makes the case "module-ini x\r" a line that ends in CRLF, whose \r
    // must not reach the settings line.
    const ParseResult parsed = parseCallScript(std::string(GetParam().scriptLine) + "\nLoad\n");
    ASSERT_EQ(parsed.error, "");
    // Asserted, not just expected, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.script.moduleIni.has_value());
    EXPECT_EQ(*parsed.script.moduleIni, std::vector<std::string>{GetParam().fileLine});
    // The two settings files are kept apart: a script without a cwd-ini line leaves cwdIni without
    // a value, which is not the same as an empty list of lines.
    EXPECT_FALSE(parsed.script.cwdIni.has_value());
}

// Just one blank or tab ends the keyword and the rest belongs to the line: of the three blanks
// after module-ini in the second case, two stay in front of PMaxspeed. Blanks before the keyword
// are dropped, and a bare keyword stands for an empty line, not for an error.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileLine,
    ::testing::Values(FileLineCase{"module-ini [DATA]", "[DATA]"},
                      FileLineCase{"module-ini   PMaxspeed = 90  ", "  PMaxspeed = 90  "},
                      FileLineCase{"  module-ini PEnabled=0", "PEnabled=0"},
                      FileLineCase{"\tmodule-ini\tDIR=1", "DIR=1"}, FileLineCase{"module-ini ", ""},
                      FileLineCase{"module-ini", ""}, FileLineCase{"module-ini x\r", "x"}));

TEST(CallScriptReader, SettingsFileLinesAfterTheFirstCallAreRefused) {
    const ParseResult parsed = parseCallScript("Load\ncwd-ini [DATA]\n");
    EXPECT_EQ(parsed.error.rfind("line 2: ", 0), 0u) << parsed.error;
}

TEST(CallScriptReader, FormattedCallsReadBackToTheSameCalls) {
    std::vector<Call> calls;
    // Elapse writes only a real and a number, so its signal and optional are given as 0 here,
    // which is what the reader must leave in them for the comparison to hold.
    auto add = [&](CallName name, int32_t number, float real, int32_t signal, int32_t optional) {
        Call call{name};
        call.number = number;
        call.real = real;
        call.signal = signal;
        call.optional = optional;
        calls.push_back(call);
    };
    // The smallest subnormal float, which reads back as 0 if subnormals are flushed anywhere on
    // the way.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The smallest int32_t has no positive counterpart, so a reader that takes the digits as an
    // int32_t and negates afterwards would overflow on it.
    add(CallName::Elapse, std::numeric_limits<int32_t>::min(), 0.1f, 0, 0);
    add(CallName::Elapse, 7, -std::numeric_limits<float>::infinity(), 0, 0);
    add(CallName::Elapse, 7, tiny, 0, 0);
    add(CallName::SetBeaconData, 27, 430.5f, 255, std::numeric_limits<int32_t>::min());
    add(CallName::SetSignal, -1, 0.0f, 0, 0);
    add(CallName::DoorOpen, 0, 0.0f, 0, 0);
    std::string text;
    for (const Call& call : calls) {
        text += formatCall(call) + "\n";
    }
    const ParseResult parsed = parseCallScript(text);
    ASSERT_EQ(parsed.error, "");
    // The loop indexes the parsed calls by the position in calls, so the sizes have to agree
    // first.
    ASSERT_EQ(parsed.script.calls.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& read = parsed.script.calls[i];
        EXPECT_EQ(read.name, calls[i].name) << text;
        EXPECT_EQ(read.number, calls[i].number) << text;
        EXPECT_EQ(read.signal, calls[i].signal) << text;
        EXPECT_EQ(read.optional, calls[i].optional) << text;
        // Comparing bits tells -0 from 0, which == on floats would let pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(read.real), std::bit_cast<uint32_t>(calls[i].real))
            << text;
    }
}

// A whole script as velkor-sim records one: both settings files' lines as they stand, blanks
// and an empty line among them, and the calls after them.
TEST(CallScriptReader, AScriptsTextReadsBackToTheSameScript) {
    CallScript script;
    // The blanks around PMaxspeed and the empty last line must survive, as the lines are taken as
    // they stand and not trimmed.
    script.moduleIni = std::vector<std::string>{"[DATA]", "  PMaxspeed = 90 ", ""};
    script.cwdIni = std::vector<std::string>{"[ATS]", "PEnabled=0"};
    script.calls = {elapseCall(12.5f, 30000), Call{CallName::KeyDown, 2}};
    const ParseResult parsed = parseCallScript(callScriptText(script));
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.script.moduleIni, script.moduleIni);
    EXPECT_EQ(parsed.script.cwdIni, script.cwdIni);
    ASSERT_EQ(parsed.script.calls.size(), 2u);
    // Compared as text, so only what formatCall writes for a call counts here.
    EXPECT_EQ(formatCall(parsed.script.calls[0]), formatCall(script.calls[0]));
    EXPECT_EQ(formatCall(parsed.script.calls[1]), formatCall(script.calls[1]));
}

TEST(CallScriptReader, NaNSpeedReadsAsNaN) {
    const ParseResult parsed = parseCallScript("Elapse nan 100\n");
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(std::isnan(parsed.script.calls.at(0).real));
}

// The shortest text, in plain or scientific notation, is that of std::to_chars for every
// float but NaN (always "nan" in a script).
TEST(CallScriptReals, ShortestTextIsWhatToCharsWrites) {
    std::vector<float> values;
    std::mt19937 random(4242);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern can come up, so NaNs, infinities and subnormals are among these values,
        // most of them very large or very small.
        values.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
        // Multiples of 1/64 below 312500, sizes at which plain notation is often the shorter one.
        values.push_back(static_cast<float>(random() % 20000000) / 64.0f);
    }
    // From the smallest subnormal, 2^-149, to the largest power of two a float holds. At a power
    // of two the next float below is usually nearer than the next above, a special case when
    // looking for the shortest digits.
    for (int exponent = -149; exponent <= 127; ++exponent) {
        values.push_back(std::ldexp(1.0f, exponent));
    }
    // Values around the change of notation, where the shorter text wins: 1e5f is "1e+05", five
    // characters against six for "100000", while 123456 stays plain because "1.23456e+05" is
    // longer.
    for (float value : {0.0f, -0.0f, 1e5f, 1e6f, 123456.0f, 4762771968.0f, 1e-5f, 0.0001f,
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
        values.push_back(value);
    }
    for (float value : values) {
        if (std::isnan(value)) {
            EXPECT_EQ(formatShortestReal(value), "nan");
            continue;
        }
        char text[64];
        // std::to_chars writes no terminating null, so the string is built from the end pointer it
        // returns.
        const auto end = std::to_chars(text, text + sizeof text, value);
        ASSERT_EQ(formatShortestReal(value), std::string(text, end.ptr))
            << std::bit_cast<uint32_t>(value);
    }
}

// The same for doubles, which a scenario velkor-sim check writes holds; beyond 64 bits a
// whole number is its shortest digits and zeros, which read back to the same double.
TEST(CallScriptReals, ShortestDoubleTextReadsBackAndIsWhatToCharsWrites) {
    std::vector<double> values;
    std::mt19937_64 random(4242);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(std::bit_cast<double>(static_cast<uint64_t>(random())));
        values.push_back(static_cast<double>(random() % 2000000000) / 1000.0);
    }
    for (double value : {0.0, -0.0, 0.1 * 3, 80.0 * 1.2, 1e19, 12345678901234567e3, 1e-5,
                         std::numeric_limits<double>::max()}) {
        values.push_back(value);
    }
    for (double value : values) {
        // A NaN is unequal even to itself, so the comparison after reading back could not hold.
        if (std::isnan(value)) {
            continue;
        }
        const std::string shortest = formatShortestReal(value);
        // This comparison takes -0 for 0; the one with std::to_chars below tells their texts
        // apart.
        EXPECT_EQ(std::strtod(shortest.c_str(), nullptr), value) << shortest;
        // 12345678901234567e3 is about 1.2e19 and so is only held to reading back, as are 1e19
        // itself and the infinities.
        if (std::fabs(value) < 1e19) {
            char text[64];
            const auto end = std::to_chars(text, text + sizeof text, value);
            ASSERT_EQ(shortest, std::string(text, end.ptr)) << std::bit_cast<uint64_t>(value);
        }
    }
}

// What std::from_chars makes of a text as a float (general format, after one '+' that the
// scripts allow), or nothing when it refuses the text or leaves part of it.
std::optional<float> fromCharsReading(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would lose its plus and be read as -5. A second plus needs no
        // check, since std::from_chars refuses it.
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    float value = 0.0f;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // An error covers texts without a number and values out of range, such as 1e39. The end
    // pointer catches a partial reading: of "0x10" the general format takes only the 0.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

::testing::AssertionResult speedReadsAsFromChars(const std::string& text) {
    const std::optional<float> expected = fromCharsReading(text);
    const ParseResult parsed = parseCallScript("Elapse " + text + " 100\n");
    const bool read = parsed.error.empty();
    // Both readers must agree on what to refuse too, so a text that only one of them takes is a
    // failure.
    if (read != expected.has_value()) {
        return ::testing::AssertionFailure()
               << "'" << text << "': " << (read ? "read" : parsed.error) << "; from_chars "
               << (expected ? "reads it" : "refuses it");
    }
    // Bits are compared because == would never hold for a NaN and would take -0 for 0.
    if (read && std::bit_cast<uint32_t>(parsed.script.calls.at(0).real) !=
                    std::bit_cast<uint32_t>(*expected)) {
        return ::testing::AssertionFailure()
               << "'" << text << "': bits " << std::hex
               << std::bit_cast<uint32_t>(parsed.script.calls.at(0).real) << ", from_chars "
               << std::bit_cast<uint32_t>(*expected);
    }
    return ::testing::AssertionSuccess();
}

TEST(CallScriptReals, SpeedsReadAsFromCharsReadsThem) {
    // Some of these sit on either side of a rounding limit. 3.40282356e38 still rounds to the
    // largest float, while 3.4028236e38 is past the halfway point to 2^128. Half the smallest
    // subnormal is about 7.006e-46, so 7.1e-46 rounds up to it and 7e-46 rounds to zero. The
    // exponent 4294967296 is 2^32, which becomes 0 if it wraps in 32 bits.
    for (const char* text : {"0",
                             "-0",
                             "+0",
                             "+5",
                             "++5",
                             "+-5",
                             "-+5",
                             "--5",
                             "5.",
                             ".5",
                             ".",
                             "-.",
                             "1e",
                             "1e+",
                             "1e-3",
                             "1E3",
                             "0x10",
                             "0X1p3",
                             "-0x1",
                             "inf",
                             "-inf",
                             "+INF",
                             "Infinity",
                             "infin",
                             "nan",
                             "-nan",
                             "NaN(123)",
                             "nan(0x1f)",
                             "nan(",
                             "nan()",
                             "1e38",
                             "3.4028235e38",
                             "3.40282356e38",
                             "3.4028236e38",
                             "1e39",
                             "-1e39",
                             "1e-38",
                             "1.4e-45",
                             "7.1e-46",
                             "7e-46",
                             "1e-46",
                             "1e-50",
                             "0e-999",
                             "0.000e999999",
                             "00000000000000000001e-46",
                             "1e-4294967296",
                             "1e4294967296",
                             "\v5",
                             "\f5",
                             "5\r\r",
                             "\x01"}) {
        EXPECT_TRUE(speedReadsAsFromChars(text));
    }
    std::mt19937 random(99);
    // Room for the longest text: a sign, 39 digits, a point and 11 decimals make 52 characters.
    char text[80];
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // Few digits give texts that lie between two floats, so the rounding of the reader is
        // tested as well.
        const int precision = static_cast<int>(random() % 12);
        std::snprintf(text, sizeof text, i % 2 == 0 ? "%.*e" : "%.*f", precision,
                      static_cast<double>(value));
        ASSERT_TRUE(speedReadsAsFromChars(text));
    }
    // The characters of numbers, hexadecimal prefixes, inf and nan. There is no blank among them,
    // since a blank would split the text into two arguments of Elapse.
    const std::string alphabet = "0123456789.eE+-xXinfaINFA()";
    for (int i = 0; i < 100000; ++i) {
        std::string shortText;
        for (std::size_t length = 1 + random() % 10; length > 0; --length) {
            shortText += alphabet[random() % alphabet.size()];
        }
        ASSERT_TRUE(speedReadsAsFromChars(shortText));
    }
}

}  // namespace
}  // namespace velkor::script
