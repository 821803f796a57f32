// The line in the charts: the line's limit as a step line under which the whole train must
// stay, and the gradient lane with its ‰ at each change, in the run's chart on either axis
// and in the envelope chart; a scenario without them draws neither.
#include <gtest/gtest.h>

#include <string>

#include "check_support.h"
#include "sim/check/check_report.h"
#include "sim/check/envelope_chart.h"
#include "sim/check/grid_run.h"
#include "sim/check/placement.h"
#include "sim/run/simulation.h"
#include "sim/show/line_lanes.h"
#include "sim/show/svg_chart.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

std::string onALine() {
    return replaced(wellPlacedRoute(), "[driver]",
                    "[[route.gradient]]\nfrom = 1000\nper_mille = -12.5\n\n"
                    "[[route.gradient]]\nfrom = 1600\nper_mille = 7\n\n"
                    "[[route.limit]]\nfrom = 2450\nto = 2650\nspeed = 40\n\n[driver]");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(LineCharts, TheRunsChartShowsTheLimitAndTheGradientOnEitherAxis) {
    const Scenario line = readRoute(onALine());
    const RunRecord record = runScenario(line);
    for (ChartAxis axis : {ChartAxis::Position, ChartAxis::Time}) {
        const std::string svg = drawChart(line, record, "t", axis);
        EXPECT_EQ(count(svg, std::string("<title>") + kLineLimitName + "</title></polyline>"), 1u);
        EXPECT_EQ(count(svg, ">Gradient (‰)</text>"), 1u);
        // Falling then rising, each told once where it starts; the level start untold.
        const std::size_t falling = svg.find(">−12.5</text>");
        const std::size_t rising = svg.find(">+7</text>");
        EXPECT_NE(falling, std::string::npos);
        EXPECT_NE(rising, std::string::npos);
        EXPECT_LT(falling, rising);
        EXPECT_EQ(count(svg, "<title>falling 12.5 ‰</title>"), 1u);
    }
    const Scenario levelLine = readRoute(wellPlacedRoute());
    const RunRecord level = runScenario(levelLine);
    const std::string plain = drawChart(levelLine, level, "t", ChartAxis::Position);
    EXPECT_EQ(plain.find(kLineLimitName), std::string::npos);
    EXPECT_EQ(plain.find("Gradient"), std::string::npos);
}

TEST(LineCharts, TheLimitHoldsUntilTheRearHasLeftIt) {
    const std::vector<LineLimit> limits{{100.0, 200.0, 40.0, {}}, {150.0, 160.0, 30.0, {}}};
    EXPECT_TRUE(std::isnan(lineLimitUnder(limits, 99.0, 50.0)));
    EXPECT_EQ(lineLimitUnder(limits, 100.0, 50.0), 40.0);
    EXPECT_EQ(lineLimitUnder(limits, 205.0, 50.0), 30.0);  // the rear still in the lower one
    EXPECT_EQ(lineLimitUnder(limits, 240.0, 50.0), 40.0);
    EXPECT_TRUE(std::isnan(lineLimitUnder(limits, 250.0, 50.0)));
}

TEST(LineCharts, TheEnvelopeChartShowsTheLine) {
    const CheckPlan plan = makeCheckPlan(readRoute(onALine()));
    const std::vector<RunResult> results{runGridPoint(plan, 0)};
    const CheckReport report =
        assembleReport(plan, placementFindings(plan.scenario, plan.route), results);
    const std::string svg = drawEnvelopeChart(plan, report, results, {});
    EXPECT_EQ(count(svg, "<title>line limit 40 km/h from 2450 m to 2650 m"), 1u);
    EXPECT_EQ(count(svg, ">−12.5</text>"), 1u);
    EXPECT_EQ(count(svg, kLineLimitName), 1u);  // in the legend
}

}  // namespace
}  // namespace velkor::sim
