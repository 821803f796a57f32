#include "sim/command/check_command.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/command_line.h"
#include "common/read_file.h"
#include "common/standard_output.h"
#include "sim/check/check_pipeline.h"
#include "sim/check/progress.h"
#include "sim/check/scenario_fix.h"
#include "sim/check/show_run.h"
#include "sim/check/sweep_workers.h"
#include "sim/command/command_support.h"
#include "sim/command/output_file.h"
#include "sim/command/output_options.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim {

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "velkor-sim check: %s\n", message.c_str());
    return kCheckNotMade;
}

// One run of the grid, its account on out and its chart in its file.
int showCheckRun(const CheckPlan& plan, std::size_t run, const std::optional<std::string>& chart,
                 std::FILE* out, std::FILE* err) {
    if (run < 1 || run > plan.grid.size()) {
        return refuse(err, "--show-run " + std::to_string(run) + ": give a run from 1 to " +
                               std::to_string(plan.grid.size()));
    }
    const std::string path = chart ? *chart : "run-" + std::to_string(run) + ".svg";
    const ShownRun shown = showGridRun(plan, run - 1);
    OutputSet outputs;
    OutputFile& file = outputs.add(path);
    if (!outputs.open()) {
        return refuse(err, outputs.error());
    }
    file.write(shown.chart);
    std::fwrite(shown.account.data(), 1, shown.account.size(), out);
    if (!outputs.commit()) {
        return refuse(err, outputs.error());
    }
    std::fprintf(out, "chart: %s\n", path.c_str());
    return kCheckPassed;
}

}  // namespace

int runCheckCommand(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    if (options.jobs && (*options.jobs < 1 || *options.jobs > kMostJobs)) {
        return refuse(err, "--jobs " + std::to_string(*options.jobs) + ": give 1 to " +
                               std::to_string(kMostJobs) + " workers");
    }
    std::vector<NamedOutput> named;
    if (options.reportPath) {
        named.push_back({"--report", *options.reportPath});
    }
    if (options.chartPath) {
        named.push_back({"--chart", *options.chartPath});
    }
    if (options.fixTo) {
        named.push_back({"--fix-to", *options.fixTo});
    }
    if (options.fix && options.fixTo) {
        return refuse(err, "--fix and --fix-to: give one (--fix writes the scenario back)");
    }
    if (options.fix && options.scenarioPath == "-") {
        return refuse(err, "--fix: the scenario comes from the standard input; give --fix-to FILE");
    }
    if (const std::string refusal = refuseOutputNames(named, options.scenarioPath);
        !refusal.empty()) {
        return refuse(err, refusal);
    }
    if (options.reportPath && !endsWith(*options.reportPath, ".md") &&
        !endsWith(*options.reportPath, ".json")) {
        return refuse(err, "--report " + *options.reportPath +
                               ": give a file ending in .md (Markdown) or .json");
    }
    std::error_code error;
    if (options.recordDir &&
        (options.recordDir->empty() ||
         (fs::exists(*options.recordDir, error) && !fs::is_directory(*options.recordDir, error)))) {
        return refuse(err, "--record-worst " + *options.recordDir + ": give a folder");
    }
    // The text is kept for workers that read the scenario themselves.
    const FileText file = readWholeFile(options.scenarioPath);
    if (!file.read) {
        std::fprintf(err, "velkor-sim: cannot read the scenario file %s: %s\n",
                     inputName(options.scenarioPath).c_str(), file.reason.c_str());
        return kCheckNotMade;
    }
    const ScenarioSource source{file.text, inputName(options.scenarioPath)};
    const ReadResult read = readScenarioText(source.text, source.name);
    if (!read.scenario) {
        std::fprintf(err, "velkor-sim: %s\n", read.error.c_str());
        return kCheckNotMade;
    }
    const CheckPlan plan = makeCheckPlan(*read.scenario);
    if (options.showRun) {
        return showCheckRun(plan, *options.showRun, options.chartPath, out, err);
    }
    SweepProgress progress(err, ::isatty(::fileno(err)) == 1);
    const int jobs = options.jobs ? *options.jobs : coreCount();
    SweepOutcome sweep = runSweepOnWorkers(
        plan, source, jobs,
        [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
    progress.finish();
    CheckWanted wanted;
    wanted.markdown = options.reportPath && !endsWith(*options.reportPath, ".json");
    wanted.json = options.reportPath && endsWith(*options.reportPath, ".json");
    wanted.chart = options.chartPath.has_value();
    wanted.recordDir = options.recordDir;
    const CheckOutputs made = checkOutputs(plan, sweep, wanted);
    if (!made.failure.empty()) {
        return refuse(err, made.failure);
    }
    ScenarioFix fix;
    if (options.fix || options.fixTo) {
        fix = fixScenario(source.text, source.name, plan.scenario, made.report.findings);
        if (!fix.refusal.empty()) {
            return refuse(err, std::string(options.fix ? "--fix" : "--fix-to") +
                                   ": the scenario is not changed: " + fix.refusal);
        }
    }
    // Every output to its temporary first; none is put in place before all are complete.
    OutputSet outputs;
    std::vector<std::pair<OutputFile*, const std::string*>> texts;
    std::string fixed;
    if (options.fix || options.fixTo) {
        const std::string& path = options.fixTo ? *options.fixTo : options.scenarioPath;
        texts.emplace_back(&outputs.add(path), &fix.text);
        for (const std::string& move : fix.moved) {
            fixed += "moved: " + move + "\n";
        }
        fixed += "written: " + path + "\n";
    }
    if (options.recordDir) {
        fs::create_directories(*options.recordDir, error);
        if (error) {
            return refuse(err,
                          "cannot make the folder " + *options.recordDir + ": " + error.message());
        }
        for (const auto& [path, script] : made.recordings) {
            texts.emplace_back(&outputs.add(path), &script);
        }
    }
    if (options.reportPath) {
        texts.emplace_back(&outputs.add(*options.reportPath),
                           wanted.json ? &made.json : &made.markdown);
    }
    if (options.chartPath) {
        texts.emplace_back(&outputs.add(*options.chartPath), &made.chart);
    }
    std::fwrite(made.text.data(), 1, made.text.size(), out);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return refuse(err, "cannot write the report to the standard output");
    }
    if (!outputs.open()) {
        return refuse(err, outputs.error());
    }
    for (auto& [file, content] : texts) {
        file->write(*content);
    }
    if (!outputs.commit()) {
        return refuse(err, outputs.error());
    }
    std::fwrite(fixed.data(), 1, fixed.size(), out);
    return made.report.exitCode();
}

void addCheckOptions(CLI::App& app, CheckArguments& a) {
    app.add_option("SCENARIO", a.options.scenarioPath,
                   "Scenario file (TOML), - for the standard input")
        ->type_name("")
        ->required();
    a.jobsOption = app.add_option("--jobs", a.jobs,
                                  "Worker processes, 1 to " + std::to_string(kMostJobs) +
                                      "; one per core when not given")
                       ->type_name("N")
                       ->transform(decimalInteger());
    a.reportOption =
        app.add_option("--report", a.report,
                       "Write the report as Markdown (FILE.md) or JSON (FILE.json) too")
            ->type_name("FILE");
    a.chartOption = app.add_option("--chart", a.chart,
                                   "Draw every run's speed, the worst runs and the findings as SVG")
                        ->type_name("FILE");
    a.recordOption =
        app.add_option("--record-worst", a.recordDir,
                       "Write each worst run as a call script for velkor-replay into this folder")
            ->type_name("DIR");
    app.add_flag("--fix", a.options.fix,
                 "Write the scenario back with each movable beacon moved where its finding "
                 "advises");
    a.fixToOption =
        app.add_option("--fix-to", a.fixTo, "Write the scenario so fixed to FILE instead")
            ->type_name("FILE");
    a.showRunOption = app.add_option("--show-run", a.showRun,
                                     "Make only run N: print its account, write its chart "
                                     "(--chart FILE, else run-N.svg)")
                          ->type_name("N")
                          ->transform(decimalInteger());
}

int checkCommand(CheckArguments& a) {
    if (a.jobsOption->count() > 0) {
        a.options.jobs = a.jobs;
    }
    a.options.reportPath = given(a.reportOption, a.report);
    a.options.chartPath = given(a.chartOption, a.chart);
    a.options.recordDir = given(a.recordOption, a.recordDir);
    a.options.fixTo = given(a.fixToOption, a.fixTo);
    if (a.showRunOption->count() > 0) {
        a.options.showRun = a.showRun;
    }
    const int status = runCheckCommand(a.options, stdout, stderr);
    if (const std::string failure = finishStandardOutput(); !failure.empty()) {
        return fail(kCheckNotMade, "cannot write the report to the standard output: " + failure);
    }
    return status;
}

}  // namespace velkor::sim
