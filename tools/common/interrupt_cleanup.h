// What a tool leaves behind when it is interrupted (POSIX builds; on Windows these are
// empty, and an interrupt ends the tool as it always has): the temporary files it
// is writing, the folders it has made and the worker processes it has started are noted
// here, and SIGINT or SIGTERM then ends the workers at once (SIGKILL, and waits for them),
// removes the files and then the folders, and exits with 128 + the signal. The handler
// does only that, with unlink(2), rmdir(2), kill(2), waitpid(2) and _exit(2), all safe in a
// signal handler (and on Linux getdents64(2) and unlinkat(2) for a folder's contents), over
// slots that are written before a path or process is handed to them.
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

// Installs the handler for SIGINT and SIGTERM. With crashes, also for the signals of a
// crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): the files and folders are removed, and
// the crash then goes on as it would have (the earlier action is put back, and the signal
// happens again), so that the exit status still tells it.
void removeOnInterrupt(bool crashes = false);

// Holds SIGINT and SIGTERM back for as long as it lives (they are delivered at its end).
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

// Each returns the note, for giving it up; -1 when every slot is taken (the item is then
// not removed by an interrupt). A folder noted with its contents loses every file in it
// first, whatever made them (on Linux; elsewhere only its noted files go).
int noteFile(const char* path);
int noteFolder(const char* path, bool withContents = false);
#if !defined(_WIN32)
int noteProcess(pid_t pid);
#endif
// Gives the note up: the item is no longer the handler's to remove or end. -1 is no note.
void forget(int note);

// For a worker started by fork() under a HoldInterrupts, first thing: the parent's notes
// are not its own to act on. Takes the handler off, ignores SIGINT (a terminal sends it
// to the whole process group, and the parent ends its workers), leaves SIGTERM its default
// action and lets both through again.
void leaveToParent();

}  // namespace velkor::cleanup
