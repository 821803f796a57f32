// The project's conversion of real value texts as this Windows build compiled it, held to
// what glibc's strtod gives on Linux for every text of the hard-case table: the same number
// of characters taken and the same bits.
//
//   velkor_real_text_windows_test --table=real-texts.txt --expected=FILE
//
// FILE holds one line "LINE LENGTH BITS" per text, as velkor_real_text_reference --table
// prints it on Linux.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "settings/real_text.h"
#include "support/real_text_table.h"

using namespace velkor;

namespace {

std::string tablePath;
std::string expectedPath;

struct Expected {
    std::size_t length = 0;
    std::string bits;
};

void everyTextReadsAsGlibcReadsIt() {
    const std::vector<testing::RealTextCase> table = testing::readRealTextTable(tablePath);
    std::map<int, Expected> expected;
    std::ifstream file(expectedPath);
    int line = 0;
    Expected reading;
    while (file >> line >> reading.length >> reading.bits) {
        expected[line] = reading;
    }
    REQUIRE(!table.empty());
    CHECK_EQ(expected.size(), table.size(), "one expected reading per text of " << tablePath);
    for (const testing::RealTextCase& row : table) {
        const check::Context context("table line " + std::to_string(row.line) + ": " +
                                     testing::quotedText(row.text));
        const auto found = expected.find(row.line);
        REQUIRE(found != expected.end(), "no expected reading in " << expectedPath);
        double value = 0.0;
        const std::size_t length = readRealPrefix(row.text, value);
        CHECK_EQ(length, found->second.length);
        CHECK_EQ(testing::bitsText(value), found->second.bits);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--table=", 0) == 0) {
            tablePath = argument.substr(8);
        } else if (argument.rfind("--expected=", 0) == 0) {
            expectedPath = argument.substr(11);
        }
    }
    if (tablePath.empty() || expectedPath.empty()) {
        std::fprintf(stderr, "usage: %s --table=FILE --expected=FILE\n", argv[0]);
        return 2;
    }
    return check::runTests({{"EveryTextReadsAsGlibcReadsIt", everyTextReadsAsGlibcReadsIt}});
}
