// Any bytes as a velkor-sim scenario: the reader either refuses them with one message that
// names the file, line and column (or, for a table the file lacks, the file and the table),
// or gives a scenario. A short scenario is then run, with the plug-in's own code, to its
// end.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"

using namespace velkor;

namespace {

const std::string kSourceName = "scenario.toml";
// Runs longer than this many frames are read but not run, to keep each input quick.
constexpr int64_t kLongestFuzzedRun = 4000;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "scenario reader: %s: %s\n", what, detail.c_str());
    std::abort();
}

// "scenario.toml:LINE:COLUMN: what is wrong"
bool namesItsPlace(const std::string& error) {
    std::size_t at = kSourceName.size();
    if (error.compare(0, at, kSourceName) != 0) {
        return false;
    }
    for (int number = 0; number < 2; ++number) {
        if (at >= error.size() || error[at] != ':') {
            return false;
        }
        const std::size_t digits = ++at;
        while (at < error.size() && std::isdigit(static_cast<unsigned char>(error[at]))) {
            ++at;
        }
        if (at == digits) {
            return false;
        }
    }
    return error.compare(at, 2, ": ") == 0 && error.size() > at + 2;
}

// "scenario.toml: TABLE: missing: every scenario needs a [TABLE] table ..."
bool namesTheMissingTable(const std::string& error) {
    const std::string prefix = kSourceName + ": ";
    if (error.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::size_t keyEnd = error.find(':', prefix.size());
    if (keyEnd == std::string::npos || keyEnd == prefix.size()) {
        return false;
    }
    const std::string table = error.substr(prefix.size(), keyEnd - prefix.size());
    const std::string expected = ": missing: every scenario needs a [" + table + "] table";
    return error.compare(keyEnd, expected.size(), expected) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sim::ReadResult result = sim::readScenarioText(text, kSourceName);
    if (result.scenario.has_value() == !result.error.empty()) {
        fail("neither a scenario nor an error, or both", result.error);
    }
    if (!result.scenario) {
        if (!namesItsPlace(result.error) && !namesTheMissingTable(result.error)) {
            fail("an error that does not name its place", result.error);
        }
        return 0;
    }
    const sim::Scenario& scenario = *result.scenario;
    if (!scenario.run.untilTime || scenario.run.frameStep <= 0) {
        return 0;
    }
    const int64_t frames =
        (static_cast<int64_t>(*scenario.run.untilTime) - scenario.train.startTime) /
        scenario.run.frameStep;
    if (frames <= kLongestFuzzedRun) {
        sim::runScenario(scenario);
    }
    return 0;
}
