// Shared by the velkor-sim tests: the example scenarios as the tests find them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim::testing {

inline std::string examplePath(const std::string& name) {
    return std::string(VELKOR_EXAMPLES_DIR) + "/" + name;
}

inline Scenario readExample(const std::string& name) {
    const ReadResult read = readScenarioFile(examplePath(name));
    if (!read.scenario) {
        ADD_FAILURE() << read.error;
        return Scenario{};
    }
    return *read.scenario;
}

}  // namespace velkor::sim::testing
