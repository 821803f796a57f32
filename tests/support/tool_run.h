// A tool run as a separate process through the shell, in a folder of the test's choosing,
// with its exit code and what it printed on each stream; and the checks every tool's help
// text must pass.
#pragma once

#include <filesystem>
#include <string>

namespace velkor::testing {

struct ToolOutcome {
    int exitCode = -1;  // -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Runs the shell command line with folder as its working directory. The streams are kept
// outside the folder, so that the folder holds only what the tool left there.
ToolOutcome runTool(const std::filesystem::path& folder, const std::string& commandLine);

// The first line of a help text whose option or argument has its description wrapped onto
// a line of its own, or empty when every one has its description on its line.
std::string wrappedHelpLine(const std::string& help);

}  // namespace velkor::testing
