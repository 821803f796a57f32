/*
 * Carries out one check of a scenario: it tests the options, reads the scenario, sweeps the
 * planned runs over a number of workers and assembles a report from the results. The plan and the
 * sweep's results feed each later step, and the worst runs that the report picks are made again in
 * detail when a chart or recordings are wanted. Output files come last, in the order add, open,
 * write, commit, so a failure in the sweep leaves none behind. Each failure prints a message to
 * err and returns kCheckNotMade.
 */
#include "sim/check/check_command.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/read_file.h"
#include "sim/check/check_report.h"
#include "sim/check/envelope_chart.h"
#include "sim/check/placement.h"
#include "sim/check/progress.h"
#include "sim/check/report_format.h"
#include "sim/check/sweep_workers.h"
#include "sim/output_file.h"
#include "sim/output_options.h"
#include "sim/plugin_host.h"
#include "sim/scenario_reader.h"

namespace velkor::sim {

namespace {

namespace fs = std::filesystem;

// The size test comes first because the subtraction is unsigned: with "a" and ".json" it would
// wrap round to a huge offset and compare would throw.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "velkor-sim check: %s\n", message.c_str());
    return kCheckNotMade;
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
    // Judged before the sweep, so that a bad name costs no computing; the scenario's path is
    // passed along with the outputs.
    if (const std::string refusal = refuseOutputNames(named, options.scenarioPath);
        !refusal.empty()) {
        return refuse(err, refusal);
    }
    // The ending is compared with its case, so "report.MD" is refused. The choice of format
    // further down relies on this test: what does not end in .json there is Markdown.
    if (options.reportPath && !endsWith(*options.reportPath, ".md") &&
        !endsWith(*options.reportPath, ".json")) {
        return refuse(err, "--report " + *options.reportPath +
                               ": give a file ending in .md (Markdown) or .json");
    }
    std::error_code error;
    // A folder that does not exist yet is accepted and made only after the sweep; an empty name or
    // an existing file is refused.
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
    // Needs only the plan, not the results of any run.
    std::vector<Finding> placement = placementFindings(plan.scenario, plan.route);

    SweepProgress progress(err, ::isatty(::fileno(err)) == 1);
    const int jobs = options.jobs ? *options.jobs : coreCount();
    SweepOutcome sweep = runSweepOnWorkers(
        plan, source, jobs,
        [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
    // Ends the progress display before anything else is printed to err.
    progress.finish();
    if (sweep.failure) {
        std::string where;
        // A failure need not belong to a run; only one that does gets its place in the grid
        // described.
        if (sweep.failure->run) {
            where = " in " + describeRun(plan.grid, *sweep.failure->run);
        }
        return refuse(err, "the check could not be made" + where + ": " + sweep.failure->what);
    }
    const CheckReport report = assembleReport(plan, std::move(placement), sweep.results);

    // The worst runs again, in detail: for the chart's permitted speeds and the recordings.
    Recordings recordings;
    std::vector<DetailedRun> worst;
    const bool record = options.recordDir.has_value();
    std::vector<script::CallScript> scripts;
    if (record || options.chartPath) {
        // The call scripts are asked for only when they are to be recorded; for a chart alone the
        // pointer is null.
        WorstRunsAgain again =
            runWorstAgain(plan, report, sweep.results, record ? &scripts : nullptr);
        if (!again.failure.empty()) {
            return refuse(err, "the check could not be made: " + again.failure);
        }
        worst = std::move(again.runs);
        for (const std::size_t run : report.worstRuns) {
            if (record) {
                // The key is the run's index from 0, while the file name counts from 1: run 0 goes
                // to run-1.calls.
                recordings[run] =
                    (fs::path(*options.recordDir) / ("run-" + std::to_string(run + 1) + ".calls"))
                        .string();
            }
        }
    }
    // Every output to its temporary first; none is put in place before all are complete.
    OutputSet outputs;
    // Holds pointers to what outputs.add returns, so those objects must stay where they are while
    // more outputs are added.
    std::vector<std::pair<OutputFile*, std::string>> texts;
    if (record) {
        fs::create_directories(*options.recordDir, error);
        if (error) {
            return refuse(err,
                          "cannot make the folder " + *options.recordDir + ": " + error.message());
        }
        // scripts[w] belongs to report.worstRuns[w]: the two lists must keep the same order, or a
        // recording would get another run's calls.
        for (std::size_t w = 0; w < report.worstRuns.size(); ++w) {
            texts.emplace_back(&outputs.add(recordings[report.worstRuns[w]]),
                               callScriptText(scripts[w]));
        }
    }
    if (options.reportPath) {
        texts.emplace_back(&outputs.add(*options.reportPath),
                           endsWith(*options.reportPath, ".json")
                               ? reportJson(plan, report, sweep.results, recordings)
                               : reportMarkdown(plan, report, sweep.results, recordings));
    }
    if (options.chartPath) {
        texts.emplace_back(&outputs.add(*options.chartPath),
                           drawEnvelopeChart(plan, report, sweep.results, worst));
    }
    const std::string text = reportText(plan, report, sweep.results, recordings);
    std::fwrite(text.data(), 1, text.size(), out);
    // The flush brings a full disk or closed pipe to light here, before any output file is opened.
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return refuse(err, "cannot write the report to the standard output");
    }
    if (!outputs.open()) {
        return refuse(err, outputs.error());
    }
    for (auto& [file, content] : texts) {
        file->write(content);
    }
    if (!outputs.commit()) {
        return refuse(err, outputs.error());
    }
    // Reached only when the check was made and its outputs were committed, so this status is the
    // report's own verdict.
    return report.exitCode();
}

}  // namespace velkor::sim
