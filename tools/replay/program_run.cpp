/*
 * Runs a child process to its end with posix_spawn and edits environments held as lists of
 * NAME=VALUE texts. runProgram turns a ProgramStart into file actions and null-terminated pointer
 * arrays, spawns, waits, and folds the outcome into one status number. Failures come back in the
 * ProgramRun as an errno value with its text. A caller usually starts from currentEnvironment,
 * adjusts the copy with setVariable and removeVariable, and passes it on, so this process's own
 * environment stays unchanged.
 */
#include "replay/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace velkor::replay {

namespace {

ProgramRun notStarted(int errorNumber) {
    ProgramRun run;
    run.errorNumber = errorNumber;
    run.error = std::strerror(errorNumber);
    return run;
}

// The pointers borrow the strings' own buffers, so the vector of texts must outlive the result and
// stay unmodified. The null at the end is how posix_spawn finds the end of both lists.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The '=' test keeps PATH from matching "PATHEXT=x", and the size test keeps the index inside the
// entry.
bool namesVariable(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

// The file actions that give the program its standard streams and folder.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    int prepare(const ProgramStart& start) {
        constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
        int error =
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (error == 0) {
            error = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO,
                                                     start.outputFile.c_str(), kWrite, 0600);
        }
        // One shared open file has one write position, so both streams append in turn. Opening the
        // same path twice would give two positions, and the streams would overwrite each other.
        if (error == 0 && start.errorFile == start.outputFile) {
            error = posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
        } else if (error == 0) {
            error = posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO,
                                                     start.errorFile.c_str(), kWrite, 0600);
        }
        // The child carries out the actions in the order they were added. With the folder change
        // last, relative output and error paths still count from the caller's folder, whereas a
        // relative program path counts from the new one.
        if (error == 0 && !start.workingFolder.empty()) {
            error = posix_spawn_file_actions_addchdir_np(&actions_, start.workingFolder.c_str());
        }
        return error;
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

ProgramRun runProgram(const ProgramStart& start) {
    if (start.arguments.empty()) {
        return notStarted(EINVAL);
    }
    FileActions actions;
    int error = actions.prepare(start);
    if (error != 0) {
        return notStarted(error);
    }
    std::vector<char*> arguments = pointersTo(start.arguments);
    std::vector<char*> environment = pointersTo(start.environment);
    pid_t child = 0;
    error = posix_spawn(&child, arguments[0], actions.get(), nullptr, arguments.data(),
                        environment.data());
    // posix_spawn returns the error number itself; errno is not the place to look.
    if (error != 0) {
        return notStarted(error);
    }
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            return notStarted(errno);
        }
    }
    ProgramRun run;
    if (WIFEXITED(waitStatus)) {
        run.status = WEXITSTATUS(waitStatus);
    } else {
        // Without WUNTRACED, waitpid reports only children that have ended, so what did not exit
        // was killed by a signal: SIGKILL, 9, gives 137.
        run.status = 128 + WTERMSIG(waitStatus);
    }
    return run;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    return environment;
}

void setVariable(std::vector<std::string>& environment, const std::string& name,
                 const std::string& value) {
    // Removing first leaves a single entry for the name, even if the list held several.
    removeVariable(environment, name);
    environment.push_back(name + "=" + value);
}

void removeVariable(std::vector<std::string>& environment, const std::string& name) {
    environment.erase(
        std::remove_if(environment.begin(), environment.end(),
                       [&](const std::string& entry) { return namesVariable(entry, name); }),
        environment.end());
}

}  // namespace velkor::replay
