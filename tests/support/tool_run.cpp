#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace velkor::testing {

namespace {

// Runs a shell command line whose streams go to files of a folder of its own.
ToolRun runWithStreamsIn(const TempFolder& streams, const std::string& line) {
    const int status = std::system(line.c_str());
    ToolRun run;
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(streams / "out");
    run.err = readFile(streams / "err");
    return run;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& command,
                const std::vector<std::string>& environment,
                const std::filesystem::path& workingFolder) {
    const TempFolder streams;
    std::string line;
    // Appended piece by piece: GCC 12 at -O3 warns falsely on `"literal" + std::string&&`.
    if (!workingFolder.empty()) {
        line.append("cd ").append(shellQuoted(workingFolder.string())).append(" && ");
    }
    line += "env";
    for (const std::string& change : environment) {
        if (change.front() == '-') {
            line.append(" -u ").append(shellQuoted(change.substr(1)));
        } else {
            line.append(" ").append(shellQuoted(change));
        }
    }
    for (const std::string& word : command) {
        line.append(" ").append(shellQuoted(word));
    }
    line += " <" + shellQuoted("/dev/null") + " >" + shellQuoted((streams / "out").string()) +
            " 2>" + shellQuoted((streams / "err").string());
    return runWithStreamsIn(streams, line);
}

ToolRun runToolLine(const std::filesystem::path& folder, const std::string& commandLine) {
    const TempFolder streams;
    // A redirection in the command line itself comes after the group's, and wins.
    const std::string line = "cd " + shellQuoted(folder.string()) + " && { " + commandLine +
                             "\n} >" + shellQuoted((streams / "out").string()) + " 2>" +
                             shellQuoted((streams / "err").string());
    return runWithStreamsIn(streams, line);
}

bool wineFailedToStart(const ToolRun& run) {
    if (run.exitCode == 0 || !run.out.empty()) {
        return false;
    }
    std::istringstream lines(run.err);
    std::string line;
    bool afterWineLine = false;
    while (std::getline(lines, line)) {
        // Wine continues a message of its own on indented lines.
        const bool continued =
            afterWineLine && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (line.rfind("wine", 0) != 0 && !continued) {
            return false;
        }
        afterWineLine = true;
    }
    return true;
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
