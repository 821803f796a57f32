// What a tool leaves behind when it is interrupted: the temporary files it is writing, the
// folders it has made and the worker processes it has started are noted here, and an
// interrupt then ends the workers at once (and waits for them), removes the files and then
// the folders, and exits with 128 + the signal. The list of what is noted, and the order in
// which it goes, are the same on every system; only the hookup differs:
//
// - POSIX: SIGINT and SIGTERM, exit codes 130 and 143. The handler does only what is safe
//   in a signal handler: unlink(2), rmdir(2), kill(2) with SIGKILL, waitpid(2) and
//   _exit(2) (and on Linux getdents64(2) and unlinkat(2) for a folder's contents), over
//   slots that are written before a path or process is handed to them.
// - Windows: a console control handler (SetConsoleCtrlHandler), which Windows runs on a
//   thread of its own: Ctrl-C exits with 130 (128 + SIGINT, as on POSIX), Ctrl-Break with
//   149 (128 + SIGBREAK, the runtime's number for it), the console closed, a log-off or a
//   shutdown with 143 (128 + SIGTERM). Workers are ended with TerminateProcess; a file
//   still open on its descriptor is closed first, as Windows removes no open file; the
//   tool then ends with TerminateProcess, as _exit(2) does, so nothing else runs after.
//
// A file, folder or process is noted in the same step as it comes into being, and given
// up in the same step as it goes or is kept: under a HoldInterrupts, so that an interrupt
// never finds one without the other. A folder is removed only when empty, so its files
// must be noted too; folders go in the reverse of the order they were noted in.
#pragma once

#if !defined(_WIN32)
#include <signal.h>
#include <sys/types.h>
#endif

namespace velkor::cleanup {

// Installs the handler for the interrupts. With crashes (POSIX only), also for the signals
// of a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): the files and folders are removed,
// and the crash then goes on as it would have (the earlier action is put back, and the
// signal happens again), so that the exit status still tells it.
void removeOnInterrupt(bool crashes = false);

// Holds the interrupts back for as long as it lives (they are acted on at its end). Holds
// may nest.
class HoldInterrupts {
public:
    HoldInterrupts();
    HoldInterrupts(const HoldInterrupts&) = delete;
    HoldInterrupts& operator=(const HoldInterrupts&) = delete;
    ~HoldInterrupts();

private:
#if !defined(_WIN32)
    sigset_t saved_;
#endif
};

// A worker process: its id on POSIX, its process handle on Windows.
#if defined(_WIN32)
using Process = void*;
#else
using Process = pid_t;
#endif

// Each returns the note, for giving it up; -1 when every slot is taken (the item is then
// not removed by an interrupt). descriptor: the file descriptor the file is open on while
// it is written, or -1. A folder noted with its contents loses every file in it first,
// whatever made them.
int noteFile(const char* path, int descriptor = -1);
int noteFolder(const char* path, bool withContents = false);
int noteProcess(Process process);
// Gives the note up: the item is no longer the handler's to remove or end. -1 is no note.
void forget(int note);

// What the handler does before the tool exits: every noted worker ended, every noted file
// and folder removed, and every note given up. For the tests of that path.
void removeEverything();

// For a worker, first thing (on POSIX one started by fork() under a HoldInterrupts; on
// Windows a worker process): the parent's notes are not its own to act on, and the parent
// ends it. On POSIX takes the handler off, ignores SIGINT (a terminal sends it to the whole
// process group), leaves SIGTERM its default action and lets both through again; on Windows
// Ctrl-C and Ctrl-Break, which a console sends to every process on it, are ignored.
void leaveToParent();

}  // namespace velkor::cleanup
