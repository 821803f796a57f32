// Transcript lines: what a build of the plug-in answered to a call script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/call_script.h"
#include "common/host_arrays.h"
#include "plugin/entry_points.h"

namespace velkor::script {

// "E BRAKE POWER REVERSER CONSTANTSPEED | P i=v ... | S i=v ..."
std::string formatElapseLine(const HandleCommand& command, const int32_t* panel,
                             const int32_t* sound);

// Makes the calls of the script, in order, and returns one transcript line for each call
// that returns something.
std::vector<std::string> replayCalls(const EntryPoints& plugin, const CallScript& script);

// "NAME absent", or "NAME" and a "| TEXT" line per line of the file.
std::vector<std::string> settingsFileLines(const std::string& name, const std::string& path);

}  // namespace velkor::script
