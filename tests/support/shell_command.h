// Running a command line through the shell and taking what it prints, for the test
// programs that drive other programs.
#pragma once

#include <cstdio>
#include <string>

namespace velkor::testing {

// The text as one shell word.
inline std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Runs the command and returns what it printed on its standard output; status is its wait
// status, or -1 when it could not be started.
inline std::string runCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    status = pclose(pipe);
    return output;
}

}  // namespace velkor::testing
