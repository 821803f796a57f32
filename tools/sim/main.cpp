// velkor-sim [SCENARIO] [--chart FILE.svg] [--chart-x position|time] [--trace FILE.csv]
//            [--record FILE.calls] [-q] [-v]
//
// Drives the plug-in over the scenario's route and prints an account of the run. Without
// a scenario it runs the built-in demo, and without any output asked for it writes the
// demo's chart and trace into the current directory.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/call_script.h"
#include "common/command_line.h"
#include "common/exit_codes.h"
#include "common/standard_output.h"
#include "sim/account.h"
#include "sim/demo_scenario.h"
#include "sim/output_file.h"
#include "sim/output_options.h"
#include "sim/plugin_host.h"
#include "sim/run_warnings.h"
#include "sim/scenario_reader.h"
#include "sim/simulation.h"
#include "sim/svg_chart.h"
#include "sim/trace_csv.h"

using namespace velkor;
using namespace velkor::sim;

namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  the run is done, and every output written\n"
    "  1  an output could not be written; no output file was changed\n"
    "  2  bad input: the command line or the scenario; nothing ran";

int fail(int status, const std::string& message) {
    std::cerr << "velkor-sim: " << message << "\n";
    return status;
}

// The option's value when it was given on the command line.
std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "velkor-sim: drives the Velkor plug-in over a scripted route and tells, charts and "
        "records what it did. Without a scenario it runs the built-in demo; without --chart, "
        "--trace or --record the demo writes velkor-demo.svg and velkor-demo.csv into the "
        "current directory."};
    applyToolConventions(app, "velkor-sim", kExitCodes);
    std::string scenarioPath;
    std::string chart;
    std::string axis;
    std::string trace;
    std::string record;
    bool quiet = false;
    bool handles = false;
    app.add_option("SCENARIO", scenarioPath, "Scenario file (TOML), - for the standard input")
        ->type_name("");
    const CLI::Option* chartOption =
        app.add_option("--chart", chart, "Write the chart of the run as SVG")->type_name("FILE");
    const CLI::Option* axisOption =
        app.add_option("--chart-x", axis, "The chart's horizontal axis: position or time")
            ->type_name("AXIS")
            ->check(CLI::IsMember({"position", "time"}));
    const CLI::Option* traceOption =
        app.add_option("--trace", trace, "Write one CSV row per frame")->type_name("FILE");
    const CLI::Option* recordOption =
        app.add_option("--record", record, "Write the host calls as a script for velkor-replay")
            ->type_name("FILE");
    app.add_flag("-q,--quiet", quiet, "Print only the summary");
    app.add_flag("-v,--handles", handles, "Tell every move of the handles too");
    if (const std::optional<int> stop =
            parseToolCommandLine(app, argc, argv, std::cout, std::cerr)) {
        return *stop;
    }

    const bool demo = scenarioPath.empty();
    OutputRequest request{given(chartOption, chart), given(axisOption, axis),
                          given(traceOption, trace), given(recordOption, record)};
    if (const std::string refusal = settleOutputs(request, scenarioPath); !refusal.empty()) {
        return fail(kExitBadInput, refusal);
    }
    const ReadResult read = demo ? readScenarioText(kDemoScenarioText, kDemoScenarioName)
                                 : readScenarioFile(scenarioPath);
    if (!read.scenario) {
        return fail(kExitBadInput, read.error);
    }
    const Scenario& scenario = *read.scenario;

    // Every output goes to its temporary first; none replaces its file before all are done.
    OutputSet outputs;
    OutputFile* traceFile = request.trace ? &outputs.add(*request.trace) : nullptr;
    OutputFile* chartFile = request.chart ? &outputs.add(*request.chart) : nullptr;
    OutputFile* recordFile = request.record ? &outputs.add(*request.record) : nullptr;
    if (!outputs.open()) {
        return fail(kExitNotWritten, outputs.error());
    }
    std::optional<TraceWriter> traceWriter;
    if (traceFile != nullptr) {
        traceWriter.emplace(*traceFile);
        traceWriter->open();
    }
    script::CallScript recording;
    RunOptions options;
    options.trace = traceWriter ? &*traceWriter : nullptr;
    options.recording = recordFile != nullptr ? &recording : nullptr;
    const RunRecord run = runScenario(scenario, options);

    const std::string account = quiet ? formatSummary(run.summary) : formatAccount(run, handles);
    writeStandardOutput(account);
    for (const RunWarning& warning : runWarnings(scenario, run)) {
        std::cerr << "velkor-sim: warning: " << warning.text << "\n";
    }

    if (traceWriter) {
        traceWriter->flush();
    }
    if (chartFile != nullptr) {
        const ChartAxis chartAxis = axis == "time" ? ChartAxis::Time : ChartAxis::Position;
        const std::string title = scenario.title.empty() ? scenario.sourceName : scenario.title;
        chartFile->write(drawChart(run, title, chartAxis));
    }
    if (recordFile != nullptr) {
        recordFile->write(callScriptText(recording));
    }
    if (!outputs.commit()) {
        return fail(kExitNotWritten, outputs.error());
    }
    if (!outputs.files().empty()) {
        std::cout << "\n";
    }
    for (const auto& [file, what] : {std::pair{traceFile, "trace"}, std::pair{chartFile, "chart"},
                                     std::pair{recordFile, "recording"}}) {
        if (file != nullptr) {
            std::cout << what << ": " << std::filesystem::absolute(file->path()).string() << "\n";
        }
    }
    if (const std::string failure = finishStandardOutput(); !failure.empty()) {
        return fail(kExitNotWritten, "cannot write the account to the standard output: " + failure);
    }
    return kExitDone;
}
