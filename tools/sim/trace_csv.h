// The trace: one CSV row per frame with everything the chart shows and the handles.
#pragma once

#include <string>

#include "sim/output_file.h"
#include "sim/run_record.h"

namespace velkor::sim {

// Writes the rows into an output file opened by its owner, which also puts it in place.
class TraceWriter {
public:
    explicit TraceWriter(OutputFile& file) : file_(file) {}

    // Starts with the header row.
    void open();
    void write(const FrameSample& sample);
    // Writes out the rows still held.
    void flush();

private:
    OutputFile& file_;
    std::string buffer_;
};

// The header row, and one sample as a row, each ended by a line feed.
std::string traceHeader();
void appendTraceRow(std::string& out, const FrameSample& sample);

}  // namespace velkor::sim
