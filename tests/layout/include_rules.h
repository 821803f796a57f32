// The rules of the plug-in's include graph, over the files of src/ and their quoted
// includes:
//   - every quoted include names a file of src/, by its folder ("pattern/beacon.h");
//   - plugin/ holds the entry points and the frame driver and may include every folder;
//   - the devices (pattern/, vigilance/) include their own folder, settings/ and, from
//     plugin/, only its boundary headers; neither device includes the other;
//   - settings/ includes its own folder, platform/ and the boundary headers;
//   - platform/ wraps the operating system and includes only its own folder;
//   - a boundary header includes only boundary headers, so nothing reaches a device
//     through one;
//   - no file reaches itself through its includes.
//
// And of the tools' include graph, over the files of tools/ (quoted includes name a file of
// tools/ or of src/):
//   - common/ holds what every tool shares and includes only itself and src/;
//   - replay/, beacon/ and release/ include their own folder, common/ and src/;
//   - velkor-sim's rooms come in one order, text/ < scenario/ < run/ < show/ < check/ <
//     command/, and a file of one room includes only its own room and those before it, with
//     common/ and src/ (so a run tells what happened without knowing who shows it);
//   - web/ reaches velkor-sim through its rooms up to check/, never its command line;
//   - no file reaches itself through its includes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velkor::layout {

// File ("plugin/exports.cpp") to the quoted includes it names, in order.
using IncludeGraph = std::map<std::string, std::vector<std::string>>;

// The quoted includes of every file under the source folder.
IncludeGraph readIncludeGraph(const std::string& sourceFolder);

// One line for each include that breaks a rule and each cycle; none when all hold.
std::vector<std::string> includeRuleBreaks(const IncludeGraph& graph);

// The same for the tools' graph; source is the plug-in's graph, which the tools may include.
std::vector<std::string> toolIncludeRuleBreaks(const IncludeGraph& tools,
                                               const IncludeGraph& source);

}  // namespace velkor::layout
