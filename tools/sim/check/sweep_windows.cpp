// The sweep on Windows: worker processes of velkor-sim.exe itself, each started in its
// worker mode with two pipes for its standard input and output. A thread per worker reads
// what it sends and hands it to the sweep's own thread, which hands out the runs, watches
// for hangs and puts the results in run order.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/interrupt_cleanup.h"
#include "sim/check/result_codec.h"
#include "sim/check/sweep_ledger.h"
#include "sim/check/sweep_workers.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim {

namespace {

using Clock = std::chrono::steady_clock;

bool writeAll(HANDLE pipe, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        DWORD written = 0;
        if (WriteFile(pipe, bytes, chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool readAll(HANDLE pipe, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        DWORD got = 0;
        if (ReadFile(pipe, bytes, chunk, &got, nullptr) == 0 || got == 0) {
            return false;
        }
        bytes += got;
        size -= got;
    }
    return true;
}

// A text on a pipe, framed as the results are: its length, then its bytes.
bool writeText(HANDLE pipe, const std::string& text) {
    std::string framed;
    appendFramed(framed, text);
    return writeAll(pipe, framed.data(), framed.size());
}

bool readText(HANDLE pipe, std::string& text) {
    std::string framed(4, '\0');
    if (!readAll(pipe, framed.data(), framed.size())) {
        return false;
    }
    const std::size_t whole = *framedLength(framed);
    framed.resize(whole);
    if (!readAll(pipe, framed.data() + 4, whole - 4)) {
        return false;
    }
    std::string_view rest = framed;
    text.assign(*takeFramed(rest));
    return true;
}

std::string windowsError(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

// How a worker's process ended, as its exit code tells.
std::string exitText(DWORD code) {
    if (code >= 0xC0000000u) {
        char text[64];
        std::snprintf(text, sizeof text, "crashed with exception code 0x%08lX",
                      static_cast<unsigned long>(code));
        return text;
    }
    return "ended with exit code " + std::to_string(code);
}

void closeHandle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    handle = nullptr;
}

// What the reading threads hand to the sweep's thread: a worker's result, or the end of
// its output (no bytes).
struct Message {
    std::size_t worker = 0;
    std::optional<std::string> bytes;
};

// Windows' own lock and condition: the compiler's Windows runtime has no std::mutex.
class Mailbox {
public:
    Mailbox() {
        InitializeCriticalSection(&lock_);
        InitializeConditionVariable(&ready_);
    }
    ~Mailbox() { DeleteCriticalSection(&lock_); }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    void post(Message message) {
        EnterCriticalSection(&lock_);
        messages_.push_back(std::move(message));
        LeaveCriticalSection(&lock_);
        WakeConditionVariable(&ready_);
    }

    std::optional<Message> take(DWORD milliseconds) {
        EnterCriticalSection(&lock_);
        if (messages_.empty()) {
            SleepConditionVariableCS(&ready_, &lock_, milliseconds);
        }
        std::optional<Message> message;
        if (!messages_.empty()) {
            message = std::move(messages_.front());
            messages_.pop_front();
        }
        LeaveCriticalSection(&lock_);
        return message;
    }

private:
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE ready_;
    std::deque<Message> messages_;
};

// How long a worker is given to end once its command pipe is closed after the last run.
constexpr DWORD kEndMilliseconds = 10000;

struct Worker : WorkerRuns {
    HANDLE process = nullptr;
    DWORD processId = 0;
    HANDLE commandPipe = nullptr;
    HANDLE resultPipe = nullptr;
    HANDLE reader = nullptr;  // the thread that reads its output
    bool ended = false;       // its output has closed and its process is waited for
    int note = -1;            // for an interrupt to end it
};

class WorkerSweep {
public:
    WorkerSweep(const CheckPlan& plan, const ScenarioSource& source, const SweepOptions& options,
                const SweepProgressFn& progress)
        : source_(source),
          jobs_(std::min(static_cast<std::size_t>(std::max(1, options.jobs)),
                         std::max<std::size_t>(plan.grid.size(), 1))),
          ledger_(plan, jobs_, options.stallSeconds, progress) {}

    ~WorkerSweep() { stopAll(); }

    SweepOutcome run() {
        std::fflush(nullptr);
        workers_.reserve(jobs_);  // the reading threads hold their worker's index only
        for (std::size_t k = 0; k < jobs_ && !outcome_.failure; ++k) {
            start();
        }
        for (Worker& worker : workers_) {
            handOut(worker);
        }
        while (!ledger_.allDone() && !outcome_.failure) {
            if (std::optional<Message> message = mailbox_.take(100)) {
                take(std::move(*message));
            }
            watchForHangs();
        }
        finish();
        if (!outcome_.failure) {
            outcome_.results = ledger_.takeResults();
        }
        return std::move(outcome_);
    }

private:
    void fail(std::optional<std::size_t> run, std::string what) {
        if (!outcome_.failure) {
            outcome_.failure = SweepFailure{run, std::move(what)};
        }
    }

    void start() {
        std::wstring program(32768, L'\0');
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0 || length >= program.size()) {
            fail(std::nullopt, windowsError("cannot find velkor-sim's own program file"));
            return;
        }
        program.resize(length);
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE commandRead = nullptr;
        HANDLE commandWrite = nullptr;
        HANDLE resultRead = nullptr;
        HANDLE resultWrite = nullptr;
        HANDLE errorCopy = nullptr;
        const auto closeAll = [&] {
            for (HANDLE* handle :
                 {&commandRead, &commandWrite, &resultRead, &resultWrite, &errorCopy}) {
                closeHandle(*handle);
            }
        };
        // The worker inherits only its own ends; this process keeps the others to itself.
        if (CreatePipe(&commandRead, &commandWrite, &inherited, 0) == 0 ||
            CreatePipe(&resultRead, &resultWrite, &inherited, 0) == 0 ||
            SetHandleInformation(commandWrite, HANDLE_FLAG_INHERIT, 0) == 0 ||
            SetHandleInformation(resultRead, HANDLE_FLAG_INHERIT, 0) == 0) {
            fail(std::nullopt, windowsError("cannot make a pipe"));
            closeAll();
            return;
        }
        // Its messages go where this process's go.
        const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
        if (errors != nullptr && errors != INVALID_HANDLE_VALUE) {
            DuplicateHandle(GetCurrentProcess(), errors, GetCurrentProcess(), &errorCopy, 0, TRUE,
                            DUPLICATE_SAME_ACCESS);
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = commandRead;
        startup.hStdOutput = resultWrite;
        startup.hStdError = errorCopy;
        std::wstring commandLine = L"\"" + program + L"\" ";
        for (const char* c = kSweepWorkerArgument; *c != '\0'; ++c) {
            commandLine += static_cast<wchar_t>(*c);
        }
        PROCESS_INFORMATION started{};
        int note = -1;
        {
            // Started and noted in one step, so that an interrupt ends it whenever it comes.
            cleanup::HoldInterrupts hold;
            if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &started) == 0) {
                fail(std::nullopt, windowsError("cannot start a worker"));
                closeAll();
                return;
            }
            note = cleanup::noteProcess(started.hProcess);
        }
        CloseHandle(started.hThread);
        closeHandle(commandRead);
        closeHandle(resultWrite);
        closeHandle(errorCopy);

        Worker& worker = workers_.emplace_back();
        worker.process = started.hProcess;
        worker.processId = started.dwProcessId;
        worker.note = note;
        worker.commandPipe = commandWrite;
        worker.resultPipe = resultRead;
        const std::size_t k = workers_.size() - 1;
        reading_.push_back(Reading{this, k});
        worker.reader = CreateThread(nullptr, 0, readResults, &reading_.back(), 0, nullptr);
        if (worker.reader == nullptr) {
            fail(std::nullopt, windowsError("cannot start a thread"));
            return;
        }
        if (!writeText(worker.commandPipe, source_.text) ||
            !writeText(worker.commandPipe, source_.name)) {
            closeHandle(worker.commandPipe);  // it is gone; the end of its output tells how
        }
    }

    void handOut(Worker& worker) {
        while (worker.commandPipe != nullptr) {
            const std::optional<uint32_t> index = ledger_.handOut(worker);
            if (!index) {
                break;
            }
            if (!writeAll(worker.commandPipe, &*index, sizeof *index)) {
                closeHandle(worker.commandPipe);  // it is gone; the end of its output tells how
            }
        }
        if (ledger_.allHandedOut()) {
            closeHandle(worker.commandPipe);  // no more runs: the worker ends after its last
        }
    }

    // The exit code of a worker whose output has closed, once it has ended.
    DWORD waitForEnd(Worker& worker, DWORD milliseconds) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(worker.process, milliseconds) == WAIT_OBJECT_0) {
            GetExitCodeProcess(worker.process, &code);
        }
        worker.ended = true;
        return code;
    }

    void take(Message message) {
        Worker& worker = workers_[message.worker];
        if (!message.bytes) {
            const DWORD code = waitForEnd(worker, kEndMilliseconds);
            const bool finished = worker.runs.empty() && worker.commandPipe == nullptr;
            if (!finished || code != 0) {
                fail(worker.run(), "a worker (process " + std::to_string(worker.processId) + ") " +
                                       (code == STILL_ACTIVE ? std::string("closed its output")
                                                             : exitText(code)) +
                                       (worker.run() ? " during this run" : " between runs"));
            }
            return;
        }
        if (const std::optional<std::string> failure = ledger_.take(worker, *message.bytes)) {
            fail(worker.run(), *failure);
            return;
        }
        handOut(worker);
    }

    void watchForHangs() {
        const Clock::time_point now = Clock::now();
        for (Worker& worker : workers_) {
            if (worker.ended) {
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
        for (Worker& worker : workers_) {
            closeHandle(worker.commandPipe);
        }
        for (Worker& worker : workers_) {
            if (worker.ended) {
                continue;
            }
            const DWORD code = waitForEnd(worker, kEndMilliseconds);
            if (code != 0) {
                fail(std::nullopt,
                     "a worker (process " + std::to_string(worker.processId) + ") " +
                         (code == STILL_ACTIVE ? std::string("did not end") : exitText(code)) +
                         " after its last run");
            }
        }
        stopAll();
    }

    void stopAll() {
        for (Worker& worker : workers_) {
            closeHandle(worker.commandPipe);
            if (worker.process != nullptr) {
                if (WaitForSingleObject(worker.process, 0) != WAIT_OBJECT_0) {
                    TerminateProcess(worker.process, 1);
                    WaitForSingleObject(worker.process, INFINITE);
                }
            }
            // The process has ended, so its output is closed and the reading thread ends.
            if (worker.reader != nullptr) {
                WaitForSingleObject(worker.reader, INFINITE);
                closeHandle(worker.reader);
            }
            closeHandle(worker.resultPipe);
            // Given up with its handle, so that an interrupt never ends another process.
            cleanup::HoldInterrupts hold;
            cleanup::forget(worker.note);
            worker.note = -1;
            closeHandle(worker.process);
        }
    }

    // A reading thread's work: every result of one worker into the mailbox, then the end.
    struct Reading {
        WorkerSweep* sweep;
        std::size_t worker;
    };
    static DWORD WINAPI readResults(void* parameter) {
        const Reading& reading = *static_cast<const Reading*>(parameter);
        WorkerSweep& sweep = *reading.sweep;
        const HANDLE pipe = sweep.workers_[reading.worker].resultPipe;
        std::string bytes;
        while (readText(pipe, bytes)) {
            sweep.mailbox_.post(Message{reading.worker, std::move(bytes)});
            bytes.clear();
        }
        sweep.mailbox_.post(Message{reading.worker, std::nullopt});
        return 0;
    }

    const ScenarioSource& source_;
    std::size_t jobs_;
    SweepLedger ledger_;
    Mailbox mailbox_;
    std::vector<Worker> workers_;
    std::deque<Reading> reading_;  // one per worker, where its thread finds it
    SweepOutcome outcome_;
};

}  // namespace

int coreCount() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

SweepOutcome runSweepOnWorkers(const CheckPlan& plan, const ScenarioSource& source,
                               const SweepOptions& options, const SweepProgressFn& progress) {
    return WorkerSweep(plan, source, options, progress).run();
}

// A worker: the scenario's text and name, then run indexes until the pipe closes, each
// answered with the run's result.
int runSweepWorker() {
    cleanup::leaveToParent();  // the check ends its workers
    const HANDLE commands = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE results = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string text;
    std::string name;
    if (!readText(commands, text) || !readText(commands, name)) {
        return 3;
    }
    const ReadResult read = readScenarioText(text, name);
    if (!read.scenario) {
        std::fprintf(stderr, "velkor-sim: %s\n", read.error.c_str());
        return 2;
    }
    const CheckPlan plan = makeCheckPlan(*read.scenario);
    for (;;) {
        uint32_t index = 0;
        if (!readAll(commands, &index, sizeof index)) {
            return 0;
        }
        bool told = true;
        const auto tell = [&](const std::string& message) {
            told = told && writeText(results, message);
        };
        if (!writeText(results, workerAnswer(plan, index, tell)) || !told) {
            return 3;
        }
    }
}

}  // namespace velkor::sim
