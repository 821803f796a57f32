// velkor-beacon: explains and forms the optional values of type-27 beacons.
#include <iostream>

#include "beacon_command.h"

int main(int argc, char** argv) {
    velkor::beacon_tool::BeaconCommand command;
    return command.run(argc, argv, std::cout, std::cerr);
}
