// The interrupt cleanup on Windows: a console control handler, which Windows runs on a
// thread of its own while the tool's threads go on, so it takes the same lock as every
// HoldInterrupts before it removes anything, and never gives it back: the tool ends in it.
#include <io.h>
#include <windows.h>

#include <string>

#include "common/interrupt_cleanup.h"
#include "common/interrupt_cleanup_system.h"

namespace velkor::cleanup {

namespace system {

// How long a worker ended by TerminateProcess is waited for.
constexpr DWORD kProcessEndMilliseconds = 10000;

void endProcess(std::intptr_t process) {
    TerminateProcess(reinterpret_cast<HANDLE>(process), 1);
}

void awaitProcess(std::intptr_t process) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(process), kProcessEndMilliseconds);
}

void removeFile(const char* path, int descriptor) {
    // Windows removes no file that is open without FILE_SHARE_DELETE: the tool's own handle
    // is closed first (its writes fail from then on, and the tool ends next).
    if (descriptor >= 0) {
        const intptr_t handle = _get_osfhandle(descriptor);
        if (handle != -1) {
            CloseHandle(reinterpret_cast<HANDLE>(handle));
        }
    }
    DeleteFileA(path);
}

void removeContents(const char* path) {
    const std::string folder = std::string(path) + "\\";
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
}

void removeFolder(const char* path) {
    RemoveDirectoryA(path);
}

}  // namespace system

namespace {

// The lock of HoldInterrupts and the handler; a critical section, so that holds may nest.
struct HoldLock {
    HoldLock() { InitializeCriticalSection(&section); }
    ~HoldLock() = delete;  // the handler may hold it while the process ends
    CRITICAL_SECTION section;
};

HoldLock& holdLock() {
    static HoldLock* lock = new HoldLock;
    return *lock;
}

// The exit code for a console control event: 128 + the signal a POSIX tool would get.
UINT exitCodeFor(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return 128 + 2;  // SIGINT
        case CTRL_BREAK_EVENT:
            return 128 + 21;  // SIGBREAK
        default:
            return 128 + 15;  // SIGTERM: the console closed, a log-off or a shutdown
    }
}

BOOL WINAPI onControl(DWORD event) {
    EnterCriticalSection(&holdLock().section);
    removeEverything();
    TerminateProcess(GetCurrentProcess(), exitCodeFor(event));
    return TRUE;
}

BOOL WINAPI leftToParent(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

void removeOnInterrupt(bool) {
    holdLock();
    // Ctrl-C as well, even when this process was started with it ignored.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControl, TRUE);
}

HoldInterrupts::HoldInterrupts() {
    EnterCriticalSection(&holdLock().section);
}

HoldInterrupts::~HoldInterrupts() {
    LeaveCriticalSection(&holdLock().section);
}

void leaveToParent() {
    SetConsoleCtrlHandler(leftToParent, TRUE);
}

}  // namespace velkor::cleanup
