// velkor-sim check as a route author runs it: its exit codes, reports that are the same for
// every number of workers, worst runs that replay to what the sweep saw, and a worker that
// dies or hangs, which stops the check with exit code 2 and the run it was doing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check_support.h"
#include "common/host_arrays.h"
#include "sim/check/grid_run.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

// Runs the real velkor-sim program in child processes and judges it by its exit code, its two
// output streams and the files it leaves. Most tests go through runCheck, which returns when the
// program has ended. The worker tests use Check instead, which returns while the sweep is still
// going, so that they can look up its children in Linux's /proc, signal one and only then wait.
// The replay test closes a loop: it feeds each recording named in the JSON report to the replay
// tool and forms the digest again from the transcript.
extern char** environ;

namespace velkor::sim {
namespace {

namespace fs = std::filesystem;
using velkor::testing::readFile;
using velkor::testing::shellQuoted;
using velkor::testing::TempFolder;
using velkor::testing::writeFile;

// A started velkor-sim, its output going to files; with pipedInput, its standard input is
// a pipe that stays open and empty.
class Check {
public:
    Check(const TempFolder& folder, const std::vector<std::string>& arguments,
          bool pipedInput = false)
        : out_(folder.path().parent_path() / (folder.path().filename().string() + ".out")),
          err_(folder.path().parent_path() / (folder.path().filename().string() + ".err")) {
        std::vector<std::string> words{VELKOR_SIM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (pipedInput && ::pipe(input_) == 0) {
            posix_spawn_file_actions_adddup2(&actions, input_[0], 0);
            posix_spawn_file_actions_addclose(&actions, input_[1]);
        }
        // A process group of its own, as a shell gives a command: a terminal's interrupt
        // goes to the whole group.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        EXPECT_EQ(posix_spawn(&pid_, VELKOR_SIM, &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Check() {
        for (const int fd : input_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        std::error_code ignored;
        fs::remove(out_, ignored);
        fs::remove(err_, ignored);
    }

    pid_t pid() const { return pid_; }

    // Waits for it; its exit code, or -1 when it did not exit.
    int wait() {
        // waitpid blocks until the check ends and also reaps it, so call this once, and use pid()
        // only before it.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // A process ended by a signal has no exit code; -1 lies outside 0 to 255 and so matches no
        // real one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits, at most 60 s, until it is blocked waiting (for its input), or until ready() holds.
    bool waitFor(const std::function<bool()>& ready) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (ready()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Its state as /proc tells it: 'R' running, 'S' sleeping (waiting for input), …
    char state() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text;
        std::getline(stat, text);
        const std::size_t close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
    }

    // Both streams are complete only after wait() has returned; before that these may give a part
    // of the text.
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    int input_[2] = {-1, -1};
};

using Finished = velkor::testing::ToolRun;

// Joins the program and its arguments into one shell line, each quoted on its own, so that a path
// with blanks or an empty file name still arrives as one argument. The caller passes "check" as
// the first argument.
Finished runCheck(const TempFolder& folder, const std::vector<std::string>& arguments) {
    std::string line = shellQuoted(VELKOR_SIM);
    for (const std::string& argument : arguments) {
        line.append(" ").append(shellQuoted(argument));  // GCC 12 -O3: no `" " + string&&`
    }
    return velkor::testing::runToolLine(folder.path(), line);
}

std::string routeFile(const TempFolder& folder, const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    writeFile(path, text);
    return path.string();
}

// The same placement on a train that brakes more weakly, which the tests below rely on to get exit
// code 1 and worst runs to record. Each replaced text must reach to the end of its line in
// wellPlacedRoute(), or replaced() fails the test.
std::string weakBrakedRoute() {
    return testing::replaced(
        testing::replaced(testing::wellPlacedRoute(), "brake_deceleration = [1.0, 2.0, 3.0, 4.0]",
                          "brake_deceleration = [0.7, 1.4, 2.1, 2.6]"),
        "emergency_deceleration = 5.0", "emergency_deceleration = 3.0");
}

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (const dirent* entry = ::readdir(proc)) {
        // Names that are not numbers, such as "self" or "meminfo", give 0 here and are passed
        // over; only process folders go on.
        const pid_t candidate = static_cast<pid_t>(std::atol(entry->d_name));
        if (candidate <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text;
        std::getline(stat, text);
        // pid (name) state ppid …: the name may hold blanks, so read after its last ')'.
        const std::size_t close = text.rfind(')');
        // A process may end between the listing and this read. Its text is then empty, no ')' is
        // found, and it is skipped.
        if (close == std::string::npos) {
            continue;
        }
        // With "4711 (a b) S 4700 ..." the rest is " S 4700 ...", which gives state S and parent
        // 4700.
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (parent == pid) {
            children.push_back(candidate);
        }
    }
    ::closedir(proc);
    return children;
}

// The first worker of the check, as soon as there is one.
pid_t firstWorker(const Check& check) {
    // Looks again every 2 ms for up to 30 s, since the check needs some time to start its workers.
    // The steady clock keeps the limit right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        const std::vector<pid_t> workers = childrenOf(check.pid());
        if (!workers.empty()) {
            // First in the order in which /proc lists them, which need not be the order in which
            // they were started.
            return workers.front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Callers must test for this before they signal: kill() with -1 addresses every process that
    // the user may signal.
    return -1;
}

// A sweep long enough to find its workers running: the demo with a finer grid.
std::string longSweep(const TempFolder& folder) {
    std::string demo = readFile(std::string(VELKOR_EXAMPLES_DIR) + "/demo.toml");
    // The leading line break keeps the header on its own line even if the demo does not end with
    // one. TOML lets a table be defined only once, so this needs a demo without a [check] table.
    demo += "\n[check]\ncareless_over = [5, 10, 15, 20, 25, 30, 35, 40]\n";
    return routeFile(folder, "long.toml", demo);
}

// Command line → exit code, and the text each stream must hold.
struct ExitCase {
    // Becomes a part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::vector<std::string> arguments;  // after "check"; ROUTE, WEAK and DIR are replaced
    int code;
    const char* out;  // standard output holds this; "" for nothing
    const char* err;  // standard error holds this; "" for nothing; null: only progress, if any
};

class CheckExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CheckExitCode, IsTheDocumentedOne) {
    TempFolder folder;
    const std::string route = routeFile(folder, "route.toml", testing::wellPlacedRoute());
    const std::string weak = routeFile(folder, "weak.toml", weakBrakedRoute());
    std::vector<std::string> arguments{"check"};
    for (std::string argument : GetParam().arguments) {
        // Each word is replaced once, wherever it stands in the argument: "DIR/r.txt" becomes the
        // folder's path followed by "/r.txt". The first pair spells out its type so that the
        // braces after it can be taken as pairs too.
        for (const auto& [word, by] : {std::pair<std::string, std::string>{"ROUTE", route},
                                       {"WEAK", weak},
                                       {"DIR", folder.path().string()}}) {
            const std::size_t at = argument.find(word);
            if (at != std::string::npos) {
                argument.replace(at, word.size(), by);
            }
        }
        arguments.push_back(argument);
    }
    const Finished run = runCheck(folder, arguments);
    EXPECT_EQ(run.exitCode, GetParam().code) << run.err;
    // The empty text needs a branch of its own, because find("") succeeds on any output and would
    // check nothing.
    if (GetParam().out[0] == '\0') {
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_NE(run.out.find(GetParam().out), std::string::npos) << run.out;
    }
    // Null has to be ruled out first, as the next branch reads the first character.
    if (GetParam().err == nullptr) {
        // A sweep that takes more than a second (a slow build) tells its progress there.
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
    } else if (GetParam().err[0] == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
    }
}

const ExitCase kExitCases[] = {
    {"WellPlaced", {"ROUTE", "--jobs", "2"}, 0, "0 errors, 0 warnings", nullptr},
    {"Overrun", {"WEAK"}, 1, "error: ", nullptr},
    {"NoSuchScenario", {"DIR/missing.toml"}, 2, "", "missing.toml"},
    {"ReportOfAnotherKind",
     {"ROUTE", "--report", "DIR/r.txt"},
     2,
     "",
     "give a file ending in .md (Markdown) or .json"},
    {"NoWorkers", {"ROUTE", "--jobs", "0"}, 2, "", "--jobs"},
    {"TooManyWorkers", {"ROUTE", "--jobs", "65"}, 2, "", "--jobs"},
    // Every output is looked at before the first run: nothing runs.
    {"ReportInAMissingFolder",
     {"ROUTE", "--report", "DIR/no/such/r.json"},
     2,
     "",
     "/no/such/r.json: there is no folder "},
    {"ChartInAMissingFolder",
     {"ROUTE", "--chart", "DIR/no/c.svg"},
     2,
     "",
     "/no/c.svg: there is no folder "},
    {"RecordingsInAMissingFolder",
     {"ROUTE", "--record-worst", "DIR/no/deeper"},
     2,
     "",
     "/no/deeper: there is no folder "},
    {"TwoReportsOfOneFormat",
     {"ROUTE", "--report", "DIR/a.md", "--report", "DIR/b.md"},
     2,
     "",
     "are both Markdown; give --report once per format"},
    {"HangAfterTooShort", {"ROUTE", "--hang-after", "0.5"}, 2, "", "--hang-after 0.5: give 1 to"},
    {"UnknownOption",
     {"ROUTE", "--bogus"},
     2,
     "",
     "velkor-sim check: unknown option --bogus; velkor-sim check --help lists the options\n"},
    {"RecordingsIntoAFile", {"ROUTE", "--record-worst", "ROUTE"}, 2, "", "give a folder"},
    {"EmptyReportName", {"ROUTE", "--report", ""}, 2, "", "--report: the file name is empty"},
    {"ReportOverTheScenario", {"ROUTE", "--report", "ROUTE"}, 2, "", "names the scenario file"},
    {"ReportAndChartInOneFile",
     {"ROUTE", "--report", "DIR/x.md", "--chart", "DIR/x.md"},
     2,
     "",
     "--report and --chart name the same file"},
    {"NoScenario", {}, 2, "", "SCENARIO is required"},
    // One run makes no report, worst runs or fixed scenario: asking for them is refused, not
    // passed over.
    {"ShowRunWithRecordings",
     {"ROUTE", "--show-run", "1", "--record-worst", "DIR/worst"},
     2,
     "",
     "--record-worst excludes --show-run"},
    {"ShowRunWithAReport",
     {"ROUTE", "--report", "DIR/r.md", "--show-run", "1"},
     2,
     "",
     "--report excludes --show-run"},
    {"ShowRunWithAFix", {"ROUTE", "--show-run", "1", "--fix"}, 2, "", "--fix excludes --show-run"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, CheckExitCode, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // no name twice.
                             return std::string(info.param.name);
                         });

TEST(CheckProgram, AFailedOutputLeavesNoneOfTheOthers) {
    TempFolder folder;
    const std::string route = routeFile(folder, "route.toml", weakBrakedRoute());
    const Finished run = runCheck(
        folder, {"check", route, "--chart", (folder / "c.svg").string(), "--record-worst",
                 (folder / "worst").string(), "--report", (folder / "no" / "r.md").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "") << "nothing ran";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"route.toml"});
}

TEST(CheckProgram, WritesMarkdownAndJsonInOneSweepAsTwoSweepsWould) {
    TempFolder folder;
    const std::string route = routeFile(folder, "route.toml", weakBrakedRoute());
    const std::string worst = (folder / "worst/").string();  // made, as it is not there
    const Finished both =
        runCheck(folder, {"check", route, "--report", (folder / "r.md").string(), "--report",
                          (folder / "r.json").string(), "--record-worst", worst});
    EXPECT_EQ(both.exitCode, 1) << both.err;
    EXPECT_FALSE(fs::is_empty(folder / "worst"));
    for (const char* alone : {"alone.md", "alone.json"}) {
        const Finished one = runCheck(folder, {"check", route, "--report",
                                               (folder / alone).string(), "--record-worst", worst});
        EXPECT_EQ(one.out, both.out);
    }
    EXPECT_EQ(readFile(folder / "r.md"), readFile(folder / "alone.md"));
    EXPECT_EQ(readFile(folder / "r.json"), readFile(folder / "alone.json"));
}

TEST(CheckProgram, ReportsAreTheSameForOneWorkerAndTwo) {
    TempFolder folder;
    const std::string route = routeFile(folder, "route.toml", weakBrakedRoute());
    std::vector<std::string> reports;
    for (const char* jobs : {"1", "2"}) {
        const std::string md = (folder / (std::string("r") + jobs + ".md")).string();
        const std::string json = (folder / (std::string("r") + jobs + ".json")).string();
        // Each number of workers takes two runs, one for each report format. Their standard output
        // must agree as well, so it cannot depend on the report's name or format.
        const Finished first = runCheck(folder, {"check", route, "--jobs", jobs, "--report", md});
        const Finished second =
            runCheck(folder, {"check", route, "--jobs", jobs, "--report", json});
        EXPECT_EQ(first.exitCode, 1);
        EXPECT_EQ(second.out, first.out);
        reports.push_back(first.out + readFile(md) + readFile(json));
    }
    // Compares standard output, Markdown and JSON joined together, byte for byte. A report that
    // mentioned the number of workers or its own file name, r1.md against r2.md, would fail here.
    EXPECT_EQ(reports[0], reports[1]);
}

// The digest of a replay's transcript, as the check forms it from the host's arrays.
uint64_t digestOfTranscript(const std::string& transcript) {
    uint64_t digest = kEmptyDigest;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the lines that begin with "E " carry a frame's outputs; the others do not enter the
        // digest.
        if (line.rfind("E ", 0) != 0) {
            continue;
        }
        std::istringstream words(line.substr(2));
        HandleCommand command{};
        words >> command.brake >> command.power >> command.reverser >> command.constantSpeed;
        // Both arrays start afresh for each frame, filled with the sentinel, so an entry that the
        // line does not list counts as the sentinel and not as its value from the frame before.
        std::vector<int32_t> panel(script::kArrayEntries, script::kArraySentinel);
        std::vector<int32_t> sound(script::kArrayEntries, script::kArraySentinel);
        std::vector<int32_t>* array = nullptr;
        std::string word;
        // "E 0 3 1 0 | P 12=1 | S 4=-2" gives brake 0, power 3, reverser 1 and constant speed 0,
        // then panel[12] = 1 and sound[4] = -2. P and S choose the array for the pairs that follow
        // them.
        while (words >> word) {
            if (word == "|") {
                continue;
            }
            if (word == "P" || word == "S") {
                array = word == "P" ? &panel : &sound;
                continue;
            }
            const std::size_t equals = word.find('=');
            if (array != nullptr && equals != std::string::npos) {
                (*array)[static_cast<std::size_t>(std::stoi(word.substr(0, equals)))] =
                    std::stoi(word.substr(equals + 1));
            }
        }
        // Frames are added one after another in the transcript's order, each continuing from the
        // digest so far.
        digest = addFrameToDigest(digest, command, panel.data(), sound.data());
    }
    return digest;
}

TEST(CheckProgram, WorstRunsReplayToWhatTheSweepSaw) {
    TempFolder folder;
    const std::string route = routeFile(folder, "route.toml", weakBrakedRoute());
    const std::string json = (folder / "r.json").string();
    const Finished run = runCheck(folder, {"check", route, "--jobs", "2", "--report", json,
                                           "--record-worst", (folder / "worst").string()});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(readFile(json));
    // Without this an empty list would skip the loop and the test would pass without replaying
    // anything.
    ASSERT_FALSE(report["worst_runs"].empty());
    for (const nlohmann::json& worst : report["worst_runs"]) {
        const std::string recording = worst["recording"].get<std::string>();
        ASSERT_TRUE(fs::exists(recording)) << recording;
        int status = 0;
        const std::string transcript = velkor::testing::runCommand(
            shellQuoted(VELKOR_REPLAY) + " " + shellQuoted(VELKOR_PLUGIN) + " " +
                shellQuoted(recording),
            status);
        ASSERT_EQ(status, 0) << recording;
        // The report holds the digest as hexadecimal text, hence base 16. Equality means that the
        // replay gave the same commands and array entries as the run in the sweep.
        EXPECT_EQ(digestOfTranscript(transcript),
                  std::stoull(worst["output_digest"].get<std::string>(), nullptr, 16))
            << "run " << worst["run"];
        EXPECT_NE(run.out.find("recorded: " + recording), std::string::npos);
    }
}

// The moments an interrupt may come at; each command makes the outputs that it can.
enum class Moment {
    BeforeOutputs,  // the scenario is still being read (from a pipe that never ends)
    MidRun,         // the run's temporaries are being written
    MidSweep,       // the workers run; the reports' and the chart's temporaries are there
};

struct InterruptCase {
    const char* name;
    const char* command;  // run or check
    Moment moment;
    int signal;
    bool toGroup;  // to the whole process group, as a terminal sends Ctrl-C
};

const InterruptCase kInterruptCases[] = {
    {"RunBeforeOutputsByCtrlC", "run", Moment::BeforeOutputs, SIGINT, true},
    {"RunBeforeOutputsByTerm", "run", Moment::BeforeOutputs, SIGTERM, false},
    {"RunMidRunByCtrlC", "run", Moment::MidRun, SIGINT, true},
    {"RunMidRunByTerm", "run", Moment::MidRun, SIGTERM, false},
    {"CheckBeforeOutputsByCtrlC", "check", Moment::BeforeOutputs, SIGINT, true},
    {"CheckBeforeOutputsByTerm", "check", Moment::BeforeOutputs, SIGTERM, false},
    {"CheckMidSweepByCtrlC", "check", Moment::MidSweep, SIGINT, true},
    {"CheckMidSweepByTerm", "check", Moment::MidSweep, SIGTERM, false},
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class AnInterrupt : public ::testing::TestWithParam<InterruptCase> {};

// A run that goes on for a long time: the train never moves, frames of 1 ms, to the
// 12-hour limit.
std::string longRun(const TempFolder& folder) {
    return routeFile(folder, "long.toml",
                     "[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = 40\n"
                     "brake_deceleration = [1.0]\nemergency_deceleration = 4.0\n"
                     "[run]\nuntil_position = 2000\nframe_step = 1\n");
}

bool holdsTemporary(const TempFolder& folder) {
    for (const std::string& entry : folder.entries()) {
        if (entry.find(".tmp-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_P(AnInterrupt, LeavesNoFileFolderOrWorkerAndExitsWith128AndTheSignal) {
    const InterruptCase& c = GetParam();
    TempFolder folder;
    const bool check = std::string(c.command) == "check";
    const std::string scenario = c.moment == Moment::BeforeOutputs ? "-"
                                 : check                           ? longSweep(folder)
                                                                   : longRun(folder);
    const std::vector<std::string> before = folder.entries();
    std::vector<std::string> arguments{c.command, scenario};
    if (check) {
        arguments.insert(arguments.end(),
                         {"--jobs", "2", "--report", (folder / "r.md").string(), "--report",
                          (folder / "r.json").string(), "--chart", (folder / "c.svg").string(),
                          "--record-worst", (folder / "worst").string()});
    } else {
        arguments.insert(arguments.end(),
                         {"--trace", (folder / "t.csv").string(), "--chart",
                          (folder / "c.svg").string(), "--record", (folder / "r.calls").string()});
    }
    Check started(folder, arguments, c.moment == Moment::BeforeOutputs);
    const bool ready = started.waitFor([&] {
        switch (c.moment) {
            case Moment::BeforeOutputs:
                return started.state() == 'S';
            case Moment::MidRun:
                return holdsTemporary(folder);
            case Moment::MidSweep:
                return holdsTemporary(folder) && childrenOf(started.pid()).size() == 2;
        }
        return false;
    });
    ASSERT_TRUE(ready) << "the moment never came";
    const std::vector<pid_t> workers = childrenOf(started.pid());
    ::kill(c.toGroup ? -started.pid() : started.pid(), c.signal);
    EXPECT_EQ(started.wait(), 128 + c.signal) << started.err();
    EXPECT_EQ(folder.entries(), before);
    for (pid_t pid : workers) {
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "worker " << pid;
    }
}

INSTANTIATE_TEST_SUITE_P(AtSeveralMoments, AnInterrupt, ::testing::ValuesIn(kInterruptCases),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.name);
                         });

// What befalls a worker mid-sweep, and what the check then says besides the run.
struct WorkerFault {
    const char* name;
    // SIGKILL and SIGSTOP can be neither caught nor ignored, so the worker has no chance to react
    // or clean up. After SIGSTOP the process still exists, so the check cannot rely on seeing it
    // end.
    int signal;  // sent to the first worker as soon as it is there
    const char* says;
};

const WorkerFault kWorkerFaults[] = {
    {"Killed", SIGKILL, "was killed by signal 9"},
    // A stopped worker's run gets no further: it is taken for hung, and the check stops it.
    {"Hung", SIGSTOP, "so it was taken for hung and stopped"},
};

class AWorkerThat : public ::testing::TestWithParam<WorkerFault> {};

TEST_P(AWorkerThat, StopsTheCheckWithExitCode2NamingItsRun) {
    TempFolder folder;
    Check check(folder, {"check", longSweep(folder), "--jobs", "2", "--hang-after", "2"});
    const pid_t worker = firstWorker(check);
    ASSERT_GT(worker, 0) << "no worker found";
    const std::vector<pid_t> workers = childrenOf(check.pid());
    ::kill(worker, GetParam().signal);
    EXPECT_EQ(check.wait(), 2);
    const std::string err = check.err();
    EXPECT_NE(err.find("velkor-sim check: the check could not be made in run "), std::string::npos)
        << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    EXPECT_EQ(check.out(), "");
    // No worker is left behind, stopped or running.
    for (pid_t pid : workers) {
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "worker " << pid;
    }
}

INSTANTIATE_TEST_SUITE_P(MidSweep, AWorkerThat, ::testing::ValuesIn(kWorkerFaults),
                         [](const ::testing::TestParamInfo<WorkerFault>& info) {
                             return std::string(info.param.name);
                         });

TEST(CheckProgram, ProgressGoesToStandardErrorOnly) {
    TempFolder folder;
    // The demo at 4 ms frames: its 90 runs on one worker take more than a second (a shorter
    // sweep shows no progress), and a line per tenth.
    std::string demo = readFile(std::string(VELKOR_EXAMPLES_DIR) + "/demo.toml");
    const std::size_t step = demo.find("frame_step = 16");
    ASSERT_NE(step, std::string::npos);
    demo.replace(step, std::string("frame_step = 16").size(), "frame_step = 4");
    const Finished run =
        runCheck(folder, {"check", routeFile(folder, "demo.toml", demo), "--jobs", "1"});
    EXPECT_EQ(run.out.rfind("velkor-sim check: ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find(" runs ("), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("of 90 runs (100 %)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velkor::sim
