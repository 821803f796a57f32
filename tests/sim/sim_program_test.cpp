// The built velkor-sim program, run as a separate process: its command line, its exit codes,
// the stream of each message, and which files a run leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace velkor::sim {
namespace {

using velkor::testing::readFile;
using velkor::testing::runToolLine;
using velkor::testing::TempFolder;
using velkor::testing::ToolRun;
using velkor::testing::writeFile;

constexpr const char* kTrain =
    "[train]\n"
    "power_acceleration = [1.0]\n"
    "full_acceleration_up_to = 40\n"
    "brake_deceleration = [1.0]\n"
    "emergency_deceleration = 4.0\n";

// The folder each command line runs in: a short scenario, scenarios with a mistake, one
// that runs but shows nothing, a folder, and a chart and a trace of an earlier run.
const std::vector<std::string> kFixture{"calls.d", "empty.toml", "fast.toml", "idle.toml",
                                        "k.csv",   "k.svg",      "route.toml"};

// Must make exactly the names in kFixture, since each case compares the whole listing of the
// folder with that list. The frame step of 1000 ms in idle.toml keeps a run to the 12-hour limit
// at 43,200 steps; at 16 ms it would take 2,700,000.
void makeFixture(const TempFolder& folder) {
    // A copy, so a case that names route.toml as an output cannot touch the example itself. The
    // account expected below, 3500 m in 3 min 03 s, comes from this example, so an edit to its
    // route or driver can break those cases.
    std::filesystem::copy_file(std::string(VELKOR_EXAMPLES_DIR) + "/speed-restriction.toml",
                               folder / "route.toml");
    // The file exists but holds nothing, so its refusal comes from the missing [train] table and
    // not from opening it.
    writeFile(folder / "empty.toml", "");
    writeFile(folder / "fast.toml",
              std::string(kTrain) + "start_speed = 1e9\n[run]\nuntil_position = 2000\n");
    // The only aspect entry lies behind the start, and the driver keeps no speed.
    writeFile(folder / "idle.toml", std::string(kTrain) +
                                        "start_position = 100\n[run]\nuntil_position = 2000\n"
                                        "frame_step = 1000\n"
                                        "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 3\n"
                                        "[[route.beacon]]\nposition = 50\noptional = 3060\n");
    // Used as a scenario that is no file, as an output that is no file, and within
    // calls.d/../x.csv, a second spelling of ./x.csv.
    std::filesystem::create_directory(folder / "calls.d");
    // The test compares these contents word for word to tell a replaced file from an untouched
    // one, so both places must hold the same text.
    writeFile(folder / "k.svg", "old chart");
    writeFile(folder / "k.csv", "old trace");
}

// One command line and what it must do. The arguments may hold shell syntax: '' for an empty name,
// < and > to redirect a stream. Only one stream is searched for the message, so a command whose
// two streams both matter has two cases.
struct SimCase {
    const char* name;
    const char* arguments;
    int exitCode;
    bool onStdout;        // the message is on the standard output, else on the standard error
    const char* message;  // a part of what that stream shows
    // Empty unless a case fills it, which means that the command must leave the folder as it was.
    std::vector<std::string> written{};  // the files the run adds or replaces in the folder
};

// GoogleTest finds this overload through the namespace of SimCase and uses it to print the
// parameter. Without it, a case would be shown as the raw bytes of the struct.
void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

class SimProgram : public ::testing::TestWithParam<SimCase> {};

// Each case runs in a fresh folder and is judged on four things: the exit code, a part of one
// stream, the form of an error message, and the state of the folder afterwards.
TEST_P(SimProgram, GivesItsExitCodeAndMessageAndLeavesOnlyItsOutputs) {
    const SimCase& c = GetParam();
    TempFolder folder;
    // The fixture must be in place before the program starts, because the command lines name its
    // files by relative paths.
    makeFixture(folder);
    const ToolRun run = runToolLine(folder.path(), std::string(VELKOR_SIM) + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string& shown = c.onStdout ? run.out : run.err;
    // Looks for a part only, since the rest can vary, as with the system's reason behind "cannot
    // write /proc/t.csv: ".
    EXPECT_NE(shown.find(c.message), std::string::npos)
        << (c.onStdout ? "out: " : "err: ") << shown;
    // Exit code 1 is left out on purpose: when an output fails, the account of the run is still on
    // the standard output.
    if (c.exitCode == 2) {
        EXPECT_EQ(run.out, "") << "nothing runs on bad input";
    }
    // Warnings come with exit code 0 and are not held to one line: idle.toml gives three of them
    // in a single run.
    if (c.exitCode != 0) {
        // One line, under the command's name: "velkor-sim run" when it was given.
        const bool runCommand = std::string(c.arguments).rfind("run ", 0) == 0;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(run.err.rfind(runCommand ? "velkor-sim run: " : "velkor-sim: ", 0), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Only the outputs asked for, and no temporary left; the earlier files unchanged unless
    // written.
    std::vector<std::string> expected = kFixture;
    // A replaced file is then in the list twice, once from kFixture and once from written.
    // AllOutputsWritten has 7 + 3 names, of which k.svg and k.csv are doubles, so 8 remain.
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    // The sort has to come first, because std::unique drops only equal neighbours.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // The whole listing is compared, so a stray temporary file fails the test just as a missing
    // output does.
    EXPECT_EQ(folder.entries(), expected);
    // The listing cannot show whether an existing name was overwritten, so these two files are
    // checked by their contents.
    for (const auto& [file, old] : {std::pair{"k.svg", "old chart"}, {"k.csv", "old trace"}}) {
        const bool written = std::count(c.written.begin(), c.written.end(), file) > 0;
        // Works in both directions: a file not listed as written must still hold its old text, and
        // a listed one must not.
        EXPECT_EQ(readFile(folder / file) == old, !written) << file;
    }
}

// Cases with exit code 1 name k.svg as the chart but list nothing as written: when one output
// fails, the old chart must survive too. On Linux /dev/full can be opened but refuses the data
// with "No space left on device", which tests a failure late in the run. OutputToADevice lists
// only k.svg, as /dev/null lies outside the folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimProgram,
    ::testing::Values(
        SimCase{"Help", "--help", 0, true, "Usage: velkor-sim [OPTIONS] [SCENARIO]"},
        SimCase{"HelpHasTheExitCodes", "route.toml --help", 0, true,
                "Exit codes of run, and of velkor-sim without a command:\n  0  the run is done, "
                "and every output written\n  1  an output could not be written; no output file "
                "was changed\n  2  bad input"},
        SimCase{"RunHelpHasItsExitCodes", "run --help", 0, true,
                "Exit codes:\n  0  the run is done, and every output written\n"},
        SimCase{"CheckHelpHasItsExitCodes", "check --help", 0, true,
                "Exit codes:\n  0  no error-level finding\n  1  at least one error-level "
                "finding\n  2  the check could not be made"},
        SimCase{"Version", "--version", 0, true, "velkor-sim " VELKOR_PROJECT_VERSION "\n"},
        SimCase{"UnknownOption", "route.toml --bogus", 2, false,
                "velkor-sim: unknown option --bogus; velkor-sim --help lists the options\n"},
        SimCase{"UnknownOptionOfTheRunCommand", "run route.toml --bogus", 2, false,
                "velkor-sim run: unknown option --bogus; velkor-sim run --help lists the "
                "options\n"},
        SimCase{"ScenarioErrorOfTheRunCommand", "run empty.toml", 2, false,
                "velkor-sim run: empty.toml: train: missing"},
        SimCase{"SecondScenario", "route.toml idle.toml", 2, false,
                "unexpected argument idle.toml"},
        SimCase{"OptionWithoutItsValue", "route.toml --chart", 2, false,
                "--chart needs its value: FILE"},
        SimCase{"ChartNameEmpty", "route.toml --chart ''", 2, false,
                "--chart: the file name is empty"},
        SimCase{"ChartAxisWithoutChart", "route.toml --chart-x time", 2, false,
                "--chart-x needs --chart: it sets the horizontal axis of the chart"},
        SimCase{"ChartAxisWithoutChartForTheDemo", "--chart-x time", 2, false,
                "--chart-x needs --chart"},
        SimCase{"ChartAxisUnknown", "route.toml --chart c.svg --chart-x distance", 2, false,
                "--chart-x: distance not in {position,time}"},
        SimCase{"OneFileForTwoOutputs", "route.toml --chart same.out --trace same.out", 2, false,
                "--chart and --trace name the same file same.out; give each its own"},
        SimCase{"OneFileSpeltTwoWays", "route.toml --trace ./x.csv --record calls.d/../x.csv", 2,
                false, "--trace and --record name the same file calls.d/../x.csv"},
        SimCase{"OutputIsAFolder", "route.toml --chart calls.d", 2, false,
                "--chart calls.d: is a folder; give a file name"},
        SimCase{"OutputToStandardOutput", "route.toml --trace -", 2, false,
                "--trace -: outputs go to files only, not to the standard output"},
        SimCase{"OutputOverwritesTheScenario", "route.toml --record ./route.toml", 2, false,
                "--record ./route.toml names the scenario file, which it would overwrite"},
        SimCase{"WindowWithoutChart", "route.toml --from 100", 2, false,
                "--from and --to need --chart: they set the chart's window"},
        SimCase{"WindowBoundsSwapped", "route.toml --chart c.svg --from 2000 --to 1000", 2, false,
                "--from must lie before --to"},
        SimCase{"WindowBeyondAnyRoute", "route.toml --chart c.svg --from 1e308", 2, false,
                "--from: give metres within -10000000 to 10000000"},
        SimCase{"WindowBeyondAnyRun", "route.toml --chart c.svg --chart-x time --to 50000", 2,
                false, "--to: give seconds after the start within -43200 to 43200"},
        SimCase{"WindowNotANumber", "route.toml --chart c.svg --to inf", 2, false,
                "--to: 'inf' is not a number in decimal digits"},
        SimCase{"ScenarioIsAFolder", "calls.d", 2, false,
                "velkor-sim: cannot read the scenario file calls.d: is a folder, not a file"},
        SimCase{"ScenarioMissing", "none.toml", 2, false,
                "cannot read the scenario file none.toml: No such file or directory"},
        SimCase{"ScenarioEmpty", "empty.toml", 2, false,
                "velkor-sim: empty.toml: train: missing: every scenario needs a [train] table"},
        SimCase{"ScenarioValueBeyondAnyTrain", "fast.toml", 2, false,
                "velkor-sim: fast.toml:6:15: train.start_speed: 1000000000 km/h is faster than "
                "any train: give at most 1000 km/h"},
        SimCase{"ScenarioFromStandardInput", "- -q <route.toml", 0, true,
                "ran 3500 m in 3 min 03 s (14:30:00 to 14:33:03)"},
        SimCase{"AllOutputsWritten",
                "route.toml -q --chart k.svg --trace k.csv --record r.calls",
                0,
                true,
                "recording: ",
                {"k.svg", "k.csv", "r.calls"}},
        // Every output is looked at before the run: a folder that is not there is bad input.
        SimCase{"OneOutputInAMissingFolder",
                "route.toml --chart k.svg --trace k.csv --record /nonexistent/r.calls", 2, false,
                "velkor-sim: --record /nonexistent/r.calls: there is no folder /nonexistent to "
                "write it in; make it first"},
        SimCase{"OutputInAFileAsFolder", "route.toml --chart k.svg/c.svg", 2, false,
                "--chart k.svg/c.svg: there is no folder k.svg"},
        // An output that cannot be made or completed: the account is still told.
        SimCase{"OutputCannotBeMade", "route.toml -q --chart k.svg --trace /proc/t.csv", 1, false,
                "velkor-sim: cannot write /proc/t.csv: "},
        SimCase{"AccountToldWhenAnOutputCannotBeMade",
                "route.toml -q --chart k.svg --trace /proc/t.csv", 1, true,
                "ran 3500 m in 3 min 03 s"},
        SimCase{"AccountToldWhenAnOutputFails", "route.toml -q --chart k.svg --record /dev/full", 1,
                true, "ran 3500 m in 3 min 03 s"},
        SimCase{"OutputFailsWhenComplete", "route.toml -q --chart k.svg --record /dev/full", 1,
                false,
                "velkor-sim: cannot write /dev/full: No space left on device; no output file was "
                "changed"},
        // A device is written as the run goes, and never renamed over or linked beside.
        SimCase{"OutputToADevice",
                "route.toml -q --trace /dev/null --chart k.svg",
                0,
                true,
                "trace: /dev/null\nchart: ",
                {"k.svg"}},
        SimCase{"DemoWritesItsChartAndTrace",
                "-q",
                0,
                true,
                "chart: ",
                {"velkor-demo.csv", "velkor-demo.svg"}},
        SimCase{"DemoWritesOnlyWhatIsAsked", "-q --trace t.csv", 0, true, "trace: ", {"t.csv"}},
        SimCase{"AccountCannotBeWritten", "route.toml >/dev/full", 1, false,
                "velkor-sim: cannot write the account to the standard output: No space left on "
                "device"},
        SimCase{"WarnsWhenTheProtectionNeverCameOn", "idle.toml -q", 0, false,
                "velkor-sim: warning: the pattern protection never came on: the aspect-entry "
                "beacons lie behind the start, and beacons behind the start are never passed\n"},
        SimCase{"WarnsWhenTheTrainNeverMoved", "idle.toml -q", 0, false,
                "velkor-sim: warning: the train never moved: the scenario gives the speed keeper "
                "no [[driver.speed]] entries\n"},
        SimCase{"WarnsWhenTheWindowMissesTheRun",
                "route.toml -q --chart k.svg --from 5000",
                0,
                false,
                "velkor-sim: warning: the chart's window from 5000.0 m holds none of the run, "
                "which went from 0.0 m to 3500",
                {"k.svg"}},
        SimCase{"WarnsWhenTheRunHitTheLimit", "idle.toml -q", 0, false,
                "velkor-sim: warning: the run stopped at the 12-hour limit of a run before it "
                "reached until_position 2000 m\n"}),
    [](const ::testing::TestParamInfo<SimCase>& info) { return std::string(info.param.name); });

TEST(SimProgramHelp, NamesTheToolAndPutsEachOptionOnOneLine) {
    // Left without the fixture, as --help needs no scenario.
    TempFolder folder;
    const ToolRun help = runToolLine(folder.path(), std::string(VELKOR_SIM) + " --help");
    // The help must open with the plain tool name, although the program was started by its full
    // path.
    EXPECT_EQ(help.out.rfind("velkor-sim: ", 0), 0u) << help.out;
    EXPECT_EQ(help.out.find(VELKOR_SIM), std::string::npos) << "the build path: " << help.out;
    EXPECT_EQ(velkor::testing::wrappedHelpLine(help.out), "");
    for (const char* option : {"--chart FILE", "--chart-x AXIS", "--trace FILE", "--record FILE",
                               "-q,--quiet", "-v,--handles", "--version", "-h,--help"}) {
        // The two blanks in front tie the match to an option's own entry, so a mention in running
        // text after a single blank does not count.
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace velkor::sim
