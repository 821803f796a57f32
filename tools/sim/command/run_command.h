// velkor-sim run SCENARIO [--chart FILE.svg] [--chart-x position|time] [--from X] [--to X]
//                [--trace FILE.csv] [--record FILE.calls] [-q] [-v] [--every-event]
//
// Drives the plug-in over the scenario's route and prints an account of the run (what
// velkor-sim does without a command, too). Without a scenario it runs the built-in demo, and
// without any output asked for it writes the demo's chart and trace into the current
// directory.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "sim/command/command_support.h"

namespace velkor::sim {

inline constexpr const char* kRunExitCodes =
    "  0  the run is done, and every output written\n"
    "  1  an output could not be written; no output file was changed\n"
    "  2  bad input: the command line or the scenario; nothing ran";

// What a run is asked for, from either the run command or velkor-sim without a command.
struct RunArguments {
    std::string command = kToolName;  // before every message: "velkor-sim run" for the command
    std::string scenarioPath;
    std::string chart;
    std::string axis;
    std::string trace;
    std::string record;
    double from = 0.0;
    double to = 0.0;
    bool quiet = false;
    bool handles = false;
    bool everyEvent = false;
    const CLI::Option* chartOption = nullptr;
    const CLI::Option* axisOption = nullptr;
    const CLI::Option* traceOption = nullptr;
    const CLI::Option* recordOption = nullptr;
    const CLI::Option* fromOption = nullptr;
    const CLI::Option* toOption = nullptr;
};

// The run's options, on velkor-sim itself or on its run command.
void addRunOptions(CLI::App& app, RunArguments& a);

int runCommand(const RunArguments& a);

}  // namespace velkor::sim
