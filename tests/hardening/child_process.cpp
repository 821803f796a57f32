#include "child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace velkor::testing {

namespace {

constexpr uid_t kNobody = 65534;

void writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Returns why the child cannot be set up, or nothing.
std::string prepare(const ChildSetup& setup) {
    if (setup.unprivileged && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            return std::string("cannot become nobody: ") + std::strerror(errno);
        }
    }
    if (setup.fileSizeLimit >= 0) {
        // A write past the limit then fails with EFBIG instead of killing the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                           static_cast<rlim_t>(setup.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("cannot limit file sizes: ") + std::strerror(errno);
        }
    }
    return {};
}

}  // namespace

ChildResult runInChild(const ChildSetup& setup, const std::function<std::string()>& body) {
    int pipeEnds[2];
    ChildResult result;
    if (::pipe(pipeEnds) != 0) {
        result.setupError = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string setupError = prepare(setup);
        // 'S' and the reason, or 'R' and the body's failures. The mark is written on its
        // own: `"R" + text` makes GCC 12 at -O3 warn falsely of an overlapping copy
        // (-Wrestrict) in the string's insert at the front, an error in a Release build.
        if (setupError.empty()) {
            writeAll(pipeEnds[1], "R");
            writeAll(pipeEnds[1], body());
        } else {
            writeAll(pipeEnds[1], "S");
            writeAll(pipeEnds[1], setupError);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        report.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) {
        result.failures =
            "the child process did not finish (status " + std::to_string(status) + ")";
        return result;
    }
    if (report[0] == 'S') {
        result.setupError = report.substr(1);
        return result;
    }
    result.ran = true;
    result.failures = report.substr(1);
    return result;
}

}  // namespace velkor::testing
