// The call-script reader: the settings file lines it takes as they stand, and the calls it
// reads back from what the recorder writes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/call_script.h"

namespace velkor::script {
namespace {

struct FileLineCase {
    const char* scriptLine;
    const char* fileLine;
};

class SettingsFileLine : public ::testing::TestWithParam<FileLineCase> {};

TEST_P(SettingsFileLine, IsEverythingAfterTheBlankThatEndsTheKeyword) {
    const ParseResult parsed = parseCallScript(std::string(GetParam().scriptLine) + "\nLoad\n");
    ASSERT_EQ(parsed.error, "");
    ASSERT_TRUE(parsed.script.moduleIni.has_value());
    EXPECT_EQ(*parsed.script.moduleIni, std::vector<std::string>{GetParam().fileLine});
    EXPECT_FALSE(parsed.script.cwdIni.has_value());
}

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
    auto add = [&](CallName name, int32_t number, float real, int32_t signal, int32_t optional) {
        Call call{name};
        call.number = number;
        call.real = real;
        call.signal = signal;
        call.optional = optional;
        calls.push_back(call);
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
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
    ASSERT_EQ(parsed.script.calls.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& read = parsed.script.calls[i];
        EXPECT_EQ(read.name, calls[i].name) << text;
        EXPECT_EQ(read.number, calls[i].number) << text;
        EXPECT_EQ(read.signal, calls[i].signal) << text;
        EXPECT_EQ(read.optional, calls[i].optional) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(read.real), std::bit_cast<uint32_t>(calls[i].real))
            << text;
    }
}

TEST(CallScriptReader, NaNSpeedReadsAsNaN) {
    const ParseResult parsed = parseCallScript("Elapse nan 100\n");
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(std::isnan(parsed.script.calls.at(0).real));
}

}  // namespace
}  // namespace velkor::script
