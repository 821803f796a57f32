// velkor-replay run as a separate process on bad input: exit code 2 and a message that
// names what is wrong, and no transcript.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace velkor::testing {
namespace {

struct ReplayRun {
    int exitCode;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// velkor-replay LIBRARY SCRIPT, with the script's text written into folder.
ReplayRun replay(const TempFolder& folder, const std::string& library, const std::string& script) {
    writeFile(folder / "test.calls", script);
    const std::string command = quoted(VELKOR_REPLAY) + " " + quoted(library) + " " +
                                quoted((folder / "test.calls").string()) + " >" +
                                quoted((folder / "out").string()) + " 2>" +
                                quoted((folder / "err").string());
    const int status = std::system(command.c_str());
    ReplayRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder / "out"),
                  readFile(folder / "err")};
    return run;
}

struct ScriptCase {
    const char* name;
    const char* script;
    const char* line;  // what the message names
    const char* what;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class BadScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(BadScript, NamesTheLineAndExitsWith2) {
    TempFolder folder;
    const ReplayRun run = replay(folder, VELKOR_PLUGIN, GetParam().script);
    EXPECT_EQ(run.exitCode, 2);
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
        return "(loaded)";
    }
    const std::string message = ::dlerror();
    const std::size_t afterPath = message.rfind(": ");
    return afterPath == std::string::npos ? message : message.substr(afterPath + 2);
}

class NotALibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(NotALibrary, ShowsTheLoadersReason) {
    TempFolder folder;
    const std::string file = (folder / "Velkor.so").string();
    writeFile(file, GetParam());
    const std::string reason = loaderReason(file);
    const ReplayRun run = replay(folder, file, "Load\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err << " lacks: " << reason;
}

INSTANTIATE_TEST_SUITE_P(Files, NotALibrary, ::testing::Values("", "not a library\n"));

}  // namespace
}  // namespace velkor::testing
