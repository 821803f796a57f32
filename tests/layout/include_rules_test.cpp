// The plug-in's include graph follows the layout's rules (layout/include_rules.h), and the
// check finds each kind of break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/include_rules.h"

namespace velkor::layout {
namespace {

TEST(IncludeRules, TheSourceTreeKeepsThem) {
    const IncludeGraph graph = readIncludeGraph(VELKOR_SOURCE_FOLDER);
    // An unread folder gives an empty graph, which breaks no rule, so without this guard the
    // comparison below would pass on nothing.
    ASSERT_GT(graph.size(), 20u) << "the source folder was not read";
    ASSERT_TRUE(graph.count("plugin/exports.cpp"));
    EXPECT_EQ(includeRuleBreaks(graph), std::vector<std::string>{});
}

// A small tree that keeps every rule, and one include more that breaks one.
struct Plant {
    // Printed only when the plant's test fails, to tell which row it was.
    const char* what;
    const char* file;
    const char* included;
    // A start is enough because a cycle's line goes on with its path, which depends on where the
    // walk entered it.
    const char* expected;  // the start of the report
};

// Every file named as an include is also a key here; a missing one would count as a break of its
// own and spoil the counts in the tests.
IncludeGraph goodTree() {
    return {
        {"plugin/exports.cpp", {"plugin/frame_driver.h", "pattern/beacon.h"}},
        {"plugin/frame_driver.h", {"plugin/host_records.h"}},
        {"plugin/host_records.h", {}},
        {"plugin/output_table.h", {"plugin/host_records.h"}},
        {"plugin/train_state.h", {}},
        {"pattern/beacon.h", {"plugin/host_records.h"}},
        {"pattern/pattern_state.h", {"plugin/host_records.h", "settings/settings.h"}},
        {"vigilance/eb_device.h", {"plugin/output_table.h", "plugin/train_state.h"}},
        {"settings/settings.h", {}},
        {"settings/settings_file.cpp", {"settings/settings.h", "platform/profile.h"}},
        {"platform/profile.h", {}},
        {"platform/profile_posix.cpp", {"platform/profile.h"}},
    };
}

TEST(IncludeRules, TheCheckFindsEachKindOfBreak) {
    // The bare tree must come out without a break, so that whatever is reported below is due to
    // the plant.
    EXPECT_EQ(includeRuleBreaks(goodTree()), std::vector<std::string>{});
    // The two cycle rows use includes that the folder rules allow, so only the cycle search can
    // find them. With plugin/output_table.h added to plugin/host_records.h, the walk starts at
    // pattern/beacon.h and reports "cycle: plugin/host_records.h -> plugin/output_table.h ->
    // plugin/host_records.h".
    const Plant plants[] = {
        {"a device reaching the frame driver", "pattern/beacon.h", "plugin/frame_driver.h",
         "pattern/beacon.h includes \"plugin/frame_driver.h\" against the layout"},
        {"a device reaching the exports", "vigilance/eb_device.h", "plugin/exports.cpp",
         "vigilance/eb_device.h includes \"plugin/exports.cpp\" against the layout"},
        {"one device reaching the other's state", "vigilance/eb_device.h",
         "pattern/pattern_state.h",
         "vigilance/eb_device.h includes \"pattern/pattern_state.h\" against the layout"},
        {"settings reaching a device", "settings/settings.h", "pattern/beacon.h",
         "settings/settings.h includes \"pattern/beacon.h\" against the layout"},
        {"platform reaching the settings", "platform/profile_posix.cpp", "settings/settings.h",
         "platform/profile_posix.cpp includes \"settings/settings.h\" against the layout"},
        {"platform reaching a boundary header", "platform/profile.h", "plugin/host_records.h",
         "platform/profile.h includes \"plugin/host_records.h\" against the layout"},
        {"a boundary header passing the frame driver on", "plugin/train_state.h",
         "plugin/frame_driver.h",
         "plugin/train_state.h includes \"plugin/frame_driver.h\" against the layout"},
        {"an include that names no file", "plugin/exports.cpp", "beacon.h",
         "plugin/exports.cpp includes \"beacon.h\", which is no file of src/"},
        {"a cycle", "plugin/host_records.h", "plugin/output_table.h", "cycle: "},
        {"a cycle of one file", "settings/settings.h", "settings/settings.h", "cycle: "},
    };
    for (const Plant& plant : plants) {
        // A fresh tree for each plant keeps one row's break out of the next.
        IncludeGraph graph = goodTree();
        graph[plant.file].push_back(plant.included);
        const std::vector<std::string> breaks = includeRuleBreaks(graph);
        // Exactly one: a row that breaks a folder rule must not close a cycle as well, or this
        // count becomes two. Keep that in mind when adding a row.
        ASSERT_EQ(breaks.size(), 1u) << plant.what;
        EXPECT_EQ(breaks[0].rfind(plant.expected, 0), 0u) << plant.what << ": " << breaks[0];
    }
}

TEST(IncludeRules, AFileOutsideTheFoldersIsNamed) {
    IncludeGraph graph = goodTree();
    // The entry has no includes, so the file's own place is all there is to report, and it is
    // reported even though nothing includes the file.
    graph["util/helpers.h"] = {};
    EXPECT_EQ(includeRuleBreaks(graph),
              std::vector<std::string>{"util/helpers.h: in no folder of the layout"});
}

TEST(ToolIncludeRules, TheToolsTreeKeepsThem) {
    const IncludeGraph tools = readIncludeGraph(VELKOR_TOOLS_FOLDER);
    // As with the source tree, a graph that was not read would pass without testing anything. The
    // key also shows that names start below the tools folder.
    ASSERT_TRUE(tools.count("sim/run/simulation.cpp")) << "the tools folder was not read";
    // The source graph is needed too, because an include that names a file of src/ would otherwise
    // be reported as naming no file.
    EXPECT_EQ(toolIncludeRuleBreaks(tools, readIncludeGraph(VELKOR_SOURCE_FOLDER)),
              std::vector<std::string>{});
}

// A small tools tree that keeps every rule; each plant adds one include that breaks one.
IncludeGraph goodTools() {
    // Two includes here are not keys of this tree. "common/project_version.h" is found through its
    // template, the key with ".in" added, and "plugin/host_records.h" must come from the source
    // graph that each test passes along.
    return {
        {"common/call_script.h", {"plugin/host_records.h"}},
        {"common/project_version.h.in", {}},
        {"replay/main.cpp", {"common/call_script.h", "common/project_version.h"}},
        {"sim/text/clock_text.h", {}},
        {"sim/scenario/scenario.h", {"sim/text/clock_text.h"}},
        {"sim/run/simulation.h", {"sim/scenario/scenario.h", "common/call_script.h"}},
        {"sim/show/account.h", {"sim/run/simulation.h"}},
        {"sim/check/grid_run.h", {"sim/run/simulation.h", "sim/show/account.h"}},
        {"sim/command/main.cpp", {"sim/check/grid_run.h"}},
        {"web/web_api.cpp", {"sim/check/grid_run.h", "sim/show/account.h"}},
    };
}

TEST(ToolIncludeRules, TheCheckFindsEachKindOfBreak) {
    // One file is enough, as it is the only src/ header that the small tools tree includes.
    const IncludeGraph source = {{"plugin/host_records.h", {}}};
    EXPECT_EQ(toolIncludeRuleBreaks(goodTools(), source), std::vector<std::string>{});
    const Plant plants[] = {
        {"a run reaching what shows it", "sim/run/simulation.h", "sim/show/account.h",
         "sim/run/simulation.h includes \"sim/show/account.h\" against the layout"},
        {"the scenario reaching the check", "sim/scenario/scenario.h", "sim/check/grid_run.h",
         "sim/scenario/scenario.h includes \"sim/check/grid_run.h\" against the layout"},
        {"the check reaching the command line", "sim/check/grid_run.h", "sim/command/main.cpp",
         "sim/check/grid_run.h includes \"sim/command/main.cpp\" against the layout"},
        {"the shared code reaching a tool", "common/call_script.h", "sim/text/clock_text.h",
         "common/call_script.h includes \"sim/text/clock_text.h\" against the layout"},
        {"the page reaching the command line", "web/web_api.cpp", "sim/command/main.cpp",
         "web/web_api.cpp includes \"sim/command/main.cpp\" against the layout"},
        {"velkor-sim reaching the page", "sim/check/grid_run.h", "web/web_api.cpp",
         "sim/check/grid_run.h includes \"web/web_api.cpp\" against the layout"},
        {"an include that names no file", "replay/main.cpp", "replay/missing.h",
         "replay/main.cpp includes \"replay/missing.h\", which is no file of tools/ or src/"},
        {"a cycle of one file", "sim/run/simulation.h", "sim/run/simulation.h", "cycle: "},
    };
    for (const Plant& plant : plants) {
        IncludeGraph graph = goodTools();
        graph[plant.file].push_back(plant.included);
        const std::vector<std::string> breaks = toolIncludeRuleBreaks(graph, source);
        // At least one, not exactly one, because some plants also close a cycle:
        // sim/show/account.h already includes sim/run/simulation.h, so the first row gives a
        // layout line and a cycle line.
        ASSERT_GE(breaks.size(), 1u) << plant.what;
        // The layout line is the first even then, since direct includes are judged before the
        // cycle walk. For the self-include, which stays within its room, the cycle line is the
        // only one.
        EXPECT_EQ(breaks[0].rfind(plant.expected, 0), 0u) << plant.what << ": " << breaks[0];
    }
}

TEST(ToolIncludeRules, AFileOutsideTheRoomsIsNamed) {
    IncludeGraph graph = goodTools();
    // The folder sim/ alone is not a place: a file must lie in one of its rooms. This one sits
    // beside them, so its place is empty, and with no includes it gives just the one line.
    graph["sim/helpers.h"] = {};
    EXPECT_EQ(toolIncludeRuleBreaks(graph, {{"plugin/host_records.h", {}}}),
              std::vector<std::string>{"sim/helpers.h: in no folder of the layout"});
}

}  // namespace
}  // namespace velkor::layout
