// Transcript lines: what a build of the plug-in answered to a call script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/call_script.h"
#include "common/plugin_library.h"
#include "plugin/host_interface.h"

namespace velkor::script {

// Every panel and sound entry starts each Elapse holding this value; entries that no
// longer hold it are the ones the plug-in wrote.
inline constexpr int32_t kArraySentinel = 1515870810;
inline constexpr int kArrayEntries = 256;

// "E BRAKE POWER REVERSER CONSTANTSPEED | P i=v ... | S i=v ..."
std::string formatElapseLine(const HandleCommand& command, const int32_t* panel,
                             const int32_t* sound);

// Makes the calls of the script, in order, and returns one transcript line for each call
// that returns something.
std::vector<std::string> replayCalls(const host::EntryPoints& plugin, const CallScript& script);

// "NAME absent", or "NAME" and a "| TEXT" line per line of the file.
std::vector<std::string> settingsFileLines(const std::string& name, const std::string& path);

}  // namespace velkor::script
