// The check's runs against the line and the train: routes that only the brake build-up or
// only the gradient makes overrun, found by the runs and by the placement; a limit held
// until the rear has left it; the grid's build-up axis. (The placement findings of the line
// are in the table of check_placement_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_support.h"
#include "sim/check/check_report.h"
#include "sim/check/grid_run.h"
#include "sim/check/placement.h"
#include "sim/check/report_format.h"
#include "sim/check/route_features.h"
#include "sim/check/sweep.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellLaidLine;
using testing::wellPlacedRoute;

// The whole check of a route: placement findings and every run of its grid.
struct Checked {
    CheckPlan plan;
    CheckReport report;
    std::string text;
    bool has(const char* rule, Severity severity) const {
        for (const Finding& f : report.findings) {
            if (f.rule == rule && f.severity == severity) {
                return true;
            }
        }
        return false;
    }
};

Checked check(const std::string& text) {
    Checked c{makeCheckPlan(readRoute(text)), {}, {}};
    const SweepOutcome sweep = runSweepInProcess(c.plan);
    c.report =
        assembleReport(c.plan, placementFindings(c.plan.scenario, c.plan.route), sweep.results);
    c.text = reportText(c.plan, c.report, sweep.results, {});
    return c;
}

// Routes that pass the check on a level line with a brake that acts at once, and overrun
// only with the one thing changed: the runs find it, and so does the placement finding.
struct LineOverrun {
    const char* name;
    const char* line;
    const char* by;
    const char* placementRule;
};

// The stop target 390 m before B: enough from 80 km/h for a brake that acts at once (380 m).
const char* kNearTarget = "position = 1110";

const LineOverrun kLineOverruns[] = {
    {"OnlyTheBuildUp", "emergency_deceleration = 5.0",
     "emergency_deceleration = 5.0\nbrake_build_up = 3", "stop-target-too-close"},
    {"OnlyTheGradient", "[driver]",
     "[[route.gradient]]\nfrom = 1000\nper_mille = -30\n\n[[route.gradient]]\nfrom = 1600\n"
     "per_mille = 0\n\n[driver]",
     "train-against-pattern"},
};

class LineOverrunTest : public ::testing::TestWithParam<LineOverrun> {};

TEST_P(LineOverrunTest, IsFoundByTheRunsAndByThePlacement) {
    const std::string route = replaced(wellPlacedRoute(), "position = 900", kNearTarget);
    const Checked before = check(route);
    EXPECT_EQ(before.report.errors, 0u) << before.text;
    const Checked after = check(replaced(route, GetParam().line, GetParam().by));
    EXPECT_TRUE(after.has("signal-passed-at-stop", Severity::Error)) << after.text;
    EXPECT_TRUE(after.has(GetParam().placementRule, Severity::Error)) << after.text;
}

INSTANTIATE_TEST_SUITE_P(Routes, LineOverrunTest, ::testing::ValuesIn(kLineOverruns),
                         [](const ::testing::TestParamInfo<LineOverrun>& info) {
                             return std::string(info.param.name);
                         });

// A restriction cleared where the front leaves the limit: the runs see the rear still in it
// above the limit, and the placement finding names the clear beacon.
TEST(LineRuns, ALimitIsHeldUntilTheRearHasLeftIt) {
    const std::string route = replaced(wellLaidLine(), "position = 2800\noptional = -1",
                                       "position = 2650\noptional = -1");
    const Checked c = check(route);
    EXPECT_TRUE(c.has("restriction-cleared-early", Severity::Error)) << c.text;
    EXPECT_TRUE(c.has("line-limit-exceeded", Severity::Error)) << c.text;
    ASSERT_EQ(c.report.lineLimits.size(), 1u);
    EXPECT_GT(c.report.lineLimits[0].overTolerance, 0u) << c.text;
    // Cleared where the rear has left it, no run exceeds it.
    const Checked laid = check(wellLaidLine());
    ASSERT_EQ(laid.report.lineLimits.size(), 1u);
    EXPECT_EQ(laid.report.lineLimits[0].overTolerance, 0u) << laid.text;
    EXPECT_FALSE(laid.has("line-limit-exceeded", Severity::Error)) << laid.text;
}

// The build-up axis is in the grid only for a train that has a build-up.
TEST(LineRuns, TheGridVariesTheBuildUpOfATrainThatHasOne) {
    const CheckPlan level = makeCheckPlan(readRoute(wellPlacedRoute()));
    const CheckPlan slow = makeCheckPlan(readRoute(wellLaidLine()));
    EXPECT_EQ(level.grid.brakeBuildUp, std::vector<double>{1.0});
    EXPECT_EQ(slow.grid.brakeBuildUp, (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(slow.grid.size(), 2 * level.grid.size());
    // Each run has the train's build-up times its factor.
    for (std::size_t run = 0; run < slow.grid.size(); ++run) {
        const double factor = slow.grid.brakeBuildUp[slow.grid.point(run).brakeBuildUp];
        EXPECT_EQ(scenarioAt(slow.scenario, slow.grid, run).train.brakeBuildUp, 2.0 * factor);
    }
}

}  // namespace
}  // namespace velkor::sim
