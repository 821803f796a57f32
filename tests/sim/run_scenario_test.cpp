// A run of the check's grid written as a scenario of its own: velkor-sim run reads it and
// runs it to the very same host calls as the check made, for every kind of driver, train,
// aspect timing and settings the grid varies; and velkor-sim check --record-worst writes
// one beside each worst run's recording, which velkor-sim run records to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "check_support.h"
#include "common/call_script.h"
#include "sim/check/check_plan.h"
#include "sim/check/grid_run.h"
#include "sim/check/run_scenario.h"
#include "sim/run/simulation.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace velkor::sim {
namespace {

namespace fs = std::filesystem;
using testing::replaced;
using testing::wellLaidLine;
using testing::wellPlacedRoute;

// The well-placed route with the aspect change of B given in seconds after the start, a
// third signal C whose aspect changes where the train runs in its section, a stop's and a
// position's action that plan braking, a long last stretch that the vigilance alarm
// sounds on, and a grid of every driver kind over two aspect timings and two sets of
// settings (vigilance on in one, for the inattentive driver).
std::string everyDriverRoute() {
    std::string text = replaced(wellPlacedRoute(), "changes = [{ time = 08:02:30, aspect = 5 }]",
                                "changes = [{ time = 150, aspect = 5 }]");
    text = replaced(text, "until_position = 3000", "until_position = 5000");
    text = replaced(text, "[[route.beacon]]\nposition = 10",
                    "[[route.signal]]\nname = \"C\"\nposition = 2000\naspect = 5\n"
                    "changes = [{ position = 2300, aspect = 6 }]\n\n"
                    "[[route.beacon]]\nposition = 10\noptional = 6060\n\n"
                    "[[route.beacon]]\nposition = 10");
    text = replaced(text, "[[driver.stop]]",
                    "[[driver.speed]]\nfrom = 2850\nspeed = 60\n\n[[driver.stop]]");
    return text +
           "\n[[driver.stop.action]]\nafter = 2\nbraking = 1.25\n\n"
           "[[driver.action]]\nposition = 2300\nbraking = 1.1\n\n"
           "[check]\ndrivers = [\"own\", \"careless\", \"late\", \"inattentive\"]\n"
           "careless_over = [15]\ncareless_braking = [1.7]\nlate_by = [2.5]\n"
           "train_braking = [90]\nsignal_shift = [-10, 10]\n"
           "settings = [{ EBEnabled = 1 }, { PEnabled = 2, Pdecelerate = 2.15 }]\n";
}

// The well-laid line driven by the line, from a start at speed with a brake build-up, by
// the scenario's and a careless driver.
std::string lineKeeperRoute() {
    std::string text = replaced(wellLaidLine(), "start_time = 08:00:00",
                                "start_time = 08:00:00\nstart_speed = 30");
    text = replaced(text, "braking = 1.5", "braking = 1.5\nkeeper = \"line\"");
    return text +
           "\n[check]\ndrivers = [\"own\", \"careless\"]\ncareless_over = [20]\n"
           "careless_braking = [1.5]\ntrain_braking = [120]\nbrake_build_up = [1, 1.5]\n"
           "start_speed = [90, 110]\nsignal_shift = [0]\n";
}

struct RouteCase {
    const char* name;
    std::string (*text)();
    std::size_t runs;  // the grid's, so that the case covers what it is for
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class AGridRunAsAScenario : public ::testing::TestWithParam<RouteCase> {};

TEST_P(AGridRunAsAScenario, RunsToTheSameHostCallsAsTheCheck) {
    const std::string text = GetParam().text();
    const ReadResult read = readScenarioText(text, "route.toml");
    ASSERT_TRUE(read.scenario) << read.error;
    const CheckPlan plan = makeCheckPlan(*read.scenario);
    ASSERT_EQ(plan.grid.size(), GetParam().runs);
    for (std::size_t index = 0; index < plan.grid.size(); ++index) {
        script::CallScript checked;
        runGridPointInDetail(plan, index, &checked);
        const std::string written = gridRunScenarioText(text, "route.toml", plan, index);
        const ReadResult again = readScenarioText(written, "run.toml");
        ASSERT_TRUE(again.scenario) << again.error << "\n" << written;
        EXPECT_FALSE(again.scenario->check.given) << "run " << index + 1;
        script::CallScript ran;
        RunOptions options;
        options.recording = &ran;
        runScenario(*again.scenario, options);
        EXPECT_EQ(script::callScriptText(ran), script::callScriptText(checked))
            << describeRun(plan.grid, index) << "\n"
            << written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, AGridRunAsAScenario,
    ::testing::Values(RouteCase{"EveryDriverKindTimingAndSettings", everyDriverRoute, 16},
                      RouteCase{"TheLineKeeperFromSpeedWithABuildUp", lineKeeperRoute, 8}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// What the written scenario says of itself and keeps of the route as written.
TEST(AGridRunAsAScenario, SaysWhichRunItIsAndKeepsTheRouteAsWritten) {
    const std::string text = everyDriverRoute();
    const CheckPlan plan = makeCheckPlan(testing::readRoute(text));
    // Run 7: the late driver, aspect changes 10 s later, vigilance on.
    const std::size_t index = 6;
    ASSERT_EQ(plan.grid.drivers[plan.grid.point(index).driver].kind, DriverKind::Late);
    const std::string written = gridRunScenarioText(text, "route.toml", plan, index);
    EXPECT_EQ(
        written.rfind("# velkor-sim check route.toml, " + describeRun(plan.grid, index) + "\n", 0),
        0u)
        << written;
    for (const char* kept : {"[[route.beacon]]\nposition = 900\noptional = 1\nsignal = \"B\"\n"
                             "target = \"B\"\n",
                             "[[driver.stop]]\nposition = 1485\nwait_for = \"B\"\n\n"
                             "[[driver.stop.action]]\nafter = 2\nbraking = 1.25\n",
                             "title = \"A well-placed route\"\n"}) {
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    }
    for (const char* applied : {"changes = [{ time = 160.0, aspect = 5 }]",
                                "changes = [{ position = 2300, aspect = 6, shift = 10.0 }]",
                                "late_by = 2.5\n", "EBEnabled = 1\n"}) {
        EXPECT_NE(written.find(applied), std::string::npos) << applied << "\n" << written;
    }
    EXPECT_EQ(written.find("\n[check]"), std::string::npos) << written;
}

// The manual's worked example has several worst runs: each one's scenario, run by
// velkor-sim run, records the bytes that check recorded for it.
TEST(AGridRunAsAScenario, EveryWorstRunOfTheWorkedExampleRecordsTheSameBytes) {
    velkor::testing::TempFolder folder;
    const std::string example =
        std::string(VELKOR_EXAMPLES_DIR) + "/../docs/examples/route-check.toml";
    const fs::path worst = folder / "worst";
    const std::string json = (folder / "r.json").string();
    const velkor::testing::ToolRun check =
        velkor::testing::runTool({VELKOR_SIM, "check", example, "--jobs", "2", "--report", json,
                                  "--record-worst", worst.string()});
    ASSERT_EQ(check.exitCode, 1) << check.err;
    const nlohmann::json report = nlohmann::json::parse(velkor::testing::readFile(json));
    ASSERT_GE(report["worst_runs"].size(), 2u);
    for (const nlohmann::json& run : report["worst_runs"]) {
        const fs::path recording = run["recording"].get<std::string>();
        const fs::path scenario = run["scenario"].get<std::string>();
        EXPECT_EQ(scenario, fs::path(recording).replace_extension(".toml"));
        ASSERT_TRUE(fs::exists(scenario)) << scenario;
        EXPECT_NE(check.out.find(recording.string() +
                                 ", as a scenario for velkor-sim run: " + scenario.string()),
                  std::string::npos)
            << check.out;
        const fs::path again = folder / ("again-" + recording.filename().string());
        const velkor::testing::ToolRun ran = velkor::testing::runTool(
            {VELKOR_SIM, "run", scenario.string(), "-q", "--record", again.string()});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(velkor::testing::readFile(again), velkor::testing::readFile(recording))
            << "run " << run["run"];
    }
}

}  // namespace
}  // namespace velkor::sim
