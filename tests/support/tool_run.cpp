#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace velkor::testing {

ToolOutcome runTool(const std::filesystem::path& folder, const std::string& commandLine) {
    const TempFolder streams;
    // A redirection in the command line itself comes after the group's, and wins.
    const std::string command = "cd " + shellQuoted(folder.string()) + " && { " + commandLine +
                                "\n} >" + shellQuoted((streams / "out").string()) + " 2>" +
                                shellQuoted((streams / "err").string());
    const int status = std::system(command.c_str());
    ToolOutcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readFile(streams / "out");
    outcome.err = readFile(streams / "err");
    return outcome;
}

std::string wrappedHelpLine(const std::string& help) {
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        // An entry's line starts with two blanks, its name, then blanks and the description.
        const bool entry = line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ';
        const bool described = line.find("  ", 2) != std::string::npos &&
                               line.find_first_not_of(' ', line.find("  ", 2)) != std::string::npos;
        // A description wrapped onto a line of its own starts far to the right.
        const bool wrapped = line.rfind("          ", 0) == 0;
        if ((entry && !described) || wrapped) {
            return line;
        }
    }
    return {};
}

}  // namespace velkor::testing
