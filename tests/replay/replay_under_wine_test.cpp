// velkor-replay on Linux given a Windows DLL runs it under Wine and must answer exactly as
// it answers for the Linux library: the same transcript byte for byte and exit code for
// every conformance script, the same exit code and message for bad input. It keeps its Wine
// prefix under the cache folder, made on first use, and copes with paths of any
// characters. Run from the Windows builds' tests, which give it the DLL of one width:
//
//   velkor_replay_wine_test --bits=32|64 --replay=LINUX_TOOL --so=VELKOR_SO --dll=VELKOR_DLL
//       --exe=VELKOR_REPLAY_EXE --lacks-load-so=SO --lacks-load-dll=DLL --scripts=FOLDER
//
// Every run happens with XDG_CACHE_HOME and HOME in a temporary folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/call_script_folder.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

std::map<std::string, std::string> given;  // the command line's --NAME=VALUE

const std::string& argument(const std::string& name) {
    return given[name];
}

// "32" or "64", the DLL's width.
const std::string& bits() {
    return argument("bits");
}

// A run of velkor-replay, made once more when Wine failed to start the Windows program
// (on a loaded machine, about once in a thousand starts). The retry is reported; a failure
// of velkor-replay itself is never retried.
ToolRun runReplay(const std::vector<std::string>& command,
                  const std::vector<std::string>& environment = {},
                  const fs::path& workingFolder = {}) {
    ToolRun run = runTool(command, environment, workingFolder);
    if (wineFailedToStart(run)) {
        std::fprintf(
            stderr, "Wine failed to start velkor-replay.exe for %s (status %d%s%s): trying again\n",
            command.back().c_str(), run.exitCode, run.err.empty() ? "" : ", ",
            run.err.substr(0, run.err.find('\n')).c_str());
        ::testing::Test::RecordProperty("retried_after_status", run.exitCode);
        run = runTool(command, environment, workingFolder);
    }
    return run;
}

ToolRun replay(const fs::path& library, const fs::path& script,
               const std::vector<std::string>& environment = {}) {
    return runReplay({argument("replay"), library.string(), script.string()}, environment);
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The folder every run shares, with spaces, quotes and a letter beyond ASCII in its path;
// its prefix is made before the tests, so that their messages hold nothing about that.
class SharedCache : public ::testing::Environment {
public:
    void SetUp() override {
        folder_.emplace();
        const fs::path cache = *folder_ / "the cache, 'quoted' & \xc3\xbc";
        fs::create_directories(*folder_ / "home");
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::setenv("HOME", (*folder_ / "home").c_str(), 1);
        const ToolRun first = replay(argument("dll"), firstScript());
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
    void TearDown() override { folder_.reset(); }
    // The first conformance script, for the tests that need one that runs.
    static fs::path firstScript() {
        return fs::path(argument("scripts")) /
               (callScriptNames(argument("scripts")).front() + ".calls");
    }

private:
    std::optional<TempFolder> folder_;
};

class EveryConformanceScript : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryConformanceScript, PrintsWhatTheLinuxLibraryPrints) {
    const fs::path script = fs::path(argument("scripts")) / (GetParam() + ".calls");
    const ToolRun soRun = replay(argument("so"), script);
    const ToolRun dllRun = replay(argument("dll"), script);
    ASSERT_EQ(soRun.exitCode, 0) << soRun.err;
    EXPECT_EQ(dllRun.exitCode, soRun.exitCode) << dllRun.err;
    EXPECT_EQ(dllRun.out, soRun.out);
    EXPECT_EQ(dllRun.err, soRun.err);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EveryConformanceScript,
                         ::testing::ValuesIn(callScriptNames(argument("scripts"))),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return testNameOfScript(info.param);
                         });

struct BadInputCase {
    const char* name;
    const char* script;
    bool lacksLoad;  // replayed against libraries that do not export Load
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, GivesTheLinuxExitCodeAndMessage) {
    TempFolder folder;
    writeFile(folder / "bad input.calls", GetParam().script);
    const std::string so = argument(GetParam().lacksLoad ? "lacks-load-so" : "so");
    const std::string dll = argument(GetParam().lacksLoad ? "lacks-load-dll" : "dll");
    const ToolRun soRun = replay(so, folder / "bad input.calls");
    const ToolRun dllRun = replay(dll, folder / "bad input.calls");
    EXPECT_EQ(soRun.exitCode, 2);
    EXPECT_EQ(dllRun.exitCode, soRun.exitCode);
    EXPECT_EQ(dllRun.out, "");
    // Each message names its own library; all else is the same.
    EXPECT_EQ(replaced(dllRun.err, dll, "LIBRARY"), replaced(soRun.err, so, "LIBRARY"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(BadInputCase{"UnknownCall", "Load\nFrobnicate 1\n", false},
                      BadInputCase{"MalformedReal", "Load\nElapse 12.5x 100\n", false},
                      BadInputCase{"MissingArgument", "Initialize\n", false},
                      BadInputCase{"LibraryLacksAnEntryPoint", "Load\nElapse 0 0\n", true}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) {
        return std::string(info.param.name);
    });

TEST(WindowsDll, ThatCannotBeLoadedIsNamedWithTheLoadersReason) {
    TempFolder folder;
    const std::string dll = readFile(argument("dll"));
    writeFile(folder / "Velkor.dll", dll.substr(0, 1024));
    writeFile(folder / "test.calls", "Load\n");
    const ToolRun run = replay(folder / "Velkor.dll", folder / "test.calls");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const std::string named =
        "velkor-replay: " + (folder / "Velkor.dll").string() + " cannot be loaded: ";
    EXPECT_TRUE(run.err.starts_with(named)) << run.err;
    EXPECT_GT(run.err.size(), named.size() + 1) << "no reason given";
}

TEST(WindowsDll, PathsWithSpacesAndShellCharacters) {
    TempFolder folder;
    const fs::path odd = folder / "a train $(touch pwned); 'x' \"y\" & \xc3\xbc";
    fs::create_directories(odd);
    fs::copy_file(argument("dll"), odd / "Velkor 1.dll");
    writeFile(odd / "run `1`.calls",
              "module-ini [data]\nmodule-ini PEnabled=1\nmodule-ini BarFullGauge=nan\n"
              "cwd-ini [data]\ncwd-ini EBEnabled=1\nLoad\nSetBeaconData 27 3 0 2000\n"
              "Elapse 75.5 136492\nDispose\n");
    const ToolRun soRun = replay(argument("so"), odd / "run `1`.calls");
    const ToolRun dllRun =
        runReplay({argument("replay"), (odd / "Velkor 1.dll").string(), "run `1`.calls"}, {}, odd);
    ASSERT_EQ(soRun.exitCode, 0) << soRun.err;
    EXPECT_EQ(dllRun.exitCode, 0) << dllRun.err;
    EXPECT_EQ(dllRun.out, soRun.out);
    EXPECT_EQ(dllRun.err, "");
    EXPECT_FALSE(fs::exists(odd / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST(WindowsDll, MakesItsOwnWinePrefixUnderTheCacheFolderOnFirstUse) {
    TempFolder folder;
    const fs::path cache = folder / "cache";
    const fs::path home = folder / "home";
    fs::create_directories(home);
    const std::string script = SharedCache::firstScript().string();
    const fs::path prefix = cache / "velkor" / ("wine" + bits());
    // Neither the user's default prefix nor one named in WINEPREFIX is used.
    const std::vector<std::string> environment{"XDG_CACHE_HOME=" + cache.string(),
                                               "HOME=" + home.string(),
                                               "WINEPREFIX=" + (folder / "users prefix").string()};
    const ToolRun first = replay(argument("dll"), script, environment);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "velkor-replay: making the " + bits() + "-bit Wine prefix " +
                             prefix.string() + " (first use, this takes a while)\n");
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c"));
    EXPECT_FALSE(fs::exists(folder / "users prefix"));

    const ToolRun again = replay(argument("dll"), script, environment);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, first.out);

    // Without XDG_CACHE_HOME, the cache folder in the home folder.
    const fs::path otherHome = folder / "other home";
    fs::create_directories(otherHome);
    const ToolRun withoutXdg =
        replay(argument("dll"), script, {"-XDG_CACHE_HOME", "HOME=" + otherHome.string()});
    EXPECT_EQ(withoutXdg.exitCode, 0) << withoutXdg.err;
    EXPECT_TRUE(fs::is_directory(otherHome / ".cache" / "velkor" / ("wine" + bits()) / "drive_c"));
    EXPECT_FALSE(fs::exists(otherHome / ".wine"));

    // Nothing at all in the home folder: no prefix, and no menu entries or file types that
    // Wine would otherwise write for the user's desktop.
    EXPECT_TRUE(fs::is_empty(home));
}

TEST(WindowsDll, ReplayedByTheExeBesideAnInstalledToolOrNamedByTheOption) {
    // An install: velkor-replay with the velkor-replay.exe of each width in win32/ and
    // win64/ beside it; the DLL in a train folder of its own.
    TempFolder folder;
    fs::create_directories(folder / "bin" / ("win" + bits()));
    fs::create_directories(folder / "train");
    fs::copy_file(argument("replay"), folder / "bin" / "velkor-replay");
    fs::copy_file(argument("exe"), folder / "bin" / ("win" + bits()) / "velkor-replay.exe");
    fs::copy_file(argument("dll"), folder / "train" / "Velkor.dll");
    const std::string script = SharedCache::firstScript().string();
    const ToolRun soRun = replay(argument("so"), script);
    const ToolRun dllRun = runReplay({(folder / "bin" / "velkor-replay").string(),
                                      (folder / "train" / "Velkor.dll").string(), script});
    EXPECT_EQ(dllRun.exitCode, 0) << dllRun.err;
    EXPECT_EQ(dllRun.out, soRun.out);

    // Or the one named with the option, here relative to the working folder.
    const ToolRun named = runReplay({argument("replay"), "--windows-replay", "velkor-replay.exe",
                                     (folder / "train" / "Velkor.dll").string(), script},
                                    {}, folder / "bin" / ("win" + bits()));
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, soRun.out);
}

TEST(WindowsDll, NamesTheMissingWine) {
    // Stand-in PATHs: one with no Wine anywhere, one with Debian's 64-bit Wine only.
    TempFolder folder;
    fs::create_directories(folder / "empty" / "bin");
    fs::create_directories(folder / "debian" / "bin");
    fs::create_directories(folder / "debian" / "lib" / "wine");
    writeFile(folder / "debian" / "lib" / "wine" / "wine64", "#!/bin/sh\nexit 1\n");
    fs::permissions(folder / "debian" / "lib" / "wine" / "wine64", fs::perms::owner_all);
    const std::string script = SharedCache::firstScript().string();

    const ToolRun none =
        replay(argument("dll"), script, {"PATH=" + (folder / "empty" / "bin").string()});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("Wine is not installed"), std::string::npos) << none.err;
    EXPECT_NE(
        none.err.find(bits() == "32" ? "apt-get install wine32:i386" : "apt-get install wine64"),
        std::string::npos)
        << none.err;
    if (bits() == "32") {
        EXPECT_NE(none.err.find("dpkg --add-architecture i386"), std::string::npos) << none.err;
        const ToolRun only64 =
            replay(argument("dll"), script, {"PATH=" + (folder / "debian" / "bin").string()});
        EXPECT_EQ(only64.exitCode, 2);
        EXPECT_NE(only64.err.find("32-bit Wine is not installed, only 64-bit Wine"),
                  std::string::npos)
            << only64.err;
        EXPECT_NE(only64.err.find("apt-get install wine32:i386"), std::string::npos) << only64.err;
    }
}

}  // namespace
}  // namespace velkor::testing

int main(int argc, char** argv) {
    // The scripts folder must be known before the tests are registered.
    for (int i = 1; i < argc; ++i) {
        const std::string text = argv[i];
        const std::size_t equals = text.find('=');
        if (text.starts_with("--") && equals != std::string::npos) {
            // Paths made absolute: some tests run the tools from other folders.
            const std::string name = text.substr(2, equals - 2);
            const std::string value = text.substr(equals + 1);
            velkor::testing::given[name] =
                name == "bits" || value.empty() ? value : fs::absolute(value).string();
        }
    }
    for (const char* name :
         {"bits", "replay", "so", "dll", "exe", "lacks-load-so", "lacks-load-dll", "scripts"}) {
        if (velkor::testing::given[name].empty()) {
            std::fprintf(stderr,
                         "usage: %s --bits=32|64 --replay=LINUX_TOOL --so=VELKOR_SO "
                         "--dll=VELKOR_DLL --exe=VELKOR_REPLAY_EXE --lacks-load-so=SO "
                         "--lacks-load-dll=DLL --scripts=FOLDER\n",
                         argv[0]);
            return 2;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new velkor::testing::SharedCache);
    return RUN_ALL_TESTS();
}
