// What velkor-sim is asked to write, and the checks made on it before anything runs: every
// output needs a file name of its own, in a folder that is there, which is neither a folder
// nor the scenario, and --chart-x goes only with --chart.
#pragma once

#include <filesystem>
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

// An output file, or a folder of outputs, as the command line names it.
struct NamedOutput {
    const char* option;  // "--chart"
    std::string path;
    bool folder = false;  // a folder the outputs go into, made when it is not there
};

// Why these outputs cannot be written as named (an empty name, "-", a folder for a file or
// a file for a folder, a folder to write in that is not there, two options naming one file,
// one naming the scenario file), or empty when they can. Nothing is made.
std::string refuseOutputNames(const std::vector<NamedOutput>& outputs,
                              const std::string& scenarioPath);

// The folder an output is made in: the one its path names, or the current one.
std::filesystem::path folderOf(const std::string& path);

// Checks the outputs asked for, before anything runs, and settles what is written: for
// the built-in demo (no scenarioPath) asked for no output, its chart and trace in the
// current folder. Returns why the outputs cannot be written as asked, or empty when they
// can. scenarioPath is the scenario file read for the run.
std::string settleOutputs(OutputRequest& request, const std::string& scenarioPath);

}  // namespace velkor::sim
