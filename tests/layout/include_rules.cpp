/*
 * Turns a folder of source files into a graph of quoted includes and checks that graph against
 * tables of which folder may include which. Reading makes one key for each file, even one without
 * includes, so both checks take a key as proof that the file exists. Each check first judges the
 * direct includes, file by file in name order, and then walks the same graph for cycles, so cycle
 * lines come last. The rules for src/ and tools/ differ, but they share the folder lookup and the
 * cycle search.
 */
#include "layout/include_rules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace velkor::layout {

namespace {

namespace fs = std::filesystem;

// The headers of plugin/ that the devices and the settings build on.
const std::set<std::string> kBoundaryHeaders = {
    "plugin/host_records.h",
    "plugin/output_table.h",
    "plugin/train_state.h",
};

// Folders from which each folder may include every file.
const std::map<std::string, std::set<std::string>> kOpenFolders = {
    {"plugin", {"plugin", "pattern", "vigilance", "settings", "platform"}},
    {"pattern", {"pattern", "settings"}},
    {"vigilance", {"vigilance", "settings"}},
    {"settings", {"settings", "platform"}},
    {"platform", {"platform"}},
};

// A name without a slash comes back whole, because find gives npos: "beacon.h" yields "beacon.h",
// which is no folder of the table.
std::string folderOf(const std::string& file) {
    return file.substr(0, file.find('/'));
}

// The caller must have checked that file lies in a folder of kOpenFolders, since at() throws for
// any other. The included file may lie anywhere.
bool allowed(const std::string& file, const std::string& included) {
    const std::string from = folderOf(file);
    // This has to come before the folder table, which lets plugin/ include everything: judged
    // there, plugin/train_state.h could include plugin/frame_driver.h and pass it on to a device.
    if (kBoundaryHeaders.count(file) != 0) {
        return kBoundaryHeaders.count(included) != 0;
    }
    if (kOpenFolders.at(from).count(folderOf(included)) != 0) {
        return true;
    }
    return from != "platform" && kBoundaryHeaders.count(included) != 0;
}

// velkor-sim's rooms, in the order in which they may include each other.
const std::vector<std::string> kSimRooms = {"text", "scenario", "run", "show", "check", "command"};

// A tool file's place: "common", "replay", "beacon", "release", "web", or "sim/ROOM"; empty
// for none.
std::string toolPlace(const std::string& file) {
    const std::string folder = folderOf(file);
    if (folder == "common" || folder == "replay" || folder == "beacon" || folder == "release" ||
        folder == "web") {
        return folder;
    }
    if (folder == "sim") {
        // Cuts off "sim/". "sim/run/simulation.cpp" leaves "run/simulation.cpp" and so the room
        // "run"; "sim/helpers.h" leaves no second slash and gets no place.
        const std::string rest = file.substr(4);
        const std::string room = rest.substr(0, rest.find('/'));
        if (rest.find('/') != std::string::npos &&
            std::find(kSimRooms.begin(), kSimRooms.end(), room) != kSimRooms.end()) {
            return "sim/" + room;
        }
    }
    return "";
}

// The place must start with "sim/", which substr(4) removes: "sim/text" gives 0, "sim/run" gives
// 2.
std::size_t roomRank(const std::string& place) {
    return static_cast<std::size_t>(std::find(kSimRooms.begin(), kSimRooms.end(), place.substr(4)) -
                                    kSimRooms.begin());
}

// Whether a tool file in place may include a tool file in the place included.
bool toolAllowed(const std::string& place, const std::string& included) {
    // An included file outside the layout has an empty place, which matches nothing here or below,
    // so the include is refused.
    if (included == place || included == "common") {
        return true;
    }
    const bool toSim = included.rfind("sim/", 0) == 0;
    if (place.rfind("sim/", 0) == 0) {
        // An equal rank is the same room. sim/show (3) may include sim/run (2), but not the other
        // way round.
        return toSim && roomRank(included) <= roomRank(place);
    }
    if (place == "web") {
        return toSim && included != "sim/command";
    }
    return false;
}

// Depth-first search; a file met again while still open closes a cycle.
void findCycles(const IncludeGraph& graph, const std::string& file, std::vector<std::string>& open,
                std::set<std::string>& done, std::vector<std::string>& breaks) {
    // A finished file is not walked again, so a header reached by many paths costs one walk and
    // its cycles are not reported twice.
    if (done.count(file) != 0) {
        return;
    }
    const auto openAt = std::find(open.begin(), open.end(), file);
    if (openAt != open.end()) {
        std::string cycle;
        // With x, a and b open and a met again, the line reads "cycle: a -> b -> a"; x only leads
        // to the cycle and is left out.
        for (auto it = openAt; it != open.end(); ++it) {
            cycle += *it + " -> ";
        }
        breaks.push_back("cycle: " + cycle + file);
        return;
    }
    open.push_back(file);
    const auto found = graph.find(file);
    // A name that is no key, such as a src/ header in the tools' graph, has nothing to follow and
    // ends the path.
    if (found != graph.end()) {
        for (const std::string& included : found->second) {
            findCycles(graph, included, open, done, breaks);
        }
    }
    open.pop_back();
    done.insert(file);
}

}  // namespace

IncludeGraph readIncludeGraph(const std::string& sourceFolder) {
    static const std::regex kQuotedInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    IncludeGraph graph;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() ||
            (extension != ".h" && extension != ".cpp" && extension != ".in")) {
            continue;
        }
        // Keys must look like the text between the quotes, so they are relative to the folder and
        // use forward slashes on every platform.
        const std::string file = fs::relative(entry.path(), sourceFolder).generic_string();
        std::vector<std::string>& includes = graph[file];
        std::ifstream text(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(text, line)) {
            if (std::regex_search(line, match, kQuotedInclude)) {
                includes.push_back(match[1]);
            }
        }
    }
    return graph;
}

std::vector<std::string> includeRuleBreaks(const IncludeGraph& graph) {
    std::vector<std::string> breaks;
    for (const auto& [file, includes] : graph) {
        if (kOpenFolders.count(folderOf(file)) == 0) {
            breaks.push_back(file + ": in no folder of the layout");
            // Going on to the includes would make allowed() throw for this unknown folder.
            continue;
        }
        for (const std::string& included : includes) {
            if (graph.count(included) == 0) {
                breaks.push_back(file + " includes \"" + included + "\", which is no file of src/");
            } else if (!allowed(file, included)) {
                breaks.push_back(file + " includes \"" + included + "\" against the layout");
            }
        }
    }
    // Both are shared by all the starting files: done carries over, while open is empty again
    // after each walk.
    std::vector<std::string> open;
    std::set<std::string> done;
    for (const auto& [file, includes] : graph) {
        findCycles(graph, file, open, done, breaks);
    }
    return breaks;
}

std::vector<std::string> toolIncludeRuleBreaks(const IncludeGraph& tools,
                                               const IncludeGraph& source) {
    std::vector<std::string> breaks;
    for (const auto& [file, includes] : tools) {
        const std::string place = toolPlace(file);
        if (place.empty()) {
            breaks.push_back(file + ": in no folder of the layout");
            continue;
        }
        for (const std::string& included : includes) {
            // A header that the build writes from a template (project_version.h.in).
            const bool tool = tools.count(included) != 0 || tools.count(included + ".in") != 0;
            // An include found only in src/ passes without a layout check, since every tool may
            // use the plug-in's files.
            if (!tool && source.count(included) == 0) {
                breaks.push_back(file + " includes \"" + included +
                                 "\", which is no file of tools/ or src/");
            } else if (tool && !toolAllowed(place, toolPlace(included))) {
                breaks.push_back(file + " includes \"" + included + "\" against the layout");
            }
        }
    }
    std::vector<std::string> open;
    std::set<std::string> done;
    for (const auto& [file, includes] : tools) {
        findCycles(tools, file, open, done, breaks);
    }
    return breaks;
}

}  // namespace velkor::layout
