#include "common/interrupt_cleanup.h"

#if defined(_WIN32)

namespace velkor::cleanup {

void removeOnInterrupt(bool) {}
HoldInterrupts::HoldInterrupts() = default;
HoldInterrupts::~HoldInterrupts() = default;
int noteFile(const char*) {
    return -1;
}
int noteFolder(const char*, bool) {
    return -1;
}
void forget(int) {}
void leaveToParent() {}

}  // namespace velkor::cleanup

#else

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velkor::cleanup {

namespace {

enum Kind : int { kFree = 0, kTaken, kFile, kFolder, kFolderWithContents, kProcess };

struct Slot {
    std::atomic<int> kind{kFree};
    std::atomic<char*> path{nullptr};
    std::atomic<pid_t> pid{0};
    std::atomic<unsigned> order{0};  // folders are removed latest first
};

// Enough for every output of a check and its workers.
constexpr int kSlots = 1024;
Slot slots[kSlots];
std::atomic<unsigned> nextOrder{1};

constexpr int kInterrupts[] = {SIGINT, SIGTERM};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction earlier[NSIG];

bool isInterrupt(int signal) {
    return signal == SIGINT || signal == SIGTERM;
}

bool isFolder(int kind) {
    return kind == kFolder || kind == kFolderWithContents;
}

// Unlinks every file in the folder, with system calls alone (no allocation).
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
    (void)path;
#endif
}

// Only calls that are safe in a signal handler, on what the slots hold.
void removeEverything() {
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kProcess) {
            ::kill(slot.pid.load(std::memory_order_relaxed), SIGKILL);
        }
    }
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kProcess) {
            while (::waitpid(slot.pid.load(std::memory_order_relaxed), nullptr, 0) < 0 &&
                   errno == EINTR) {
            }
            slot.kind.store(kFree, std::memory_order_release);
        }
    }
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kFile) {
            ::unlink(slot.path.load(std::memory_order_relaxed));
            slot.kind.store(kFree, std::memory_order_release);
        }
    }
    for (;;) {
        Slot* latest = nullptr;
        for (Slot& slot : slots) {
            if (isFolder(slot.kind.load(std::memory_order_acquire)) &&
                (latest == nullptr || slot.order.load(std::memory_order_relaxed) >
                                          latest->order.load(std::memory_order_relaxed))) {
                latest = &slot;
            }
        }
        if (latest == nullptr) {
            break;
        }
        if (latest->kind.load(std::memory_order_relaxed) == kFolderWithContents) {
            removeContents(latest->path.load(std::memory_order_relaxed));
        }
        ::rmdir(latest->path.load(std::memory_order_relaxed));
        latest->kind.store(kFree, std::memory_order_release);
    }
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

int note(Kind kind, const char* path, pid_t pid) {
    char* copy = nullptr;
    if (path != nullptr) {
        copy = ::strdup(path);
        if (copy == nullptr) {
            return -1;
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].kind.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) {
            slots[i].path.store(copy, std::memory_order_relaxed);
            slots[i].pid.store(pid, std::memory_order_relaxed);
            slots[i].order.store(nextOrder.fetch_add(1, std::memory_order_relaxed),
                                 std::memory_order_relaxed);
            slots[i].kind.store(kind, std::memory_order_release);
            return i;
        }
    }
    std::free(copy);
    return -1;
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

int noteFile(const char* path) {
    return note(kFile, path, 0);
}

int noteFolder(const char* path, bool withContents) {
    return note(withContents ? kFolderWithContents : kFolder, path, 0);
}

int noteProcess(pid_t pid) {
    return note(kProcess, nullptr, pid);
}

void forget(int note) {
    if (note < 0 || note >= kSlots) {
        return;
    }
    Slot& slot = slots[note];
    char* path = slot.path.load(std::memory_order_relaxed);
    slot.kind.store(kFree, std::memory_order_release);
    std::free(path);
}

void leaveToParent() {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_DFL);
    const sigset_t set = interruptSet();
    setInterrupts(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace velkor::cleanup

#endif
