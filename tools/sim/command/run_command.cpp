/*
 * Carries one run from parsed options to exit code. runCommand checks the request and reads the
 * scenario before it opens any output, so bad input leaves no file behind. During runScenario,
 * callbacks stream frames to the trace and the chart's columns, and host calls to the recording.
 * The account is printed next, then the writers are emptied and the output set is committed as a
 * whole. The file pointers steer all this: a null one means that output was not asked for or could
 * not be opened, and its steps are skipped.
 */
#include "sim/command/run_command.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/call_script.h"
#include "common/command_line.h"
#include "common/exit_codes.h"
#include "common/standard_output.h"
#include "sim/command/command_support.h"
#include "sim/command/output_file.h"
#include "sim/command/output_options.h"
#include "sim/run/plugin_host.h"
#include "sim/run/simulation.h"
#include "sim/scenario/demo_scenario.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/account.h"
#include "sim/show/run_warnings.h"
#include "sim/show/svg_chart.h"
#include "sim/show/trace_csv.h"

namespace velkor::sim {

namespace {

constexpr std::size_t kRecordingBlock = 1 << 16;  // bytes of call lines written at a time

}  // namespace

// CLI11 keeps references to the fields of a, so a must stay where it is until parsing is done. The
// option pointers are kept because a value alone cannot tell "--from 0" from no --from at all.
void addRunOptions(CLI::App& app, RunArguments& a) {
    app.add_option("SCENARIO", a.scenarioPath,
                   "Scenario file (TOML), - for the standard input; without it, the demo")
        ->type_name("");
    a.chartOption =
        app.add_option("--chart", a.chart, "Write the chart of the run as SVG")->type_name("FILE");
    a.axisOption =
        app.add_option("--chart-x", a.axis, "The chart's horizontal axis: position or time")
            ->type_name("AXIS")
            ->check(CLI::IsMember({"position", "time"}));
    a.fromOption = app.add_option("--from", a.from,
                                  "Draw the chart from here: metres, or seconds after the start "
                                  "with --chart-x time")
                       ->type_name("X")
                       ->transform(decimalReal());
    a.toOption = app.add_option("--to", a.to, "Draw the chart up to here, as --from")
                     ->type_name("X")
                     ->transform(decimalReal());
    a.traceOption =
        app.add_option("--trace", a.trace, "Write one CSV row per frame")->type_name("FILE");
    a.recordOption =
        app.add_option("--record", a.record, "Write the host calls as a script for velkor-replay")
            ->type_name("FILE");
    app.add_flag("-q,--quiet", a.quiet, "Print only the summary");
    app.add_flag("-v,--handles", a.handles, "Tell every move of the handles too");
    app.add_flag("--every-event", a.everyEvent,
                 "Tell every brake, warning and permitted speed change, unfolded");
}

// Needs addRunOptions and the parse to have gone before: fromOption and toOption are used without
// a null check.
int runCommand(const RunArguments& a) {
    const bool demo = a.scenarioPath.empty();
    OutputRequest request{given(a.chartOption, a.chart), given(a.axisOption, a.axis),
                          given(a.traceOption, a.trace), given(a.recordOption, a.record)};
    // May add the demo's chart and trace to request, so from here on ask request, not a.chart or
    // a.trace, what is written.
    if (const std::string refusal = settleOutputs(request, a.scenarioPath); !refusal.empty()) {
        return fail(a.command, kExitBadInput, refusal);
    }
    ChartWindow window;
    if (a.fromOption->count() > 0) {
        window.from = a.from;
    }
    if (a.toOption->count() > 0) {
        window.to = a.to;
    }
    // Comes after settleOutputs, so that a demo run which gets its chart by default accepts --from
    // and --to without --chart.
    if ((window.from || window.to) && !request.chart) {
        return fail(a.command, kExitBadInput,
                    "--from and --to need --chart: they set the chart's window");
    }
    // Bounds as far as a route or a run reaches, so that an absurd one gets a message.
    const bool timeAxis = a.axis == "time";
    // The limit is in the axis's own unit, as the bounds are. Without --chart-x the axis text is
    // empty and counts as position.
    const long long farthest = timeAxis ? static_cast<long long>(kLongestRun / 1000)  // whole s
                                        : static_cast<long long>(kFarthest);
    const std::string reach = std::to_string(farthest);
    for (const auto& [bound, name] : {std::pair{window.from, "--from"}, {window.to, "--to"}}) {
        // The size is compared without its sign, so a negative bound is accepted down to
        // -farthest.
        if (bound && std::fabs(*bound) > static_cast<double>(farthest)) {
            return fail(a.command, kExitBadInput,
                        std::string(name)
                            .append(timeAxis ? ": give seconds after the start" : ": give metres")
                            .append(" within -")
                            .append(reach)
                            .append(" to ")
                            .append(reach));
        }
    }
    // Equal bounds are refused too: --from 5 --to 5 would leave a window of no width.
    if (window.from && window.to && !(*window.from < *window.to)) {
        return fail(a.command, kExitBadInput, "--from must lie before --to");
    }
    const ReadResult read = demo ? readScenarioText(kDemoScenarioText, kDemoScenarioName)
                                 : readScenarioFile(a.scenarioPath);
    if (!read.scenario) {
        return fail(a.command, kExitBadInput, read.error);
    }
    // A reference into read, which therefore has to live until the end of the run.
    const Scenario& scenario = *read.scenario;

    // Every output goes to its temporary first; none replaces its file before all are done.
    // When one cannot be made, the run still goes and tells its account, and writes none.
    OutputSet outputs;
    // The order of adding is the order in which commit() puts the files in place. The pointers
    // stay good while further files are added, as the set holds each file by unique_ptr.
    OutputFile* traceFile = request.trace ? &outputs.add(*request.trace) : nullptr;
    OutputFile* chartFile = request.chart ? &outputs.add(*request.chart) : nullptr;
    OutputFile* recordFile = request.record ? &outputs.add(*request.record) : nullptr;
    std::string notWritten;
    if (!outputs.open()) {
        notWritten = outputs.error();
        // The failed open() has discarded every temporary, so no writer may be set up on these
        // files.
        traceFile = chartFile = recordFile = nullptr;
    }
    std::optional<TraceWriter> traceWriter;
    if (traceFile != nullptr) {
        traceWriter.emplace([traceFile](std::string_view rows) { traceFile->write(rows); });
        traceWriter->open();
    }
    // The recording too is written as the run goes, its calls a block at a time.
    std::string recorded;
    // Uses recordFile unchecked; call it only when there is a recording.
    const auto flushRecording = [&recorded, recordFile]() {
        recordFile->write(recorded);
        recorded.clear();
    };
    RunOptions options;
    if (recordFile != nullptr) {
        script::CallScript head;
        head.moduleIni = moduleIniLines(scenario.settings);
        // The head, with the scenario's settings as module lines, opens the buffer and so goes out
        // ahead of the first call.
        recorded = script::callScriptHead(head);
        options.onCall = [&recorded, &flushRecording](const script::Call& call) {
            recorded += script::formatCall(call);
            recorded += '\n';
            // Tested after a whole line is added, so a block ends at a line's end and may run a
            // little over kRecordingBlock.
            if (recorded.size() >= kRecordingBlock) {
                flushRecording();
            }
        };
    }
    // Nothing keeps every frame: the chart gathers its columns as the run goes, and the run's
    // memory stays flat.
    const ChartAxis chartAxis = a.axis == "time" ? ChartAxis::Time : ChartAxis::Position;
    std::optional<ChartStore> chart;
    if (chartFile != nullptr) {
        chart.emplace(scenario, chartAxis, window);
    }
    options.keepSamples = false;
    if (traceWriter || chart) {
        // Captures locals by reference, which holds because they outlive the runScenario call
        // below. Without a trace or chart no callback is set.
        options.onSample = [&traceWriter, &chart](const FrameSample& sample,
                                                  const RunRecord& soFar) {
            if (traceWriter) {
                traceWriter->write(sample);
            }
            if (chart) {
                chart->add(sample, soFar);
            }
        };
    }
    const RunRecord run = runScenario(scenario, options);

    const std::string account =
        a.quiet ? formatSummary(scenario, run)
                : formatAccount(scenario, run, AccountOptions{a.handles, a.everyEvent});
    // Printed before the outputs are committed, so the account is told even when they cannot be
    // written.
    writeStandardOutput(account);
    for (const RunWarning& warning : runWarnings(scenario, run)) {
        std::cerr << a.command << ": warning: " << warning.text << "\n";
    }

    if (traceWriter) {
        // Has to come before commit(), which closes the files: OutputFile::write ignores text for
        // a closed file, and the last rows would vanish without an error.
        traceWriter->flush();
    }
    if (chartFile != nullptr) {
        const std::string title = scenario.title.empty() ? scenario.sourceName : scenario.title;
        // Drawn only now because it needs the finished run. chart is set whenever chartFile is, so
        // the dereference holds.
        chartFile->write(drawChart(scenario, run, *chart, title));
        if (const std::string warning = chartWindowWarning(*chart); !warning.empty()) {
            std::cerr << a.command << ": warning: " << warning << "\n";
        }
    }
    if (recordFile != nullptr) {
        // Writes the rest that never filled a block; for a short run that is the whole recording,
        // head included.
        flushRecording();
    }
    // Skipped when open() failed, as no temporary is left to put in place and the first reason
    // should be the one reported.
    if (notWritten.empty() && !outputs.commit()) {
        notWritten = outputs.error();
    }
    if (!notWritten.empty()) {
        finishStandardOutput();
        return fail(a.command, kExitNotWritten, notWritten);
    }
    if (!outputs.files().empty()) {
        std::cout << "\n";
    }
    // Reached only after a successful commit, so a file listed here has been completely written.
    for (const auto& [file, what] : {std::pair{traceFile, "trace"}, std::pair{chartFile, "chart"},
                                     std::pair{recordFile, "recording"}}) {
        if (file != nullptr) {
            std::cout << what << ": " << std::filesystem::absolute(file->path()).string() << "\n";
        }
    }
    // Checked last, so that a failure to write the file list counts as well as one in the account.
    if (const std::string failure = finishStandardOutput(); !failure.empty()) {
        return fail(a.command, kExitNotWritten,
                    "cannot write the account to the standard output: " + failure);
    }
    return kExitDone;
}

}  // namespace velkor::sim
