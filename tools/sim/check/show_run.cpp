#include "sim/check/show_run.h"

#include "sim/check/grid.h"
#include "sim/check/grid_run.h"
#include "sim/show/account.h"
#include "sim/show/svg_chart.h"

namespace velkor::sim {

ShownRun showGridRun(const CheckPlan& plan, std::size_t index) {
    const DetailedRun run = runGridPointInDetail(plan, index, nullptr);
    const Scenario scenario = scenarioAt(plan.scenario, plan.grid, index);
    const std::string name =
        plan.scenario.title.empty() ? plan.scenario.sourceName : plan.scenario.title;
    const std::string description = describeRun(plan.grid, index);
    ShownRun shown;
    shown.account = "velkor-sim check: " + description + "\n\n" +
                    formatAccount(scenario, run.record, AccountOptions{});
    shown.chart = drawChart(scenario, run.record, name + ", " + description, ChartAxis::Position);
    return shown;
}

}  // namespace velkor::sim
