/*
 * Renders a finished check in three forms: aligned text for a terminal, Markdown, and JSON.
 * Helpers in the unnamed namespace turn measures, counts and digests into cells or JSON values;
 * the text and Markdown reports fill the same tables and differ in how these are drawn, while the
 * JSON builds its rows from the report directly. Report rows hold indexes into the plan's lists,
 * so the plan and the report passed in must belong together. Run numbers built here are one more
 * than the zero-based indexes used to look up results and recordings.
 */
#include "sim/check/report_format.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "sim/check/placement.h"

namespace velkor::sim {

namespace {

// NaN becomes a dash, so callers can pass a measure that has no value. rounded(12.34) gives "12"
// and rounded(12.34, 1) gives "12.3".
std::string rounded(double value, int decimals = 0) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Whether there is anything to show is decided by the run, not by the value. A value of 12.3 m
// from run index 4 reads "12 m (run 5)".
std::string withRun(const Worst& worst, const char* unit, int decimals = 0) {
    if (!worst.run) {
        return "-";
    }
    return rounded(worst.value, decimals) + " " + unit + " (run " + std::to_string(*worst.run + 1) +
           ")";
}

// Zero runs show as a dash, so the cells where something happened stand out.
std::string count(std::size_t runs) {
    return runs == 0 ? std::string("-") : std::to_string(runs);
}

std::string restrictionName(const RouteRestriction& r) {
    return std::to_string(r.speed) + " km/h from " + rounded(r.start) + " m";
}

// A table as aligned columns, or as Markdown.
class Table {
public:
    // The headers become row 0. rows_ is therefore never empty, which front() in text() relies on,
    // and markdown() knows where to put its separator.
    explicit Table(std::vector<std::string> headers) : rows_{std::move(headers)} {}
    // A row may have no more cells than there are headers: text() keeps one width per header and
    // indexes it by the cell's column.
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    std::string text() const {
        // The widest cell of every column has to be known before the first row can be padded,
        // hence two passes over the rows.
        std::vector<std::size_t> widths(rows_.front().size(), 0);
        for (const auto& row : rows_) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                widths[c] = std::max(widths[c], row[c].size());
            }
        }
        std::string out;
        for (const auto& row : rows_) {
            std::string line = " ";
            for (std::size_t c = 0; c < row.size(); ++c) {
                // Each cell has a space on both sides, so columns stand at least two spaces apart;
                // a 6-character cell in a column of width 8 gets two more as padding.
                line += " " + row[c] + std::string(widths[c] - row[c].size(), ' ') + " ";
            }
            // The last column is padded like the others; trimming here keeps lines from ending in
            // spaces.
            while (!line.empty() && line.back() == ' ') {
                line.pop_back();
            }
            out += line + "\n";
        }
        return out;
    }

    std::string markdown() const {
        std::string out;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            out += "|";
            for (const std::string& cell : rows_[r]) {
                out += " " + cell + " |";
            }
            out += "\n";
            // Markdown takes the rows for a table only if a separator line with as many cells
            // follows the header line directly.
            if (r == 0) {
                out += "|";
                for (std::size_t c = 0; c < rows_[0].size(); ++c) {
                    out += "---|";
                }
                out += "\n";
            }
        }
        return out;
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

// One line per signal row of the report; row.signal is the index into the scenario's signals,
// where name, position and source line come from.
Table signalTable(const CheckPlan& plan, const CheckReport& report) {
    Table table({"signal", "position", "line", "passed at 0", "furthest beyond",
                 "shortest stand short of it", "emergency brake", "service brake", "stale target"});
    for (const SignalRow& row : report.signals) {
        const Signal& signal = plan.scenario.signals[row.signal];
        // The last cell joins a count with the lowest limit: three runs with a stale target, the
        // lowest at 40 km/h in run index 6, read "3, down to 40 km/h (run 7)".
        table.add({signal.name, rounded(signal.position) + " m", std::to_string(signal.where.line),
                   count(row.passedAtStop), withRun(row.overrun, "m"),
                   withRun(row.shortestStand, "m", 1), count(row.emergencyBrakes),
                   count(row.serviceBrakes),
                   row.staleTargets == 0 ? std::string("-")
                                         : std::to_string(row.staleTargets) + ", down to " +
                                               withRun(row.staleLimit, "km/h")});
    }
    return table;
}

// The lookup takes two steps: the row gives the restriction in the route, and that gives the
// beacon, whose line in the scenario is the one shown.
Table restrictionTable(const CheckPlan& plan, const CheckReport& report) {
    Table table({"restriction", "ends at", "line", "tolerance", "highest above it",
                 "over tolerance", "emergency brake", "service brake"});
    for (const RestrictionRow& row : report.restrictions) {
        const RouteRestriction& r = plan.route.restrictions[row.restriction];
        const Beacon& beacon = plan.scenario.beacons[r.beacon];
        // kNeverCleared is a marker and not a distance, so it is tested before the end is
        // formatted as metres.
        table.add({restrictionName(r),
                   r.end == kNeverCleared ? std::string("never cleared") : rounded(r.end) + " m",
                   std::to_string(beacon.where.line), rounded(r.tolerance, 1) + " km/h",
                   withRun(row.excess, "km/h", 1), count(row.overTolerance),
                   count(row.emergencyBrakes), count(row.serviceBrakes)});
    }
    return table;
}

// Every row shows the same tolerance, the scenario's restrictionTolerance, whereas a restriction
// carries its own.
Table lineLimitTable(const CheckPlan& plan, const CheckReport& report) {
    Table table({"line limit", "to", "line", "tolerance", "highest above it", "over tolerance"});
    for (const LineLimitRow& row : report.lineLimits) {
        const LineLimit& limit = plan.scenario.lineLimits[row.limit];
        // Whole speeds are shown without decimals and others with one: 80 gives "80 km/h", 62.5
        // gives "62.5 km/h".
        table.add({rounded(limit.speed, limit.speed == std::round(limit.speed) ? 0 : 1) +
                       " km/h from " + rounded(limit.from) + " m",
                   rounded(limit.to) + " m", std::to_string(limit.where.line),
                   rounded(plan.scenario.check.restrictionTolerance, 1) + " km/h",
                   withRun(row.excess, "km/h", 1), count(row.overTolerance)});
    }
    return table;
}

// Only a count of exactly 1 takes the singular, so zero reads as "0 errors"; for example "1 error,
// 0 warnings, 2 notes".
std::string countsText(const CheckReport& report) {
    const auto plural = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return plural(report.errors, "error", "errors") + ", " +
           plural(report.warnings, "warning", "warnings") + ", " +
           plural(report.notes, "note", "notes");
}

// A digest as 16 hexadecimal digits: JSON numbers are read as doubles in many places,
// which cannot hold 64 bits.
std::string digestText(uint64_t digest) {
    char text[20];
    // Leading zeros keep the width constant: 255 becomes "00000000000000ff". The cast makes the
    // argument match %llx on platforms where uint64_t is another type.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// The JSON object of one run. What was varied is found from the run's index in the grid, what came
// out is taken from the result.
nlohmann::ordered_json runJson(const CheckPlan& plan, const RunResult& result,
                               const Recordings& recordings) {
    const Grid& grid = plan.grid;
    // Splits the run's index into its position on each axis of the grid; the members of p index
    // the grid's lists below.
    const GridPoint p = grid.point(result.index);
    const DriverVariant& d = grid.drivers[p.driver];
    const DriverKindRow& kind = driverKindRow(d.kind);
    nlohmann::ordered_json driver = {{"kind", kind.name}};
    // The axis of the driver's kind decides which parameters are written. A kind on neither axis
    // gets only its name, so readers must expect these keys to be absent.
    if (kind.axis == DriverAxis::OverAndBraking) {
        driver["over_kmh"] = d.over;
        driver["braking_factor"] = d.brakingFactor;
    } else if (kind.axis == DriverAxis::LateBy) {
        driver["late_s"] = d.lateBy;
    }
    // Made an object explicitly: a run that overrides no setting then gives {} where a
    // default-constructed value would give null.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    // The key decides which member holds the value: the two keys named here are read from real,
    // the others from integer. A new setting with a fractional value has to be added to this test,
    // or its integer member is written instead.
    for (const SettingValue& value : grid.settings[p.settings].overrides) {
        settings[value.key] =
            value.key == std::string("Pdecelerate") || value.key == std::string("BarFullGauge")
                ? nlohmann::ordered_json(value.real)
                : nlohmann::ordered_json(value.integer);
    }
    nlohmann::ordered_json run = {
        {"run", result.index + 1},
        {"description", describeRun(grid, result.index)},
        {"driver", driver},
        {"train_braking_percent", grid.trainBraking[p.trainBraking]},
        {"start_speed_percent", grid.startSpeed[p.startSpeed]},
        {"aspect_change_shift_s", grid.signalShift[p.signalShift]},
        {"settings", settings},
        {"top_speed_kmh", result.topSpeed},
        {"end_position_m", result.endPosition},
        {"output_digest", digestText(result.outputDigest)},
    };
    // Written only when the grid varies the build-up; reportJson and gridText use the same
    // condition, so the three agree on whether the axis exists.
    if (grid.brakeBuildUp.size() > 1) {
        run["brake_build_up_factor"] = grid.brakeBuildUp[p.brakeBuildUp];
    }
    const auto recording = recordings.find(result.index);
    const bool recorded = recording != recordings.end();
    // Both keys are always present and null when the run was not recorded, so a reader need not
    // test for them.
    run["recording"] =
        recorded ? nlohmann::ordered_json(recording->second) : nlohmann::ordered_json(nullptr);
    run["scenario"] = recorded ? nlohmann::ordered_json(scenarioBeside(recording->second))
                               : nlohmann::ordered_json(nullptr);
    return run;
}

// JSON has no NaN, so a measure without a value is written as null, the counterpart of the dash in
// the tables.
nlohmann::ordered_json measureJson(double value) {
    return std::isnan(value) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
}

// Null when no run set the value; otherwise the value at full precision with the run counted from
// one, as withRun shows it.
nlohmann::ordered_json worstJson(const Worst& worst) {
    return worst.run ? nlohmann::ordered_json{{"value", worst.value}, {"run", *worst.run + 1}}
                     : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Works on the path's text alone and does not look at the disk: "out/run-5.calls" gives
// "out/run-5.toml".
std::string scenarioBeside(const std::string& recording) {
    return std::filesystem::path(recording).replace_extension(".toml").string();
}

// An unknown place gives the bare file name, so no made-up line or column is shown.
std::string placeText(const std::string& file, SourcePlace where) {
    if (!where.known()) {
        return file;
    }
    return file + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
}

// Each axis is named with its number of variants, singular for one. The brake build-up appears
// only when it has more than one, since a factor of one would not change the product.
std::string gridText(const Grid& grid) {
    const auto axis = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return axis(grid.size(), "run", "runs") + ": " +
           axis(grid.drivers.size(), "driver", "drivers") + " × " +
           axis(grid.trainBraking.size(), "train braking", "train brakings") + " × " +
           (grid.brakeBuildUp.size() > 1
                ? axis(grid.brakeBuildUp.size(), "brake build-up", "brake build-ups") + " × "
                : std::string()) +
           axis(grid.startSpeed.size(), "start speed", "start speeds") + " × " +
           axis(grid.signalShift.size(), "aspect timing", "aspect timings") + " × " +
           axis(grid.settings.size(), "set of settings", "sets of settings");
}

// Builds the terminal report from top to bottom: title, grid, counts, findings, tables, worst
// runs. The file name in front of each finding's place is the report's scenarioName.
std::string reportText(const CheckPlan& plan, const CheckReport& report,
                       const std::vector<RunResult>& results, const Recordings& recordings) {
    const std::string& file = report.scenarioName;
    std::string out = "velkor-sim check: " + file;
    if (!report.title.empty()) {
        out += " (" + report.title + ")";
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely on `"literal" + std::string&&`.
    out.append("\n").append(gridText(plan.grid)).append("\n");
    for (const std::string& left : plan.grid.leftOut) {
        out += "not varied: " + left + "\n";
    }
    out.append("\n").append(countsText(report)).append("\n");
    for (const Finding& f : report.findings) {
        out.append("\n")
            .append(severityName(f.severity))
            .append(": ")
            .append(placeText(file, f.where))
            .append(": ")
            .append(f.rule)
            .append(": ")
            .append(f.what)
            .append("\n");
        // A measured finding names its run as the worst, any other as the first. A finding without
        // a run, such as one that rests on the scenario alone, gets neither line.
        if (f.worstRun) {
            out += std::string(f.measured ? "  worst: " : "  first: ") +
                   describeRun(plan.grid, *f.worstRun) + "\n";
            const auto recording = recordings.find(*f.worstRun);
            if (recording != recordings.end()) {
                out += "  recorded: " + recording->second + "\n";
            }
        }
        if (!f.fix.empty()) {
            out += "  fix: " + f.fix + "\n";
        }
    }
    // The heading is written together with its table, so a section without rows disappears
    // entirely. The two sections below do the same.
    if (!report.signals.empty()) {
        out += "\nSignals\n" + signalTable(plan, report).text();
    }
    if (!report.restrictions.empty()) {
        out += "\nRestrictions\n" + restrictionTable(plan, report).text();
    }
    if (!report.lineLimits.empty()) {
        out += "\nLine limits (the whole train)\n" + lineLimitTable(plan, report).text();
    }
    if (!report.worstRuns.empty()) {
        out += "\nWorst runs\n";
    }
    // worstRuns holds run indexes; each is described from the grid, and only a recorded run gets
    // the second line with its two paths.
    for (std::size_t run : report.worstRuns) {
        out += "  " + describeRun(plan.grid, run) + "\n";
        const auto recording = recordings.find(run);
        if (recording != recordings.end()) {
            out += "    recorded: " + recording->second +
                   ", as a scenario for velkor-sim run: " + scenarioBeside(recording->second) +
                   "\n";
        }
    }
    (void)results;
    return out;
}

// Follows the order of reportText and uses the same tables, but joins the parts of a finding into
// sentences and adds the full stops itself.
std::string reportMarkdown(const CheckPlan& plan, const CheckReport& report,
                           const std::vector<RunResult>& results, const Recordings& recordings) {
    const std::string& file = report.scenarioName;
    // The title stands in the heading and the file name takes its place when there is none; the
    // file is named again below in either case.
    std::string out = "# velkor-sim check: " + (report.title.empty() ? file : report.title) +
                      "\n\nScenario `" + file + "`. " + gridText(plan.grid) + ".\n";
    for (const std::string& left : plan.grid.leftOut) {
        out += "Not varied: " + left + ".\n";
    }
    out += "\n**" + countsText(report) + "**\n\n## Findings\n\n";
    // The findings heading is already written at this point, unlike those of the tables, so an
    // empty list has to say so.
    if (report.findings.empty()) {
        out += "None.\n";
    }
    // One list item per finding. The parts are appended without line breaks and the newline comes
    // after the last, which keeps worst run, recording and fix inside the item.
    for (const Finding& f : report.findings) {
        out += "- **" + std::string(severityName(f.severity)) + "** `" + placeText(file, f.where) +
               "` `" + f.rule + "`: " + f.what + ".";
        if (f.worstRun) {
            out += std::string(f.measured ? " Worst: " : " First: ") +
                   describeRun(plan.grid, *f.worstRun) + ".";
            const auto recording = recordings.find(*f.worstRun);
            if (recording != recordings.end()) {
                out += " Recorded in `" + recording->second + "`.";
            }
        }
        if (!f.fix.empty()) {
            out += " *Fix:* " + f.fix + ".";
        }
        out += "\n";
    }
    if (!report.signals.empty()) {
        out += "\n## Signals\n\n" + signalTable(plan, report).markdown();
    }
    if (!report.restrictions.empty()) {
        out += "\n## Restrictions\n\n" + restrictionTable(plan, report).markdown();
    }
    if (!report.lineLimits.empty()) {
        out += "\n## Line limits (the whole train)\n\n" + lineLimitTable(plan, report).markdown();
    }
    if (!report.worstRuns.empty()) {
        out += "\n## Worst runs\n\n";
    }
    for (std::size_t run : report.worstRuns) {
        out += "- " + describeRun(plan.grid, run) + ".";
        const auto recording = recordings.find(run);
        if (recording != recordings.end()) {
            out += " Recorded in `" + recording->second +
                   "`, as a scenario for velkor-sim run in `" + scenarioBeside(recording->second) +
                   "`.";
        }
        out += "\n";
    }
    (void)results;
    return out;
}

// Builds each list first and puts them together at the end. Numbers are not rounded as in the
// tables. ordered_json keeps keys in the order they are added, so that order is the order in the
// output.
std::string reportJson(const CheckPlan& plan, const CheckReport& report,
                       const std::vector<RunResult>& results, const Recordings& recordings) {
    using Json = nlohmann::ordered_json;
    const Grid& grid = plan.grid;
    Json drivers = Json::array();
    for (const DriverVariant& d : grid.drivers) {
        drivers.push_back(describeDriver(d));
    }
    Json findings = Json::array();
    for (const Finding& f : report.findings) {
        // Every finding has the same keys, with null for a place, position or run it lacks. Both
        // arms are wrapped in Json because a conditional expression needs one common type.
        findings.push_back({
            {"severity", severityName(f.severity)},
            {"rule", f.rule},
            {"file", report.scenarioName},
            {"line", f.where.known() ? Json(f.where.line) : Json(nullptr)},
            {"column", f.where.known() ? Json(f.where.column) : Json(nullptr)},
            {"position_m", measureJson(f.position)},
            {"message", f.what},
            {"fix", f.fix},
            {"runs", f.runs},
            {"run", f.worstRun ? Json(*f.worstRun + 1) : Json(nullptr)},
            {"run_is", f.worstRun ? Json(f.measured ? "worst" : "first") : Json(nullptr)},
        });
    }
    Json signals = Json::array();
    for (const SignalRow& row : report.signals) {
        const Signal& signal = plan.scenario.signals[row.signal];
        // The units are in the key names, since the values are bare numbers; the keys ending in
        // _runs hold plain counts, where zero stays 0 and does not become a dash.
        signals.push_back({
            {"name", signal.name},
            {"position_m", signal.position},
            {"line", signal.where.line},
            {"passed_at_stop_runs", row.passedAtStop},
            {"furthest_beyond_m", worstJson(row.overrun)},
            {"shortest_stand_short_m", worstJson(row.shortestStand)},
            {"emergency_brake_runs", row.emergencyBrakes},
            {"service_brake_runs", row.serviceBrakes},
            {"stale_target_runs", row.staleTargets},
            {"stale_target_lowest_kmh", worstJson(row.staleLimit)},
        });
    }
    Json restrictions = Json::array();
    for (const RestrictionRow& row : report.restrictions) {
        const RouteRestriction& r = plan.route.restrictions[row.restriction];
        // A restriction that is never cleared has a null end_m, so the marker value does not reach
        // the reader as a distance.
        restrictions.push_back({
            {"speed_kmh", r.speed},
            {"start_m", r.start},
            {"end_m", r.end == kNeverCleared ? Json(nullptr) : Json(r.end)},
            {"line", plan.scenario.beacons[r.beacon].where.line},
            {"tolerance_kmh", r.tolerance},
            {"highest_above_kmh", worstJson(row.excess)},
            {"over_tolerance_runs", row.overTolerance},
            {"emergency_brake_runs", row.emergencyBrakes},
            {"service_brake_runs", row.serviceBrakes},
        });
    }
    Json lineLimits = Json::array();
    for (const LineLimitRow& row : report.lineLimits) {
        const LineLimit& limit = plan.scenario.lineLimits[row.limit];
        lineLimits.push_back({
            {"speed_kmh", limit.speed},
            {"from_m", limit.from},
            {"to_m", limit.to},
            {"line", limit.where.line},
            {"tolerance_kmh", plan.scenario.check.restrictionTolerance},
            {"highest_above_kmh", worstJson(row.excess)},
            {"over_tolerance_runs", row.overTolerance},
        });
    }
    Json worst = Json::array();
    // The index is used directly as a position in results, so results must hold the runs in index
    // order with none left out before it.
    for (std::size_t index : report.worstRuns) {
        worst.push_back(runJson(plan, results[index], recordings));
    }
    // Nested braces whose elements are all pairs starting with a string become JSON objects; an
    // element of another shape would turn the whole level into an array.
    Json json = {
        {"schema", "velkor-sim-check/1"},
        {"scenario", report.scenarioName},
        {"title", report.title},
        {"exit_code", report.exitCode()},
        {"grid",
         {{"runs", grid.size()},
          {"drivers", drivers},
          {"train_braking_percent", grid.trainBraking},
          {"start_speed_percent", grid.startSpeed},
          {"aspect_change_shift_s", grid.signalShift},
          {"settings_variants", grid.settings.size()},
          {"not_varied", grid.leftOut}}},
        {"counts",
         {{"errors", report.errors}, {"warnings", report.warnings}, {"notes", report.notes}}},
        {"findings", findings},
        {"signals", signals},
        {"restrictions", restrictions},
        {"worst_runs", worst},
    };
    // Added afterwards because the key exists only when the axis is varied; it comes last inside
    // "grid".
    if (grid.brakeBuildUp.size() > 1) {
        json["grid"]["brake_build_up_factor"] = grid.brakeBuildUp;
    }
    // Left out when there are no rows, whereas signals and restrictions are written as empty
    // arrays.
    if (!lineLimits.empty()) {
        json["line_limits"] = lineLimits;
    }
    return json.dump(2) + "\n";
}

}  // namespace velkor::sim
