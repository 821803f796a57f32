// The trace: one CSV row per frame with everything the chart shows and the handles.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sim/run/run_record.h"

namespace velkor::sim {

// Writes the rows, a block at a time, to where its owner sends them (an output file, which
// the owner also puts in place).
class TraceWriter {
public:
    using Sink = std::function<void(std::string_view rows)>;
    explicit TraceWriter(Sink sink) : sink_(std::move(sink)) {}

    // Starts with the header row.
    void open();
    void write(const FrameSample& sample);
    // Writes out the rows still held.
    void flush();

private:
    Sink sink_;
    std::string buffer_;
};

// The header row, and one sample as a row, each ended by a line feed.
std::string traceHeader();
void appendTraceRow(std::string& out, const FrameSample& sample);

}  // namespace velkor::sim
