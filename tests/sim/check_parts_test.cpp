// Parts of the check and of the account's reasons: the limit named behind the permitted
// speed, bad [check] tables with their places, and the progress a sweep shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "check_support.h"
#include "sim/check/progress.h"
#include "sim/run/permitted_limit.h"
#include "sim/scenario/check_table.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/limit_reasons.h"

namespace velkor::sim {
namespace {

using testing::replaced;
using testing::wellPlacedRoute;

// The state after a frame, with nothing in force but PMaxspeed 120.
StateSnapshot idle(double permitted) {
    // Value-initialised, so each flag and speed not set below starts at false or zero, and a case
    // in the table states just what differs from this state.
    StateSnapshot s{};
    s.protectionActive = true;
    // The permitted speed is what the named limit has to explain. The cases set it to the same
    // number as the field expected to win, or to a number no curve gives when a floor wins.
    s.patternSpeed = permitted;
    // A negative curve stands for no curve at all. The StopCurve case below leaves the restriction
    // curve at -1.0 and still expects the stop curve at 63.2, so -1.0 must not be taken for the
    // lowest limit.
    s.stopCurve = -1.0;
    s.restrictionCurve = -1.0;
    s.maxSpeed = 120;
    s.enabledMode = 1;
    return s;
}

// One state and the limit expected to be named for it. The name becomes the test's suffix, so it
// must be unique in the table and hold only letters, digits and underscores.
struct LimitCase {
    const char* name;
    StateSnapshot state;
    PermittedLimit limit;
};

// Takes the snapshot by value and returns the changed copy, so a table entry can be built in a
// single expression. The change is a plain function pointer: a lambda passed here cannot capture
// anything.
StateSnapshot with(StateSnapshot s, void (*change)(StateSnapshot&)) {
    change(s);
    return s;
}

// Each entry pairs a permitted speed with fields that could explain it, so that the choice between
// candidates is tested. In the last one PMaxspeed is 5 but 10 is permitted: the maximum cannot be
// the reason, and the floor is named.
const LimitCase kLimits[] = {
    {"Off", with(idle(0.0), [](StateSnapshot& s) { s.protectionActive = false; }),
     PermittedLimit::None},
    {"MaxSpeed", idle(120.0), PermittedLimit::MaxSpeed},
    {"StopCurve",
     with(idle(63.2),
          [](StateSnapshot& s) {
              s.stopCurve = 63.2;
              s.curveLimited = true;
          }),
     PermittedLimit::StopCurve},
    {"RestrictionCurve",
     with(idle(51.0),
          [](StateSnapshot& s) {
              // Two curves apply, at 70 and 51. The permitted 51 is the lower one, so the
              // restriction is named though a stop curve is present as well.
              s.stopCurve = 70.0;
              s.restrictionCurve = 51.0;
              s.curveLimited = true;
          }),
     PermittedLimit::RestrictionCurve},
    {"FloorUnderACurve",
     with(idle(10.0),
          [](StateSnapshot& s) {
              // The curve has fallen to 4.5 while 10 is still permitted, so the floor holds the
              // speed up and must be named in place of the curve.
              s.stopCurve = 4.5;
              s.curveLimited = true;
          }),
     PermittedLimit::Floor},
    {"AfterAStop",
     with(idle(15.0),
          [](StateSnapshot& s) {
              // Like the floor case, the curve (3.0) lies below what is permitted (15). The flag
              // postStopLimit is what makes the answer AfterStop and not Floor.
              s.stopCurve = 3.0;
              s.curveLimited = true;
              s.postStopLimit = true;
          }),
     PermittedLimit::AfterStop},
    {"AspectSpeed",
     with(idle(45.0),
          [](StateSnapshot& s) {
              // curveLimited is set, yet the stop curve at 80 is well above the permitted 45,
              // which equals the aspect's speed. The flag alone must not lead to a curve being
              // named.
              s.currentAspectSpeed = 45;
              s.stopCurve = 80.0;
              s.curveLimited = true;
          }),
     PermittedLimit::AspectLimit},
    {"CurveDownToTheAspectSpeed",
     with(idle(45.0),
          [](StateSnapshot& s) {
              // A tie: the aspect speed and the stop curve are both 45. With curveLimited set, the
              // curve is named; compare the case above, where the curve is still at 80.
              s.currentAspectSpeed = 45;
              s.stopCurve = 45.0;
              s.curveLimited = true;
          }),
     PermittedLimit::StopCurve},
    {"StopAspect", with(idle(0.0), [](StateSnapshot& s) { s.currentAspectStop = true; }),
     PermittedLimit::StopAspect},
    {"Release",
     with(idle(15.0),
          [](StateSnapshot& s) {
              // The stop aspect is still in force, as in the case before, but released is set and
              // 15 is permitted. Release must win over StopAspect.
              s.currentAspectStop = true;
              s.released = true;
          }),
     PermittedLimit::Release},
    {"FloorUnderPMaxspeed", with(idle(10.0), [](StateSnapshot& s) { s.maxSpeed = 5; }),
     PermittedLimit::Floor},
};

class LimitNamed : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitNamed, FromThePluginsStateAfterTheFrame) {
    // The text is streamed so that a failure shows the limit in words; it is evaluated only when
    // the comparison fails.
    EXPECT_EQ(permittedLimit(GetParam().state), GetParam().limit)
        << permittedLimitText(permittedLimit(GetParam().state));
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitNamed, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

// A bad [check] table: what it holds, and the message it gets.
struct BadCheck {
    const char* name;
    const char* table;
    // The whole expected text, starting with file, line and column. The table is appended to the
    // route, so a line added to or removed from wellPlacedRoute shifts the line number in each of
    // these messages.
    const char* message;
};

const BadCheck kBadChecks[] = {
    {"UnknownKey", "[check]\nlate_bye = [2]\n",
     "route.toml:68:1: check.late_bye: unknown key (did you mean late_by?)"},
    {"UnknownDriver", "[check]\ndrivers = [\"own\", \"sleepy\"]\n",
     "route.toml:68:19: check.drivers[2]: \"sleepy\" is no driver kind: give \"own\", "
     "\"careless\", \"late\" or \"inattentive\""},
    {"DriverTwice", "[check]\ndrivers = [\"late\", \"late\"]\n",
     "route.toml:68:20: check.drivers[2]: \"late\" is in the list twice"},
    {"NotAList", "[check]\ntrain_braking = 80\n",
     "route.toml:68:17: check.train_braking: must be a list of numbers, such as [1, 2]"},
    {"OutOfRange", "[check]\nlate_by = [2, 90]\n",
     "route.toml:68:15: check.late_by[2]: 90 s is no delay before braking: give 0.1 to 60"},
    {"BuildUpFactorOutOfRange", "[check]\nbrake_build_up = [1, 20]\n",
     "route.toml:68:22: check.brake_build_up[2]: 20 is no factor for the train's brake build-up: "
     "give 0.1 to 10"},
    {"NotANumber", "[check]\nsignal_shift = [-10, \"later\"]\n",
     "route.toml:68:22: check.signal_shift[2]: must be a number"},
    {"UnknownSetting", "[check]\nsettings = [{ PMaxspeed = 90 }, { Pdecelerat = 2 }]\n",
     "route.toml:68:35: check.settings[2].Pdecelerat: unknown key (did you mean Pdecelerate?)"},
    {"ToleranceOutOfRange", "[check]\nrestriction_tolerance = -1\n",
     "route.toml:68:25: check.restriction_tolerance: -1 km/h is no tolerance: give 0 to 100 "
     "km/h"},
    {"ToleranceForNoRestriction",
     "[check]\n[[check.restriction]]\nposition = 2400\ntolerance = 8\n",
     "route.toml:69:12: check.restriction[1].position: no restriction starts at 2400 m (a "
     "restriction beacon's position plus its metres); restrictions start at 2450 m"},
    {"UnknownRule", "[check]\nerrors = [\"beacon-order\", \"stop-target-far\"]\n",
     "route.toml:68:27: check.errors[2]: \"stop-target-far\" is no rule of the check (the "
     "manual's section 8 lists them)"},
    {"RuleInBothLists",
     "[check]\nerrors = [\"beacon-order\"]\nwarnings = [\"settings\", \"beacon-order\"]\n",
     "route.toml:69:25: check.warnings[2]: \"beacon-order\" is named twice in errors and "
     "warnings"},
    {"TooManyRuns",
     "[check]\ncareless_over = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
     "20]\n"
     "careless_braking = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\nsignal_shift = [-20, -10, 0, 10, 20]\n"
     "train_braking = [50, 60, 70, 80, 90, 100, 110, 120]\n",
     "route.toml:67:1: check: the grid asks for 24480 runs; at most 20000: shorten its lists"},
};

class BadCheckTable : public ::testing::TestWithParam<BadCheck> {};

TEST_P(BadCheckTable, IsRefusedWithItsPlace) {
    // The extra newline puts an empty line between route and table, and it counts in the expected
    // line numbers.
    const std::string text = wellPlacedRoute() + "\n" + GetParam().table;
    const ReadResult read = readScenarioText(text, "route.toml");
    // A refused text yields no scenario at all, not one with the bad table left out.
    EXPECT_FALSE(read.scenario);
    EXPECT_EQ(read.error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Tables, BadCheckTable, ::testing::ValuesIn(kBadChecks),
                         [](const ::testing::TestParamInfo<BadCheck>& info) {
                             return std::string(info.param.name);
                         });

// A grid whose axis, applied to the route's own train, driver or signals, gives a run that
// no scenario could hold: each worst run is written as a scenario of its own, so such a
// grid is refused at the axis, with the largest value it may have. The route's line is
// replaced as given, and the [check] table appended.
struct GridBeyondTheFormat {
    const char* name;
    const char* line;
    const char* by;
    const char* table;
    const char* message;
};

// The advised maximum is the limit worked back through the route's own value. A train of 40 km/h
// per second may have 125 %, which is 50; planned braking of 20 may be multiplied by 2.5, again
// 50. A build-up of 8 s times 7.5 is 60 s; 800 km/h at 125 % and 900 plus 100 both give 1000 km/h.
// An aspect change at 19:58:00 may move 120 s, to 20:00:00. The column is that of the list, not of
// the entry at fault.
const GridBeyondTheFormat kGridsBeyondTheFormat[] = {
    {"TrainBraking", "emergency_deceleration = 5.0", "emergency_deceleration = 40",
     "[check]\ntrain_braking = [100, 130]\n",
     "route.toml:68:17: check.train_braking: 130 % of the train's 40 km/h per second is more "
     "than any train has: give at most 125 %"},
    {"BrakeBuildUp", "emergency_deceleration = 5.0",
     "emergency_deceleration = 5.0\nbrake_build_up = 8", "[check]\nbrake_build_up = [1, 10]\n",
     "route.toml:69:18: check.brake_build_up: 10 times the train's brake build-up of 8 s is "
     "slower than any train's brakes: give at most 7.5"},
    {"StartSpeed", "emergency_deceleration = 5.0",
     "emergency_deceleration = 5.0\nstart_speed = 800", "[check]\nstart_speed = [100, 130]\n",
     "route.toml:69:15: check.start_speed: 130 % of the start speed 800 km/h is faster than any "
     "train: give at most 125 %"},
    {"CarelessOver", "speed = 70", "speed = 900", "[check]\ncareless_over = [50, 150]\n",
     "route.toml:68:17: check.careless_over: 150 km/h above the planned 900 km/h is faster than "
     "any train: give at most 100 km/h"},
    {"CarelessBraking", "braking = 1.5", "braking = 20", "[check]\ncareless_braking = [2, 3]\n",
     "route.toml:68:20: check.careless_braking: 3 times the planned braking of 20 km/h per "
     "second is more than any train has: give at most 2.5"},
    {"SignalShift", "changes = [{ time = 08:02:30, aspect = 5 }]",
     "changes = [{ time = 19:58:00, aspect = 5 }]", "[check]\nsignal_shift = [0, 300]\n",
     "route.toml:68:16: check.signal_shift: 300 s moves the aspect change at 19:58:00 past the "
     "12 hours a run lasts: give at most 120 s"},
};

class GridBeyondTheFormatIs : public ::testing::TestWithParam<GridBeyondTheFormat> {};

TEST_P(GridBeyondTheFormatIs, RefusedAtItsAxis) {
    const GridBeyondTheFormat& c = GetParam();
    const std::string route = replaced(wellPlacedRoute(), c.line, c.by);
    // The changed route is read without the table first. Otherwise a route that is bad in itself
    // would also be refused, and the test would not show that the axis is the cause.
    const ReadResult fits = readScenarioText(route, "route.toml");
    ASSERT_TRUE(fits.scenario) << "the route alone must be good: " << fits.error;
    const ReadResult read = readScenarioText(route + "\n" + c.table, "route.toml");
    EXPECT_FALSE(read.scenario);
    EXPECT_EQ(read.error, c.message);
}

INSTANTIATE_TEST_SUITE_P(Axes, GridBeyondTheFormatIs, ::testing::ValuesIn(kGridsBeyondTheFormat),
                         [](const ::testing::TestParamInfo<GridBeyondTheFormat>& info) {
                             return std::string(info.param.name);
                         });

// Without a [check] table, the built-in grid's 120 % brakes on a 45 km/h per second train
// would give runs no scenario holds: the check refuses it and names the table that mends it;
// the scenario still runs, and a table within the limits is checked.
TEST(BuiltInGrid, IsHeldToTheFormatByTheCheckAlone) {
    // 120 % of 45 is 54 km/h per second, above the 50 that a scenario may hold.
    const std::string route =
        replaced(wellPlacedRoute(), "emergency_deceleration = 5.0", "emergency_deceleration = 45");
    const ReadResult read = readScenarioText(route, "route.toml");
    ASSERT_TRUE(read.scenario) << read.error;
    // The advice is rounded down: 50 / 45 is 111.11... %, and 111.1 % gives 49.995, still within
    // the limit. Rounded up, the advised value would itself be refused.
    EXPECT_EQ(builtInGridBeyondTheFormat(*read.scenario, "route.toml"),
              "route.toml: the built-in grid's train_braking: 120 % of the train's 45 km/h per "
              "second is more than any train has: give at most 111.1 % in a [check] table");
    // Uses the advised 111.1 as an axis value, so the message is shown to give a number the reader
    // accepts. With a table of its own the scenario no longer uses the built-in axis, and the
    // check has no objection.
    const ReadResult own =
        readScenarioText(route + "\n[check]\ntrain_braking = [90, 111.1]\n", "route.toml");
    ASSERT_TRUE(own.scenario) << own.error;
    EXPECT_EQ(builtInGridBeyondTheFormat(*own.scenario, "route.toml"), "");
    // The unchanged train brakes at 5 km/h per second, so 120 % is just 6 and the built-in grid
    // fits without a table.
    const ReadResult plain = readScenarioText(wellPlacedRoute(), "route.toml");
    ASSERT_TRUE(plain.scenario) << plain.error;
    EXPECT_EQ(builtInGridBeyondTheFormat(*plain.scenario, "route.toml"), "");
}

TEST(CheckTable, SetsItsOwnAxesAndTolerances) {
    const ReadResult read = readScenarioText(
        wellPlacedRoute() +
            "\n[check]\ndrivers = [\"own\", \"late\"]\nlate_by = [3]\ntrain_braking = [90]\n"
            "settings = [{}, { PEnabled = 2 }]\nrestriction_tolerance = 2\n"
            "errors = [\"stop-target-not-repeated\"]\nwarnings = [\"restriction-never-cleared\"]\n"
            "[[check.restriction]]\nposition = 2450\ntolerance = 8\n",
        "route.toml");
    ASSERT_TRUE(read.scenario) << read.error;
    const CheckSpec& spec = read.scenario->check;
    EXPECT_TRUE(spec.given);
    EXPECT_EQ(spec.drivers, (std::vector<std::string>{"own", "late"}));
    EXPECT_EQ(spec.lateBy, std::vector<double>{3});
    // The empty entry counts as a variant too: it is the route's settings unchanged, and the label
    // of the second is made from its key and value.
    ASSERT_EQ(spec.settings.size(), 2u);
    EXPECT_EQ(spec.settings[1].label, "PEnabled 2");
    // The general tolerance of 2 km/h and the 8 km/h for the restriction at 2450 m are kept apart;
    // the second does not overwrite the first.
    EXPECT_EQ(spec.restrictionTolerance, 2.0);
    ASSERT_EQ(spec.tolerances.size(), 1u);
    EXPECT_EQ(spec.tolerances[0].tolerance, 8.0);
    // The errors and warnings lists end up in one list of levels, where the error flag tells which
    // of the two a rule was named in.
    ASSERT_EQ(spec.levels.size(), 2u);
    EXPECT_EQ(spec.levels[0].rule, "stop-target-not-repeated");
    EXPECT_TRUE(spec.levels[0].error);
    EXPECT_EQ(spec.levels[1].rule, "restriction-never-cleared");
    EXPECT_FALSE(spec.levels[1].error);
}

// Progress: nothing for a sweep shorter than a second; then, off a terminal, a line at each
// tenth; on a terminal, a bar that is cleared at the end.
TEST(CheckProgress, LinesAtEachTenthAfterTheFirstSecond) {
    char* text = nullptr;
    std::size_t size = 0;
    // The stream writes into a buffer it allocates itself. text and size are valid only after a
    // flush or close, so the stream is closed before they are read, and the buffer is then freed
    // here.
    std::FILE* out = open_memstream(&text, &size);
    SweepProgress progress(out, false);
    // Times are handed to update, so the test plays a 20 second sweep without waiting.
    const auto start = SweepProgress::Clock::now();
    progress.update(5, 100, start);
    for (std::size_t done = 6; done <= 100; ++done) {
        // At 200 ms a run, run 6 falls at 1.2 s, past the first second but short of a tenth, so it
        // prints nothing. Run 10, at 2 s, gives the first line.
        progress.update(done, 100, start + std::chrono::milliseconds(200 * done));
    }
    progress.finish();
    std::fclose(out);
    const std::string lines(text, size);
    std::free(text);
    EXPECT_EQ(lines.rfind("velkor-sim check: 10 of 100 runs (10 %), about", 0), 0u) << lines;
    std::size_t count = 0;
    for (char c : lines) {
        count += c == '\n' ? 1 : 0;
    }
    // One line for each of 10, 20, up to 100 runs; finish must not add another.
    EXPECT_EQ(count, 10u) << lines;
    EXPECT_NE(lines.find("100 of 100 runs (100 %), about 0 s left"), std::string::npos);
}

TEST(CheckProgress, ABarOnATerminal) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    SweepProgress progress(out, true);
    const auto start = SweepProgress::Clock::now();
    // Half a second in, this update must leave no trace; the check on "1 of 4" below looks for it.
    progress.update(1, 4, start + std::chrono::milliseconds(500));
    // Two of four runs in two seconds: half of the bar's 30 places are filled, and the two runs
    // left take about 2 s more at the same pace.
    progress.update(2, 4, start + std::chrono::seconds(2));
    progress.finish();
    std::fclose(out);
    const std::string bar(text, size);
    std::free(text);
    EXPECT_EQ(bar.find("1 of 4"), std::string::npos) << "shown before the first second";
    EXPECT_NE(bar.find("[###############---------------] 2 of 4 runs, about 2 s left"),
              std::string::npos)
        << bar;
    // The bar is redrawn on one line, so a newline would leave old bars standing on the terminal.
    EXPECT_EQ(bar.find('\n'), std::string::npos);
    // Ending on a carriage return leaves the cursor at the start of the line, so what is printed
    // next begins there.
    EXPECT_EQ(bar.back(), '\r');
}

}  // namespace
}  // namespace velkor::sim
