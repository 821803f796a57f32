// A tool run as a separate process, with its exit code and what it printed on each stream;
// and the checks every tool's help text must pass.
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

// Runs command (the program, then its arguments, never through a shell's word splitting)
// with the environment changes applied: "NAME=VALUE" sets a variable, "-NAME" removes it.
// An empty workingFolder keeps this process's.
ToolRun runTool(const std::vector<std::string>& command,
                const std::vector<std::string>& environment = {},
                const std::filesystem::path& workingFolder = {});

// Runs the shell command line with folder as its working directory. The streams are kept
// outside the folder, so that the folder holds only what the tool left there.
ToolRun runToolLine(const std::filesystem::path& folder, const std::string& commandLine);

// True when the run ended as Wine, on a loaded machine, now and then fails to start a
// program (about once in a thousand starts): a failure with nothing on the standard output,
// and on the standard error nothing or only Wine's own lines ("wine client error:0:
// recvmsg: Connection reset by peer"; "wine: a wine server seems to be running, but I
// cannot connect to it." with its indented advice). Our tools' own messages start with
// their names.
bool wineFailedToStart(const ToolRun& run);

// The first line of a help text whose option or argument has its description wrapped onto
// a line of its own, or empty when every one has its description on its line.
std::string wrappedHelpLine(const std::string& help);

}  // namespace velkor::testing
