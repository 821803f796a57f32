// velkor-replay run as a separate process: its command line, and on bad input exit code 2
// and a message that names what is wrong, and no transcript.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace velkor::testing {
namespace {

// Runs the replay program on files laid out in a temporary folder, then checks its exit code, its
// two output streams and, in some tests, that no temporary files remain. Tests of bad scripts and
// libraries go through replay(), which runs a shell command and returns a ReplayRun; those that
// need their own command line or environment use runToolLine. The interrupt test forks and
// executes the program itself, because it needs its process id. Most cases are parameters that
// pair an input with a part of the message expected for it, so the wording around that part is
// left open.
struct ReplayRun {
    // -1 when the command did not end by exiting, which matches no exit code the tests expect.
    int exitCode;
    std::string out;
    std::string err;
};

// Makes one shell word of a text. Nothing is special between single quotes except the quote
// itself, so each one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// velkor-replay LIBRARY SCRIPT, with the script's text written into folder.
ReplayRun replay(const TempFolder& folder, const std::string& library, const std::string& script) {
    // The name is fixed, so a second run in the same folder replaces the script and the outputs of
    // the first.
    writeFile(folder / "test.calls", script);
    // The streams go to separate files, so that a test can show that a message went to the
    // standard error and nothing to the standard output.
    const std::string command = quoted(VELKOR_REPLAY) + " " + quoted(library) + " " +
                                quoted((folder / "test.calls").string()) + " >" +
                                quoted((folder / "out").string()) + " 2>" +
                                quoted((folder / "err").string());
    const int status = std::system(command.c_str());
    // system() returns once the command has ended, so both files are complete when they are read.
    // WEXITSTATUS has a meaning only when WIFEXITED holds.
    ReplayRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder / "out"),
                  readFile(folder / "err")};
    return run;
}

struct ScriptCase {
    const char* name;
    const char* script;
    const char* line;  // what the message names
    // The part of the script line that the message has to quote.
    const char* what;
};

// GoogleTest finds this by the argument's type and uses it to show the parameter. Without it the
// struct would be shown as raw bytes, pointers included.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class BadScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(BadScript, NamesTheLineAndExitsWith2) {
    TempFolder folder;
    const ReplayRun run = replay(folder, VELKOR_PLUGIN, GetParam().script);
    EXPECT_EQ(run.exitCode, 2);
    // Several scripts have good calls before the bad line, and even those may leave nothing on the
    // standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().line), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().what), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadScript,
    ::testing::Values(ScriptCase{"UnknownCall", "Load\n\n# comment\nFrobnicate 1\n", "line 4",
                                 "Frobnicate"},
                      ScriptCase{"MalformedReal", "Load\nElapse 12.5x 100\n", "line 2", "12.5x"},
                      ScriptCase{"MalformedInteger", "SetPower 1.5\n", "line 1", "1.5"},
                      ScriptCase{"IntegerBeyond32Bits", "Load\r\nElapse 10 4294967296\r\n",
                                 "line 2", "4294967296"},
                      ScriptCase{"MalformedBeaconDistance",
                                 "Load\nLoad\nSetBeaconData 27 0 far 1\n", "line 3", "far"},
                      ScriptCase{"MissingArgument", "Initialize\n", "line 1", "Initialize"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

struct LibraryCase {
    const char* library;
    const char* missingExport;
};

void PrintTo(const LibraryCase& c, std::ostream* os) {
    *os << c.missingExport;
}

class LibraryLackingAnExport : public ::testing::TestWithParam<LibraryCase> {};

// The script is a valid one, so the library is the only thing the replay can object to.
TEST_P(LibraryLackingAnExport, NamesTheExport) {
    TempFolder folder;
    const ReplayRun run = replay(folder, GetParam().library, "Load\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().missingExport), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Exports, LibraryLackingAnExport,
                         ::testing::Values(LibraryCase{VELKOR_LACKS_LOAD, "Load"},
                                           LibraryCase{VELKOR_LACKS_SET_BEACON_DATA,
                                                       "SetBeaconData"}));

// The dynamic loader's own reason for refusing the file, without the path it names.
std::string loaderReason(const std::string& path) {
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        ::dlclose(handle);
        // Text that the replay does not print for a refused file, so a file that loads after all
        // makes the test fail.
        return "(loaded)";
    }
    // dlerror() gives the latest failure and clears it, so it is read once, straight after
    // dlopen().
    const std::string message = ::dlerror();
    // The loader puts the path before the last colon: for an empty file, "/tmp/x/Velkor.so: file
    // too short" becomes "file too short". A message without a colon is returned whole.
    const std::size_t afterPath = message.rfind(": ");
    return afterPath == std::string::npos ? message : message.substr(afterPath + 2);
}

class NotALibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(NotALibrary, ShowsTheLoadersReason) {
    TempFolder folder;
    const std::string file = (folder / "Velkor.so").string();
    writeFile(file, GetParam());
    // Asking the loader of this process keeps its wording out of the test, so another C library
    // version with other words still passes.
    const std::string reason = loaderReason(file);
    const ReplayRun run = replay(folder, file, "Load\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err << " lacks: " << reason;
}

INSTANTIATE_TEST_SUITE_P(Files, NotALibrary, ::testing::Values("", "not a library\n"));

// A command line, run in a folder holding good.calls (a short script), bad.calls (a script
// with a bad line), a folder named calls.d and a link to no file; PLUGIN stands for the
// shared library.
struct CommandLineCase {
    const char* name;
    // Shell text, so it may hold redirections; its file names are relative to the folder of the
    // test.
    const char* arguments;
    int exitCode;
    bool onStdout;        // the message is on the standard output, else on the standard error
    const char* message;  // a part of what that stream shows
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

std::string withPlugin(std::string arguments) {
    const std::string mark = "PLUGIN";
    // Replaces each PLUGIN in turn, as one case gives the library as the script too. The search
    // starts from the beginning every time, so it ends only because the library's path does not
    // contain the word.
    for (std::size_t at; (at = arguments.find(mark)) != std::string::npos;) {
        arguments.replace(at, mark.size(), VELKOR_PLUGIN);
    }
    return arguments;
}

TEST_P(CommandLine, GivesItsExitCodeAndMessage) {
    const CommandLineCase& c = GetParam();
    TempFolder folder;
    writeFile(folder / "good.calls", "Load\nInitialize 0\nElapse 10 1000\n");
    // One argument where Elapse takes two, as the case that reads this file from the standard
    // input expects.
    writeFile(folder / "bad.calls", "Elapse 1\n");
    std::filesystem::create_directory(folder / "calls.d");
    // gone.calls is never created, so the link exists but opening it fails as for a missing file.
    std::filesystem::create_symlink(folder / "gone.calls", folder / "dangling.calls");
    const ToolRun run =
        runToolLine(folder.path(), std::string(VELKOR_REPLAY) + " " + withPlugin(c.arguments));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string& shown = c.onStdout ? run.out : run.err;
    EXPECT_NE(shown.find(c.message), std::string::npos)
        << (c.onStdout ? "out: " : "err: ") << shown;
    // A run that succeeds leaves the standard error empty. One that fails prints no transcript,
    // and its message is a single line that starts with the name of the tool, so a reason spread
    // over several lines fails here.
    if (c.exitCode == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("velkor-replay: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// Exit code 2 stands for a bad command line or input and 1 for a transcript that could not be
// written, for which /dev/full fails each write as a full disk would. The library given as a
// script is binary from its first byte, since an ELF file starts with 0x7f. Reading /proc/self/mem
// starts at address 0, where nothing is mapped, hence the input/output error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", "--help", 0, true, "Usage: velkor-replay [OPTIONS] PLUGIN SCRIPT"},
        CommandLineCase{"HelpShort", "-h", 0, true, "Exit codes:\n  0  the transcript is printed"},
        CommandLineCase{"HelpAmongArguments", "PLUGIN --help good.calls", 0, true,
                        "  SCRIPT       the call script"},
        CommandLineCase{"Version", "--version", 0, true,
                        "velkor-replay " VELKOR_PROJECT_VERSION "\n"},
        CommandLineCase{"NoArguments", "", 2, false,
                        "give both the plug-in library and the script"},
        CommandLineCase{"OnlyThePlugin", "PLUGIN", 2, false,
                        "give both the plug-in library and the script"},
        CommandLineCase{"ThirdArgument", "PLUGIN good.calls more", 2, false,
                        "unexpected argument more"},
        CommandLineCase{"UnknownOption", "--bogus PLUGIN good.calls", 2, false,
                        "velkor-replay: unknown option --bogus; velkor-replay --help lists the "
                        "options\n"},
        CommandLineCase{"ScriptIsAFolder", "PLUGIN calls.d", 2, false,
                        "cannot read the script calls.d: is a folder, not a file"},
        CommandLineCase{"ScriptMissing", "PLUGIN none.calls", 2, false,
                        "cannot read the script none.calls: No such file or directory"},
        CommandLineCase{"ScriptLinkToNothing", "PLUGIN dangling.calls", 2, false,
                        "cannot read the script dangling.calls: No such file or directory"},
        CommandLineCase{"ScriptBelowAFile", "PLUGIN good.calls/x", 2, false,
                        "cannot read the script good.calls/x: Not a directory"},
        // Opens, then fails in the middle of reading, as a file that vanishes from a network
        // share or a failing disk does.
        CommandLineCase{"ScriptFailsWhileRead", "PLUGIN /proc/self/mem", 2, false,
                        "cannot read the script /proc/self/mem: Input/output error"},
        // A binary file is named as such, never echoed to the terminal.
        CommandLineCase{"ScriptIsBinary", "PLUGIN PLUGIN", 2, false,
                        "is no call script: it holds binary data (byte 0x7f at offset 0), not "
                        "lines of text\n"},
        CommandLineCase{"ScriptFromStandardInput", "PLUGIN - <good.calls", 0, true,
                        "E 0 0 0 0 | P"},
        CommandLineCase{"BadLineOfStandardInput", "PLUGIN - <bad.calls", 2, false,
                        "standard input: line 1: Elapse takes 2 arguments, not 1"},
        CommandLineCase{"OptionsEnded", "-- PLUGIN good.calls", 0, true, "E 0 0 0 0 | P"},
        CommandLineCase{"TranscriptCannotBeWritten", "PLUGIN good.calls >/dev/full", 1, false,
                        "cannot write the transcript: No space left on device"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so the case names
        // have no blanks or hyphens.
        return std::string(info.param.name);
    });

// A PE file as a linker lays it out, cut at cutAt bytes when that is less: the DOS header,
// the PE header of an x86-64 DLL, its optional header and one section of 0x200 bytes.
std::string peFile(std::size_t cutAt) {
    // The headers take the first 0x200 bytes and the data of the section the other 0x200.
    std::string bytes(0x400, '\0');
    // Writes the low count bytes of value at offset at, lowest byte first, as PE files store
    // numbers: 0x8664 in two bytes becomes 0x64, 0x86.
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
        }
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(0x3c, 0x40, 4);    // where the PE header is
    put(0x40, 0x4550, 4);  // "PE\0\0"
    put(0x44, 0x8664, 2);  // x86-64
    put(0x46, 1, 2);       // one section
    put(0x54, 240, 2);     // the optional header's size
    put(0x56, 0x2022, 2);  // a DLL
    put(0x58, 0x20b, 2);   // PE32+
    // The section table follows the optional header: 0x58 + 240 is 0x148, and its single entry of
    // 40 bytes ends at 0x170.
    const std::size_t section = 0x58 + 240;
    // Size and offset together place the end of the section at 0x400, exactly the end of the whole
    // file, so any cut beyond the headers takes away some of its data.
    put(section + 16, 0x200, 4);  // its size in the file
    put(section + 20, 0x200, 4);  // where it is
    return bytes.substr(0, std::min(cutAt, bytes.size()));
}

struct CutShortCase {
    const char* name;
    // Must be less than the size of the whole file, or nothing is cut and the case tests nothing;
    // the test asserts this.
    std::size_t keep;  // bytes kept of the library
    bool pe;           // of the PE file above, else of the shared library
    const char* what;  // what the message says reaches past the end
};

void PrintTo(const CutShortCase& c, std::ostream* os) {
    *os << c.name;
}

class CutShortLibrary : public ::testing::TestWithParam<CutShortCase> {};

// Refused with the reason before anything is loaded (a loader maps what is not there and
// dies of a bus error), and no temporary folder left.
TEST_P(CutShortLibrary, IsRefusedAndLeavesNoTemporaryFolder) {
    const CutShortCase& c = GetParam();
    TempFolder folder;
    // npos is larger than any file, so peFile returns all of it and the cut is made below in the
    // same way for both formats.
    const std::string whole = c.pe ? peFile(std::string::npos) : readFile(VELKOR_PLUGIN);
    ASSERT_LT(c.keep, whole.size());
    writeFile(folder / (c.pe ? "cut.dll" : "cut.so"), whole.substr(0, c.keep));
    writeFile(folder / "good.calls", "Load\n");
    // A folder of the test's own for TMPDIR, so whatever the replay leaves behind is found there
    // and files of other programs do not count.
    std::filesystem::create_directory(folder / "tmp");
    const ToolRun run =
        runToolLine(folder.path(), "TMPDIR=" + (folder / "tmp").string() + " " + VELKOR_REPLAY +
                                       " " + (c.pe ? "cut.dll" : "cut.so") + " good.calls");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string(c.pe ? "cut.dll" : "cut.so") +
                           " cannot be loaded: it is cut short: " + c.what),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp"));
}

// Each size ends inside the part that the message names. The header of a 64-bit ELF file is 64
// bytes and starts with 16 bytes of identification, so 8 cuts the identification, 40 the rest of
// the header, and 64 leaves the header whole without the table after it. In the PE file the PE
// header runs from 0x40 to 0x58, the optional header to 0x148, the section table to 0x170 and the
// section from 0x200 to 0x400.
INSTANTIATE_TEST_SUITE_P(
    Files, CutShortLibrary,
    ::testing::Values(CutShortCase{"ElfFirst4000Bytes", 4000, false, "segment "},
                      CutShortCase{"ElfHeaderOnly", 64, false, "its program header table"},
                      CutShortCase{"ElfPartOfItsHeader", 40, false, "its ELF header"},
                      CutShortCase{"ElfIdentificationOnly", 8, false, "its ELF identification"},
                      CutShortCase{"PeWithoutItsSectionData", 0x300, true, "section 0 reaches "},
                      CutShortCase{"PeWithoutItsSectionTable", 0x150, true, "its section table"},
                      CutShortCase{"PeWithoutItsOptionalHeader", 0x80, true, "its optional header"},
                      CutShortCase{"PeWithoutItsPeHeader", 0x48, true, "its PE header"}),
    [](const ::testing::TestParamInfo<CutShortCase>& info) {
        return std::string(info.param.name);
    });

// An interrupt while the library runs: the temporary folder goes all the same, and the exit
// code is 128 + the signal.
class AnInterruptedReplay : public ::testing::TestWithParam<int> {};

TEST_P(AnInterruptedReplay, LeavesNoTemporaryFolder) {
    TempFolder folder;
    std::string script = "Load\nSetVehicleSpec 8\nInitialize 0\n";
    // A million frames keep the replay busy, so that it is still running when the signal comes.
    // The times rise by 20 a frame up to 20050000, which fits in 32 bits.
    for (int frame = 1; frame <= 1000000; ++frame) {
        script += "Elapse 80 " + std::to_string(50000 + frame * 20) + "\n";
    }
    writeFile(folder / "long.calls", script);
    const std::filesystem::path tmp = folder / "tmp";
    std::filesystem::create_directory(tmp);
    // Forked and executed without a shell between, so pid is the replay itself: the signal reaches
    // it directly and waitpid() gives its own status.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const std::string script = (folder / "long.calls").string();
        // The transcript of so many frames would otherwise flood the output of the test.
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, 1);
        ::execl(VELKOR_REPLAY, VELKOR_REPLAY, VELKOR_PLUGIN, script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until the folder is there, the library copied into it.
    bool there = false;
    // Looks once a millisecond and gives up after 30000 tries, at least 30 seconds, so a replay
    // that never makes its folder cannot hang the test.
    for (int wait = 0; wait < 30000 && !there; ++wait) {
        for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
            // The signal must come after the folder has been filled; sent earlier, it would leave
            // the check for an empty folder nothing to prove.
            there = there || std::filesystem::exists(entry.path() / "Velkor.so");
        }
        ::usleep(1000);
    }
    ::kill(pid, GetParam());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Checked only after the child has been signalled and waited for, so that a failure here
    // leaves no process running.
    ASSERT_TRUE(there) << "the replay made no folder";
    // A process that the signal kills outright has no exit code and no chance to remove its
    // folder, so the replay has to catch the signal and exit by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

INSTANTIATE_TEST_SUITE_P(BySignal, AnInterruptedReplay, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Int" : "Term");
                         });

TEST(CommandLineHelp, NamesTheToolAndPutsEachEntryOnOneLine) {
    TempFolder folder;
    const ToolRun help = runToolLine(folder.path(), std::string(VELKOR_REPLAY) + " --help");
    EXPECT_EQ(help.out.rfind("velkor-replay: ", 0), 0u) << help.out;
    // The tool is started by its full path, so this fails if the help shows the name it was called
    // by and not its own.
    EXPECT_EQ(help.out.find(VELKOR_REPLAY), std::string::npos) << "the build path: " << help.out;
    EXPECT_EQ(wrappedHelpLine(help.out), "");
}

TEST(UnreadableScript, IsBadInputWithTheReason) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "runs as root, who reads any file whatever its permissions";
    }
    TempFolder folder;
    writeFile(folder / "locked.calls", "Load\n");
    // Taken away after the file is written, since writing it needs them.
    std::filesystem::permissions(folder / "locked.calls", std::filesystem::perms::none);
    const ToolRun run = runToolLine(
        folder.path(), std::string(VELKOR_REPLAY) + " " + VELKOR_PLUGIN + " locked.calls");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot read the script locked.calls: Permission denied"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace velkor::testing
