// The check behind the page's interface: velkor-sim check's own plan, runs, report and
// envelope chart, with the runs spread by the page instead of by forked workers.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/check/check_pipeline.h"
#include "sim/check/report_format.h"
#include "sim/check/result_codec.h"
#include "sim/check/scenario_fix.h"
#include "sim/check/show_run.h"
#include "sim/scenario/check_table.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/text/number_text.h"
#include "web/web_api.h"
#include "web/web_parts.h"

namespace velkor::web {

namespace {

using namespace velkor::sim;

// The last check: its plan, the text and name it was planned from, and its report's
// findings; it stays while the same instance also runs scenarios.
struct CheckSession {
    std::optional<CheckPlan> plan;
    std::string text;
    std::string sourceName;
    std::vector<Finding> findings;
};

CheckSession& checkSession() {
    static CheckSession session;
    return session;
}

std::optional<CheckPlan>& checkPlan() {
    return checkSession().plan;
}

// A byte offset of a UTF-8 text as the page counts it: in UTF-16 code units.
std::size_t pageOffset(std::string_view text, std::size_t bytes) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < bytes && at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;  // a character beyond 16 bits takes two
        }
    }
    return units;
}

// The results joined by velkor_check_runs, in run order, or nothing when they are not
// every run of the plan, once each.
std::optional<std::vector<RunResult>> resultsOf(std::string_view bytes, std::size_t runs) {
    std::vector<RunResult> results;
    while (!bytes.empty()) {
        const std::optional<std::string_view> framed = takeFramed(bytes);
        if (!framed) {
            return std::nullopt;
        }
        std::optional<RunResult> result = decodeRunResult(*framed);
        if (!result || result->index != results.size()) {
            return std::nullopt;
        }
        results.push_back(std::move(*result));
    }
    if (results.size() != runs) {
        return std::nullopt;
    }
    return results;
}

// A finding in one message for the editor: the rule, what is wrong, its worst (or first)
// run and the fix, as the report tells them.
std::string findingMessage(const CheckPlan& plan, const Finding& finding) {
    std::string message = "check: " + finding.rule + ": " + finding.what;
    if (finding.worstRun) {
        message += finding.measured ? "; worst: " : "; first: ";
        message += describeRun(plan.grid, *finding.worstRun);
    }
    if (!finding.fix.empty()) {
        message += ". Fix: " + finding.fix;
    }
    return message;
}

// As velkor-sim check says it: "the check could not be made" and why.
std::string failureResult(const std::string& failure) {
    Json json = result(3);
    json["failure"] = failure;
    return resultText(json);
}

}  // namespace

}  // namespace velkor::web

using namespace velkor::web;

extern "C" {

int32_t velkor_check_plan(const char* text, size_t size, const char* sourceName) {
    CheckSession& session = checkSession();
    std::optional<CheckPlan>& plan = session.plan;
    plan.reset();
    session.findings.clear();
    session.text.assign(text, size);
    session.sourceName = sourceName;
    std::string& json = partText(kVelkorResult);
    const ReadResult read = readScenarioText(std::string_view(text, size), sourceName);
    if (!read.scenario) {
        json = refusalResult(read.error, sourceName);
        return 2;
    }
    if (const std::string beyond = builtInGridBeyondTheFormat(*read.scenario, sourceName);
        !beyond.empty()) {
        json = refusalResult(beyond, sourceName);
        return 2;
    }
    plan = makeCheckPlan(*read.scenario);
    Json planned = result(0);
    planned["runs"] = plan->grid.size();
    planned["grid"] = gridText(plan->grid);
    json = resultText(planned);
    return 0;
}

int32_t velkor_check_runs(uint32_t first, uint32_t count) {
    const std::optional<CheckPlan>& plan = checkPlan();
    std::string& json = partText(kVelkorResult);
    std::string& bytes = partText(kVelkorCheckResults);
    bytes.clear();
    if (!plan || first > plan->grid.size() || count > plan->grid.size() - first) {
        json = resultText(result(2));
        return 2;
    }
    for (std::size_t index = first; index < std::size_t{first} + count; ++index) {
        RunResult run;
        try {
            run = runGridPoint(*plan, index);
        } catch (const std::exception& error) {
            // As a forked worker tells it: the report names the run that failed.
            run = RunResult{};
            run.index = index;
            run.failure = error.what();
        }
        appendFramed(bytes, encodeRunResult(run));
    }
    json = resultText(result(0));
    return 0;
}

int32_t velkor_check_report(const char* bytes, size_t size) {
    const std::optional<CheckPlan>& plan = checkPlan();
    std::string& json = partText(kVelkorResult);
    for (int32_t part = kVelkorReportText; part <= kVelkorEnvelopeSvg; ++part) {
        partText(part).clear();
    }
    checkSession().findings.clear();
    std::optional<std::vector<RunResult>> results =
        plan ? resultsOf(std::string_view(bytes, size), plan->grid.size()) : std::nullopt;
    if (!results) {
        json = resultText(result(2));
        return 2;
    }
    CheckWanted wanted;
    wanted.markdown = wanted.json = wanted.chart = true;
    const CheckOutputs made = checkOutputs(*plan, SweepOutcome{std::move(*results), {}}, wanted);
    if (!made.failure.empty()) {
        json = failureResult(made.failure);
        return 3;
    }
    const CheckReport& report = made.report;
    partText(kVelkorReportText) = made.text;
    partText(kVelkorReportMarkdown) = made.markdown;
    partText(kVelkorReportJson) = made.json;
    partText(kVelkorEnvelopeSvg) = made.chart;
    Json findings = result(0);
    for (const Finding& finding : report.findings) {
        Json told = diagnostic(severityName(finding.severity), finding.where,
                               findingMessage(*plan, finding));
        if (finding.move) {
            told["moveTo"] = roundedMetres(finding.move->to);
        }
        findings["diagnostics"].push_back(std::move(told));
    }
    checkSession().findings = report.findings;
    findings["errors"] = report.errors;
    findings["warnings"] = report.warnings;
    findings["notes"] = report.notes;
    findings["exitCode"] = report.exitCode();
    findings["worstRuns"] = Json::array();
    for (std::size_t run : report.worstRuns) {
        findings["worstRuns"].push_back(
            {{"run", run + 1}, {"description", describeRun(plan->grid, run)}});
    }
    json = resultText(findings);
    return 0;
}

int32_t velkor_check_show(uint32_t run) {
    const std::optional<CheckPlan>& plan = checkPlan();
    partText(kVelkorAccount).clear();
    partText(kVelkorChartSvg).clear();
    if (!plan || run >= plan->grid.size()) {
        return 2;
    }
    ShownRun shown = showGridRun(*plan, run);
    partText(kVelkorAccount) = std::move(shown.account);
    partText(kVelkorChartSvg) = std::move(shown.chart);
    return 0;
}

int32_t velkor_check_fix(uint32_t finding) {
    const CheckSession& session = checkSession();
    std::string& json = partText(kVelkorResult);
    if (!session.plan || finding >= session.findings.size() || !session.findings[finding].move) {
        json = resultText(result(2));
        return 2;
    }
    const ScenarioFix fix = fixScenario(session.text, session.sourceName, session.plan->scenario,
                                        session.findings, finding);
    if (!fix.refusal.empty()) {
        Json refused = result(3);
        refused["refusal"] = fix.refusal;
        json = resultText(refused);
        return 3;
    }
    Json fixed = result(0);
    fixed["moved"] = fix.moved;
    fixed["edits"] = Json::array();
    for (const TextEdit& edit : fix.edits) {
        fixed["edits"].push_back({{"from", pageOffset(session.text, edit.begin)},
                                  {"to", pageOffset(session.text, edit.end)},
                                  {"insert", edit.by}});
    }
    json = resultText(fixed);
    return 0;
}
}
