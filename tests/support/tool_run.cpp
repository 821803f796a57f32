#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace velkor::testing {

ToolRun runTool(const std::vector<std::string>& command,
                const std::vector<std::string>& environment,
                const std::filesystem::path& workingFolder) {
    const TempFolder streams;
    std::string line;
    if (!workingFolder.empty()) {
        line += "cd " + shellQuoted(workingFolder.string()) + " && ";
    }
    line += "env";
    for (const std::string& change : environment) {
        line += change.front() == '-' ? " -u " + shellQuoted(change.substr(1))
                                      : " " + shellQuoted(change);
    }
    for (const std::string& word : command) {
        line += " " + shellQuoted(word);
    }
    line += " <" + shellQuoted("/dev/null") + " >" + shellQuoted((streams / "out").string()) +
            " 2>" + shellQuoted((streams / "err").string());
    const int status = std::system(line.c_str());
    ToolRun run;
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(streams / "out");
    run.err = readFile(streams / "err");
    return run;
}

}  // namespace velkor::testing
