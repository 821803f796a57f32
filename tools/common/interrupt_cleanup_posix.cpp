// The interrupt cleanup on POSIX: SIGINT and SIGTERM (and, for velkor-replay, the signals of
// a crash) caught, held back with the signal mask, and the system's steps with calls that
// are safe in a signal handler.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstring>

#include "common/interrupt_cleanup.h"
#include "common/interrupt_cleanup_system.h"

namespace velkor::cleanup {

namespace system {

void endProcess(std::intptr_t process) {
    ::kill(static_cast<pid_t>(process), SIGKILL);
}

void awaitProcess(std::intptr_t process) {
    while (::waitpid(static_cast<pid_t>(process), nullptr, 0) < 0 && errno == EINTR) {
    }
}

void removeFile(const char* path, int) {
    ::unlink(path);  // open or not
}

// With system calls alone (no allocation).
void removeContents(const char* path) {
#if defined(__linux__)
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) static char entries[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                ::unlinkat(folder, name, 0);
            }
            at += length;
        }
    }
    ::close(folder);
#else
    (void)path;  // only its noted files go
#endif
}

void removeFolder(const char* path) {
    ::rmdir(path);
}

}  // namespace system

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction earlier[NSIG];

bool isInterrupt(int signal) {
    return signal == SIGINT || signal == SIGTERM;
}

void onSignal(int signal) {
    const int savedErrno = errno;
    removeEverything();
    if (isInterrupt(signal)) {
        ::_exit(128 + signal);
    }
    // A crash: the earlier action back, and the crash happens again as it would have (a
    // fault when the instruction runs again, abort() by raising it once more).
    ::sigaction(signal, &earlier[signal], nullptr);
    errno = savedErrno;
}

void install(int signal) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int held : kInterrupts) {
        sigaddset(&action.sa_mask, held);
    }
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &earlier[signal]);
}

void setInterrupts(int how, const sigset_t* mask, sigset_t* saved) {
    ::pthread_sigmask(how, mask, saved);
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

void removeOnInterrupt(bool crashes) {
    for (const int signal : kInterrupts) {
        install(signal);
    }
    if (crashes) {
        for (const int signal : kCrashes) {
            install(signal);
        }
    }
}

HoldInterrupts::HoldInterrupts() {
    const sigset_t set = interruptSet();
    setInterrupts(SIG_BLOCK, &set, &saved_);
}

HoldInterrupts::~HoldInterrupts() {
    setInterrupts(SIG_SETMASK, &saved_, nullptr);
}

void leaveToParent() {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_DFL);
    const sigset_t set = interruptSet();
    setInterrupts(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace velkor::cleanup
