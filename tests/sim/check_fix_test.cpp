// velkor-sim check --fix and --show-run: each movable misplacement of the well-placed route,
// fixed, leaves no placement finding and every other character of the scenario as it was; a
// fix that would make another finding is refused; one run of the grid is shown on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "check_support.h"
#include "sim/check/placement.h"
#include "sim/check/route_features.h"
#include "sim/check/scenario_fix.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct MovableFault {
    const char* name;
    const char* line;
    const char* by;
    int changedLines;  // the lines --fix changes: the position, and the code or the distance
};

const MovableFault kMovableFaults[] = {
    {"StopTargetTooClose", "position = 900", "position = 1300  # too close", 1},
    {"StopTargetWarningLate", "position = 900", "position = 1100", 1},
    // A stop target given by its distance keeps its stop point: the distance grows too.
    {"StopTargetByItsDistance", "position = 900\noptional = 1\nsignal = \"B\"\ntarget = \"B\"",
     "position = 1300\noptional = 1\nsignal = \"B\"\ndistance = 200    # to B", 2},
    // A restriction keeps its point: its metres grow in its code.
    {"RestrictionTooClose", "optional = -450040", "optional = -200040", 2},
    {"RestrictionWarningLate", "optional = -450040", "optional = -350040", 2},
};

class MovedBeacon : public ::testing::TestWithParam<MovableFault> {};

TEST_P(MovedBeacon, LeavesNoPlacementFindingAndTheRestOfTheText) {
    const MovableFault& fault = GetParam();
    const std::string broken = replaced(wellPlacedRoute(), fault.line, fault.by);
    const Scenario scenario = readRoute(broken);
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    ASSERT_FALSE(findings.empty());
    const ScenarioFix fix = fixScenario(broken, "route.toml", scenario, findings);
    ASSERT_EQ(fix.refusal, "");
    ASSERT_EQ(fix.moved.size(), 1u);
    const Scenario fixed = readRoute(fix.text);
    const std::vector<Finding> after = placementFindings(fixed, routeFeatures(fixed));
    EXPECT_TRUE(after.empty()) << after.front().rule << ": " << after.front().what;
    const std::vector<std::string> before = linesOf(broken);
    const std::vector<std::string> now = linesOf(fix.text);
    ASSERT_EQ(before.size(), now.size());
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != now[i]) {
            ++changed;
            // Only the value after "key = " changes; a comment after it stays.
            EXPECT_EQ(before[i].substr(0, before[i].find('=') + 2),
                      now[i].substr(0, now[i].find('=') + 2));
            const std::size_t comment = before[i].find('#');
            if (comment != std::string::npos) {
                EXPECT_NE(now[i].find(before[i].substr(comment)), std::string::npos) << now[i];
            }
        }
    }
    EXPECT_EQ(changed, fault.changedLines) << fix.text;
}

INSTANTIATE_TEST_SUITE_P(Faults, MovedBeacon, ::testing::ValuesIn(kMovableFaults),
                         [](const ::testing::TestParamInfo<MovableFault>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScenarioFix, RefusesAMoveThatMakesAnotherFinding) {
    // Moved back far enough, the beacon would lie behind the train's start.
    const std::string broken =
        replaced(replaced(wellPlacedRoute(), "position = 2000", "position = 150"),
                 "optional = -450040", "optional = -50040");
    const Scenario scenario = readRoute(broken);
    const ScenarioFix fix = fixScenario(broken, "route.toml", scenario,
                                        placementFindings(scenario, routeFeatures(scenario)));
    EXPECT_NE(fix.refusal.find("beacon-outside-run"), std::string::npos) << fix.refusal;
    EXPECT_EQ(fix.text, "");
}

// The page moves one finding's beacon at a time: each move alone is made though the other
// finding still advises its own, and the moves one by one are --fix's moves all at once.
TEST(ScenarioFix, OneFindingsMoveAloneIsPartOfTheWholeFix) {
    const std::string broken =
        replaced(replaced(wellPlacedRoute(), "position = 900", "position = 1100"),
                 "optional = -450040", "optional = -200040");
    const Scenario scenario = readRoute(broken);
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    const ScenarioFix whole = fixScenario(broken, "route.toml", scenario, findings);
    ASSERT_EQ(whole.refusal, "");
    ASSERT_EQ(whole.moved.size(), 2u);
    std::vector<TextEdit> oneByOne;
    for (std::size_t index = 0; index < findings.size(); ++index) {
        const ScenarioFix alone = fixScenario(broken, "route.toml", scenario, findings, index);
        if (!findings[index].move) {
            EXPECT_TRUE(alone.edits.empty());
            EXPECT_EQ(alone.text, broken);
            continue;
        }
        ASSERT_EQ(alone.refusal, "") << findings[index].rule;
        ASSERT_EQ(alone.moved.size(), 1u);
        std::string applied = broken;
        for (auto edit = alone.edits.rbegin(); edit != alone.edits.rend(); ++edit) {
            applied.replace(edit->begin, edit->end - edit->begin, edit->by);
        }
        EXPECT_EQ(applied, alone.text);
        // The other beacon's finding stands.
        const Scenario fixed = readRoute(alone.text);
        EXPECT_EQ(placementFindings(fixed, routeFeatures(fixed)).size(), findings.size() - 1);
        oneByOne.insert(oneByOne.end(), alone.edits.begin(), alone.edits.end());
    }
    std::sort(oneByOne.begin(), oneByOne.end(),
              [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
    ASSERT_EQ(oneByOne.size(), whole.edits.size());
    for (std::size_t i = 0; i < oneByOne.size(); ++i) {
        EXPECT_EQ(oneByOne[i].begin, whole.edits[i].begin);
        EXPECT_EQ(oneByOne[i].end, whole.edits[i].end);
        EXPECT_EQ(oneByOne[i].by, whole.edits[i].by);
    }
}

TEST(ScenarioFix, WithNothingToMoveKeepsTheText) {
    const std::string route = wellPlacedRoute();
    const Scenario scenario = readRoute(route);
    const ScenarioFix fix = fixScenario(route, "route.toml", scenario, {});
    EXPECT_EQ(fix.refusal, "");
    EXPECT_TRUE(fix.moved.empty());
    EXPECT_EQ(fix.text, route);
}

// The program: --fix writes the scenario back and says what it moved; --show-run prints one
// run's account and writes its chart, with no sweep.
TEST(CheckProgramFix, WritesTheScenarioBackAndShowsOneRun) {
    const velkor::testing::TempFolder folder;
    const std::string route = (folder / "route.toml").string();
    velkor::testing::writeFile(route,
                               replaced(wellPlacedRoute(), "position = 900", "position = 1100"));
    const std::string sim = velkor::testing::shellQuoted(VELKOR_SIM);
    const auto fixed = velkor::testing::runToolLine(
        folder.path(), sim + " check " + velkor::testing::shellQuoted(route) + " --fix --jobs 2");
    EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
    EXPECT_NE(fixed.out.find("moved: line 32: stop-target beacon moved from 1100 m to 1008 m"),
              std::string::npos)
        << fixed.out;
    EXPECT_NE(velkor::testing::readFile(route).find("position = 1008\n"), std::string::npos);

    const auto shown = velkor::testing::runToolLine(
        folder.path(), sim + " check route.toml --show-run 2 --chart run.svg");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind("velkor-sim check: run 2: careless driver", 0), 0u) << shown.out;
    EXPECT_NE(shown.out.find("chart: run.svg"), std::string::npos) << shown.out;
    EXPECT_NE(velkor::testing::readFile(folder / "run.svg").find("<svg "), std::string::npos);

    const auto beyond =
        velkor::testing::runToolLine(folder.path(), sim + " check route.toml --show-run 0");
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_NE(beyond.err.find("--show-run 0: give a run from 1 to "), std::string::npos)
        << beyond.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "run-0.svg"));
}

}  // namespace
}  // namespace velkor::sim
