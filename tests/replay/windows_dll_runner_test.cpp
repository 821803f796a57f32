// velkor-replay on Linux given a Windows DLL: how it tells one (by its PE header, not by
// its name), where it looks for Wine and for the velkor-replay.exe of the DLL's width, the
// cache folder of its Wine prefixes, and what it says when something is missing. Stand-in
// PE files are enough here: nothing in these tests starts Wine (the Windows stage runs the
// real DLLs under Wine).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/pe_file.h"
#include "replay/program_run.h"
#include "replay/windows_dll_runner.h"
#include "replay/wine_loader.h"
#include "replay/wine_prefix.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

using replay::PeMachine;

// Values of the COFF header's machine field. The reader has names of its own for the first two;
// kArm64 stands for a well-formed PE file of a machine it reports as PeMachine::Other.
constexpr std::uint16_t kI386 = 0x014c;
constexpr std::uint16_t kX86_64 = 0x8664;
constexpr std::uint16_t kArm64 = 0xaa64;

// The start of a PE file: the DOS header pointing at offset 0x80, the PE signature there
// and the COFF header's machine field, then zeros.
std::string peHead(std::uint16_t machine, const char* signature = "PE") {
    // The fill matters beyond the bytes set below: it supplies the two zeros that must follow "PE"
    // in the signature and the upper bytes of the header offset. Tests cut this string at chosen
    // places, so a field that moves here moves their cut points too.
    std::string bytes(0x100, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The offset field is four bytes, little-endian, so this low byte and three zeros read as
    // 0x80. Where char is signed this one is negative, and a reader that extended its sign would
    // look in the wrong place.
    bytes[0x3c] = '\x80';
    // Another signature, such as "NE", lands at the right offset, so that the signature alone
    // makes the file no PE file.
    bytes[0x80] = signature[0];
    bytes[0x81] = signature[1];
    // Low byte first: 0x8664 is stored as 0x64 at 0x84 and 0x86 at 0x85.
    bytes[0x84] = static_cast<char>(machine & 0xff);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

// What a file holds and what must be read from it. The raw machineCode is expected even when
// machine is Other, and is 0 when the file is no PE file.
struct PeCase {
    const char* name;
    std::string bytes;
    PeMachine machine;
    std::uint16_t machineCode;
};

// GoogleTest finds this by the argument's type and prints the short name in place of the bytes of
// the whole case.
void PrintTo(const PeCase& c, std::ostream* os) {
    *os << c.name;
}

class PeHeader : public ::testing::TestWithParam<PeCase> {};

TEST_P(PeHeader, TellsTheMachine) {
    TempFolder folder;
    // The file name has no extension, so only the contents can give the answer.
    writeFile(folder / "file", GetParam().bytes);
    const replay::PeFile pe = replay::readPeFile(folder / "file");
    EXPECT_EQ(pe.machine, GetParam().machine);
    EXPECT_EQ(pe.machineCode, GetParam().machineCode);
}

// The cuts sit on both sides of the last byte needed: 0x86 bytes still hold the machine field at
// 0x84 and 0x85, while 0x85 bytes lose its second half. With 0x60 bytes the offset at 0x3c can be
// read but points past the end. The ELF literal is split after \x7f because the E that follows is
// a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, PeHeader,
    ::testing::Values(
        PeCase{"I386", peHead(kI386), PeMachine::I386, kI386},
        PeCase{"X86_64", peHead(kX86_64), PeMachine::X86_64, kX86_64},
        PeCase{"Arm64", peHead(kArm64), PeMachine::Other, kArm64},
        PeCase{"HeaderEndsAfterTheMachine", peHead(kI386).substr(0, 0x86), PeMachine::I386, kI386},
        PeCase{"CutInTheMachine", peHead(kI386).substr(0, 0x85), PeMachine::NotPe, 0},
        PeCase{"PeOffsetBeyondTheEnd", peHead(kI386).substr(0, 0x60), PeMachine::NotPe, 0},
        PeCase{"DosHeaderOnly", "MZ", PeMachine::NotPe, 0},
        PeCase{"NoPeSignature", peHead(kI386, "NE"), PeMachine::NotPe, 0},
        PeCase{"ElfLibrary",
               std::string("\x7f"
                           "ELF\x02\x01\x01",
                           7) +
                   std::string(0x100, '\0'),
               PeMachine::NotPe, 0},
        PeCase{"Empty", "", PeMachine::NotPe, 0}),
    [](const ::testing::TestParamInfo<PeCase>& info) { return std::string(info.param.name); });

TEST(PeHeaderOfAFile, ThatIsMissingIsNoPeFile) {
    TempFolder folder;
    EXPECT_EQ(replay::readPeFile(folder / "missing").machine, PeMachine::NotPe);
    // On Linux a folder can be opened for reading although reading it fails, so this is a
    // different path to the same answer as a missing file.
    EXPECT_EQ(replay::readPeFile(folder.path()).machine, PeMachine::NotPe);
}

// A tree of stand-in Wine programs: each listed file is made, executable unless its name
// ends in " (not executable)".
void makeTree(const TempFolder& root, const std::vector<std::string>& files) {
    const std::string notExecutable = " (not executable)";
    // A copy, since the marker is cut off the name before the file is made.
    for (std::string file : files) {
        const bool executable = !file.ends_with(notExecutable);
        if (!executable) {
            file.resize(file.size() - notExecutable.size());
        }
        fs::create_directories((root / file).parent_path());
        writeFile(root / file, "#!/bin/sh\nexit 1\n");
        // The permissions are replaced, not added to. An owner_read file exists and can be read
        // but has no execute bit at all, so not even root can run it.
        fs::permissions(root / file, executable ? fs::perms::owner_all : fs::perms::owner_read);
    }
}

// A tree of files, a search in it and the outcome: either found names the loader, or found is
// empty and missingSays lists parts of the message.
struct WineCase {
    const char* name;
    std::vector<std::string> files;
    // A leading slash means the tree's root, so "/usr/bin" becomes the usr/bin folder in the
    // temporary tree. A folder without one is passed on unchanged, as a relative path. No entry
    // may be empty, as its first character is looked at.
    std::vector<std::string> searchPath;  // folders under the tree's root
    int bits;
    const char* found;  // under the tree's root, or empty when none is
    std::vector<const char*> missingSays;
};

void PrintTo(const WineCase& c, std::ostream* os) {
    *os << c.name;
}

class WineLookup : public ::testing::TestWithParam<WineCase> {};

TEST_P(WineLookup, FindsTheLoaderOfTheWidthOrSaysWhatToInstall) {
    const WineCase& c = GetParam();
    TempFolder root;
    makeTree(root, c.files);
    std::string searchPath;
    for (const std::string& folder : c.searchPath) {
        // Builds a PATH-like list: {"/missing", "/b", "/a"} becomes the three folders under the
        // root joined by two colons, in that order. The slash is cut off first because
        // std::filesystem drops the left side when an absolute path is joined to it.
        searchPath += (searchPath.empty() ? "" : ":") +
                      (folder.front() == '/' ? (root / folder.substr(1)).string() : folder);
    }
    // The search path is an argument, so the test need not change its own PATH.
    const replay::WineLoader loader = replay::findWineLoader(c.bits, searchPath);
    // A loader has either a program or a message, never both: each branch checks that the other
    // field fits.
    if (*c.found != '\0') {
        EXPECT_EQ(loader.program, root / c.found);
        EXPECT_EQ(loader.missing, "");
        return;
    }
    EXPECT_EQ(loader.program, fs::path());
    // Parts are looked for, not the whole message, so its other wording can change freely.
    for (const char* text : c.missingSays) {
        EXPECT_NE(loader.missing.find(text), std::string::npos) << loader.missing;
    }
}

// The Debian layout: the search path has only usr/bin, yet the loaders expected are in the
// lib/wine folder beside it, wine for 32 bits and wine64 for 64.
const std::vector<std::string> kDebianWine{"usr/bin/wine", "usr/lib/wine/wine64",
                                           "usr/lib/wine/wine"};
// Here usr/bin/wine still exists, but it must not be taken for a 32-bit loader: a search for 32
// bits has to fail and say that only 64-bit Wine is there.
const std::vector<std::string> kDebianWine64Only{"usr/bin/wine", "usr/lib/wine/wine64"};
const std::vector<const char*> kInstallWine32{
    "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386"};

// Where no lib/wine folder exists, a plain wine serves for 64 bits too if there is no wine64
// beside it. FirstFolderOfThePath lists b before a, so that the order of the search path decides
// and not that of the names, and starts with a folder that does not exist, which must be passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Trees, WineLookup,
    ::testing::Values(
        WineCase{"Debian32", kDebianWine, {"/usr/bin"}, 32, "usr/lib/wine/wine", {}},
        WineCase{"Debian64", kDebianWine, {"/usr/bin"}, 64, "usr/lib/wine/wine64", {}},
        WineCase{"DebianWithout32BitWine",
                 kDebianWine64Only,
                 {"/usr/bin"},
                 32,
                 "",
                 {"32-bit Wine is not installed, only 64-bit Wine",
                  "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386"}},
        WineCase{"DebianWithout32BitWineFor64",
                 kDebianWine64Only,
                 {"/usr/bin"},
                 64,
                 "usr/lib/wine/wine64",
                 {}},
        WineCase{"PlainWine32",
                 {"opt/bin/wine", "opt/bin/wine64"},
                 {"/opt/bin"},
                 32,
                 "opt/bin/wine",
                 {}},
        WineCase{"PlainWine64",
                 {"opt/bin/wine", "opt/bin/wine64"},
                 {"/opt/bin"},
                 64,
                 "opt/bin/wine64",
                 {}},
        WineCase{"OneWineForBoth", {"opt/bin/wine"}, {"/opt/bin"}, 64, "opt/bin/wine", {}},
        WineCase{"FirstFolderOfThePath",
                 {"a/wine64", "b/wine64"},
                 {"/missing", "/b", "/a"},
                 64,
                 "b/wine64",
                 {}},
        WineCase{"NotExecutable",
                 {"usr/lib/wine/wine64 (not executable)"},
                 {"/usr/bin"},
                 64,
                 "",
                 {"Wine is not installed", "apt-get install wine64"}},
        WineCase{
            "RelativeFolderIgnored", {"bin/wine64"}, {"bin"}, 64, "", {"apt-get install wine64"}},
        WineCase{"NoWine64",
                 {},
                 {"/usr/bin"},
                 64,
                 "",
                 {"Wine is not installed", "apt-get install wine64"}},
        WineCase{
            "NoWine32",
            {},
            {"/usr/bin"},
            32,
            "",
            {"Wine is not installed",
             "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386"}}),
    [](const ::testing::TestParamInfo<WineCase>& info) { return std::string(info.param.name); });

TEST(WinePrefixFolder, FollowsTheXdgCacheFolderElseHome) {
    EXPECT_EQ(replay::velkorCacheFolder("/c/cache", "/h"), fs::path("/c/cache/velkor"));
    EXPECT_EQ(replay::velkorCacheFolder(nullptr, "/h"), fs::path("/h/.cache/velkor"));
    // An XDG_CACHE_HOME that is set but empty counts as unset.
    EXPECT_EQ(replay::velkorCacheFolder("", "/h"), fs::path("/h/.cache/velkor"));
    // Only an absolute path is a cache folder.
    EXPECT_EQ(replay::velkorCacheFolder("cache", "/h"), fs::path("/h/.cache/velkor"));
    // With neither folder known the result is an empty path, not a relative one that would depend
    // on the working folder.
    EXPECT_EQ(replay::velkorCacheFolder(nullptr, ""), fs::path());
    EXPECT_EQ(replay::velkorCacheFolder(nullptr, nullptr), fs::path());
    // The width is part of the folder's name, so the 32-bit and 64-bit prefixes never share a
    // folder.
    EXPECT_EQ(replay::winePrefixFolder("/c/velkor", 32), fs::path("/c/velkor/wine32"));
    EXPECT_EQ(replay::winePrefixFolder("/c/velkor", 64), fs::path("/c/velkor/wine64"));
}

// The variables set first are what a user's own session could hold, and each must be replaced or
// dropped.
TEST(WineEnvironment, UsesTheOwnPrefixQuietlyWithoutWindows) {
    ::setenv("WINEPREFIX", "/home/someone/.wine", 1);
    ::setenv("DISPLAY", ":0", 1);
    ::setenv("WINEDEBUG", "+relay", 1);
    // The result holds strings of its own, so the variables can be unset before it is looked at.
    const std::vector<std::string> environment = replay::wineEnvironment("/c/velkor/wine32", 32);
    ::unsetenv("WINEPREFIX");
    ::unsetenv("DISPLAY");
    ::unsetenv("WINEDEBUG");
    // Collects every entry of the name, not just the first. Comparing with a list of one therefore
    // also fails if the user's WINEPREFIX were left in beside the new one. The equals sign keeps a
    // longer name with the same beginning from matching.
    auto values = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& entry : environment) {
            if (entry.starts_with(name + "=")) {
                found.push_back(entry.substr(name.size() + 1));
            }
        }
        return found;
    };
    EXPECT_EQ(values("WINEPREFIX"), std::vector<std::string>{"/c/velkor/wine32"});
    EXPECT_EQ(values("WINEARCH"), std::vector<std::string>{"win32"});
    // Wine writes its debug output to stderr, where it would mix with the messages of
    // velkor-replay.
    EXPECT_EQ(values("WINEDEBUG"), std::vector<std::string>{"-all"});
    // With mscoree and mshtml off, Wine does not offer to install Mono and Gecko when it makes a
    // prefix; without winemenubuilder it writes no menu entries.
    EXPECT_EQ(values("WINEDLLOVERRIDES"),
              std::vector<std::string>{"mscoree,mshtml=;winemenubuilder.exe=d"});
    EXPECT_TRUE(values("DISPLAY").empty());
    EXPECT_TRUE(values("WAYLAND_DISPLAY").empty());
    EXPECT_FALSE(values("PATH").empty()) << "the rest of the environment is kept";
}

// The tests that run Wine try a run once more only when Wine itself failed to start the
// program; a failure of our own tool must never be retried away.
TEST(WineStartFailure, IsToldFromAFailureOfTheProgram) {
    // The run's values are the exit code, the standard output and the error output, in that order.
    struct Case {
        const char* what;
        ToolRun run;
        bool failedToStart;
    };
    // The cases together ask for three things: a failing exit code, nothing on standard output,
    // and no line on stderr that is not Wine's. An indented line counts as Wine's only when it
    // continues a Wine line, so a lone "   at frame 3" is taken as the program's. One line of our
    // own tool is enough to rule out a retry, even after a warning from Wine.
    const std::vector<Case> cases{
        {"a failure with nothing printed", {1, "", ""}, true},
        {"the server connection lost",
         {1, "", "wine client error:0: recvmsg: Connection reset by peer\n"},
         true},
        {"a server that does not answer, with its indented advice",
         {1, "",
          "wine: a wine server seems to be running, but I cannot connect to it.\n"
          "   You probably need to kill that process (it might be pid 14604).\n"},
         true},
        {"a success", {0, "", ""}, false},
        {"a failure after some output", {1, "Load\n", ""}, false},
        {"our tool's own message", {2, "", "velkor-replay: cannot read \"x.calls\"\n"}, false},
        {"our tool's message after one of Wine's",
         {2, "", "wine: warning\nvelkor-replay: cannot read\n"},
         false},
        {"an indented line with no Wine line before it", {1, "", "   at frame 3\n"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wineFailedToStart(c.run), c.failedToStart) << c.what;
    }
}

// The arguments are given without the program's name; left is what must remain of them, in the
// same order.
struct OptionCase {
    std::vector<std::string> arguments;
    std::optional<std::string> replayExe;
    std::vector<std::string> left;
};

class WindowsReplayOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(WindowsReplayOption, IsTakenOutOfTheCommandLine) {
    std::vector<std::string> texts = GetParam().arguments;
    // The name goes in before any pointer is taken, because inserting moves the strings and would
    // leave earlier pointers dangling.
    texts.insert(texts.begin(), "velkor-replay");
    std::vector<char*> argv;
    for (std::string& text : texts) {
        // The pointers lead into texts, which must stay unchanged for as long as argv is used.
        argv.push_back(text.data());
    }
    // As for main, a null pointer follows the last argument and is not counted in argc.
    argv.push_back(nullptr);
    int argc = static_cast<int>(texts.size());
    // Changes both argc and the array in place. With the option and its value in front of two
    // arguments, argc goes from 5 to 3.
    const replay::WindowsReplayOptions options =
        replay::takeWindowsReplayOptions(argc, argv.data());
    // Turned into optional strings so that no option and an option with a path compare in one
    // step.
    EXPECT_EQ(
        options.replayExe ? std::optional<std::string>(options.replayExe->string()) : std::nullopt,
        GetParam().replayExe);
    std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    EXPECT_EQ(left, GetParam().left);
    // The closing null must move down with the arguments: when argc has become 3, argv[3] is null,
    // although it held "a.dll" before.
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
}

// The value may follow as the next argument or after an equals sign, and the option may stand
// anywhere. Without a value it is left in place, and so is a longer word that merely begins like
// it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WindowsReplayOption,
    ::testing::Values(
        OptionCase{{"a.dll", "s.calls"}, std::nullopt, {"a.dll", "s.calls"}},
        OptionCase{{"--windows-replay", "my dir/r.exe", "a.dll", "s.calls"},
                   "my dir/r.exe",
                   {"a.dll", "s.calls"}},
        OptionCase{{"a.dll", "--windows-replay=r.exe", "s.calls"}, "r.exe", {"a.dll", "s.calls"}},
        OptionCase{{"a.dll", "s.calls", "--windows-replay"},
                   std::nullopt,
                   {"a.dll", "s.calls", "--windows-replay"}},
        OptionCase{{"--windows-replayer", "a.dll", "s.calls"},
                   std::nullopt,
                   {"--windows-replayer", "a.dll", "s.calls"}}));

TEST(ThirtyTwoBitProbe, RunsHereUnlessTheMachineIsTakenToRunNone) {
    TempFolder folder;
    ::setenv("VELKOR_NO_32BIT", "kernel", 1);
    // The result is the reason, or empty when 32-bit programs run. The variable's value is
    // repeated in it, so a forced answer can be told from a probed one.
    const std::string forced = replay::whyNo32BitPrograms(folder.path());
    ::unsetenv("VELKOR_NO_32BIT");
    EXPECT_EQ(forced,
              "VELKOR_NO_32BIT=kernel is set: this machine is taken to run no 32-bit programs");
    // The same answer as the project's shell probe gives, and the probe leaves nothing behind.
    const bool shellSaysYes =
        runTool({"bash", VELKOR_SOURCE_DIR "/scripts/runs-32bit.sh"}, {"-VELKOR_NO_32BIT"})
            .exitCode == 0;
    // Compared with the script, not with a fixed answer, so the test holds on machines of either
    // kind. The variable is out of the way for both: unset above for this process, and removed for
    // the script by the entry with the minus sign.
    const std::string why = replay::whyNo32BitPrograms(folder.path());
    EXPECT_EQ(why.empty(), shellSaysYes) << why;
    EXPECT_TRUE(folder.entries().empty());
}

// velkor-replay itself, given stand-in PE files: it must say what is missing and how to get
// it, exit with 2 and print no transcript, before it ever starts Wine.
class WindowsDllMessages : public ::testing::Test {
protected:
    // Everything starts out as a matching 64-bit set; tests overwrite the one file that should
    // cause their message. GoogleTest makes a new fixture, and so a new folder, for each test, so
    // no change reaches the next one.
    void SetUp() override {
        fs::create_directories(folder / "train");
        fs::create_directories(folder / "empty");
        writeFile(folder / "train" / "Velkor.dll", peHead(kX86_64));
        writeFile(folder / "velkor-replay-64.exe", peHead(kX86_64));
        writeFile(folder / "velkor-replay-32.exe", peHead(kI386));
        writeFile(folder / "test.calls", "Load\nElapse 0 0\n");
    }
    // Options come before the library and the script. The cache folder is set in every run, which
    // keeps the user's own cache out of it and lets a test check that no prefix was made.
    ToolRun replay(const std::vector<std::string>& options, const fs::path& library,
                   std::vector<std::string> environment = {}) {
        std::vector<std::string> command{VELKOR_REPLAY};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(library.string());
        command.push_back((folder / "test.calls").string());
        environment.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
        return runTool(command, environment);
    }
    // What all these failures share, and then the parts that tell them apart. The order of the
    // parts in the message is not checked.
    static void expectMessage(const ToolRun& run, const std::vector<std::string>& says) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("velkor-replay: ")) << run.err;
        for (const std::string& text : says) {
            EXPECT_NE(run.err.find(text), std::string::npos) << run.err << "lacks: " << text;
        }
    }

    TempFolder folder;
};

TEST_F(WindowsDllMessages, ADllForAnotherProcessor) {
    // Replaces the 64-bit DLL from SetUp. The header is well formed, so the file must be refused
    // for its processor and not as something other than a PE file.
    writeFile(folder / "train" / "Velkor.dll", peHead(kArm64));
    expectMessage(replay({}, folder / "train" / "Velkor.dll"),
                  {(folder / "train" / "Velkor.dll").string() + " is a Windows DLL for ARM64"});
}

TEST_F(WindowsDllMessages, NoReplayExeOfTheWidth) {
    // velkor-replay away from any build folder, so that it finds no velkor-replay.exe beside
    // itself either; a 32-bit one beside the 64-bit DLL does not count.
    fs::create_directories(folder / "bin");
    fs::copy_file(VELKOR_REPLAY, folder / "bin" / "velkor-replay");
    // This file is in a folder that is searched and is a PE file, so only its width can rule it
    // out.
    writeFile(folder / "train" / "velkor-replay.exe", peHead(kI386));
    // Run directly, since replay() would start the tool in its build folder and not this copy.
    const ToolRun run =
        runTool({(folder / "bin" / "velkor-replay").string(),
                 (folder / "train" / "Velkor.dll").string(), (folder / "test.calls").string()},
                {"XDG_CACHE_HOME=" + (folder / "cache").string()});
    // The message must name the places searched: beside the DLL, and in win64 beside the tool.
    expectMessage(run,
                  {"no 64-bit velkor-replay.exe", (folder / "train" / "velkor-replay.exe").string(),
                   (folder / "bin" / "win64" / "velkor-replay.exe").string(),
                   "the win64 preset builds it", "--windows-replay EXE"});
}

TEST_F(WindowsDllMessages, GivenReplayExeMissingOrOfTheOtherWidth) {
    const fs::path dll = folder / "train" / "Velkor.dll";
    // The path given is named in the message, so the user sees which one was wrong.
    expectMessage(replay({"--windows-replay", (folder / "nowhere.exe").string()}, dll),
                  {"no velkor-replay.exe at " + (folder / "nowhere.exe").string(),
                   "the win64 preset builds it"});
    // This file exists and is a PE file, so the message has to give both sides: the machine it is
    // for and the width the DLL needs.
    expectMessage(
        replay({"--windows-replay=" + (folder / "velkor-replay-32.exe").string()}, dll),
        {(folder / "velkor-replay-32.exe").string() + " (given with --windows-replay) is a "
                                                      "Windows program for i386",
         "a 64-bit DLL needs the 64-bit velkor-replay.exe"});
}

// The DLL and the replay exe are both 64-bit, which takes the run past the checks on them and on
// to the search for Wine.
TEST_F(WindowsDllMessages, NoWine) {
    // A PATH whose folder has no Wine and no lib/wine folder beside it.
    expectMessage(
        replay({"--windows-replay", (folder / "velkor-replay-64.exe").string()},
               folder / "train" / "Velkor.dll", {"PATH=" + (folder / "empty").string()}),
        {"a 64-bit Windows DLL, under Wine: Wine is not installed", "apt-get install wine64"});
    // Wine must be looked for before the prefix folder is made, so that a failed run leaves no
    // empty prefix behind for the next one to find.
    EXPECT_FALSE(fs::exists(folder / "cache" / "velkor" / "wine64"));
}

// The DLL and the exe match in width, so the kernel is the only obstacle left. PATH is not changed
// here, so the answer must be the same whether or not the machine has Wine.
TEST_F(WindowsDllMessages, KernelWithout32BitPrograms) {
    writeFile(folder / "train" / "Velkor.dll", peHead(kI386));
    expectMessage(replay({"--windows-replay", (folder / "velkor-replay-32.exe").string()},
                         folder / "train" / "Velkor.dll", {"VELKOR_NO_32BIT=1"}),
                  {"a 32-bit Windows DLL, under Wine: VELKOR_NO_32BIT=1 is set: this machine is "
                   "taken to run no 32-bit programs",
                   "replay it on a machine whose kernel runs 32-bit programs"});
}

TEST_F(WindowsDllMessages, TellsADllByItsHeaderNotByItsName) {
    // A PE file named like a Linux library goes to Wine; the Linux library named like a
    // DLL is loaded as one.
    writeFile(folder / "train" / "Velkor.so", peHead(kX86_64));
    // The missing exe stops the run before Wine is needed, while the message already shows how the
    // file was classed.
    expectMessage(replay({"--windows-replay", (folder / "nowhere.exe").string()},
                         folder / "train" / "Velkor.so"),
                  {"a 64-bit Windows DLL"});
    fs::copy_file(VELKOR_PLUGIN, folder / "train" / "Linux.dll");
    // Neither an exe nor Wine is set up for this run, so it has to succeed through the ordinary
    // Linux loading.
    const ToolRun run = replay({}, folder / "train" / "Linux.dll");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A transcript on standard output shows that the script was really replayed, beyond the exit
    // code of 0.
    EXPECT_TRUE(run.out.starts_with("E ")) << run.out;
}

}  // namespace
}  // namespace velkor::testing
