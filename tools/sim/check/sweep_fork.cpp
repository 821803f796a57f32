/*
 * Forks the workers, joins each to this process by a command pipe and a result pipe, and serves
 * them all from one poll loop until the ledger counts the runs done or a failure is recorded. Run
 * indexes go down the command pipes as bare 32-bit numbers; framed messages come back, are cut
 * from a buffer kept per worker and go to the ledger, after which the worker is offered more work.
 * Closing its command pipe tells a worker to end. The first failure ends the loop, and the workers
 * left are killed and reaped.
 */
#include "sim/check/sweep_fork.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "common/interrupt_cleanup.h"
#include "sim/check/result_codec.h"
#include "sim/check/sweep_ledger.h"

namespace velkor::sim {

namespace {

using Clock = std::chrono::steady_clock;

// A pipe may take only part of the bytes, so this goes on until all are written. False can come
// after some have already gone.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// False means an error or the end of the pipe, even one that comes partway through the size asked
// for.
bool readAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Sends one message framed by its length, or ends the worker when it cannot.
void send(int resultFd, const std::string& message) {
    std::string framed;
    appendFramed(framed, message);
    // _exit, not exit: this is a forked copy, and exit would run the parent's exit handlers and
    // flush its copied stdio buffers.
    if (!writeAll(resultFd, framed.data(), framed.size())) {
        ::_exit(3);
    }
}

// A worker: takes run indexes from its command pipe until it closes, and answers each with
// the run's result, its length first, telling how far the run has got as it goes.
[[noreturn]] void workerMain(const CheckPlan& plan, const SweepOptions& options, int commandFd,
                             int resultFd) {
    cleanup::leaveToParent();
    const auto tell = [resultFd](const std::string& message) { send(resultFd, message); };
    for (;;) {
        uint32_t index = 0;
        // The parent closing the pipe is the normal end, hence code 0, which the parent checks
        // for.
        if (!readAll(commandFd, &index, sizeof index)) {
            ::_exit(0);
        }
        send(resultFd, workerAnswer(plan, index, tell, options.frameHook));
    }
}

// A pid or descriptor of -1 means already reaped or closed, so the stopping code can pass over the
// same worker twice.
struct Worker : WorkerRuns {
    pid_t pid = -1;
    int commandFd = -1;
    int resultFd = -1;
    // Bytes received that do not yet make a whole framed message.
    std::string buffer;
    int note = -1;  // for an interrupt to end it
};

// Gives up the worker's note and waits for it to end; the note goes first, so that an
// interrupt never signals a process of that number that is no longer this worker.
int reap(Worker& worker) {
    cleanup::forget(worker.note);
    worker.note = -1;
    int status = 0;
    ::waitpid(worker.pid, &status, 0);
    // Keeps stopAll and watchForHangs from touching a worker that has been reaped.
    worker.pid = -1;
    return status;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        // The system may give the same number to a new file, which a second close would hit.
        fd = -1;
    }
}

std::string exitText(int status) {
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        return "was killed by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
    }
    if (WIFEXITED(status)) {
        return "exited with code " + std::to_string(WEXITSTATUS(status));
    }
    return "stopped";
}

class ForkedSweep {
public:
    // Jobs are held between 1 and the number of runs: 8 jobs for 3 runs make 3 workers, 0 jobs
    // make 1, and an empty grid still gets 1, which ends without a run. The plan and options are
    // kept by reference and must outlive the sweep.
    ForkedSweep(const CheckPlan& plan, const SweepOptions& options, const SweepProgressFn& progress)
        : plan_(plan),
          options_(options),
          total_(plan.grid.size()),
          jobs_(std::min(static_cast<std::size_t>(std::max(1, options.jobs)),
                         std::max<std::size_t>(total_, 1))),
          ledger_(plan, jobs_, options.stallSeconds, progress) {}

    ~ForkedSweep() { stopAll(); }

    SweepOutcome run() {
        // A worker that has died must not end this process by a write to its pipe.
        ::signal(SIGPIPE, SIG_IGN);
        // Text still buffered at the fork would be copied into each worker and could be printed
        // again from there.
        std::fflush(nullptr);
        for (std::size_t k = 0; k < jobs_ && !outcome_.failure; ++k) {
            start();
        }
        // Runs are handed out only once the workers have been started; from here on workers_ no
        // longer grows, so pointers into it hold.
        for (Worker& worker : workers_) {
            handOut(worker);
        }
        while (!ledger_.allDone() && !outcome_.failure) {
            wait();
        }
        // This can itself record a failure, so the outcome is tested after it: a worker that ends
        // badly after its last run withholds the results.
        finish();
        if (!outcome_.failure) {
            outcome_.results = ledger_.takeResults();
        }
        return std::move(outcome_);
    }

private:
    // Keeps the first failure, since later ones may only follow from it.
    void fail(std::optional<std::size_t> run, std::string what) {
        if (!outcome_.failure) {
            outcome_.failure = SweepFailure{run, std::move(what)};
        }
    }

    // Makes both pipes, forks, and keeps the parent's two ends. The parent must close the worker's
    // ends after the fork: while it held a write end of the result pipe, the worker's death would
    // never show as the end of that pipe.
    void start() {
        int command[2];
        int result[2];
        if (::pipe(command) != 0) {
            fail(std::nullopt, std::string("cannot make a pipe: ") + std::strerror(errno));
            return;
        }
        if (::pipe(result) != 0) {
            ::close(command[0]);
            ::close(command[1]);
            fail(std::nullopt, std::string("cannot make a pipe: ") + std::strerror(errno));
            return;
        }
        // Started and noted in one step, so that an interrupt ends it whenever it comes.
        cleanup::HoldInterrupts hold;
        const pid_t pid = ::fork();
        if (pid < 0) {
            fail(std::nullopt, std::string("cannot start a worker: ") + std::strerror(errno));
            for (int fd : {command[0], command[1], result[0], result[1]}) {
                ::close(fd);
            }
            return;
        }
        if (pid == 0) {
            // The worker keeps only its own two ends.
            for (Worker& other : workers_) {
                // A copy of an earlier worker's command end would hold that pipe open after the
                // parent closed it, and that worker would wait for commands forever.
                closeFd(other.commandFd);
                closeFd(other.resultFd);
            }
            ::close(command[1]);
            ::close(result[0]);
            workerMain(plan_, options_, command[0], result[1]);
        }
        ::close(command[0]);
        ::close(result[1]);
        Worker worker;
        worker.pid = pid;
        worker.note = cleanup::noteProcess(pid);
        worker.commandFd = command[1];
        worker.resultFd = result[0];
        workers_.push_back(std::move(worker));
    }

    // Fills the worker's hand until the ledger declines. With 10 runs and 2 workers, the first
    // takes runs 0 and 1, the second 2 and 3.
    void handOut(Worker& worker) {
        while (worker.commandFd >= 0) {
            const std::optional<uint32_t> index = ledger_.handOut(worker);
            if (!index) {
                break;
            }
            if (!writeAll(worker.commandFd, &*index, sizeof *index)) {
                // The run stays in the worker's hand, so the failure reported at the end of its
                // result pipe can name it.
                closeFd(worker.commandFd);  // it is gone; its pipe's end tells how
            }
        }
        if (ledger_.allHandedOut()) {
            // Indexes already in the pipe can still be read after the close.
            closeFd(worker.commandFd);  // no more runs: the worker ends after its last
        }
    }

    void wait() {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers_) {
            if (worker.resultFd >= 0) {
                fds.push_back({worker.resultFd, POLLIN, 0});
                owners.push_back(&worker);
            }
        }
        if (fds.empty()) {
            fail(std::nullopt, "every worker has ended before the runs were done");
            return;
        }
        // At most 100 ms, so that hangs are looked for even while no worker sends anything.
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) {
            fail(std::nullopt, std::string("cannot wait for the workers: ") + std::strerror(errno));
            return;
        }
        for (std::size_t i = 0; i < fds.size() && !outcome_.failure; ++i) {
            // A hang-up counts as readable too: the read then gives what is left in the pipe, and
            // after that its end.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                take(*owners[i]);
            }
        }
        watchForHangs();
    }

    // Reads what a worker sent; whole results go into the outcome.
    void take(Worker& worker) {
        char chunk[65536];
        // One read for each time poll reports the pipe: it blocks, so a second read of an empty
        // pipe would hold up the whole loop.
        const ssize_t got = ::read(worker.resultFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            return;
        }
        if (got <= 0) {
            // The worker has ended: as it should once it has no more runs, or else it died.
            closeFd(worker.resultFd);
            // Kept for the message, as reap clears it.
            const pid_t pid = worker.pid;
            const int status = reap(worker);
            // Even exit code 0 is a failure while runs are in hand or the command pipe is still
            // open.
            const bool finished = worker.runs.empty() && worker.commandFd < 0;
            if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fail(worker.run(), "a worker (process " + std::to_string(pid) + ") " +
                                       exitText(status) +
                                       (worker.run() ? " during this run" : " between runs"));
            }
            return;
        }
        worker.buffer.append(chunk, static_cast<std::size_t>(got));
        // One chunk can hold several messages or only part of one; an unfinished tail waits in the
        // buffer for the next read.
        for (;;) {
            std::string_view rest = worker.buffer;
            const std::optional<std::string_view> framed = takeFramed(rest);
            if (!framed) {
                return;
            }
            // Copied before the erase, which shifts the bytes the view points at. The erase drops
            // what was consumed: with 30 bytes buffered and 10 left in rest, the first 20 go.
            const std::string bytes(*framed);
            worker.buffer.erase(0, worker.buffer.size() - rest.size());
            if (const std::optional<std::string> failure = ledger_.take(worker, bytes)) {
                // The ledger leaves a failed run in hand, so run() still names it.
                fail(worker.run(), *failure);
                return;
            }
            handOut(worker);
        }
    }

    void watchForHangs() {
        const Clock::time_point now = Clock::now();
        for (Worker& worker : workers_) {
            if (worker.pid < 0) {
                continue;
            }
            if (const std::optional<std::string> hung = ledger_.overdue(worker, now)) {
                fail(worker.run(), *hung);
                return;
            }
        }
    }

    // Lets the workers end once the runs are done; stops them all after a failure.
    void finish() {
        if (outcome_.failure) {
            stopAll();
            return;
        }
        // All command pipes are closed before the first wait, so the workers can end side by side.
        for (Worker& worker : workers_) {
            closeFd(worker.commandFd);
        }
        for (Worker& worker : workers_) {
            // The results have all been taken by now, so closing before the wait loses nothing.
            closeFd(worker.resultFd);
            if (worker.pid < 0) {
                continue;
            }
            const pid_t pid = worker.pid;
            const int status = reap(worker);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fail(std::nullopt, "a worker (process " + std::to_string(pid) + ") " +
                                       exitText(status) + " after its last run");
            }
        }
    }

    // Runs after a failure and again from the destructor; what is already closed or reaped is
    // passed over.
    void stopAll() {
        for (Worker& worker : workers_) {
            closeFd(worker.commandFd);
            closeFd(worker.resultFd);
            // The test must stay: kill with -1 would signal every process this user may signal.
            if (worker.pid > 0) {
                ::kill(worker.pid, SIGKILL);
                reap(worker);
            }
        }
    }

    const CheckPlan& plan_;
    const SweepOptions& options_;
    std::size_t total_;
    std::size_t jobs_;
    // Must be declared after total_ and jobs_: members are initialised in this order, and the
    // ledger is built from jobs_, which needs total_.
    SweepLedger ledger_;
    std::vector<Worker> workers_;
    SweepOutcome outcome_;
};

}  // namespace

// sysconf gives -1 when it cannot tell, which becomes one core.
int coreCount() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

SweepOutcome runSweepForked(const CheckPlan& plan, const SweepOptions& options,
                            const SweepProgressFn& progress) {
    return ForkedSweep(plan, options, progress).run();
}

}  // namespace velkor::sim
