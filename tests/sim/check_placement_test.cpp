// Placement findings: a table of routes, each the well-placed route with one misplacement,
// each flagged with the right finding at the right line; and the well-placed route with
// none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "beacon/beacon_place.h"
#include "check_support.h"
#include "sim/check/placement.h"
#include "sim/check/route_features.h"

namespace velkor::sim {
namespace {

using testing::findingsText;
using testing::lineOf;
using testing::readRoute;
using testing::replaced;
using testing::wellLaidLine;
using testing::wellPlacedRoute;

// One misplacement: the lines changed, the finding, its severity, and where it points: the
// line of the table or key that holds the marker text (0: no line).
struct Misplacement {
    const char* name;
    const char* line;
    const char* by;
    const char* rule;
    Severity severity;
    const char* marker;                        // the finding's line holds this; nullptr: no line
    std::string (*route)() = wellPlacedRoute;  // the route it changes
    const char* settings = nullptr;            // replaces "PMaxspeed = 80" when given
};

const Misplacement kMisplacements[] = {
    {"IgnoredCode", "[driver]",
     "[[route.beacon]]  # here\nposition = 600\noptional = 500\n\n[driver]", "ignored-code",
     Severity::Warning, "# here"},
    {"StopTargetTooClose", "position = 900", "position = 1300  # here", "stop-target-too-close",
     Severity::Error, "position = 1300"},
    {"StopTargetWarningLate", "position = 900", "position = 1100", "stop-target-warning-late",
     Severity::Warning, "position = 1100"},
    {"SignalFieldOutOfRange", "position = 900\noptional = 1\nsignal = \"B\"",
     "position = 900\noptional = 1\nsignal = 300", "signal-field-out-of-range", Severity::Error,
     "signal = 300"},
    {"StopPointBehindTheBeacon", "position = 900\noptional = 1\nsignal = \"B\"\ntarget = \"B\"",
     "position = 900\noptional = 1\nsignal = \"B\"\ndistance = -300", "stop-target-behind",
     Severity::Error, "distance = -300"},
    // Distance 0: the stop point at the beacon, which still gives the target's curve over
    // its last 100 m; far too close, not behind.
    {"StopPointAtTheBeacon", "position = 900\noptional = 1\nsignal = \"B\"\ntarget = \"B\"",
     "position = 900\noptional = 1\nsignal = \"B\"\ndistance = 0", "stop-target-too-close",
     Severity::Error, "distance = 0"},
    {"BeaconBehindTheStart", "[driver]",
     "[[route.beacon]]  # here\nposition = -50\noptional = -1\n\n[driver]", "beacon-outside-run",
     Severity::Warning, "# here"},
    {"BeaconBeyondTheEnd", "[driver]",
     "[[route.beacon]]  # here\nposition = 3500\noptional = -1\n\n[driver]", "beacon-outside-run",
     Severity::Warning, "# here"},
    {"RestrictionTooClose", "optional = -450040", "optional = -200040", "restriction-too-close",
     Severity::Error, "optional = -200040"},
    {"RestrictionWarningLate", "optional = -450040", "optional = -350040",
     "restriction-warning-late", Severity::Warning, "optional = -350040"},
    {"RestrictionNeverCleared", "[[route.beacon]]\nposition = 2800\noptional = -1\n", "",
     "restriction-never-cleared", Severity::Error, "optional = -450040"},
    {"RestrictionNeverClearedUnbraked", "[[route.beacon]]\nposition = 2800\noptional = -1\n", "",
     "restriction-never-cleared", Severity::Warning, "optional = -450040", wellPlacedRoute,
     "PMaxspeed = 80\nPEnabled = 3"},
    {"AspectWithoutSpeed", "changes = [{ time = 08:02:30, aspect = 5 }]",
     "changes = [{ time = 08:02:30, aspect = 4 }]", "aspect-without-speed", Severity::Error,
     "name = \"B\""},
    {"AspectEntryMistyped", "optional = 5080", "optional = 50080", "aspect-entry-typo",
     Severity::Error, "optional = 50080"},
    {"TwoStopTargetsAtOnePoint", "[[route.beacon]]\nposition = 1494",
     "[[route.beacon]]\nposition = 900\noptional = 1\nsignal = 0\ndistance = 600\n\n"
     "[[route.beacon]]\nposition = 1494",
     "beacon-order", Severity::Warning, "position = 900"},
    {"RestrictionClearedAtItsBeacon", "[[route.beacon]]\nposition = 2800",
     "[[route.beacon]]\nposition = 2000\noptional = -1\n\n[[route.beacon]]\nposition = 2800",
     "beacon-order", Severity::Error, "optional = -450040"},
    {"RestrictionEndedBeforeItsPoint", "[[route.beacon]]\nposition = 2800",
     "[[route.beacon]]\nposition = 2100\noptional = -1\n\n[[route.beacon]]\nposition = 2800",
     "beacon-order", Severity::Error, "optional = -450040"},
    {"IgnoredBeaconBesideAnActingOne", "[[route.beacon]]\nposition = 2800",
     "[[route.beacon]]\nposition = 2000\noptional = 500\n\n[[route.beacon]]\nposition = 2800",
     "ignored-code", Severity::Warning, "optional = 500"},
    {"StopAspectWithAHigherIndex",
     "optional = 5080\n\n[[route.beacon]]\nposition = 900\noptional = 1\nsignal = \"B\"",
     "optional = 5080\n\n[[route.beacon]]\nposition = 10\noptional = 6000\n\n"
     "[[route.beacon]]\nposition = 900\noptional = 1\nsignal = 6",
     "no-braking-warning", Severity::Warning, "position = 900"},
    {"TargetBeforeTheAspectEntries", "position = 10\noptional = 5080",
     "position = 950\noptional = 5080", "target-before-protection", Severity::Warning,
     "position = 900"},
    {"BeaconWhereTheTrainStands", "position = 1494", "position = 1488", "beacon-where-trains-stand",
     Severity::Warning, "position = 1488"},
    {"SignalWithoutStopTarget", "[[route.beacon]]\nposition = 10",
     "[[route.signal]]  # here\nname = \"C\"\nposition = 2600\naspect = 0\n\n"
     "[[route.beacon]]\nposition = 10",
     "signal-without-stop-target", Severity::Warning, "# here"},
    {"ProtectionOff", "PMaxspeed = 80", "PMaxspeed = 80\nPEnabled = 0", "settings",
     Severity::Warning, "PEnabled = 0"},
    {"NoDeceleration", "PMaxspeed = 80", "PMaxspeed = 80\nPdecelerate = 0", "settings",
     Severity::Error, "Pdecelerate = 0"},
    {"ProtectionNeverOn", "position = 10\noptional = 5080", "position = -10\noptional = 5080",
     "protection-never-on", Severity::Error, nullptr},
    {"StopTargetNotRepeated",
     "[[route.beacon]]\nposition = 1494\noptional = 1\nsignal = \"B\"\n"
     "target = \"B\"\n",
     "", "stop-target-not-repeated", Severity::Note, "name = \"B\""},
    {"BeaconOfAnotherType", "[driver]",
     "[[route.beacon]]  # here\nposition = 600\ntype = 5\n"
     "optional = 1\n\n[driver]",
     "other-type", Severity::Note, "# here"},
    // The line and the train: the well-laid line with one fault.
    {"LimitWithNoRestriction", "[driver]",
     "[[route.limit]]  # here\nfrom = 1700\nto = 1800\nspeed = 30\n\n[driver]",
     "line-limit-unannounced", Severity::Error, "# here", wellLaidLine},
    {"RestrictionStartingBeyondTheLimit", "from = 2450", "from = 2400", "line-limit-unannounced",
     Severity::Error, "# the limit", wellLaidLine},
    {"ClearedBeforeTheRearHasLeft", "position = 2800\noptional = -1",
     "position = 2700\noptional = -1", "restriction-cleared-early", Severity::Error,
     "position = 2700", wellLaidLine},
    {"ClearedInsideTheLimit", "position = 2800\noptional = -1", "position = 2600\noptional = -1",
     "restriction-cleared-early", Severity::Error, "position = 2600", wellLaidLine},
    {"RestrictionInNoLimit", "from = 2450", "from = 2460", "restriction-without-line-limit",
     Severity::Warning, "optional = -450040", wellLaidLine},
    {"RestrictionBelowTheLine", "speed = 40\n\n[driver]", "speed = 50\n\n[driver]",
     "restriction-stricter-than-line", Severity::Warning, "optional = -450040", wellLaidLine},
    {"FallTooSteepForThePattern", "per_mille = -10", "per_mille = -30", "train-against-pattern",
     Severity::Error, "position = 900", wellLaidLine},
    // 390 m: enough for a brake that acts at once (380 m), not for one that builds up (403 m).
    {"StopTargetTooCloseForTheBuildUp", "position = 900", "position = 1110",
     "stop-target-too-close", Severity::Error, "position = 1110", wellLaidLine},
};

// The line of the table whose lines hold the marker: the nearest [[…]] line above it, or the
// marker's own line for a key of a plain table.
int tableLine(const std::string& text, const char* marker) {
    if (marker == nullptr) {
        return 0;
    }
    const int line = lineOf(text, marker);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        // Empty lines are kept as well, so that entry l - 1 of the list is line l of the text.
        lines.push_back(text.substr(start, end - start));
    }
    // Walks up from the marker to the header that owns it. For a marker on the header itself, such
    // as "# here", the first step already gives the answer.
    for (int l = line; l >= 1; --l) {
        const std::string& here = lines[static_cast<std::size_t>(l - 1)];
        // The double bracket has to be tested first: a [[route.beacon]] line also begins with a
        // single bracket and would otherwise be taken for a plain table. So position = 1300 leads
        // to its beacon's header, while PEnabled = 0 keeps its own line.
        if (here.rfind("[[", 0) == 0) {
            return l;
        }
        if (here.rfind("[", 0) == 0) {
            return line;  // a key of a plain table: its own line
        }
    }
    return line;
}

class PlacementFinding : public ::testing::TestWithParam<Misplacement> {};

TEST_P(PlacementFinding, IsFlaggedAtItsLine) {
    const Misplacement& m = GetParam();
    std::string text = replaced(m.route(), m.line, m.by);
    if (m.settings != nullptr) {
        text = replaced(text, "PMaxspeed = 80", m.settings);
    }
    const Scenario scenario = readRoute(text);
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    const int line = tableLine(text, m.marker);
    bool found = false;
    for (const Finding& f : findings) {
        found = found || (f.rule == m.rule && f.severity == m.severity && f.where.line == line);
    }
    EXPECT_TRUE(found) << "expected " << severityName(m.severity) << " " << m.rule << " at line "
                       << line << "; found:\n"
                       << findingsText(findings);
}

INSTANTIATE_TEST_SUITE_P(Routes, PlacementFinding, ::testing::ValuesIn(kMisplacements),
                         [](const ::testing::TestParamInfo<Misplacement>& info) {
                             return std::string(info.param.name);
                         });

// A restriction cleared where it is announced, or before its point, never applies: it is told
// once, and its braking distance is not measured.
TEST(PlacementFindings, ARestrictionThatNeverAppliesIsToldOnce) {
    // The restriction beacon stands at 2000 m and is edited below to announce its point 200 m
    // ahead, at 2200 m. The first clearing beacon stands at the same place as the announcement,
    // the second at 2100 m, still 100 m short of the point.
    const char* clears[] = {"[[route.beacon]]\nposition = 2000\noptional = -1\n\n",
                            "[[route.beacon]]\nposition = 2100\noptional = -1\n\n"};
    for (const char* clear : clears) {
        const std::string text =
            replaced(replaced(wellPlacedRoute(), "optional = -450040", "optional = -200040"),
                     "[[route.beacon]]\nposition = 2800",
                     std::string(clear) + "[[route.beacon]]\nposition = 2800");
        const Scenario scenario = readRoute(text);
        const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
        // Counts the findings instead of looking for one, so a second report of the same fault on
        // the same beacon fails the test.
        const auto told = std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.rule == "beacon-order" && f.where.line == tableLine(text, "-200040");
        });
        EXPECT_EQ(told, 1) << clear << findingsText(findings);
        for (const Finding& f : findings) {
            // A distance of 200 m would by itself be flagged as restriction-too-close. Since the
            // restriction is cleared before it applies, no rule whose name starts with
            // "restriction-" may report it, which also covers the late warning and the missing
            // clearance.
            EXPECT_NE(f.rule.rfind("restriction-", 0), 0u) << clear << findingsText(findings);
        }
    }
}

// A mistyped aspect entry (for 5080: aspect 5, 80 km/h) is one finding at the entry, naming
// the aspect it left with no speed, the signal's line and the entry it likely meant; what
// follows from it is told under it, not as findings of its own.
TEST(PlacementFindings, AMistypedAspectEntryIsTheOneRootCause) {
    for (const char* typo : {"50080", "50800", "50880"}) {
        const std::string text =
            replaced(wellPlacedRoute(), "optional = 5080", std::string("optional = ") + typo);
        const Scenario scenario = readRoute(text);
        const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
        ASSERT_EQ(findings.size(), 1u) << typo << "\n" << findingsText(findings);
        const Finding& found = findings.front();
        EXPECT_EQ(found.rule, "aspect-entry-typo");
        EXPECT_EQ(found.severity, Severity::Error);
        EXPECT_EQ(found.where.line, tableLine(text, typo));
        const std::string signals =
            "signals A (line " + std::to_string(tableLine(text, "name = \"A\"")) +
            ") and B (line " + std::to_string(tableLine(text, "name = \"B\"")) + ") show aspect 5";
        EXPECT_NE(found.what.find(signals), std::string::npos) << found.what;
        EXPECT_EQ(found.fix, std::string("write 5080 (aspect 5, 80 km/h) instead of ") + typo);
    }
}

// velkor-beacon place lays a beacon to the metre where the check's --fix moves a misplaced
// one, for a train whose brake builds up over 2 s (the well-laid line's): a stop target
// for B at 1500 m, and the 40 km/h restriction from 2450 m, each from 80 km/h.
struct PlacedBeside {
    const char* name;
    const char* line;  // of the well-laid line, moving the beacon too close
    const char* by;
    const char* rule;
    beacon_tool::PlaceRequest request;
};

const PlacedBeside kPlacedBeside[] = {
    {"StopTarget",
     "position = 900",
     "position = 1300",
     "stop-target-too-close",
     {beacon_tool::PlacedKind::StopTarget, 80.0, 0.0, 1500.0, 2.4, 10.0, 2.0, "B"}},
    {"Restriction",
     "position = 2000\noptional = -450040",
     "position = 2200\noptional = -250040",
     "restriction-too-close",
     {beacon_tool::PlacedKind::Restriction, 80.0, 40.0, 2450.0, 2.4, 0.0, 2.0, std::nullopt}},
};

void PrintTo(const PlacedBeside& c, std::ostream* os) {
    *os << c.name;
}

class PlacedByBeaconPlace : public ::testing::TestWithParam<PlacedBeside> {};

TEST_P(PlacedByBeaconPlace, WhereTheCheckMovesItWithTheBrakeBuildUp) {
    const PlacedBeside& c = GetParam();
    const Scenario scenario = readRoute(replaced(wellLaidLine(), c.line, c.by));
    ASSERT_EQ(scenario.train.brakeBuildUp, c.request.brakeBuildUp);
    const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
    const auto found = std::find_if(findings.begin(), findings.end(), [&c](const Finding& f) {
        return f.rule == c.rule && f.move.has_value();
    });
    ASSERT_NE(found, findings.end()) << findingsText(findings);
    const beacon_tool::PlaceAnswer placed = beacon_tool::placeBeacon(c.request);
    ASSERT_EQ(placed.refusal, "");
    const std::size_t at = placed.text.find("position = ");
    ASSERT_NE(at, std::string::npos) << placed.text;
    EXPECT_EQ(std::stod(placed.text.substr(at + 11)), found->move->to) << placed.text;
    // And without the build-up the place lies closer: the term counts.
    beacon_tool::PlaceRequest atOnce = c.request;
    atOnce.brakeBuildUp = 0.0;
    const std::string closer = beacon_tool::placeBeacon(atOnce).text;
    EXPECT_GT(std::stod(closer.substr(closer.find("position = ") + 11)), found->move->to);
}

INSTANTIATE_TEST_SUITE_P(Beacons, PlacedByBeaconPlace, ::testing::ValuesIn(kPlacedBeside),
                         [](const ::testing::TestParamInfo<PlacedBeside>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlacementFindings, AWellPlacedRouteHasNone) {
    // On the level, and on a line with gradients and limits, with a long and slow train.
    for (const std::string& text : {wellPlacedRoute(), wellLaidLine()}) {
        const Scenario scenario = readRoute(text);
        const std::vector<Finding> findings = placementFindings(scenario, routeFeatures(scenario));
        EXPECT_TRUE(findings.empty()) << findingsText(findings);
    }
}

}  // namespace
}  // namespace velkor::sim
