// The plug-in's include graph follows the layout's rules (layout/include_rules.h), and the
// check finds each kind of break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/include_rules.h"

namespace velkor::layout {
namespace {

// An empty graph breaks no rule, so the size and one known file are checked first; otherwise a
// wrong folder could pass unnoticed.
TEST(IncludeRules, TheSourceTreeKeepsThem) {
    const IncludeGraph graph = readIncludeGraph(VELKOR_SOURCE_FOLDER);
    ASSERT_GT(graph.size(), 20u) << "the source folder was not read";
    ASSERT_TRUE(graph.count("plugin/exports.cpp"));
    EXPECT_EQ(includeRuleBreaks(graph), std::vector<std::string>{});
}

// A small tree that keeps every rule, and one include more that breaks one.
struct Plant {
    const char* what;
    const char* file;
    const char* included;
    const char* expected;  // the start of the report
};

// Holds all three boundary headers and files of every folder, joined by includes that the layout
// permits. Each call builds a new map, so a test can change its copy freely.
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
    // The untouched tree must give no report, so that what is found below comes from the planted
    // include.
    EXPECT_EQ(includeRuleBreaks(goodTree()), std::vector<std::string>{});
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
        IncludeGraph graph = goodTree();
        // Every plant names a file already in the tree, so this lengthens its list and adds no new
        // file to the map.
        graph[plant.file].push_back(plant.included);
        const std::vector<std::string> breaks = includeRuleBreaks(graph);
        // Exactly one report is wanted: a plant against the layout must not close a cycle as well,
        // and a cycle must use includes that the layout allows.
        ASSERT_EQ(breaks.size(), 1u) << plant.what;
        // rfind from position 0 can match only at the start, so 0 means "begins with". The cycle
        // plants give only "cycle: ", as the files listed after it depend on where the search
        // enters the cycle.
        EXPECT_EQ(breaks[0].rfind(plant.expected, 0), 0u) << plant.what << ": " << breaks[0];
    }
}

TEST(IncludeRules, AFileOutsideTheFoldersIsNamed) {
    IncludeGraph graph = goodTree();
    // The file has no includes, yet it is reported, because the folder test runs before the
    // includes are looked at.
    graph["util/helpers.h"] = {};
    EXPECT_EQ(includeRuleBreaks(graph),
              std::vector<std::string>{"util/helpers.h: in no folder of the layout"});
}

}  // namespace
}  // namespace velkor::layout
