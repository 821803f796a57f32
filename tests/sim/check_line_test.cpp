// The check against the line and the train: a table of routes, each the well-laid line with
// one fault, each flagged by the right finding at the right line; the well-laid line with a
// long train, a slow brake, gradients and limits with none.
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

using testing::lineOf;
using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

// The well-placed route on a line: a 150 m train whose brake builds up over 2 s, falling
// 10 ‰ towards B, rising 5 ‰ beyond, and the line's 40 km/h from 2450 m to 2650 m, which
// the restriction announces and clears at 2800 m, where the rear has left it. From 80 km/h
// B's stop target needs 370 + 22 + 10 = 403 m (514 m with the warning) and has 600 m; the
// restriction 278 + 22 = 300 m (411 m) and has 450 m; the weakest train's 3.2 km/h/s less
// 0.35 for the fall is more than Pdecelerate.
std::string wellLaidLine() {
    std::string text = replaced(wellPlacedRoute(), "emergency_deceleration = 5.0",
                                "emergency_deceleration = 5.0\nlength = 150\nbrake_build_up = 2");
    return replaced(text, "[driver]",
                    "[[route.gradient]]\nfrom = 1000\nper_mille = -10\n\n"
                    "[[route.gradient]]\nfrom = 1600\nper_mille = 5\n\n"
                    "[[route.limit]]  # the limit\nfrom = 2450\nto = 2650\nspeed = 40\n\n"
                    "[driver]");
}

struct LineFault {
    const char* name;
    const char* line;
    const char* by;
    const char* rule;
    Severity severity;
    const char* marker;  // the finding's line is the table that holds this
};

const LineFault kLineFaults[] = {
    {"LimitWithNoRestriction", "[driver]",
     "[[route.limit]]  # here\nfrom = 1700\nto = 1800\nspeed = 30\n\n[driver]",
     "line-limit-unannounced", Severity::Error, "# here"},
    {"RestrictionStartingBeyondTheLimit", "from = 2450", "from = 2400", "line-limit-unannounced",
     Severity::Error, "# the limit"},
    {"ClearedBeforeTheRearHasLeft", "position = 2800\noptional = -1",
     "position = 2700\noptional = -1", "restriction-cleared-early", Severity::Error,
     "position = 2700"},
    {"ClearedInsideTheLimit", "position = 2800\noptional = -1", "position = 2600\noptional = -1",
     "restriction-cleared-early", Severity::Error, "position = 2600"},
    {"RestrictionInNoLimit", "from = 2450", "from = 2460", "restriction-without-line-limit",
     Severity::Warning, "optional = -450040"},
    {"RestrictionBelowTheLine", "speed = 40\n\n[driver]", "speed = 50\n\n[driver]",
     "restriction-stricter-than-line", Severity::Warning, "optional = -450040"},
    {"FallTooSteepForThePattern", "per_mille = -10", "per_mille = -30", "train-against-pattern",
     Severity::Error, "position = 900"},
    // 390 m: enough for a brake that acts at once (380 m), not for one that builds up (403 m).
    {"StopTargetTooCloseForTheBuildUp", "position = 900", "position = 1110",
     "stop-target-too-close", Severity::Error, "position = 1110"},
};

int tableLine(const std::string& text, const char* marker) {
    int line = lineOf(text, marker);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    while (line > 1 && lines[static_cast<std::size_t>(line - 1)].rfind("[[", 0) != 0) {
        --line;
    }
    return line;
}

std::string findingsText(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) {
        text += std::string(severityName(f.severity)) + " " + f.rule + " line " +
                std::to_string(f.where.line) + ": " + f.what + "\n  fix: " + f.fix + "\n";
    }
    return text;
}

class LineFinding : public ::testing::TestWithParam<LineFault> {};

TEST_P(LineFinding, IsFlaggedAtItsLine) {
    const LineFault& fault = GetParam();
    const std::string text = replaced(wellLaidLine(), fault.line, fault.by);
    const Scenario scenario = readRoute(text);
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    const int line = tableLine(text, fault.marker);
    bool found = false;
    for (const Finding& f : findings) {
        found =
            found || (f.rule == fault.rule && f.severity == fault.severity && f.where.line == line);
    }
    EXPECT_TRUE(found) << "expected " << severityName(fault.severity) << " " << fault.rule
                       << " at line " << line << "; found:\n"
                       << findingsText(findings);
}

INSTANTIATE_TEST_SUITE_P(Routes, LineFinding, ::testing::ValuesIn(kLineFaults),
                         [](const ::testing::TestParamInfo<LineFault>& info) {
                             return std::string(info.param.name);
                         });

TEST(LineFindings, AWellLaidLineHasNone) {
    const Scenario scenario = readRoute(wellLaidLine());
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    EXPECT_TRUE(findings.empty()) << findingsText(findings);
}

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
