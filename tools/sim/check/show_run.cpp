/*
 * Runs one grid point in detail and shows it twice from the same record: as an account in text and
 * as a chart whose samples are gathered one by one while the run goes.
 */
#include "sim/check/show_run.h"

#include "sim/check/grid.h"
#include "sim/check/grid_run.h"
#include "sim/show/account.h"
#include "sim/show/svg_chart.h"

namespace velkor::sim {

ShownRun showGridRun(const CheckPlan& plan, std::size_t index) {
    const Scenario scenario = scenarioAt(plan.scenario, plan.grid, index);
    ChartStore chart(scenario, ChartAxis::Position);
    const DetailedRun run = runGridPointInDetail(
        plan, index, nullptr,
        [&chart](const FrameSample& sample, const RunRecord& soFar) { chart.add(sample, soFar); });
    // Heads the chart; a scenario without a title goes by its source name.
    const std::string name =
        plan.scenario.title.empty() ? plan.scenario.sourceName : plan.scenario.title;
    const std::string description = describeRun(plan.grid, index);
    ShownRun shown;
    shown.account = "velkor-sim check: " + description + "\n\n" +
                    formatAccount(scenario, run.record, AccountOptions{});
    shown.chart = drawChart(scenario, run.record, chart, name + ", " + description);
    return shown;
}

}  // namespace velkor::sim
