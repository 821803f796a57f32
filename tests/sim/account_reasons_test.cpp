// The account says why: every brake and every change of the permitted speed names the limit
// that set it, beacons that did nothing say so and why, and repetitions fold into a line. The
// single-run chart labels beacons with their codes, has a lane for each indication, and draws
// a window of a long run.
#include <gtest/gtest.h>

#include <string>

#include "check_support.h"
#include "sim/run/simulation.h"
#include "sim/show/account.h"
#include "sim/show/svg_chart.h"

namespace velkor::sim {
namespace {

using testing::readRoute;
using testing::replaced;
using testing::wellPlacedRoute;

std::string accountOf(const std::string& text, const AccountOptions& options = {}) {
    const Scenario scenario = readRoute(text);
    return formatAccount(scenario, runScenario(scenario), options);
}

// One edit of the route and the sentence the account must then hold. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores, as GoogleTest
// requires.
struct Reason {
    const char* name;
    const char* line;  // of the well-placed route, replaced by
    const char* by;
    const char* told;  // the account holds this
};

const Reason kReasons[] = {
    {"IgnoredCode", "optional = -1", "optional = 500",
     "beacon 500 (ignored code 500) did nothing: the plug-in ignores this optional value"},
    {"SignalFieldOutOfRange", "position = 900\noptional = 1\nsignal = \"B\"",
     "position = 900\noptional = 1\nsignal = 300",
     "did nothing: its signal field lies outside 0 to 255, so the stop target is ignored"},
    {"StopPointBehindTheBeacon", "position = 900\noptional = 1\nsignal = \"B\"\ntarget = \"B\"",
     "position = 900\noptional = 1\nsignal = \"B\"\ndistance = -300",
     "stop target for aspect 0 (signal B), 300 m behind the beacon: no stop curve"},
    {"PassedAtAStand", "position = 10\noptional = 5080",
     "position = 0\noptional = 5080\n\n[[route.beacon]]\nposition = 0\noptional = -450040",
     "did nothing: passed at a stand: this kind acts only while the train moves"},
    {"StopCurve", "title = \"A well-placed route\"", "",
     "permitted speed follows the stop curve towards signal B (aspect 0)"},
    {"Floor", "title = \"A well-placed route\"", "",
     "permitted speed 10.0 km/h: the 10 km/h floor under the stop curve towards signal B"},
    {"AspectSpeed", "title = \"A well-placed route\"", "",
     "permitted speed 80.0 km/h: aspect 5's speed"},
    {"RestrictionCurve", "title = \"A well-placed route\"", "",
     "permitted speed follows the restriction curve to 40 km/h from 2450 m"},
    {"ServiceBrakeHeldUnderACurve", "speed = 35", "speed = 55",
     "service brake held below the permitted"},
    {"ApproachWarningForTheRestriction", "speed = 35", "speed = 55",
     "APPROACH WARNING: at 70.4 km/h, too fast to brake down at Pdecelerate with 5 s to spare to "
     "the restriction's 40.0 km/h ahead"},
    {"ApproachWarningForTheStopTarget", "speed = 35", "speed = 55",
     "APPROACH WARNING: at 34.6 km/h, too fast to brake down at Pdecelerate with 5 s to spare to "
     "the stop target's aspect 0 (0 km/h)"},
    {"ServiceBrakeApplied", "speed = 35", "speed = 55",
     "SERVICE BRAKE applied by the protection: 70.3 km/h, above the permitted 70.2 km/h (the "
     "restriction curve to 40 km/h from 2450 m)"},
    {"ServiceBrakeReleased", "speed = 35", "speed = 55",
     "service brake released: below the last stop target's aspect speed (80 km/h), the "
     "restriction's 40.0 km/h and PMaxspeed"},
};

class AccountReason : public ::testing::TestWithParam<Reason> {};

TEST_P(AccountReason, IsTold) {
    // Searches for the sentence anywhere in the account, so other lines may come and go without
    // breaking the row. The whole account is printed on failure, which shows what was said
    // instead.
    const std::string account =
        accountOf(replaced(wellPlacedRoute(), GetParam().line, GetParam().by));
    EXPECT_NE(account.find(GetParam().told), std::string::npos) << account;
}

INSTANTIATE_TEST_SUITE_P(Runs, AccountReason, ::testing::ValuesIn(kReasons),
                         [](const ::testing::TestParamInfo<Reason>& info) {
                             return std::string(info.param.name);
                         });

// A service brake held under the stop curve towards a stop aspect lets go only below 15 km/h:
// the account names no way out that cannot come first (below the stop aspect's 0 km/h).
TEST(AccountReasons, AHeldBrakeNamesOnlyWaysOutThatCanCome) {
    const Scenario scenario =
        readScenarioFile(std::string(VELKOR_EXAMPLES_DIR) + "/careless-approach.toml")
            .scenario.value();
    const std::string account = formatAccount(scenario, runScenario(scenario));
    const std::size_t held = account.find("service brake held below the permitted");
    ASSERT_NE(held, std::string::npos) << account;
    const std::string line = account.substr(held, account.find('\n', held) - held);
    const std::string end = "so it lets go only below 15 km/h";
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
}

// Counts by searching again one character after each match, so overlapping matches count too: "aa"
// is found twice in "aaa". The search ends when find returns npos.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A careless driver keeps 55 km/h into the 40 km/h restriction: the service brake comes on
// and goes off again and again.
TEST(AccountFolding, RepeatedBrakesFoldIntoOneLineAndEveryEventShowsThemAll) {
    const std::string route = replaced(wellPlacedRoute(), "speed = 35", "speed = 55");
    const std::string folded = accountOf(route);
    const std::string every = accountOf(route, AccountOptions{false, true});
    const std::size_t applications = count(every, "SERVICE BRAKE applied");
    EXPECT_GT(applications, 20u);
    EXPECT_LE(count(folded, "SERVICE BRAKE applied"), 3u) << folded;
    EXPECT_NE(folded.find("times more, on and off"), std::string::npos) << folded;
    EXPECT_NE(folded.find("--every-event shows each"), std::string::npos);
    EXPECT_NE(folded.find("protection: "), std::string::npos);
    EXPECT_NE(every.find(std::to_string(applications) + " service brakes"), std::string::npos)
        << "shown each, the summary counts every application";
    // Folded, the summary counts the lines the account shows, and tells how often in all.
    const std::size_t lines = count(folded, "SERVICE BRAKE applied");
    EXPECT_NE(folded.find(std::to_string(lines) + " service brake" + (lines == 1 ? "" : "s") +
                          " (on " + std::to_string(applications) + " times in all)"),
              std::string::npos)
        << folded;
}

TEST(RunChart, LabelsBeaconsWithTheirCodesAndHasALaneForEachIndication) {
    const Scenario scenario = readRoute(wellPlacedRoute());
    const std::string chart = drawChart(scenario, runScenario(scenario), "t", ChartAxis::Position);
    for (const char* label : {"5080: aspect 5: 80 km/h", "1: stop target B, 600 m",
                              "-450040: 40 km/h in 450 m", "-1: restriction cleared"}) {
        EXPECT_NE(chart.find(label), std::string::npos) << label;
    }
    for (const char* lane : {"Pattern lamp", "Release (key 0)", "Immediate zone", "Door interlock",
                             "Approach warning"}) {
        // Appended: GCC 12 at -O3 warns falsely on `"literal" + std::string&&`.
        const std::string text = std::string(">").append(lane).append("</text>");
        EXPECT_NE(chart.find(text), std::string::npos) << lane;
    }
}

TEST(RunChart, DrawsAWindowOfTheRun) {
    const Scenario scenario = readRoute(wellPlacedRoute());
    const RunRecord run = runScenario(scenario);
    const std::string chart =
        drawChart(scenario, run, "t", ChartAxis::Position, ChartWindow{1900.0, 2900.0});
    // Only the beacons inside the window, and ticks of its own stretch.
    EXPECT_EQ(chart.find("5080: aspect 5"), std::string::npos);
    EXPECT_NE(chart.find("-450040: 40 km/h in 450 m"), std::string::npos);
    EXPECT_NE(chart.find(">1900</text>"), std::string::npos);
    EXPECT_EQ(chart.find(">1000</text>"), std::string::npos);
}

TEST(RunChart, DrawsAWindowTooNarrowForItsTicksTenMetresWide) {
    const Scenario scenario = readRoute(wellPlacedRoute());
    const RunRecord run = runScenario(scenario);
    // A window beyond the end with no --to starts there, as asked; each tick has its own label.
    const struct {
        ChartWindow window;
        const char* first;
        const char* last;
    } cases[] = {{{1900.0, 1900.5}, ">1900</text>", ">1910</text>"},
                 {{1e6, {}}, ">1000000</text>", ">1000010</text>"}};
    for (const auto& c : cases) {
        const std::string chart = drawChart(scenario, run, "t", ChartAxis::Position, c.window);
        EXPECT_NE(chart.find(c.first), std::string::npos) << c.first;
        EXPECT_EQ(chart.find(c.first), chart.rfind(c.first)) << "one tick each";
        EXPECT_NE(chart.find(c.last), std::string::npos) << c.last;
    }
}

TEST(RunChart, WarnsOfAWindowThatHoldsNoneOfTheRun) {
    const RunRecord run = runScenario(readRoute(wellPlacedRoute()));
    EXPECT_EQ(chartWindowWarning(run, ChartAxis::Position, ChartWindow{1900.0, 2900.0}), "");
    // A window may begin before the run as long as it reaches into it. From -500 m with an open
    // end it covers the whole run, so there is no warning.
    EXPECT_EQ(chartWindowWarning(run, ChartAxis::Position, ChartWindow{-500.0, {}}), "");
    const std::string beyond = chartWindowWarning(run, ChartAxis::Position, ChartWindow{1e6, {}});
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // test for a prefix. It stops before the end position, which leaves the length of the run free
    // to change.
    EXPECT_EQ(beyond.rfind("the chart's window from 1000000.0 m holds none of the run, which went "
                           "from 0.0 m to ",
                           0),
              0u)
        << beyond;
    // The run begins at 0.0 m, so a window with an open start that ends at -1 m lies wholly before
    // it and must be warned of as well.
    EXPECT_NE(chartWindowWarning(run, ChartAxis::Position, ChartWindow{{}, -1.0}), "");
    // On the time axis the bounds are seconds: 1e5 s is more than 27 hours, far beyond this run.
    // The wording has to change unit with the axis.
    EXPECT_NE(chartWindowWarning(run, ChartAxis::Time, ChartWindow{1e5, {}}).find(" s after its"),
              std::string::npos);
}

}  // namespace
}  // namespace velkor::sim
