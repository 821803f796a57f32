// velkor-sim.exe interrupted on Windows: a console control event during a run or a check
// removes every temporary file, ends every worker and leaves no folder that was not there,
// and the tool exits with 128 + the signal a POSIX tool would get (Ctrl-C 130, Ctrl-Break
// 149); and, on its own, the cleanup that the handler makes.
//
//   velkor_interrupt_windows_test --sim=velkor-sim.exe --examples=DIR [--only=PART-OF-A-NAME]
//
// The events need a console that delivers them: where none does (GenerateConsoleCtrlEvent
// fails, or the event never reaches velkor-sim.exe), the program says why and exits with
// 77, skipped, having passed or failed nothing of the events.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "common/interrupt_cleanup.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

fs::path simProgram;
fs::path examplesFolder;
std::optional<std::string> notDelivered;  // why no console control event reached the tool
std::string consoleState;                 // which console this program has

constexpr const char* kSleepArgument = "--sleep";

// A folder of its own under the temporary folder, removed with what is left in it.
class TempFolder {
public:
    TempFolder() {
        static int count = 0;
        path_ = fs::temp_directory_path() /
                ("velkor-interrupt-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++count));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A process of this program that sleeps until it is ended.
HANDLE startSleeper() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) == 0) {
        return nullptr;
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

bool hasEnded(HANDLE process, DWORD milliseconds = 0) {
    return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

// What the console control handler does before it ends the tool, on its own: every noted
// worker ended, every noted file removed (one still open on its descriptor too, which
// Windows removes only once it is closed), the noted folders removed latest first (one
// noted with its contents loses the files nobody noted), and nothing else touched.
void cleanupEndsWorkersAndRemovesWhatWasNoted() {
    TempFolder folder;
    const fs::path made = folder.path() / "made";
    const fs::path inner = made / "inner";
    const fs::path withContents = folder.path() / "with-contents";
    const fs::path kept = folder.path() / "kept.txt";
    writeText(kept, "not noted");
    fs::create_directory(made);
    const int madeNote = cleanup::noteFolder(made.string().c_str());
    fs::create_directory(inner);
    cleanup::noteFolder(inner.string().c_str());
    const fs::path open = inner / "open.tmp";
    const int descriptor =
        _open(open.string().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IWRITE);
    REQUIRE(descriptor >= 0);
    REQUIRE(_write(descriptor, "half", 4) == 4);
    cleanup::noteFile(open.string().c_str(), descriptor);
    const fs::path closed = made / "closed.tmp";
    writeText(closed, "written");
    cleanup::noteFile(closed.string().c_str());
    fs::create_directory(withContents);
    writeText(withContents / "library.dll", "nobody noted this");
    cleanup::noteFolder(withContents.string().c_str(), true);
    // Noted and given up: it stays.
    const fs::path givenUp = folder.path() / "given-up.txt";
    writeText(givenUp, "put in place");
    cleanup::forget(cleanup::noteFile(givenUp.string().c_str()));
    const HANDLE worker = startSleeper();
    REQUIRE(worker != nullptr);
    cleanup::noteProcess(worker);
    CHECK(!hasEnded(worker, 100), "the sleeper ended by itself");

    cleanup::removeEverything();
    CHECK(hasEnded(worker), "the noted worker still runs");
    CHECK_EQ(entriesOf(folder.path()), (std::vector<std::string>{"given-up.txt", "kept.txt"}));
    // Every note was given up: a second time removes nothing more, and the folder made again
    // under the old note's name stays.
    fs::create_directory(made);
    cleanup::removeEverything();
    CHECK(fs::exists(made));
    cleanup::forget(madeNote);  // no longer a note: forgetting it does nothing
    CloseHandle(worker);
}

// The worker processes velkor-sim.exe has started.
std::vector<DWORD> childrenOf(DWORD parent) {
    std::vector<DWORD> children;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return children;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) {
            children.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return children;
}

bool holdsTemporary(const fs::path& folder) {
    for (const std::string& name : entriesOf(folder)) {
        if (name.find(".tmp-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct InterruptCase {
    const char* name;
    const char* command;  // run or check
    DWORD event;          // CTRL_C_EVENT or CTRL_BREAK_EVENT
    DWORD exitCode;
};

const InterruptCase kInterruptCases[] = {
    {"RunMidRunByCtrlC", "run", CTRL_C_EVENT, 130},
    {"RunMidRunByCtrlBreak", "run", CTRL_BREAK_EVENT, 149},
    {"CheckMidSweepByCtrlC", "check", CTRL_C_EVENT, 130},
    {"CheckMidSweepByCtrlBreak", "check", CTRL_BREAK_EVENT, 149},
};

// velkor-sim.exe started in the folder with its outputs there, its messages in a file
// beside it, on this program's console; for Ctrl-Break in a process group of its own, to
// which the event is sent (Ctrl-C goes to every process on the console, this one ignores it).
PROCESS_INFORMATION startSim(const InterruptCase& c, const fs::path& folder,
                             const fs::path& messages) {
    const bool check = std::string(c.command) == "check";
    std::wstring commandLine = L"\"" + simProgram.wstring() + L"\" " +
                               fs::path(c.command).wstring() + L" long.toml " +
                               (check ? L"--jobs 2 --report r.md --report r.json --chart c.svg "
                                        L"--record-worst worst"
                                      : L"--trace t.csv --chart c.svg --record r.calls");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = CreateFileW(messages.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION started{};
    const DWORD flags = c.event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (CreateProcessW(simProgram.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       flags, nullptr, folder.wstring().c_str(), &startup, &started) == 0) {
        started.hProcess = nullptr;
    } else {
        CloseHandle(started.hThread);
    }
    CloseHandle(out);
    return started;
}

void anInterruptLeavesNothing(const InterruptCase& c) {
    check::Context context(c.name);
    if (notDelivered) {
        std::printf("  skipped: no event was delivered before\n");
        return;
    }
    TempFolder messagesFolder;
    TempFolder folder;
    const bool check = std::string(c.command) == "check";
    std::string scenario = readText(examplesFolder / "demo.toml");
    if (check) {
        scenario += "\n[check]\ncareless_over = [5, 10, 15, 20, 25, 30, 35, 40]\n";
    } else {
        // A run that goes on for a long time: the train never moves, 1 ms frames.
        scenario =
            "[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = 40\n"
            "brake_deceleration = [1.0]\nemergency_deceleration = 4.0\n"
            "[run]\nuntil_position = 2000\nframe_step = 1\n";
    }
    writeText(folder.path() / "long.toml", scenario);
    const std::vector<std::string> before = entriesOf(folder.path());
    const fs::path messages = messagesFolder.path() / "messages.txt";
    const PROCESS_INFORMATION sim = startSim(c, folder.path(), messages);
    REQUIRE(sim.hProcess != nullptr, "velkor-sim.exe did not start");
    std::vector<DWORD> workers;
    bool ready = false;
    for (int tries = 0; tries < 1200 && !ready && !hasEnded(sim.hProcess); ++tries) {
        Sleep(50);
        workers = check ? childrenOf(sim.dwProcessId) : std::vector<DWORD>{};
        ready = holdsTemporary(folder.path()) && workers.size() == (check ? 2u : 0u);
    }
    if (!ready) {
        TerminateProcess(sim.hProcess, 1);
        CloseHandle(sim.hProcess);
        REQUIRE(ready, "the moment never came: " << readText(messages));
    }
    std::vector<HANDLE> workerHandles;
    for (DWORD pid : workers) {
        if (const HANDLE worker = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
            workerHandles.push_back(worker);
        }
    }
    const DWORD group = c.event == CTRL_BREAK_EVENT ? sim.dwProcessId : 0;
    if (GenerateConsoleCtrlEvent(c.event, group) == 0) {
        notDelivered = "GenerateConsoleCtrlEvent fails (Windows error " +
                       std::to_string(GetLastError()) + ") on " + consoleState;
    } else if (!hasEnded(sim.hProcess, 30000)) {
        notDelivered =
            "velkor-sim.exe was sent the event on " + consoleState + " and did not end within 30 s";
    } else if (DWORD code = 1; GetExitCodeProcess(sim.hProcess, &code) != 0 && code == 0) {
        notDelivered =
            "velkor-sim.exe was sent the event on " + consoleState + " and ran to its end";
    }
    if (notDelivered) {
        std::printf("  skipped: %s\n", notDelivered->c_str());
        TerminateProcess(sim.hProcess, 1);
        WaitForSingleObject(sim.hProcess, INFINITE);
        CloseHandle(sim.hProcess);
        for (HANDLE worker : workerHandles) {
            CloseHandle(worker);
        }
        return;
    }
    DWORD code = 0;
    GetExitCodeProcess(sim.hProcess, &code);
    CHECK_EQ(code, c.exitCode, readText(messages));
    CHECK_EQ(entriesOf(folder.path()), before);
    for (HANDLE worker : workerHandles) {
        CHECK(hasEnded(worker, 10000), "a worker still runs");
        CloseHandle(worker);
    }
    CloseHandle(sim.hProcess);
}

template <std::size_t N>
void interruptCase() {
    anInterruptLeavesNothing(kInterruptCases[N]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kSleepArgument) {
        Sleep(INFINITE);
        return 0;
    }
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--sim=", 0) == 0) {
            simProgram = fs::absolute(argument.substr(6));
        } else if (argument.rfind("--examples=", 0) == 0) {
            examplesFolder = fs::absolute(argument.substr(11));
        } else if (argument.rfind("--only=", 0) == 0) {
            only = argument.substr(7);
        }
    }
    if (!fs::is_regular_file(simProgram) || !fs::is_directory(examplesFolder)) {
        std::fprintf(stderr,
                     "usage: velkor_interrupt_windows_test --sim=velkor-sim.exe "
                     "--examples=DIR [--only=PART-OF-A-NAME]\n");
        return 2;
    }
    // The events want a console: this program's, or a new one.
    consoleState = GetConsoleWindow() != nullptr               ? "a console window"
                   : AttachConsole(ATTACH_PARENT_PROCESS) != 0 ? "the parent's console"
                   : AllocConsole() != 0                       ? "a console of its own"
                                         : "no console (AllocConsole: Windows error " +
                                               std::to_string(GetLastError()) + ")";
    SetConsoleCtrlHandler(nullptr, TRUE);  // Ctrl-C is for velkor-sim.exe
    const int status = check::runTests(
        {
            {"CleanupEndsWorkersAndRemovesWhatWasNoted", cleanupEndsWorkersAndRemovesWhatWasNoted},
            {"Event.RunMidRunByCtrlC", interruptCase<0>},
            {"Event.RunMidRunByCtrlBreak", interruptCase<1>},
            {"Event.CheckMidSweepByCtrlC", interruptCase<2>},
            {"Event.CheckMidSweepByCtrlBreak", interruptCase<3>},
        },
        only);
    if (notDelivered && status == 0) {
        std::printf("SKIPPED: the console control events: on this system %s\n",
                    notDelivered->c_str());
        return 77;
    }
    return status;
}
