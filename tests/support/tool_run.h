// A tool run as a separate process, with its arguments, in a changed environment, and
// what it printed on each of its streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::testing {

struct ToolRun {
    int exitCode = -1;  // -1 when it did not end by itself
    std::string out;
    std::string err;
};

// Runs command (the program, then its arguments) with the environment changes applied:
// "NAME=VALUE" sets a variable, "-NAME" removes it. An empty workingFolder keeps this
// process's.
ToolRun runTool(const std::vector<std::string>& command,
                const std::vector<std::string>& environment = {},
                const std::filesystem::path& workingFolder = {});

}  // namespace velkor::testing
