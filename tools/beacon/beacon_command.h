// velkor-beacon's command line: decode explains an optional value of a type-27 beacon,
// encode forms one for a kind of beacon or says why it cannot be formed.
#pragma once

#include <iosfwd>
#include <memory>

#include "common/exit_codes.h"

namespace velkor::beacon_tool {

// Exit code for a value that cannot be coded and for a command line that cannot be read.
inline constexpr int kExitRefused = kExitBadInput;

// The command line, set up once and run for any number of argument lists.
class BeaconCommand {
public:
    BeaconCommand();
    ~BeaconCommand();
    BeaconCommand(const BeaconCommand&) = delete;
    BeaconCommand& operator=(const BeaconCommand&) = delete;

    // Runs velkor-beacon with argv (argv[0] is the program). Results, --help and --version
    // go to out, refusals and usage errors to err. Returns the exit code: 0, or
    // kExitRefused.
    int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace velkor::beacon_tool
