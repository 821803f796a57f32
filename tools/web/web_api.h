// The web page's way into velkor-sim's code, compiled to WebAssembly (and natively, for the
// tests and the timing). The page writes a scenario's text into a buffer of the module,
// runs it, and reads back the parts it asked for; each part stays valid until the next
// run or redraw. One module instance runs one scenario at a time, as the plug-in's state
// is the instance's own.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// What a run makes besides its result and account.
enum VelkorRunFlags : int32_t {
    kVelkorChart = 1,      // the chart SVG, its scale and the track items' places
    kVelkorTrace = 2,      // the trace CSV
    kVelkorRecording = 4,  // the recording, a call script
    kVelkorHandles = 8,    // the account tells every handle move too (velkor-sim -v)
    kVelkorTimeAxis = 16,  // the chart against time of day, not position
};

enum VelkorPart : int32_t {
    kVelkorResult = 0,         // JSON: status, diagnostics, chart scale, track item places
    kVelkorAccount = 1,        // the account, as velkor-sim prints it
    kVelkorChartSvg = 2,       // as velkor-sim --chart writes it
    kVelkorTraceCsv = 3,       // as velkor-sim --trace writes it
    kVelkorRecordingText = 4,  // as velkor-sim --record writes it
    kVelkorSamples = 5,        // per frame four doubles: position m, time ms, speed km/h, permitted
    kVelkorCheckResults = 6,   // the runs' results as bytes: per run a 4-byte little-endian
                               // length, then the result
    kVelkorReportText = 7,     // the check's report as velkor-sim check prints it
    kVelkorReportMarkdown = 8,  // as velkor-sim check --report FILE.md writes it
    kVelkorReportJson = 9,      // as velkor-sim check --report FILE.json writes it
    kVelkorEnvelopeSvg = 10,    // as velkor-sim check --chart writes it
    kVelkorPartCount = 11,
};

// A buffer for the scenario's text, and its release.
char* velkor_alloc(size_t size);
void velkor_free(char* buffer);

// Reads and runs a scenario text (size bytes of UTF-8) named sourceName (a terminated
// string, shown in messages). 0 when it ran, 2 when the scenario was refused; the result
// part says why, with line and column.
int32_t velkor_run(const char* text, size_t size, const char* sourceName, int32_t flags);

// Draws the last run's chart again, against position (axis 0) or time (axis 1), over the
// stretch from to to (in m or ms of the day) or all of it when from is not below to, width
// wide in the picture's units (the page draws it as wide as it shows it, so that its text
// keeps its size), or as wide as velkor-sim draws it when width is 0.
// 0 when drawn, 2 when there is no run to draw.
int32_t velkor_redraw(int32_t axis, double from, double to, double width);

// The check, in three steps, so that a page can spread its runs over several module
// instances (each one a worker) and gather them in one; however they are spread, the report
// is velkor-sim check's.
//
// Reads the scenario and plans the check's grid: 0, with the number of runs and the grid in
// words in the result part ({"status":0,"runs":N,"grid":"…"}), or 2 when refused (the
// result part as velkor_run's).
int32_t velkor_check_plan(const char* text, size_t size, const char* sourceName);

// Runs count runs of the planned grid from first on, and gives their results in the check
// results part. 0, or 2 without a plan or for runs outside the grid.
int32_t velkor_check_runs(uint32_t first, uint32_t count);

// From the results of every run of the plan, as velkor_check_runs gave them, joined in run
// order: the findings in the result part (diagnostics with severity, line and column, and
// the numbers of errors, warnings and notes), the report as text, Markdown and JSON, and the
// envelope chart. 0; 2 when the results are not those of the plan; 3 when the check could
// not be made (the result part's failure says why).
int32_t velkor_check_report(const char* results, size_t size);

// A part of the last call, and its size in bytes.
const char* velkor_part(int32_t part);
size_t velkor_part_size(int32_t part);
}
