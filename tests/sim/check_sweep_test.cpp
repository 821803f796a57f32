// The check's sweep: the grid it runs, that every driver of the sweep gives the same results
// and so the same report, and that the sweep finds what one run does not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "check_support.h"
#include "sim/check/check_report.h"
#include "sim/check/grid_run.h"
#include "sim/check/placement.h"
#include "sim/check/report_format.h"
#include "sim/check/result_codec.h"
#include "sim/check/sweep.h"
#include "sim/check/sweep_fork.h"
#include "sim/run/simulation.h"
#include "sim/show/run_words.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

// The well-placed route on a train whose brakes at 80 % are weaker than the protection's
// curves: its own driver stops short of B, a careless one does not.
std::string weakBrakedRoute() {
    return replaced(replaced(wellPlacedRoute(), "brake_deceleration = [1.0, 2.0, 3.0, 4.0]",
                             "brake_deceleration = [0.7, 1.4, 2.1, 2.6]"),
                    "emergency_deceleration = 5.0", "emergency_deceleration = 3.0");
}

std::vector<std::string> encoded(const std::vector<RunResult>& results) {
    std::vector<std::string> texts;
    for (const RunResult& result : results) {
        texts.push_back(encodeRunResult(result));
    }
    return texts;
}

TEST(CheckGrid, TheBuiltInGridVariesDriversTrainsAndAspectTimes) {
    const Scenario scenario =
        readRoute(replaced(replaced(wellPlacedRoute(), "start_time = 08:00:00",
                                    "start_time = 08:00:00\nstart_speed = 30"),
                           "PMaxspeed = 80", "PMaxspeed = 80\nEBEnabled = 1"));
    const Grid grid = buildGrid(scenario);
    // Own, six careless, two late, inattentive; three brakings, three start speeds, three
    // aspect timings.
    EXPECT_EQ(grid.drivers.size(), 10u);
    EXPECT_EQ(grid.size(), 270u);
    EXPECT_TRUE(grid.leftOut.empty());
    // Each run is a distinct scenario variant, the driver varying fastest.
    const Scenario last = scenarioAt(scenario, grid, grid.size() - 1);
    EXPECT_DOUBLE_EQ(last.train.startSpeed, 33.0);
    EXPECT_DOUBLE_EQ(last.train.emergencyDeceleration, 6.0);
    EXPECT_FALSE(last.driver.answersVigilance);
    EXPECT_EQ(last.signals[1].changes[0].trigger.time, (8 * 3600 + 160) * 1000);
}

// Axes that cannot change a run: a train at a stand and no aspect change, with the built-in
// axes and with a [check] of one value each, which the runs' descriptions must not name.
struct LeftOutCase {
    const char* name;
    const char* check;  // appended to the route
    std::size_t runs;
    const char* description;  // of the last run
};

const LeftOutCase kLeftOut[] = {
    {"BuiltInAxes", "", 9 * 3, "run 27: late driver (brakes 5 s late), train brakes 120 %"},
    {"OneValueEach",
     "\n[check]\ndrivers = [\"own\", \"inattentive\"]\nstart_speed = [120]\nsignal_shift = [10]\n",
     3, "run 3: the scenario's driver, train brakes 120 %"},
};

class AxesLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(AxesLeftOut, AreSaidSoAndNamedInNoRun) {
    const Grid grid = buildGrid(
        readRoute(replaced(wellPlacedRoute(), "changes = [{ time = 08:02:30, aspect = 5 }]", "") +
                  GetParam().check));
    EXPECT_EQ(grid.size(), GetParam().runs);
    ASSERT_EQ(grid.leftOut.size(), 3u);
    EXPECT_NE(grid.leftOut[0].find("start speed"), std::string::npos);
    EXPECT_NE(grid.leftOut[1].find("aspect change"), std::string::npos);
    EXPECT_NE(grid.leftOut[2].find("inattentive"), std::string::npos);
    EXPECT_EQ(describeRun(grid, grid.size() - 1), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Grids, AxesLeftOut, ::testing::ValuesIn(kLeftOut),
                         [](const ::testing::TestParamInfo<LeftOutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CheckSweep, ForkedWorkersGiveWhatOneProcessGives) {
    const CheckPlan plan = makeCheckPlan(readRoute(weakBrakedRoute()));
    const SweepOutcome inProcess = runSweepInProcess(plan);
    const SweepOutcome forked = runSweepForked(plan, SweepOptions(2));
    ASSERT_FALSE(forked.failure) << forked.failure->what;
    ASSERT_EQ(inProcess.results.size(), plan.grid.size());
    EXPECT_EQ(encoded(forked.results), encoded(inProcess.results));
    // And so the reports agree, byte for byte.
    const auto report = [&plan](const std::vector<RunResult>& results) {
        const CheckReport r =
            assembleReport(plan, placementFindings(plan.scenario, plan.route), results);
        return reportJson(plan, r, results, {}) + reportText(plan, r, results, {});
    };
    EXPECT_EQ(report(forked.results), report(inProcess.results));
}

// A hang is told by a run's simulated time standing still, not by how long the run takes.
// The frame hook runs in the worker: it slows a run down, or stalls it for good.
constexpr double kTestStall = 1.0;  // s

// The frames of one run of the plan, counted in this process.
std::size_t framesOfRun(const CheckPlan& plan, std::size_t index) {
    std::size_t frames = 0;
    runGridPoint(plan, index, [&frames](const FrameSample&, const RunRecord&) { ++frames; });
    return frames;
}

TEST(CheckSweep, ARunSlowedFarBeyondTheOthersIsNotTakenForHung) {
    const CheckPlan plan = makeCheckPlan(readRoute(weakBrakedRoute()));
    // Run 1 takes about three stall periods, many times the others, and gets on all along.
    const auto pause =
        std::chrono::duration<double>(3.0 * kTestStall / static_cast<double>(framesOfRun(plan, 1)));
    SweepOptions options(2);
    options.stallSeconds = kTestStall;
    options.frameHook = [pause](std::size_t run, int32_t) {
        if (run == 1) {
            std::this_thread::sleep_for(pause);
        }
    };
    const auto started = std::chrono::steady_clock::now();
    const SweepOutcome forked = runSweepForked(plan, options);
    ASSERT_FALSE(forked.failure) << forked.failure->what;
    EXPECT_GT(std::chrono::steady_clock::now() - started,
              2 * std::chrono::duration<double>(kTestStall))
        << "the run was not slowed down";
    EXPECT_EQ(encoded(forked.results), encoded(runSweepInProcess(plan).results));
}

TEST(CheckSweep, ARunWhoseSimulatedTimeStandsStillIsTakenForHung) {
    const CheckPlan plan = makeCheckPlan(readRoute(weakBrakedRoute()));
    // Run 4 gets on slowly for a while (so that it tells where it is), then stands.
    const std::size_t going = framesOfRun(plan, 3) / 2;
    const auto pause =
        std::chrono::duration<double>(2.0 * kProgressSeconds / static_cast<double>(going));
    SweepOptions options(2);
    options.stallSeconds = kTestStall;
    std::size_t frames = 0;
    options.frameHook = [&frames, going, pause](std::size_t run, int32_t) {
        if (run != 3) {
            return;
        }
        std::this_thread::sleep_for(pause);
        if (++frames >= going) {
            for (;;) {
                ::pause();
            }
        }
    };
    const SweepOutcome forked = runSweepForked(plan, options);
    ASSERT_TRUE(forked.failure);
    EXPECT_EQ(forked.failure->run, std::optional<std::size_t>(3));
    EXPECT_NE(forked.failure->what.find("the run's simulated time stood at "), std::string::npos)
        << forked.failure->what;
    EXPECT_NE(forked.failure->what.find(" for more than 1.0 s, so it was taken for hung"),
              std::string::npos)
        << forked.failure->what;
}

TEST(CheckSweep, AResultCrossesAsBytesToTheSameBits) {
    const CheckPlan plan = makeCheckPlan(readRoute(weakBrakedRoute()));
    for (std::size_t run : {std::size_t{0}, plan.grid.size() - 1}) {
        const RunResult result = runGridPoint(plan, run);
        const std::optional<RunResult> back = decodeRunResult(encodeRunResult(result));
        ASSERT_TRUE(back);
        EXPECT_EQ(encodeRunResult(*back), encodeRunResult(result));
        EXPECT_EQ(back->profile, result.profile);
        EXPECT_EQ(back->outputDigest, result.outputDigest);
        ASSERT_EQ(back->signals.size(), result.signals.size());
        for (std::size_t s = 0; s < result.signals.size(); ++s) {
            EXPECT_EQ(std::isnan(back->signals[s].overrun), std::isnan(result.signals[s].overrun));
        }
    }
    // Anything else, or a result cut short or with more after it, is no result.
    const std::string whole = encodeRunResult(runGridPoint(plan, 0));
    EXPECT_FALSE(decodeRunResult("not a result"));
    EXPECT_FALSE(decodeRunResult(whole.substr(0, whole.size() - 1)));
    EXPECT_FALSE(decodeRunResult(whole + "x"));
}

const Finding* findingOf(const CheckReport& report, const std::string& rule) {
    for (const Finding& f : report.findings) {
        if (f.rule == rule) {
            return &f;
        }
    }
    return nullptr;
}

TEST(CheckSweep, FindsWhatOnlyAFastOrLateDriverOverruns) {
    const Scenario scenario = readRoute(weakBrakedRoute());
    // The scenario's own run stops short of B.
    EXPECT_TRUE(signalsPassedAtStop(scenario, runScenario(scenario)).empty());
    const CheckPlan plan = makeCheckPlan(scenario);
    const SweepOutcome sweep = runSweepInProcess(plan);
    const CheckReport report =
        assembleReport(plan, placementFindings(plan.scenario, plan.route), sweep.results);
    const Finding* passed = findingOf(report, "signal-passed-at-stop");
    ASSERT_NE(passed, nullptr) << reportText(plan, report, sweep.results, {});
    EXPECT_EQ(passed->severity, Severity::Error);
    EXPECT_EQ(passed->where.line, testing::lineOf(weakBrakedRoute(), "name = \"B\"") - 1);
    ASSERT_TRUE(passed->worstRun);
    const DriverVariant& worst = plan.grid.drivers[plan.grid.point(*passed->worstRun).driver];
    EXPECT_NE(worst.kind, DriverKind::Own);
    EXPECT_GT(sweep.results[*passed->worstRun].signals[1].overrun, 0.0);
    EXPECT_EQ(report.exitCode(), 1);
}

TEST(CheckSweep, AWellPlacedRouteHasNoError) {
    const CheckPlan plan = makeCheckPlan(readRoute(wellPlacedRoute()));
    const SweepOutcome sweep = runSweepInProcess(plan);
    const CheckReport report =
        assembleReport(plan, placementFindings(plan.scenario, plan.route), sweep.results);
    EXPECT_EQ(report.errors, 0u) << reportText(plan, report, sweep.results, {});
    EXPECT_EQ(report.exitCode(), 0);
}

// A stale stop target is a placement warning only where a repeat can set it right: here the
// repeat lies before the stop mark, so the train stands past it while B shows stop. Where B
// clears after the train has passed a repeat close before it, no placement helps: a note.
// Where B clears in the very frame the train passes the repeat, the repeat reports the new
// aspect and no target goes stale. A train that crawls on from its stop below 1 km/h, up a
// rise to B, meets the stale target there, before B.
struct StaleCase {
    const char* name;
    const char* line;  // of the well-placed route, whose repeat at 1494 m moves to 1480 m
    const char* by;
    std::optional<Severity> severity;        // none: no stale target at all
    bool clearsAsTheRepeatIsPassed = false;  // B clears in that frame, not at 08:02:30
    double seenBefore = 1e9;                 // m: where the stale target is first seen
};

const StaleCase kStaleCases[] = {
    {"RepeatBeforeTheStopMark", "title = \"A well-placed route\"", "", Severity::Warning},
    {"ClearedAfterTheTrainPassedTheRepeat", "[[driver.stop]]\nposition = 1485\nwait_for = \"B\"",
     "[[driver.speed]]\nfrom = 1400\nspeed = 70", Severity::Note},
    {"ClearedExactlyOnTheFrameTheRepeatIsPassed",
     "[[driver.stop]]\nposition = 1485\nwait_for = \"B\"",
     "[[driver.speed]]\nfrom = 1400\nspeed = 70", std::nullopt, true},
    {"WhileTheTrainCrawlsBelow1KmhFromItsStop", "[driver]",
     "[[route.gradient]]\nfrom = 1450\nper_mille = 27.3\n\n[[route.gradient]]\nfrom = 1500\n"
     "per_mille = 0\n\n[driver]\npower_notch = 1",
     Severity::Warning, false, 1500.0},
};

class StaleTarget : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleTarget, IsAWarningOnlyWhereARepeatHelps) {
    const StaleCase& c = GetParam();
    std::string route =
        replaced(replaced(wellPlacedRoute(), "position = 1494", "position = 1480"), c.line, c.by);
    const std::string grid =
        "\n[check]\ndrivers = [\"own\"]\ntrain_braking = [100]\nsignal_shift = [0]\n";
    if (c.clearsAsTheRepeatIsPassed) {
        const Scenario scenario = readRoute(route);
        const RunRecord record = runScenario(scenario);
        std::optional<int32_t> passed;
        for (const BeaconPassage& passage : record.beaconPassages) {
            if (scenario.beacons[passage.beacon].position == 1480.0) {
                passed = passage.time;
            }
        }
        ASSERT_TRUE(passed) << "the repeat is never passed";
        route = replaced(
            route, "changes = [{ time = 08:02:30, aspect = 5 }]",
            "changes = [{ time = " + std::to_string((*passed - scenario.train.startTime) / 1000.0) +
                ", aspect = 5 }]");
    }
    const CheckPlan plan = makeCheckPlan(readRoute(route + grid));
    const SweepOutcome sweep = runSweepInProcess(plan);
    const CheckReport report =
        assembleReport(plan, placementFindings(plan.scenario, plan.route), sweep.results);
    const Finding* stale = findingOf(report, "stale-stop-target");
    if (!c.severity) {
        EXPECT_EQ(stale, nullptr) << reportText(plan, report, sweep.results, {});
        return;
    }
    ASSERT_NE(stale, nullptr) << reportText(plan, report, sweep.results, {});
    EXPECT_EQ(stale->severity, *c.severity) << stale->what;
    EXPECT_EQ(stale->fix.empty(), *c.severity == Severity::Note) << stale->fix;
    EXPECT_LT(stale->position, c.seenBefore) << stale->what;
}

INSTANTIATE_TEST_SUITE_P(Routes, StaleTarget, ::testing::ValuesIn(kStaleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) {
                             return std::string(info.param.name);
                         });

// With the protection off (PEnabled 0), an overrun is a warning: the protection was not set
// to prevent it.
TEST(CheckSweep, OverrunsAreWarningsWhenTheProtectionIsNotSetToBrake) {
    const CheckPlan plan = makeCheckPlan(
        readRoute(replaced(weakBrakedRoute(), "PMaxspeed = 80", "PMaxspeed = 80\nPEnabled = 3")));
    const SweepOutcome sweep = runSweepInProcess(plan);
    const CheckReport report =
        assembleReport(plan, placementFindings(plan.scenario, plan.route), sweep.results);
    const Finding* passed = findingOf(report, "signal-passed-at-stop");
    ASSERT_NE(passed, nullptr) << reportText(plan, report, sweep.results, {});
    EXPECT_EQ(passed->severity, Severity::Warning);
}

}  // namespace
}  // namespace velkor::sim
