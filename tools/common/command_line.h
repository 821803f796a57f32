// The command-line conventions the CLI11 tools keep: the tool's own name in the usage line
// and, with the subcommand given, before every message, each message one line, --help on the
// standard output with exit code 0, --version with the tool's name and the project's version, an
// unknown option named as one, exit code 2 for a command line that cannot be read, and numbers read
// as decimal only.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <optional>
#include <string>

namespace velkor {

// Call before adding subcommands, which take over the handling of stray arguments.
// exitCodes is the help's last paragraph, one line per code.
void applyToolConventions(CLI::App& app, const std::string& tool, const std::string& exitCodes);

// Parses the command line. Returns the exit code when the tool is to stop here (after
// --help or --version, or with the message for a command line that cannot be read), and
// nothing when it is to go on.
std::optional<int> parseToolCommandLine(CLI::App& app, int argc, const char* const* argv,
                                        std::ostream& out, std::ostream& err);

// The tool's name and the subcommands the command line reached, as the tool's messages
// begin: "velkor-sim check".
std::string reachedCommandName(const CLI::App& app);

// Transforms for options and arguments that take numbers: only decimal texts are numbers
// (a leading 0 is no octal, 0x no hexadecimal, and inf, nan and blanks are refused); an
// integer must fit 32 bits.
CLI::Validator decimalInteger();
CLI::Validator decimalReal();

}  // namespace velkor
