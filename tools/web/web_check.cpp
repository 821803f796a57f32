// The check behind the page's interface: velkor-sim check's own plan, runs, report and
// envelope chart, with the runs spread by the page instead of by forked workers.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/check/check_report.h"
#include "sim/check/envelope_chart.h"
#include "sim/check/grid_run.h"
#include "sim/check/placement.h"
#include "sim/check/report_format.h"
#include "sim/check/result_codec.h"
#include "sim/scenario/scenario_reader.h"
#include "web/json_text.h"
#include "web/web_api.h"
#include "web/web_parts.h"

namespace velkor::web {

namespace {

using namespace velkor::sim;

// The plan of the last check; it stays while the same instance also runs scenarios.
std::optional<CheckPlan>& checkPlan() {
    static std::optional<CheckPlan> plan;
    return plan;
}

void appendLength(std::string& bytes, uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((length >> shift) & 0xFF);
    }
}

// The results joined by velkor_check_runs, in run order, or nothing when they are not
// every run of the plan, once each.
std::optional<std::vector<RunResult>> resultsOf(std::string_view bytes, std::size_t runs) {
    std::vector<RunResult> results;
    while (!bytes.empty()) {
        if (bytes.size() < 4) {
            return std::nullopt;
        }
        uint32_t length = 0;
        for (int i = 3; i >= 0; --i) {
            length = length << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        bytes.remove_prefix(4);
        if (length > bytes.size()) {
            return std::nullopt;
        }
        std::optional<RunResult> result = decodeRunResult(bytes.substr(0, length));
        bytes.remove_prefix(length);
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

// As velkor-sim check says it: "the check could not be made" and the rest.
std::string failureResult(const std::string& rest) {
    std::string json = "{\"status\":3,\"diagnostics\":[],\"failure\":";
    appendJsonString(json, "the check could not be made" + rest);
    return json + "}";
}

}  // namespace

}  // namespace velkor::web

using namespace velkor::web;

extern "C" {

int32_t velkor_check_plan(const char* text, size_t size, const char* sourceName) {
    std::optional<CheckPlan>& plan = checkPlan();
    plan.reset();
    std::string& json = partText(kVelkorResult);
    const ReadResult read = readScenarioText(std::string_view(text, size), sourceName);
    if (!read.scenario) {
        json = refusalResult(read.error, sourceName);
        return 2;
    }
    plan = makeCheckPlan(*read.scenario);
    json = "{\"status\":0,\"diagnostics\":[],\"runs\":" + std::to_string(plan->grid.size()) +
           ",\"grid\":";
    appendJsonString(json, gridText(plan->grid));
    json += '}';
    return 0;
}

int32_t velkor_check_runs(uint32_t first, uint32_t count) {
    const std::optional<CheckPlan>& plan = checkPlan();
    std::string& json = partText(kVelkorResult);
    std::string& bytes = partText(kVelkorCheckResults);
    bytes.clear();
    if (!plan || first > plan->grid.size() || count > plan->grid.size() - first) {
        json = "{\"status\":2,\"diagnostics\":[]}";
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
        const std::string result = encodeRunResult(run);
        appendLength(bytes, static_cast<uint32_t>(result.size()));
        bytes += result;
    }
    json = "{\"status\":0,\"diagnostics\":[]}";
    return 0;
}

int32_t velkor_check_report(const char* bytes, size_t size) {
    const std::optional<CheckPlan>& plan = checkPlan();
    std::string& json = partText(kVelkorResult);
    for (int32_t part = kVelkorReportText; part <= kVelkorEnvelopeSvg; ++part) {
        partText(part).clear();
    }
    const std::optional<std::vector<RunResult>> results =
        plan ? resultsOf(std::string_view(bytes, size), plan->grid.size()) : std::nullopt;
    if (!results) {
        json = "{\"status\":2,\"diagnostics\":[]}";
        return 2;
    }
    for (const RunResult& result : *results) {
        if (!result.failure.empty()) {
            json = failureResult(" in " + describeRun(plan->grid, result.index) +
                                 ": the run failed: " + result.failure);
            return 3;
        }
    }
    const CheckReport report =
        assembleReport(*plan, placementFindings(plan->scenario, plan->route), *results);
    const WorstRunsAgain worst = runWorstAgain(*plan, report, *results);
    if (!worst.failure.empty()) {
        json = failureResult(": " + worst.failure);
        return 3;
    }
    const Recordings none;
    partText(kVelkorReportText) = reportText(*plan, report, *results, none);
    partText(kVelkorReportMarkdown) = reportMarkdown(*plan, report, *results, none);
    partText(kVelkorReportJson) = reportJson(*plan, report, *results, none);
    partText(kVelkorEnvelopeSvg) = drawEnvelopeChart(*plan, report, *results, worst.runs);
    json = "{\"status\":0,\"diagnostics\":[";
    bool first = true;
    for (const Finding& finding : report.findings) {
        json += first ? "" : ",";
        first = false;
        appendDiagnostic(json, severityName(finding.severity), finding.where,
                         findingMessage(*plan, finding));
    }
    json += "],\"errors\":" + std::to_string(report.errors) +
            ",\"warnings\":" + std::to_string(report.warnings) +
            ",\"notes\":" + std::to_string(report.notes) +
            ",\"exitCode\":" + std::to_string(report.exitCode()) + '}';
    return 0;
}
}
