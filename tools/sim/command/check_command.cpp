/*
 * Carries a check from the parsed command line to its exit code. addCheckOptions binds the options
 * to a CheckArguments and must run first, since checkCommand asks the option pointers stored there
 * what was given; runCheckCommand then does the work. It turns down bad requests early, plans the
 * grid from the scenario's text, sweeps it on workers and gathers each file's content before
 * writing it. The files share one OutputSet, opened before the sweep and committed together near
 * the end. A single run asked for by number takes a shorter way through showCheckRun.
 */
#include "sim/command/check_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/command_line.h"
#include "common/interrupt_cleanup.h"
#include "common/read_file.h"
#include "common/standard_output.h"
#include "sim/check/check_pipeline.h"
#include "sim/check/progress.h"
#include "sim/check/report_format.h"
#include "sim/check/run_scenario.h"
#include "sim/check/scenario_fix.h"
#include "sim/check/show_run.h"
#include "sim/check/sweep_workers.h"
#include "sim/command/command_support.h"
#include "sim/command/output_file.h"
#include "sim/command/output_options.h"
#include "sim/scenario/check_table.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

namespace fs = std::filesystem;

// The size is tested first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. Case counts: "a.JSON" does not end with ".json".
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Before every message of the check.
const std::string kCheckName = std::string(kToolName) + " check";

// Gives back the exit code, so that a caller can tell the reason and leave in one statement.
int refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", kCheckName.c_str(), message.c_str());
    return kCheckNotMade;
}

// One run of the grid, its account on out and its chart in its file.
int showCheckRun(const CheckPlan& plan, std::size_t run, const std::optional<std::string>& chart,
                 std::FILE* out, std::FILE* err) {
    // Runs count from 1 for the user and from 0 in the grid: with 12 runs, 12 is taken and becomes
    // index 11, while 0 and 13 are refused.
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
    // Told after the commit, so that the line names a chart that is in place.
    std::fprintf(out, "chart: %s\n", path.c_str());
    return kCheckPassed;
}

// The folder --record-worst names, made when it is not there and then noted, so that an
// interrupt or a failure removes it again; kept once the outputs are in place.
class RecordFolder {
public:
    explicit RecordFolder(std::string path) : path_(std::move(path)) {}
    RecordFolder(const RecordFolder&) = delete;
    RecordFolder& operator=(const RecordFolder&) = delete;
    // A folder that was there before has made_ false and is left alone. The removal takes an error
    // code so that it cannot throw out of a destructor, and the note is dropped last, so the
    // folder stays noted until its removal has been tried.
    ~RecordFolder() {
        if (made_ && !kept_) {
            std::error_code ignored;
            fs::remove(path_, ignored);  // only when empty: a file in it is not ours
        }
        cleanup::forget(note_);
    }

    // Empty, or why it cannot be made.
    std::string make() {
        // Held until the return: an interrupt between making the folder and noting it would leave
        // a folder that no cleanup knows of.
        cleanup::HoldInterrupts hold;
        std::error_code error;
        // For a folder that already exists this gives false without an error, which is how made_
        // tells ours from the user's. It makes one level; a missing parent is an error.
        made_ = fs::create_directory(path_, error);
        if (error) {
            return "cannot make the folder " + path_ + ": " + error.message();
        }
        if (made_) {
            note_ = cleanup::noteFolder(path_.c_str());
        }
        return {};
    }
    // To be called once the files inside are committed; from then on the destructor leaves the
    // folder in place.
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool made_ = false;
    bool kept_ = false;
    int note_ = -1;
};

// Why the outputs cannot be written as asked, before anything runs, or empty.
std::string refuseOutputs(const CheckOptions& options) {
    // Each path goes with its option, so that a refusal can name it. The output of --fix is not
    // listed, as it is the scenario file itself.
    std::vector<NamedOutput> named;
    for (const std::string& report : options.reportPaths) {
        named.push_back({"--report", report});
    }
    if (options.chartPath) {
        named.push_back({"--chart", *options.chartPath});
    }
    if (options.recordDir) {
        named.push_back({"--record-worst", *options.recordDir, true});
    }
    if (options.fixTo) {
        named.push_back({"--fix-to", *options.fixTo});
    }
    if (std::string refusal = refuseOutputNames(named, options.scenarioPath); !refusal.empty()) {
        return refusal;
    }
    // The first report seen of each format, pointing into options.reportPaths. With a.md, b.json
    // and c.md, the third finds a.md in the Markdown slot and is refused.
    const std::string* formats[2] = {nullptr, nullptr};  // Markdown, JSON
    for (const std::string& report : options.reportPaths) {
        const bool json = endsWith(report, ".json");
        if (!json && !endsWith(report, ".md")) {
            return "--report " + report + ": give a file ending in .md (Markdown) or .json";
        }
        if (const std::string* other = formats[json ? 1 : 0]) {
            return "--report " + *other + " and --report " + report + " are both " +
                   (json ? "JSON" : "Markdown") + "; give --report once per format";
        }
        formats[json ? 1 : 0] = &report;
    }
    return {};
}

}  // namespace

// Goes from cheap checks to dear ones: option ranges, output names, the scenario, the output
// files, then the sweep. A refusal gives kCheckNotMade; otherwise the report decides the exit
// code.
int runCheckCommand(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    if (options.jobs && (*options.jobs < 1 || *options.jobs > kMostJobs)) {
        return refuse(err, "--jobs " + std::to_string(*options.jobs) + ": give 1 to " +
                               std::to_string(kMostJobs) + " workers");
    }
    // Written as a negated range so that a NaN is refused too: both comparisons are false for it,
    // while a plain test for below or above would let it through.
    if (options.hangAfter &&
        !(*options.hangAfter >= kLeastHangAfter && *options.hangAfter <= kMostHangAfter)) {
        return refuse(err, "--hang-after " + numberText(*options.hangAfter) + ": give " +
                               numberText(kLeastHangAfter) + " to " + numberText(kMostHangAfter) +
                               " seconds");
    }
    if (options.fix && options.fixTo) {
        return refuse(err, "--fix and --fix-to: give one (--fix writes the scenario back)");
    }
    if (options.fix && options.scenarioPath == "-") {
        return refuse(err, "--fix: the scenario comes from the standard input; give --fix-to FILE");
    }
    if (const std::string refusal = refuseOutputs(options); !refusal.empty()) {
        return refuse(err, refusal);
    }
    // The text is kept for workers that read the scenario themselves.
    const FileText file = readWholeFile(options.scenarioPath);
    if (!file.read) {
        return refuse(err, "cannot read the scenario file " + inputName(options.scenarioPath) +
                               ": " + file.reason);
    }
    // One text serves the plan, the workers, the fix and the scenarios of the worst runs, so they
    // agree even if the file changes during the sweep, and the standard input need not be read
    // twice.
    const ScenarioSource source{file.text, inputName(options.scenarioPath)};
    const ReadResult read = readScenarioText(source.text, source.name);
    if (!read.scenario) {
        return refuse(err, read.error);
    }
    if (const std::string beyond = builtInGridBeyondTheFormat(*read.scenario, source.name);
        !beyond.empty()) {
        return refuse(err, beyond);
    }
    const CheckPlan plan = makeCheckPlan(*read.scenario);
    // Leaves before any report or fix is added to the outputs; of the output options, just the
    // chart's path is passed on.
    if (options.showRun) {
        return showCheckRun(plan, *options.showRun, options.chartPath, out, err);
    }
    // Every output file to its temporary before the first run, so that one that cannot be
    // written stops the check before it starts; none is put in place before all are
    // complete. The recordings join them when the worst runs are known.
    OutputSet outputs;
    CheckWanted wanted;
    // These pointers are kept while the chart, the fix and later the recordings are added, so
    // OutputSet must not move its files when it grows.
    std::vector<std::pair<OutputFile*, bool>> reports;  // and whether it is the JSON
    for (const std::string& report : options.reportPaths) {
        const bool json = endsWith(report, ".json");
        (json ? wanted.json : wanted.markdown) = true;
        reports.emplace_back(&outputs.add(report), json);
    }
    OutputFile* chartFile = options.chartPath ? &outputs.add(*options.chartPath) : nullptr;
    // At most one of the two options is set here, as both together were refused above. With --fix
    // the target is the scenario's own path, whose text has already been read.
    OutputFile* fixFile = options.fix || options.fixTo
                              ? &outputs.add(options.fixTo ? *options.fixTo : options.scenarioPath)
                              : nullptr;
    wanted.chart = chartFile != nullptr;
    wanted.recordDir = options.recordDir;
    if (!outputs.open()) {
        return refuse(err, outputs.error());
    }
    if (options.recordDir) {
        // The recordings are named only when the worst runs are known: their folder, or the
        // one it is to be made in, must take them.
        std::error_code error;
        // A folder that exists must itself be writable; for one still missing, the folder it will
        // be made in is tested. The error code keeps a path that cannot be examined from throwing.
        const fs::path within = fs::is_directory(*options.recordDir, error)
                                    ? fs::path(*options.recordDir)
                                    : folderOf(*options.recordDir);
        // A test and no more: the folder is made after the sweep, so a check that fails during its
        // runs leaves no new folder behind.
        if (::access(within.string().c_str(), W_OK) != 0) {
            return refuse(err, "--record-worst " + *options.recordDir + ": cannot write in " +
                                   within.string() + ": " + std::strerror(errno));
        }
    }
    SweepProgress progress(err, ::isatty(::fileno(err)) == 1);
    SweepOptions sweepOptions(options.jobs ? *options.jobs : coreCount());
    sweepOptions.stallSeconds = options.hangAfter.value_or(kStallSeconds);
    const SweepOutcome sweep = runSweepOnWorkers(
        plan, source, sweepOptions,
        [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
    // Ended before the refusals below can write to the same stream.
    progress.finish();
    const CheckOutputs outcome = checkOutputs(plan, sweep, wanted);
    if (!outcome.failure.empty()) {
        return refuse(err, outcome.failure);
    }
    ScenarioFix fix;
    if (fixFile != nullptr) {
        fix = fixScenario(source.text, source.name, plan.scenario, outcome.report.findings);
        // A refused fix ends the whole check, before the report is printed or a file is put in
        // place.
        if (!fix.refusal.empty()) {
            return refuse(err, std::string(options.fix ? "--fix" : "--fix-to") +
                                   ": the scenario is not changed: " + fix.refusal);
        }
    }
    // Holds pointers, not copies: the fix, the outcome and the scenarios must stay where they are
    // until the write loop below is done.
    std::vector<std::pair<OutputFile*, const std::string*>> texts;
    std::optional<RecordFolder> recordFolder;
    std::vector<std::string> scenarios;  // of the worst runs, beside their recordings
    std::vector<std::string> scenarioPaths;
    std::string fixed;
    if (fixFile != nullptr) {
        texts.emplace_back(fixFile, &fix.text);
        for (const std::string& move : fix.moved) {
            fixed += "moved: " + move + "\n";
        }
        // The file is still written when nothing moved, so this line tells why its beacons are
        // unchanged.
        if (fix.moved.empty()) {
            fixed += "moved: nothing, as no finding advises moving a beacon\n";
        }
        fixed += "written: " + fixFile->path() + "\n";
    }
    if (options.recordDir) {
        recordFolder.emplace(*options.recordDir);
        if (const std::string failure = recordFolder->make(); !failure.empty()) {
            return refuse(err, failure);
        }
        // Beside each recording, its run as a scenario for velkor-sim run.
        for (std::size_t w = 0; w < outcome.recordings.size(); ++w) {
            // The recordings and the report's worst runs are matched by index, so both lists must
            // keep the same order.
            const auto& [path, script] = outcome.recordings[w];
            texts.emplace_back(&outputs.add(path), &script);
            scenarios.push_back(
                gridRunScenarioText(source.text, source.name, plan, outcome.report.worstRuns[w]));
            scenarioPaths.push_back(scenarioBeside(path));
        }
        // A loop of its own, because pointers into scenarios hold only once it has stopped
        // growing: a push_back that reallocates would leave the earlier ones dangling.
        for (std::size_t w = 0; w < scenarios.size(); ++w) {
            texts.emplace_back(&outputs.add(scenarioPaths[w]), &scenarios[w]);
        }
    }
    for (const auto& [file, json] : reports) {
        texts.emplace_back(file, json ? &outcome.json : &outcome.markdown);
    }
    if (chartFile != nullptr) {
        texts.emplace_back(chartFile, &outcome.chart);
    }
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), out);
    // The flush makes a full disk or a closed pipe show here, while the files can still be held
    // back; ferror also catches a failure from the write before it.
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return refuse(err, "cannot write the report to the standard output");
    }
    // The second open, for the recordings and scenarios added since the first; with no
    // --record-worst nothing new has been added.
    if (!outputs.open()) {
        return refuse(err, outputs.error());
    }
    for (auto& [file, content] : texts) {
        file->write(*content);
    }
    if (!outputs.commit()) {
        return refuse(err, outputs.error());
    }
    if (recordFolder) {
        recordFolder->keep();
    }
    // Printed after the commit, since it says the fixed scenario is written. A failure to print it
    // is caught by checkCommand, which finishes the standard output.
    std::fwrite(fixed.data(), 1, fixed.size(), out);
    return outcome.report.exitCode();
}

// The app keeps references to the fields of a, so a must stay in place until the parse is over.
// Options whose absence matters go to plain fields first, and checkCommand settles them by their
// counts.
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
    a.hangOption =
        app.add_option("--hang-after", a.hangAfter,
                       "Take a run for hung when its simulated time stands still S seconds (" +
                           numberText(kLeastHangAfter) + " to " + numberText(kMostHangAfter) +
                           "; " + numberText(kStallSeconds) + " when not given)")
            ->type_name("S")
            ->transform(decimalReal());
    // Each --report takes exactly one file and repeated ones are gathered. Otherwise a vector
    // option would go on taking words, and in "--report a.md plan.toml" the scenario would be
    // swallowed as a second report.
    a.reportOption =
        app.add_option("--report", a.reports,
                       "Write the report as Markdown (FILE.md) or JSON (FILE.json) too; once "
                       "per format")
            ->type_name("FILE")
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    a.chartOption = app.add_option("--chart", a.chart,
                                   "Draw every run's speed, the worst runs and the findings as SVG")
                        ->type_name("FILE");
    a.recordOption =
        app.add_option("--record-worst", a.recordDir,
                       "Write each worst run into this folder as a call script for velkor-replay "
                       "and as a scenario for velkor-sim run")
            ->type_name("DIR");
    CLI::Option* fixOption =
        app.add_flag("--fix", a.options.fix,
                     "Write the scenario back with each movable beacon moved where its finding "
                     "advises");
    a.fixToOption =
        app.add_option("--fix-to", a.fixTo, "Write the scenario so fixed to FILE instead")
            ->type_name("FILE");
    // Added last, because excludes needs the options it names to exist already. The chart is not
    // excluded, since a single run draws one too.
    a.showRunOption = app.add_option("--show-run", a.showRun,
                                     "Make only run N: print its account, write its chart "
                                     "(--chart FILE, else run-N.svg)")
                          ->type_name("N")
                          ->transform(decimalInteger())
                          // One run makes no report, worst runs or fixes.
                          ->excludes(a.reportOption)
                          ->excludes(a.recordOption)
                          ->excludes(fixOption)
                          ->excludes(a.fixToOption);
}

int checkCommand(CheckArguments& a) {
    // The count, not the value, tells whether the option was given: "--jobs 0" reaches the range
    // check and is refused there, instead of passing for the default.
    if (a.jobsOption->count() > 0) {
        a.options.jobs = a.jobs;
    }
    if (a.hangOption->count() > 0) {
        a.options.hangAfter = a.hangAfter;
    }
    a.options.reportPaths = a.reports;
    a.options.chartPath = given(a.chartOption, a.chart);
    a.options.recordDir = given(a.recordOption, a.recordDir);
    a.options.fixTo = given(a.fixToOption, a.fixTo);
    if (a.showRunOption->count() > 0) {
        a.options.showRun = a.showRun;
    }
    const int status = runCheckCommand(a.options, stdout, stderr);
    // Overrides the status: a check that passed still ends with 2 when its output could not be
    // delivered, even though its files may already be in place.
    if (const std::string failure = finishStandardOutput(); !failure.empty()) {
        return fail(kCheckName, kCheckNotMade,
                    "cannot write the report to the standard output: " + failure);
    }
    return status;
}

}  // namespace velkor::sim
