// velkor-beacon: explains and forms the optional values of type-27 beacons.
#include <iostream>

#include "beacon/beacon_command.h"
#include "common/exit_codes.h"
#include "common/standard_output.h"

int main(int argc, char** argv) {
    velkor::beacon_tool::BeaconCommand command;
    const int status = command.run(argc, argv, std::cout, std::cerr);
    // Checked after run() has written its answer, since output can still fail late. Such a failure
    // replaces whatever status run() returned, so a lost answer is not reported as success.
    const std::string failure = velkor::finishStandardOutput();
    if (!failure.empty()) {
        std::cerr << "velkor-beacon: cannot write the answer to the standard output: " << failure
                  << "\n";
        return velkor::kExitNotWritten;
    }
    return status;
}
