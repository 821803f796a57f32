// `velkor-sim check`: the placement findings, the sweep over the grid on forked workers, the
// report on standard output and, when asked, as Markdown or JSON, the envelope chart and the
// worst runs as call scripts. Exit codes: 0 no error-level finding, 1 at least one, 2 the
// check could not be made (bad input, an output not written, a run that crashed or hung).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velkor::sim {

inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFoundErrors = 1;
inline constexpr int kCheckNotMade = 2;

inline constexpr const char* kCheckExitCodes =
    "  0  no error-level finding\n"
    "  1  at least one error-level finding\n"
    "  2  the check could not be made: bad input, an output not written, a run that crashed "
    "or hung";

// The most workers --jobs may ask for.
inline constexpr int kMostJobs = 64;
// The range of --hang-after, in seconds.
inline constexpr double kLeastHangAfter = 1.0;
inline constexpr double kMostHangAfter = 3600.0;

struct CheckOptions {
    std::string scenarioPath;
    std::optional<int> jobs;               // workers; one per core when not given
    std::optional<double> hangAfter;       // s of simulated time standing; kStallSeconds
    std::vector<std::string> reportPaths;  // .md or .json, one of each at most
    std::optional<std::string> chartPath;  // the envelope chart, SVG
    std::optional<std::string> recordDir;  // the worst runs as call scripts
    bool fix = false;                      // the scenario written back with beacons moved
    std::optional<std::string> fixTo;      // the fixed scenario written here instead
    std::optional<std::size_t> showRun;    // only this run (from 1): its account and chart
};

int runCheckCommand(const CheckOptions& options, std::FILE* out, std::FILE* err);

// What the command line gives the check, before it is settled into CheckOptions.
struct CheckArguments {
    CheckOptions options;
    int jobs = 0;
    double hangAfter = 0.0;
    std::vector<std::string> reports;
    std::string chart;
    std::string recordDir;
    std::string fixTo;
    std::size_t showRun = 0;
    const CLI::Option* jobsOption = nullptr;
    const CLI::Option* hangOption = nullptr;
    CLI::Option* reportOption = nullptr;
    const CLI::Option* chartOption = nullptr;
    CLI::Option* recordOption = nullptr;
    CLI::Option* fixToOption = nullptr;
    const CLI::Option* showRunOption = nullptr;
};

void addCheckOptions(CLI::App& app, CheckArguments& a);

// The check as the command line asked for it, the standard output checked at the end.
int checkCommand(CheckArguments& a);

}  // namespace velkor::sim
