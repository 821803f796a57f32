/*
 * Runs a scenario text on request and keeps enough of the run to redraw its chart later.
 * velkor_run resets the session, reads the text, and feeds two chart stores, the hover frames and
 * the optional trace from one sample callback; velkor_redraw works from that session and simulates
 * again only for a window. Both leave their output in a shared array of strings, which velkor_part
 * and velkor_part_size expose as raw pointer and length. The helpers after the unnamed namespace
 * build the JSON results and diagnostics, and the check calls use them too.
 */
#include "web/web_api.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/call_script.h"
#include "sim/run/plugin_host.h"
#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/account.h"
#include "sim/show/run_warnings.h"
#include "sim/show/svg_chart.h"
#include "sim/show/trace_csv.h"
#include "web/hover_frames.h"
#include "web/scenario_places.h"
#include "web/web_parts.h"

namespace velkor::web {

namespace {

using namespace velkor::sim;

// What the module holds between calls: the last run, without its frames; the chart of all
// of it on either axis and the frames the pointer tells of, gathered as it went.
struct Session {
    std::string sourceName;
    std::string text;
    // Empty until a scenario has been accepted. velkor_run fills both charts after it, so code
    // that finds a scenario here may dereference the charts as well.
    std::optional<Scenario> scenario;
    RunRecord record;
    std::size_t frames = 0;
    std::optional<ChartStore> positionChart;
    std::optional<ChartStore> timeChart;
    HoverFrames hover;
};

Session& session() {
    static Session current;
    return current;
}

// Indexed by part number and kept outside the session, since the check calls write here too
// through partText. velkor_part hands out pointers into these strings, so changing one can
// invalidate a pointer the page still holds.
std::string parts[kVelkorPartCount];

// The place a message of the scenario reader, "NAME:LINE:COLUMN: what", names; line 0 for
// a message without one.
KeyPlace placeInMessage(const std::string& message, const std::string& sourceName) {
    const std::string prefix = sourceName + ":";
    if (message.rfind(prefix, 0) != 0) {
        return {};
    }
    const char* at = message.c_str() + prefix.size();
    char* end = nullptr;
    const long line = std::strtol(at, &end, 10);
    // strtol leaves end at its start when it finds no digits, so this turns away both a missing
    // number and one not followed by a colon.
    if (end == at || *end != ':') {
        return {};
    }
    const char* columnAt = end + 1;
    const long column = std::strtol(columnAt, &end, 10);
    if (end == columnAt || *end != ':') {
        return {};
    }
    return {static_cast<int>(line), static_cast<int>(column)};
}

// What velkor-sim warns of after the run, each at the line of the key it is about.
void addWarnings(Json& json, const Session& s) {
    // Needs the scenario and the finished record in the session, and the very text the scenario
    // was read from, as the keys are looked up in it.
    for (const RunWarning& warning : runWarnings(*s.scenario, s.record)) {
        json["diagnostics"].push_back(
            diagnostic("warning", keyPlace(s.text, warning.key), warning.text));
    }
}

Json scaleOf(const ChartScale& scale, ChartAxis axis) {
    return Json{{"axis", axis == ChartAxis::Time ? "time" : "position"},
                {"width", scale.width},
                {"height", scale.height},
                {"plotLeft", scale.plotLeft},
                {"plotRight", scale.plotRight},
                {"plotTop", scale.plotTop},
                {"plotBottom", scale.plotBottom},
                {"xMin", scale.xMin},
                {"xMax", scale.xMax},
                {"yMax", scale.yMax}};
}

Json placesOf(const std::string& text) {
    Json places = Json::array();
    for (const TrackItemPlace& place : trackItemPlaces(text)) {
        places.push_back(
            Json{{"kind", place.kind == TrackItemPlace::Kind::Signal ? "signal" : "beacon"},
                 {"index", place.index},
                 {"name", place.name},
                 {"position", place.position},
                 {"line", place.line},
                 {"column", place.column},
                 {"endLine", place.endLine},
                 {"endColumn", place.endColumn}});
    }
    return places;
}

std::string chartTitle(const Scenario& scenario) {
    return scenario.title.empty() ? scenario.sourceName : scenario.title;
}

// The chart over [from, to] of the axis (m, or ms of the day as the chart's scale gives
// them), or over the whole run when from is not below to; width wide, or velkor-sim's width
// when width is 0.
void drawChartParts(Session& s, ChartAxis axis, double from, double to, double width, Json& json) {
    const ChartStore& whole = axis == ChartAxis::Time ? *s.timeChart : *s.positionChart;
    // A window is gathered at its own resolution, by the run again (the run is the same every
    // time); the whole run's chart was gathered as it went.
    std::optional<ChartStore> windowed;
    // Equal bounds count as no window, which is how velkor_run asks for the whole chart with 0 and
    // 0.
    if (from < to) {
        // The chart takes a window in time as seconds after the start.
        const double start = whole.empty() ? 0.0 : whole.startTime();
        // In time, a start of 1,000,000 ms and a from of 1,030,000 give (1,030,000 - 1,000,000) /
        // 1000 = 30 s. In position, origin 0 and unit 1 leave the metres as they are.
        const double unit = axis == ChartAxis::Time ? 1000.0 : 1.0;
        const double origin = axis == ChartAxis::Time ? start : 0.0;
        ChartStore& store = windowed.emplace(
            *s.scenario, axis, ChartWindow{(from - origin) / unit, (to - origin) / unit});
        RunOptions options;
        options.keepSamples = false;
        // The callback holds a reference to the store inside windowed, so windowed must not be
        // emplaced again or reset while the run goes on.
        options.onSample = [&store](const FrameSample& sample, const RunRecord& soFar) {
            store.add(sample, soFar);
        };
        // The record this returns is dropped; the drawing below uses the one from velkor_run.
        runScenario(*s.scenario, options);
    }
    ChartScale scale;
    parts[kVelkorChartSvg] =
        drawChart(*s.scenario, s.record, windowed ? *windowed : whole, chartTitle(*s.scenario),
                  &scale, width > 0 ? width : kDefaultChartWidth);
    // drawChart fills scale through the pointer, so this has to come after it.
    json["scale"] = scaleOf(scale, axis);
    json["places"] = placesOf(s.text);
}

}  // namespace

// Unlike velkor_part, this does no range check: part must be from 0 to kVelkorPartCount - 1.
std::string& partText(int32_t part) {
    return parts[part];
}

Json result(int status) {
    return Json{{"status", status}, {"diagnostics", Json::array()}};
}

std::string resultText(const Json& result) {
    // The library's default handler throws on invalid UTF-8; the replacing one lets a result
    // always be written. Indent -1 puts it all on one line.
    return result.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json diagnostic(const char* severity, KeyPlace where, const std::string& message) {
    return Json{{"severity", severity},
                {"line", where.line},
                {"column", where.column},
                {"message", message}};
}

std::string refusalResult(const std::string& error, const std::string& sourceName) {
    Json json = result(2);
    json["diagnostics"].push_back(diagnostic("error", placeInMessage(error, sourceName), error));
    return resultText(json);
}

}  // namespace velkor::web

using namespace velkor::web;

extern "C" {

char* velkor_alloc(size_t size) {
    // malloc(0) may return null, so asking for at least one byte leaves null to mean only that the
    // allocation failed.
    return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

void velkor_free(char* buffer) {
    std::free(buffer);
}

int32_t velkor_run(const char* text, size_t size, const char* sourceName, int32_t flags) {
    using namespace velkor;
    using namespace velkor::sim;
    Session& s = session();
    // Cleared before reading, so that after a refused scenario velkor_redraw finds none and
    // returns 2 instead of drawing the earlier run.
    s = Session{};
    for (std::string& part : parts) {
        part.clear();
    }
    s.sourceName = sourceName;
    s.text.assign(text, size);
    ReadResult read = readScenarioText(s.text, s.sourceName);
    if (!read.scenario) {
        parts[kVelkorResult] = refusalResult(read.error, s.sourceName);
        return 2;
    }
    s.scenario = std::move(read.scenario);
    script::CallScript recording;
    RunOptions options;
    options.recording = (flags & kVelkorRecording) != 0 ? &recording : nullptr;
    options.keepSamples = false;
    const bool trace = (flags & kVelkorTrace) != 0;
    if (trace) {
        // The header goes in before the run, because the callback appends the rows while it runs.
        parts[kVelkorTraceCsv] = traceHeader();
    }
    s.positionChart.emplace(*s.scenario, ChartAxis::Position);
    s.timeChart.emplace(*s.scenario, ChartAxis::Time);
    // The callback is given soFar because s.record is assigned only once runScenario has returned.
    options.onSample = [&s, trace](const FrameSample& sample, const RunRecord& soFar) {
        ++s.frames;
        s.positionChart->add(sample, soFar);
        s.timeChart->add(sample, soFar);
        s.hover.add(sample);
        if (trace) {
            appendTraceRow(parts[kVelkorTraceCsv], sample);
        }
    };
    s.record = runScenario(*s.scenario, options);

    AccountOptions account;
    // Handles change only how the account is formatted, not the run itself.
    account.handles = (flags & kVelkorHandles) != 0;
    parts[kVelkorAccount] = formatAccount(*s.scenario, s.record, account);
    if ((flags & kVelkorRecording) != 0) {
        parts[kVelkorRecordingText] = script::callScriptText(recording);
    }
    Json json = result(0);
    addWarnings(json, s);
    json["frames"] = s.frames;
    if ((flags & kVelkorChart) != 0) {
        drawChartParts(s, (flags & kVelkorTimeAxis) != 0 ? ChartAxis::Time : ChartAxis::Position,
                       0.0, 0.0, 0.0, json);
    }
    parts[kVelkorResult] = resultText(json);
    return 0;
}

int32_t velkor_redraw(int32_t axis, double from, double to, double width) {
    using namespace velkor::sim;
    Session& s = session();
    // Emptied first, so that a redraw with no run behind it leaves no old chart to be read.
    parts[kVelkorChartSvg].clear();
    if (!s.scenario) {
        parts[kVelkorResult] = resultText(result(2));
        return 2;
    }
    Json json = result(0);
    json["frames"] = s.frames;
    // An axis other than 1 draws against position.
    drawChartParts(s, axis == 1 ? ChartAxis::Time : ChartAxis::Position, from, to, width, json);
    parts[kVelkorResult] = resultText(json);
    return 0;
}

const char* velkor_part(int32_t part) {
    Session& s = session();
    // Tested before the general range, since the samples' number lies within it but their data is
    // in the session's hover frames, not in parts.
    if (part == kVelkorSamples) {
        return reinterpret_cast<const char*>(s.hover.doubles().data());
    }
    return part >= 0 && part < kVelkorPartCount ? parts[part].data() : nullptr;
}

size_t velkor_part_size(int32_t part) {
    Session& s = session();
    if (part == kVelkorSamples) {
        // In bytes, not doubles: 100 frames of four doubles make 400 × 8 = 3200.
        return s.hover.doubles().size() * sizeof(double);
    }
    // An unknown part gives size 0 and a null pointer; a known but empty one also gives 0, but its
    // pointer is not null.
    return part >= 0 && part < kVelkorPartCount ? parts[part].size() : 0;
}
}
