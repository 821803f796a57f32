// velkor-sim [SCENARIO] [--chart FILE.svg] [--trace FILE.csv] [--record FILE.calls]
//
// Drives the plug-in over the scenario's route and prints an account of the run. Without
// a scenario it runs the built-in demo and writes its chart and trace into the current
// directory.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/call_script.h"
#include "sim/account.h"
#include "sim/demo_scenario.h"
#include "sim/output_file.h"
#include "sim/plugin_host.h"
#include "sim/scenario_reader.h"
#include "sim/simulation.h"
#include "sim/svg_chart.h"
#include "sim/trace_csv.h"

using namespace velkor;
using namespace velkor::sim;

namespace {

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "velkor-sim: drives the Velkor plug-in over a scripted route and tells, charts and "
        "records what it did. Without a scenario it runs the built-in demo and writes "
        "velkor-demo.svg and velkor-demo.csv into the current directory."};
    std::string scenarioPath;
    std::string chartPath;
    std::string tracePath;
    std::string recordPath;
    std::string axisName = "position";
    bool quiet = false;
    bool handles = false;
    app.add_option("scenario", scenarioPath, "Scenario file (TOML); without it, the demo")
        ->check(CLI::ExistingFile);
    app.add_option("--chart", chartPath, "Write the chart of the run as SVG to this file");
    app.add_option("--chart-x", axisName, "What the chart's horizontal axis shows")
        ->check(CLI::IsMember({"position", "time"}));
    app.add_option("--trace", tracePath, "Write one CSV row per frame to this file");
    app.add_option("--record", recordPath,
                   "Write the run's host calls as a call script for velkor-replay");
    app.add_flag("-q,--quiet", quiet, "Print only the summary");
    app.add_flag("-v,--handles", handles,
                 "Tell every move of the power, brake and reverser handles too");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : kBadInput;
    }

    const bool demo = scenarioPath.empty();
    const ReadResult read = demo ? readScenarioText(kDemoScenarioText, kDemoScenarioName)
                                 : readScenarioFile(scenarioPath);
    if (!read.scenario) {
        std::cerr << "velkor-sim: " << read.error << "\n";
        return kBadInput;
    }
    const Scenario& scenario = *read.scenario;
    if (demo) {
        chartPath = chartPath.empty() ? "velkor-demo.svg" : chartPath;
        tracePath = tracePath.empty() ? "velkor-demo.csv" : tracePath;
    }

    std::optional<TraceWriter> trace;
    if (!tracePath.empty()) {
        trace.emplace(tracePath);
        if (!trace->open()) {
            std::cerr << "velkor-sim: " << trace->error() << "\n";
            return kOutputFailed;
        }
    }
    script::CallScript recording;
    RunOptions options;
    options.trace = trace ? &*trace : nullptr;
    options.recording = recordPath.empty() ? nullptr : &recording;
    const RunRecord record = runScenario(scenario, options);

    const std::string account =
        quiet ? formatSummary(record.summary) : formatAccount(record, handles);
    std::fwrite(account.data(), 1, account.size(), stdout);

    int status = 0;
    auto report = [&status](bool written, const std::string& what, const std::string& path,
                            const std::string& error) {
        if (written) {
            std::cout << what << ": " << std::filesystem::absolute(path).string() << "\n";
        } else {
            std::cerr << "velkor-sim: " << error << "\n";
            status = kOutputFailed;
        }
    };
    std::cout << "\n";
    if (trace) {
        report(trace->commit(), "trace", tracePath, trace->error());
    }
    if (!chartPath.empty()) {
        std::string error;
        const ChartAxis axis = axisName == "time" ? ChartAxis::Time : ChartAxis::Position;
        const std::string title = scenario.title.empty() ? scenario.sourceName : scenario.title;
        report(writeOutputFile(chartPath, drawChart(record, title, axis), error), "chart",
               chartPath, error);
    }
    if (!recordPath.empty()) {
        std::string error;
        report(writeOutputFile(recordPath, callScriptText(recording), error), "recording",
               recordPath, error);
    }
    return status;
}
