// The trace: one CSV row per frame with everything the chart shows and the handles.
#pragma once

#include <string>

#include "sim/output_file.h"
#include "sim/run_record.h"

namespace velkor::sim {

class TraceWriter {
public:
    explicit TraceWriter(const std::string& path) : file_(path) {}

    // Creates the file's temporary and writes the header row.
    bool open();
    void write(const FrameSample& sample);
    // Puts the complete file in place.
    bool commit();
    const std::string& error() const { return file_.error(); }

private:
    void flushBuffer();

    OutputFile file_;
    std::string buffer_;
};

// The header row, and one sample as a row, each ended by a line feed.
std::string traceHeader();
void appendTraceRow(std::string& out, const FrameSample& sample);

}  // namespace velkor::sim
