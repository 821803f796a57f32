/*
 * Settles which outputs a run writes and refuses unusable names before any file is made.
 * settleOutputs fills in the demo's defaults, gathers the requested files with their option names
 * and hands them to refuseOutputNames, which checks each name alone, then against the earlier
 * outputs and the scenario. Refusals travel back as message text, an empty string meaning that all
 * is well. The disk is only looked at, so what is found holds for the moment of the check.
 */
#include "sim/command/output_options.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace velkor::sim {

namespace fs = std::filesystem;

namespace {

// "runs//" as "runs": the folder itself, not an empty name in it.
fs::path withoutEndSlashes(std::string path) {
    // Stops at one character, so that "/" stays the root instead of becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The file a path names, for telling two spellings of one file apart from two files.
fs::path fileOf(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path;
    }
    // The weak form also resolves a path whose last parts do not exist yet, as an output's often
    // do not.
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Equal paths settle it even for files not made yet. equivalent() adds hard links, two names
    // for one file, and gives false on an error.
    return fileOf(a) == fileOf(b) || fs::equivalent(a, b, error);
}

std::string refuseName(const NamedOutput& output) {
    const std::string& path = output.path;
    const std::string given = std::string(output.option) + " " + path;
    const char* kind = output.folder ? "folder name" : "file name";
    if (path.empty()) {
        return std::string(output.option) + ": the " + kind + " is empty";
    }
    if (path == "-") {
        return given + ": outputs go to files only, not to the standard output; give a " + kind +
               " (./- for one named -)";
    }
    std::error_code error;
    if (output.folder) {
        // The slashes go first because "runs/" does not resolve when runs is a plain file, and the
        // clash would go unnoticed.
        if (const fs::path bare = withoutEndSlashes(path);
            fs::exists(bare, error) && !fs::is_directory(bare, error)) {
            return given + ": is a file; give a folder";
        }
    } else if (path.back() == '/' || fs::is_directory(path, error)) {
        return given + ": is a folder; give a file name";
    }
    if (const fs::path folder = folderOf(path); !fs::is_directory(folder, error)) {
        return given + ": there is no folder " + folder.string() + " to " +
               (output.folder ? "make it in" : "write it in") + "; make it first";
    }
    return {};
}

}  // namespace

fs::path folderOf(const std::string& path) {
    // "runs/out/" gives "runs"; with its end slash kept, parent_path() would give "runs/out", the
    // folder still to be made. A bare "a.svg" has no parent and gives ".".
    const fs::path parent = withoutEndSlashes(path).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string settleOutputs(OutputRequest& request, const std::string& scenarioPath) {
    if (request.chartAxis && !request.chart) {
        return "--chart-x needs --chart: it sets the horizontal axis of the chart";
    }
    // Set before the list is built, so the demo's names are checked like given ones. A demo asked
    // only for --record gets neither default.
    if (scenarioPath.empty() && !request.anyFile()) {
        request.chart = "velkor-demo.svg";
        request.trace = "velkor-demo.csv";
    }
    std::vector<NamedOutput> outputs;
    if (request.chart) {
        outputs.push_back({"--chart", *request.chart});
    }
    if (request.trace) {
        outputs.push_back({"--trace", *request.trace});
    }
    if (request.record) {
        outputs.push_back({"--record", *request.record});
    }
    return refuseOutputNames(outputs, scenarioPath);
}

std::string refuseOutputNames(const std::vector<NamedOutput>& outputs,
                              const std::string& scenarioPath) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (std::string refusal = refuseName(outputs[i]); !refusal.empty()) {
            return refusal;
        }
        // Looking only at earlier outputs meets each pair once and never compares an output with
        // itself.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(outputs[j].path, outputs[i].path)) {
                return std::string(outputs[j].option) + " and " + outputs[i].option +
                       " name the same file " + outputs[i].path + "; give each its own";
            }
        }
        // A scenario of "-" is the standard input, so there is no file to overwrite.
        if (!scenarioPath.empty() && scenarioPath != "-" &&
            sameFile(scenarioPath, outputs[i].path)) {
            return std::string(outputs[i].option) + " " + outputs[i].path +
                   " names the scenario file, which it would overwrite";
        }
    }
    return {};
}

}  // namespace velkor::sim
