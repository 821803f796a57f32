// What velkor-sim is asked to write, and the checks made on it before anything runs: every
// output needs a file name of its own, which is neither a folder nor the scenario, and
// --chart-x goes only with --chart.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velkor::sim {

struct OutputRequest {
    std::optional<std::string> chart;      // --chart FILE.svg
    std::optional<std::string> chartAxis;  // --chart-x position|time
    std::optional<std::string> trace;      // --trace FILE.csv
    std::optional<std::string> record;     // --record FILE.calls

    bool anyFile() const { return chart || trace || record; }
};

// An output file as the command line names it.
struct NamedOutput {
    const char* option;  // "--chart"
    std::string path;
};

// Why these outputs cannot be written as named (an empty name, "-", a folder, two options
// naming one file, one naming the scenario file), or empty when they can.
std::string refuseOutputNames(const std::vector<NamedOutput>& outputs,
                              const std::string& scenarioPath);

// Checks the outputs asked for, before anything runs, and settles what is written: for
// the built-in demo (no scenarioPath) asked for no output, its chart and trace in the
// current folder. Returns why the outputs cannot be written as asked, or empty when they
// can. scenarioPath is the scenario file read for the run.
std::string settleOutputs(OutputRequest& request, const std::string& scenarioPath);

}  // namespace velkor::sim
