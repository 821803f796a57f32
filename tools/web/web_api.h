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
    kVelkorPartCount = 6,
};

// A buffer for the scenario's text, and its release.
char* velkor_alloc(size_t size);
void velkor_free(char* buffer);

// Reads and runs a scenario text (size bytes of UTF-8) named sourceName (a terminated
// string, shown in messages). 0 when it ran, 2 when the scenario was refused; the result
// part says why, with line and column.
int32_t velkor_run(const char* text, size_t size, const char* sourceName, int32_t flags);

// Draws the last run's chart again, against position (axis 0) or time (axis 1), over the
// stretch from to to (in m or ms of the day) or all of it when from is not below to.
// 0 when drawn, 2 when there is no run to draw.
int32_t velkor_redraw(int32_t axis, double from, double to);

// A part of the last run or redraw, and its size in bytes.
const char* velkor_part(int32_t part);
size_t velkor_part_size(int32_t part);
}
