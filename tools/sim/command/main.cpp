// velkor-sim [run] [SCENARIO] [--chart FILE.svg] [--chart-x position|time] [--from X] [--to X]
//            [--trace FILE.csv] [--record FILE.calls] [-q] [-v] [--every-event]
// velkor-sim check SCENARIO [--jobs N] [--report FILE.md|FILE.json] [--chart FILE.svg]
//            [--record-worst DIR]
//
// The table of commands: each command's options and logic live in a file of their own
// (run_command, check_command). run is also what velkor-sim does without a command.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "common/command_line.h"
#include "common/interrupt_cleanup.h"
#include "sim/check/sweep_workers.h"
#include "sim/command/check_command.h"
#include "sim/command/run_command.h"

using namespace velkor;
using namespace velkor::sim;

namespace {

// Every command's arguments; the run's twice, as velkor-sim without a command runs too.
struct Arguments {
    RunArguments plain;
    RunArguments run;
    CheckArguments check;
};

struct Command {
    const char* name;
    const char* summary;
    const char* exitCodes;
    void (*addOptions)(CLI::App& app, Arguments& arguments);
    int (*perform)(Arguments& arguments);
};

constexpr Command kCommands[] = {
    {"run",
     "Run the scenario once and tell what the protection did (what velkor-sim does without a "
     "command)",
     kRunExitCodes, [](CLI::App& app, Arguments& a) { addRunOptions(app, a.run); },
     [](Arguments& a) { return runCommand(a.run); }},
    {"check", "Check before a route ships whether its beacons protect every train and driver",
     kCheckExitCodes, [](CLI::App& app, Arguments& a) { addCheckOptions(app, a.check); },
     [](Arguments& a) { return checkCommand(a.check); }},
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // One of a check's worker processes, started by the check itself (not in --help).
    if (argc == 2 && std::string(argv[1]) == kSweepWorkerArgument) {
        return runSweepWorker();
    }
#endif
    // SIGINT and SIGTERM remove every temporary, worker and folder made (exit 128 + signal).
    cleanup::removeOnInterrupt();
    CLI::App app{
        "velkor-sim: drives the Velkor plug-in over a scripted route and tells, charts and "
        "records what it did (run, the default); or checks whether a route's beacons protect "
        "every train and driver (check). Without a scenario it runs the built-in demo; "
        "without --chart, --trace or --record the demo writes velkor-demo.svg and "
        "velkor-demo.csv into the current directory."};
    applyToolConventions(app, kToolName,
                         std::string("Exit codes of run, and of velkor-sim without a command:\n") +
                             kRunExitCodes + "\nExit codes of check:\n" + kCheckExitCodes);
    Arguments arguments;
    arguments.run.command = std::string(kToolName) + " run";
    addRunOptions(app, arguments.plain);

    CLI::App* commands[std::size(kCommands)];
    for (std::size_t c = 0; c < std::size(kCommands); ++c) {
        commands[c] = app.add_subcommand(kCommands[c].name, kCommands[c].summary);
        commands[c]->footer(std::string("Exit codes:\n") + kCommands[c].exitCodes);
        kCommands[c].addOptions(*commands[c], arguments);
    }
    app.require_subcommand(0, 1);

    if (const std::optional<int> stop =
            parseToolCommandLine(app, argc, argv, std::cout, std::cerr)) {
        return *stop;
    }
    for (std::size_t c = 0; c < std::size(kCommands); ++c) {
        if (commands[c]->parsed()) {
            return kCommands[c].perform(arguments);
        }
    }
    return runCommand(arguments.plain);
}
