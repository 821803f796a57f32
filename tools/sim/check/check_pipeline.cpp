/*
 * Turns the results of a finished sweep into everything the check hands back. checkOutputs() first
 * refuses a sweep that failed as a whole or in one run, then assembles the report, repeats its
 * worst runs when the chart or the call scripts are wanted, and last writes the texts and the
 * chart. The recordings' paths must be known before the texts are written, since each text takes
 * them. runWorstAgain() repeats single grid points and holds each to its output digest from the
 * sweep.
 */
#include "sim/check/check_pipeline.h"

#include <filesystem>

#include "sim/check/envelope_chart.h"
#include "sim/check/placement.h"
#include "sim/check/report_format.h"

namespace velkor::sim {

namespace {

// The worst runs' call scripts go into the folder as run-N.calls, N the run's number.
std::string recordingPath(const std::string& folder, std::size_t run) {
    return (std::filesystem::path(folder) / ("run-" + std::to_string(run + 1) + ".calls")).string();
}

}  // namespace

CheckOutputs checkOutputs(const CheckPlan& plan, const SweepOutcome& sweep,
                          const CheckWanted& wanted) {
    CheckOutputs out;
    const std::string notMade = "the check could not be made";
    if (sweep.failure) {
        const std::string where =
            sweep.failure->run ? " in " + describeRun(plan.grid, *sweep.failure->run) : "";
        out.failure = notMade + where + ": " + sweep.failure->what;
        return out;
    }
    const std::vector<RunResult>& results = sweep.results;
    // One failed run is enough to give up: the first in the order of results is named, and no
    // report is assembled from the rest.
    for (const RunResult& result : results) {
        if (!result.failure.empty()) {
            out.failure = notMade + " in " + describeRun(plan.grid, result.index) +
                          ": the run failed: " + result.failure;
            return out;
        }
    }
    out.report = assembleReport(plan, placementFindings(plan.scenario, plan.route), results);
    const CheckReport& report = out.report;

    // The worst runs again, in detail: for the chart's permitted speeds and the recordings.
    Recordings recordings;
    std::vector<EnvelopeLines> worst;
    const bool record = wanted.recordDir.has_value();
    if (record || wanted.chart) {
        std::vector<script::CallScript> scripts;
        WorstRunsAgain again = runWorstAgain(plan, report, results, record ? &scripts : nullptr);
        if (!again.failure.empty()) {
            out.failure = notMade + ": " + again.failure;
            return out;
        }
        worst = std::move(again.lines);
        // scripts is filled only when recording, so record guards the loop; scripts[w] belongs to
        // worstRuns[w].
        for (std::size_t w = 0; record && w < report.worstRuns.size(); ++w) {
            const std::size_t run = report.worstRuns[w];
            recordings[run] = recordingPath(*wanted.recordDir, run);
            out.recordings.emplace_back(recordings[run], script::callScriptText(scripts[w]));
        }
    }
    out.text = reportText(plan, report, results, recordings);
    if (wanted.markdown) {
        out.markdown = reportMarkdown(plan, report, results, recordings);
    }
    if (wanted.json) {
        out.json = reportJson(plan, report, results, recordings);
    }
    if (wanted.chart) {
        out.chart = drawEnvelopeChart(plan, report, results, worst);
    }
    return out;
}

WorstRunsAgain runWorstAgain(const CheckPlan& plan, const CheckReport& report,
                             const std::vector<RunResult>& results,
                             std::vector<script::CallScript>* scripts, svg::LineDetail detail) {
    WorstRunsAgain again;
    // Sized before the loop, so that the pointers to its elements stay valid and index w matches
    // worstRuns.
    if (scripts != nullptr) {
        scripts->assign(report.worstRuns.size(), {});
    }
    for (std::size_t w = 0; w < report.worstRuns.size(); ++w) {
        const std::size_t run = report.worstRuns[w];
        // The reference serves this run only: the next emplace_back may move the elements and
        // leave it dangling.
        EnvelopeLines& lines = again.lines.emplace_back(plan, detail);
        const RunResult result = runGridPoint(
            plan, run, [&lines](const FrameSample& sample, const RunRecord&) { lines.add(sample); },
            scripts != nullptr ? &(*scripts)[w] : nullptr);
        // results is indexed by run number, so it must hold the runs in run order.
        if (result.outputDigest != results[run].outputDigest) {
            again.failure = describeRun(plan.grid, run) + " gave other outputs when run again";
            break;
        }
    }
    return again;
}

}  // namespace velkor::sim
