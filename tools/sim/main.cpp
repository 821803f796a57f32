// velkor-sim [run] [SCENARIO] [--chart FILE.svg] [--chart-x position|time] [--from X] [--to X]
//            [--trace FILE.csv] [--record FILE.calls] [-q] [-v] [--every-event]
// velkor-sim check SCENARIO [--jobs N] [--report FILE.md|FILE.json] [--chart FILE.svg]
//            [--record-worst DIR]
//
// run (the default) drives the plug-in over the scenario's route and prints an account of
// the run. Without a scenario it runs the built-in demo, and without any output asked for
// it writes the demo's chart and trace into the current directory. check runs the route
// over a grid of drivers, trains and signal timings and reports whether its beacons
// protect every one of them.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/call_script.h"
#include "common/command_line.h"
#include "common/exit_codes.h"
#include "common/standard_output.h"
#include "sim/account.h"
#include "sim/check/check_command.h"
#include "sim/check/sweep_workers.h"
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

// Appears in the help of the run command and again in the help of velkor-sim itself, joined there
// with the check's list. Keep it in step with the statuses runCommand returns.
constexpr const char* kRunExitCodes =
    "  0  the run is done, and every output written\n"
    "  1  an output could not be written; no output file was changed\n"
    "  2  bad input: the command line or the scenario; nothing ran";
// Here 1 means findings and 2 means no verdict, whereas for run 1 is an output failure; a script
// that calls both must not read the codes alike.
constexpr const char* kCheckExitCodes =
    "  0  no error-level finding\n"
    "  1  at least one error-level finding\n"
    "  2  the check could not be made: bad input, an output not written, a run that crashed "
    "or hung";

// Hands the status back so that a caller can print its reason and leave in one return statement.
// The message goes to the standard error, which keeps it out of an account or report that is being
// piped.
int fail(int status, const std::string& message) {
    std::cerr << "velkor-sim: " << message << "\n";
    return status;
}

// The option's value when it was given on the command line.
std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
    // The count decides, because the text alone could not tell an option left out from one given
    // an empty value.
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
}

// What a run is asked for, from either the run command or velkor-sim without a command.
struct RunArguments {
    std::string scenarioPath;
    std::string chart;
    // Empty when --chart-x is not given, which runCommand treats as position, since it compares
    // with "time" alone.
    std::string axis;
    std::string trace;
    std::string record;
    // Both bounds start at 0, itself a valid bound, so their values count only when fromOption and
    // toOption say they were given.
    double from = 0.0;
    double to = 0.0;
    // Wins over handles and everyEvent, which are read only for the full account.
    bool quiet = false;
    bool handles = false;
    bool everyEvent = false;
    // The option pointers are set by addRunOptions and owned by the CLI11 app. runCommand
    // dereferences them without a null test, so addRunOptions has to come first and the app must
    // still exist when runCommand is called.
    const CLI::Option* chartOption = nullptr;
    const CLI::Option* axisOption = nullptr;
    const CLI::Option* traceOption = nullptr;
    const CLI::Option* recordOption = nullptr;
    const CLI::Option* fromOption = nullptr;
    const CLI::Option* toOption = nullptr;
};

// Binds each option to a field of a. CLI11 keeps references to those fields and fills them during
// the parse, so a must stay at the same address until then. main calls this twice with separate
// objects, so that the options work with or without the word run.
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

// Works in stages: refuse bad arguments, read the scenario, open the temporaries, run, print the
// account, then commit the files. Everything that returns kExitBadInput comes before the first
// output is opened, so a refused command leaves no file behind.
int runCommand(const RunArguments& a) {
    const bool demo = a.scenarioPath.empty();
    OutputRequest request{given(a.chartOption, a.chart), given(a.axisOption, a.axis),
                          given(a.traceOption, a.trace), given(a.recordOption, a.record)};
    if (const std::string refusal = settleOutputs(request, a.scenarioPath); !refusal.empty()) {
        return fail(kExitBadInput, refusal);
    }
    ChartWindow window;
    // A bound that was not given stays empty in the window, so --from 0 differs from no --from at
    // all.
    if (a.fromOption->count() > 0) {
        window.from = a.from;
    }
    if (a.toOption->count() > 0) {
        window.to = a.to;
    }
    if ((window.from || window.to) && !request.chart) {
        return fail(kExitBadInput, "--from and --to need --chart: they set the chart's window");
    }
    // Bounds as far as a route or a run reaches, so that an absurd one gets a message.
    const bool timeAxis = a.axis == "time";
    // The limit follows the axis: kLongestRun is divided by 1000 to get seconds, while kFarthest
    // is taken as metres. The same whole number serves the comparison and the message, so the two
    // cannot disagree.
    const auto farthest = static_cast<long long>(timeAxis ? kLongestRun / 1000 : kFarthest);
    const std::string reach = std::to_string(farthest);
    for (const auto& [bound, name] : {std::pair{window.from, "--from"}, {window.to, "--to"}}) {
        if (bound && std::fabs(*bound) > static_cast<double>(farthest)) {
            return fail(kExitBadInput,
                        std::string(name)
                            .append(timeAxis ? ": give seconds after the start" : ": give metres")
                            .append(" within -")
                            .append(reach)
                            .append(" to ")
                            .append(reach));
        }
    }
    // Equal bounds are refused too, as the window would have no width: --from 500 --to 500 fails
    // because 500 < 500 is false. One bound alone passes.
    if (window.from && window.to && !(*window.from < *window.to)) {
        return fail(kExitBadInput, "--from must lie before --to");
    }
    const ReadResult read = demo ? readScenarioText(kDemoScenarioText, kDemoScenarioName)
                                 : readScenarioFile(a.scenarioPath);
    if (!read.scenario) {
        return fail(kExitBadInput, read.error);
    }
    const Scenario& scenario = *read.scenario;

    // Every output goes to its temporary first; none replaces its file before all are done.
    OutputSet outputs;
    // A null pointer stands for an output not asked for, and the later steps test the pointer. The
    // addresses are held across further add calls, so OutputSet must not move the files it already
    // has.
    OutputFile* traceFile = request.trace ? &outputs.add(*request.trace) : nullptr;
    OutputFile* chartFile = request.chart ? &outputs.add(*request.chart) : nullptr;
    OutputFile* recordFile = request.record ? &outputs.add(*request.record) : nullptr;
    // Opening before the run means that a path that cannot be opened is reported without spending
    // a run on it.
    if (!outputs.open()) {
        return fail(kExitNotWritten, outputs.error());
    }
    // Exists only when there is a trace file. It writes into *traceFile, so it must not outlive
    // outputs; declared after outputs, it is destroyed first.
    std::optional<TraceWriter> traceWriter;
    if (traceFile != nullptr) {
        traceWriter.emplace(*traceFile);
        traceWriter->open();
    }
    // The calls gather in memory during the run and become text only afterwards, when the
    // recording file is written.
    script::CallScript recording;
    RunOptions options;
    options.trace = traceWriter ? &*traceWriter : nullptr;
    options.recording = recordFile != nullptr ? &recording : nullptr;
    const RunRecord run = runScenario(scenario, options);

    const std::string account = a.quiet
                                    ? formatSummary(run.summary)
                                    : formatAccount(run, AccountOptions{a.handles, a.everyEvent});
    writeStandardOutput(account);
    for (const RunWarning& warning : runWarnings(scenario, run)) {
        std::cerr << "velkor-sim: warning: " << warning.text << "\n";
    }

    // Rows the writer may still hold have to reach the file before commit closes it.
    if (traceWriter) {
        traceWriter->flush();
    }
    if (chartFile != nullptr) {
        const ChartAxis chartAxis = a.axis == "time" ? ChartAxis::Time : ChartAxis::Position;
        const std::string title = scenario.title.empty() ? scenario.sourceName : scenario.title;
        chartFile->write(drawChart(run, title, chartAxis, window));
        if (const std::string warning = chartWindowWarning(run, chartAxis, window);
            !warning.empty()) {
            std::cerr << "velkor-sim: warning: " << warning << "\n";
        }
    }
    if (recordFile != nullptr) {
        recordFile->write(callScriptText(recording));
    }
    // This is where target files are first replaced. A write that failed earlier was only noted in
    // its OutputFile and comes to light here.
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

}  // namespace

// The run command and the bare command both end in runCommand and differ just in which
// RunArguments object the parser filled. check gathers its own options and leaves the work to
// runCheckCommand.
int main(int argc, char** argv) {
#ifdef _WIN32
    // One of a check's worker processes, started by the check itself (not in --help).
    if (argc == 2 && std::string(argv[1]) == kSweepWorkerArgument) {
        return runSweepWorker();
    }
#endif
    CLI::App app{
        "velkor-sim: drives the Velkor plug-in over a scripted route and tells, charts and "
        "records what it did (run, the default); or checks whether a route's beacons protect "
        "every train and driver (check). Without a scenario it runs the built-in demo; "
        "without --chart, --trace or --record the demo writes velkor-demo.svg and "
        "velkor-demo.csv into the current directory."};
    applyToolConventions(app, "velkor-sim",
                         std::string("Exit codes of run, and of velkor-sim without a command:\n") +
                             kRunExitCodes + "\nExit codes of check:\n" + kCheckExitCodes);
    RunArguments plain;
    addRunOptions(app, plain);

    CLI::App* run = app.add_subcommand(
        "run",
        "Run the scenario once and tell what the protection did (what velkor-sim does "
        "without a command)");
    run->footer(std::string("Exit codes:\n") + kRunExitCodes);
    RunArguments explicitRun;
    addRunOptions(*run, explicitRun);

    CLI::App* check = app.add_subcommand(
        "check", "Check before a route ships whether its beacons protect every train and driver");
    check->footer(std::string("Exit codes:\n") + kCheckExitCodes);
    CheckOptions checkOptions;
    // Holds the parsed number until it is known whether --jobs was given; without the option,
    // checkOptions.jobs keeps its own default and this 0 goes nowhere.
    int jobs = 0;
    check
        ->add_option("SCENARIO", checkOptions.scenarioPath,
                     "Scenario file (TOML), - for the standard input")
        ->type_name("")
        ->required();
    const CLI::Option* jobsOption =
        check->add_option("--jobs", jobs, "Worker processes, 1 to 64; one per core when not given")
            ->type_name("N")
            ->transform(decimalInteger());
    std::string report;
    std::string checkChart;
    std::string recordDir;
    const CLI::Option* reportOption =
        check
            ->add_option("--report", report,
                         "Write the report as Markdown (FILE.md) or JSON (FILE.json) too")
            ->type_name("FILE");
    const CLI::Option* checkChartOption =
        check
            ->add_option("--chart", checkChart,
                         "Draw every run's speed, the worst runs and the findings as SVG")
            ->type_name("FILE");
    const CLI::Option* recordOption =
        check
            ->add_option("--record-worst", recordDir,
                         "Write each worst run as a call script for velkor-replay into this folder")
            ->type_name("DIR");
    // No command at all is allowed and means run; two commands in one call are refused.
    app.require_subcommand(0, 1);

    // A value means the program ends here with that status; no value means the bound variables are
    // ready to use.
    if (const std::optional<int> stop =
            parseToolCommandLine(app, argc, argv, std::cout, std::cerr)) {
        return *stop;
    }
    if (check->parsed()) {
        if (jobsOption->count() > 0) {
            checkOptions.jobs = jobs;
        }
        checkOptions.reportPath = given(reportOption, report);
        checkOptions.chartPath = given(checkChartOption, checkChart);
        checkOptions.recordDir = given(recordOption, recordDir);
        const int status = runCheckCommand(checkOptions, stdout, stderr);
        // A report that did not reach the standard output replaces whatever status the check gave,
        // so a caller cannot take a lost report for a pass.
        if (const std::string failure = finishStandardOutput(); !failure.empty()) {
            return fail(kCheckNotMade,
                        "cannot write the report to the standard output: " + failure);
        }
        return status;
    }
    if (run->parsed()) {
        return runCommand(explicitRun);
    }
    return runCommand(plain);
}
