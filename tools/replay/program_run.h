// Starting another program with an argument vector (never through a shell, so no path or
// argument is ever read as a command), in an environment and a folder of the caller's
// choice, with its output going to files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::replay {

struct ProgramRun {
    // How the program ended: its exit code, 128 + the signal that ended it, or -1 when it
    // did not start (then errorNumber and error say why).
    int status = -1;
    int errorNumber = 0;
    std::string error;
};

struct ProgramStart {
    std::vector<std::string> arguments;    // the program's path first
    std::vector<std::string> environment;  // NAME=VALUE, the whole environment
    std::filesystem::path workingFolder;
    std::filesystem::path outputFile;  // standard output; standard input is /dev/null
    std::filesystem::path errorFile;   // standard error; the same file: both in one
};

// Runs the program and waits for it to end.
ProgramRun runProgram(const ProgramStart& start);

// The environment of this process, as NAME=VALUE texts.
std::vector<std::string> currentEnvironment();

// The environment with NAME set to value (added or replaced).
void setVariable(std::vector<std::string>& environment, const std::string& name,
                 const std::string& value);
// The environment without NAME.
void removeVariable(std::vector<std::string>& environment, const std::string& name);

}  // namespace velkor::replay
