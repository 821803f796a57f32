// Scenario files: what a good file gives, and the message each kind of bad file gets.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim {
namespace {

// The smallest scenario the reader takes: a train with two power and three service brake
// notches, and an end.
constexpr const char* kTrain =
    "[train]\n"
    "power_acceleration = [1.0, 2.0]\n"
    "full_acceleration_up_to = 40\n"
    "brake_deceleration = [1.0, 2.0, 3.0]\n"
    "emergency_deceleration = 4.0\n"
    "start_time = 08:00:00\n";
constexpr const char* kRun = "[run]\nuntil_position = 1000\n";

// The name t.toml stands at the front of each message expected below. The scenario is passed as
// text, so the tests need no file on disk.
ReadResult read(const std::string& text) {
    return readScenarioText(text, "t.toml");
}

// Walks the table of setting keys and the values read side by side. The values hold one entry for
// each numeric key, in the table's order, whether the file gives it or not, so a reader that
// drops, adds or reorders one fails here.
TEST(ScenarioReader, SettingsNotGivenKeepThePluginDefaults) {
    // Margin is the one setting given: 25 must reach its entry while the others keep their
    // defaults.
    const ReadResult result = read(std::string(kTrain) + kRun + "[settings]\nMargin = 25\n");
    ASSERT_TRUE(result.scenario) << result.error;
    // A default-constructed Settings supplies the expected numbers, so changing a default there
    // needs no change in this test.
    const Settings defaults;
    const auto& values = result.scenario->settings;
    // Counts the numeric rows only, so it falls behind the position in kSettingKeys by one for
    // each text row passed.
    std::size_t index = 0;
    for (const SettingKey& row : kSettingKeys) {
        // Text settings have no entry in the values. Skipping the row without moving index keeps
        // the two lists in step; moving it would compare the later keys with their neighbours.
        if (row.kind == SettingKind::Text) {
            continue;
        }
        // Stops the test, because the next line would read past the end if the reader gave too few
        // values.
        ASSERT_LT(index, values.size());
        const SettingValue& value = values[index++];
        // Compares the characters of two C strings, not their addresses. Because index is a plain
        // count, this check is also what proves the order.
        EXPECT_STREQ(value.key, row.key);
        if (std::string(row.key) == "Margin") {
            EXPECT_EQ(value.integer, 25);
        } else if (row.kind == SettingKind::Integer) {
            // row.integer is a pointer to a member of Settings, so this reads the default of the
            // field the row describes. The key is printed on failure because the loop would
            // otherwise not tell which row it was.
            EXPECT_EQ(value.integer, static_cast<int32_t>(defaults.*row.integer)) << row.key;
        } else {
            // Exact equality works here: the default is only converted to double, with no
            // arithmetic that could round it.
            EXPECT_EQ(value.real, static_cast<double>(defaults.*row.real)) << row.key;
        }
    }
    // The assertion in the loop catches too few values; this one catches surplus values behind the
    // last numeric key.
    EXPECT_EQ(index, values.size());
}

// Signal B and the beacon at 650 m are written before signal A and the beacon at 50 m, so the
// checks on order fail if the reader keeps the order of the file. Beacons refer to signals by
// name, and those references must still hold after the sort.
TEST(ScenarioReader, ReadsTheTrainRouteAndRun) {
    const ReadResult result = read(std::string(kTrain) + kRun +
                                   "[[route.signal]]\nname = \"B\"\nposition = 900\naspect = 0\n"
                                   "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 4\n"
                                   "[[route.beacon]]\nposition = 650\noptional = 1\n"
                                   "signal = \"B\"\ntarget = \"B\"\n"
                                   "[[route.beacon]]\nposition = 50\noptional = -200045\n"
                                   "distance = 12.5\n");
    // The scenario is dereferenced next, so a failed read has to end the test here; the reader's
    // message is printed with it.
    ASSERT_TRUE(result.scenario) << result.error;
    const Scenario& s = *result.scenario;
    // The notch counts are the lengths of the lists in kTrain: two power accelerations and three
    // brake decelerations.
    EXPECT_EQ(s.train.powerNotches, 2);
    EXPECT_EQ(s.train.brakeNotches, 3);
    // The emergency brake is the notch after the last service notch: 3 + 1 = 4.
    EXPECT_EQ(s.train.emergencyNotch(), 4);
    // Times of day are held in milliseconds since midnight, so 08:00:00 is 28,800,000.
    EXPECT_EQ(s.train.startTime, 8 * 3600 * 1000);
    // The file gives no frame_step; 16 milliseconds is what the reader fills in.
    EXPECT_EQ(s.run.frameStep, 16);
    // Signals and beacons come in the order of their positions.
    ASSERT_EQ(s.signals.size(), 2u);
    // Position 0 comes before 900, although A was written second.
    EXPECT_EQ(s.signals[0].name, "A");
    EXPECT_EQ(s.signals[1].name, "B");
    ASSERT_EQ(s.beacons.size(), 2u);
    EXPECT_EQ(s.beacons[0].position, 50.0);
    // 12.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(s.beacons[0].distance, 12.5f);
    // -1 marks a beacon that names no signal; 0 could not serve, as it is the index of signal A.
    EXPECT_EQ(s.beacons[0].signalIndex, -1);
    // A target point gives the distance from the beacon to it; a signal name in the signal
    // field reports that signal's aspect.
    EXPECT_EQ(s.beacons[1].distance, static_cast<float>(900.0 - 650.0));
    // The index counts in the sorted list. B is the first signal in the file but stands at index 1
    // after the sort; an index taken before the sort would be 0 and point to A.
    EXPECT_EQ(s.beacons[1].signalIndex, 1);
}

// One bad file and the exact message it must get. The text is a std::string because cases join it
// from pieces at run time. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct BadCase {
    const char* name;
    std::string text;
    const char* message;
};

// Holds no state; it only ties the BadCase values to the TEST_P that runs once for each of them.
class BadScenario : public ::testing::TestWithParam<BadCase> {};

// Compares the whole message, so the place, the path of the key and the wording are all fixed: a
// word changed in the reader needs the same change in the list of cases.
TEST_P(BadScenario, IsRefusedWithItsMessage) {
    const ReadResult result = read(GetParam().text);
    // A refused file must give no scenario at all, not a partly filled one beside the message.
    EXPECT_FALSE(result.scenario);
    EXPECT_EQ(result.error, GetParam().message);
}

const std::string kGood = std::string(kTrain) + kRun;

// The good scenario with one line of the train table (counted from 0, the header) replaced.
std::string withTrainLine(int index, const std::string& line) {
    // The change is made to a copy, so kGood stays the same for the other cases.
    std::string text = kGood;
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = text.find('\n', begin) + 1;
    }
    // The old newline stays in place, so a replacement without a newline of its own keeps the
    // later lines at their numbers.
    return text.replace(begin, text.find('\n', begin) - begin, line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenario,
    ::testing::Values(
        BadCase{"NotToml", kGood + "[driver\n",
                "t.toml:9:8: not TOML: Error while parsing table header: expected ']', saw "
                "'\\n'"},
        BadCase{"UnknownTable", kGood + "[trains]\n",
                "t.toml:9:2: trains: unknown key (did you mean train?)"},
        BadCase{"UnknownTrainKey", kGood + "[train.x]\n", "t.toml:9:8: train.x: unknown key"},
        BadCase{"MisspeltTrainKey", std::string(kTrain) + "emergency_decelaration = 5\n" + kRun,
                "t.toml:7:1: train.emergency_decelaration: unknown key (did you mean "
                "emergency_deceleration?)"},
        BadCase{"WrongType", std::string(kTrain) + "start_speed = \"fast\"\n" + kRun,
                "t.toml:7:15: train.start_speed: must be a number"},
        BadCase{"NegativeFrameStep", kGood + "frame_step = -16\n",
                "t.toml:9:14: run.frame_step: -16 is no frame step: give 1 to 1000 "
                "milliseconds"},
        BadCase{"FrameStepNotWhole", kGood + "frame_step = 16.5\n",
                "t.toml:9:14: run.frame_step: must be a whole number"},
        BadCase{"BrakeNotchBeyondTheTrain", kGood + "[[driver.action]]\nposition = 10\nbrake = 5\n",
                "t.toml:11:9: driver.action[1].brake: 5 is beyond the train's brake notches: "
                "0 to 3, and 4 for the emergency brake"},
        BadCase{"PowerNotchBeyondTheTrain", kGood + "[driver]\npower_notch = 3\n",
                "t.toml:10:15: driver.power_notch: 3 is beyond the train's power notches: 0 "
                "to 2"},
        BadCase{"NoEnd", std::string(kTrain) + "[run]\nframe_step = 20\n",
                "t.toml:7:1: run: say where the run ends: until_position, until_time or both"},
        BadCase{"MissingTrainValue", withTrainLine(3, "start_speed = 0"),
                "t.toml:1:1: train.brake_deceleration: missing"},
        BadCase{"NotchListEmpty", withTrainLine(1, "power_acceleration = []"),
                "t.toml:2:22: train.power_acceleration: must be a list of numbers, one for "
                "each notch"},
        BadCase{"DecelerationNotPositive", withTrainLine(3, "brake_deceleration = [1.0, 0, 3.0]"),
                "t.toml:4:28: train.brake_deceleration[2]: must be more than 0, not 0"},
        BadCase{"UnknownSetting", kGood + "[settings]\nPEnable = 1\n",
                "t.toml:10:1: settings.PEnable: unknown key (did you mean PEnabled?)"},
        BadCase{"SettingOfWrongType", kGood + "[settings]\nPdecelerate = \"2.4\"\n",
                "t.toml:10:15: settings.Pdecelerate: must be a number"},
        BadCase{"SettingBeyond32Bits", kGood + "[settings]\nPMaxspeed = 5000000000\n",
                "t.toml:10:13: settings.PMaxspeed: does not fit a 32-bit integer"},
        BadCase{"VersionCannotChange", kGood + "[settings]\nVersion = \"ver.4\"\n",
                "t.toml:10:11: settings.Version: is never read by the plug-in and stays "
                "ver.3.10"},
        BadCase{"AspectBeyondTheTables",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 256\n",
                "t.toml:12:10: route.signal[1].aspect: 256 is no aspect index (0 to 255)"},
        BadCase{"SignalsAtOnePlace",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 1\n"
                        "[[route.signal]]\nname = \"B\"\nposition = 0\naspect = 1\n",
                "t.toml:13:1: route.signal: B stands at the same position as A"},
        BadCase{"StartBeforeTheFirstSignal",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = 10\naspect = 1\n",
                "t.toml:9:1: route.signal: the train starts at 0 m, before the first signal "
                "A: place a signal at or behind the start so that the train starts in a "
                "section with an aspect"},
        BadCase{"BeaconNamesNoSignal",
                kGood + "[[route.beacon]]\nposition = 5\noptional = 1\ntarget = \"X\"\n",
                "t.toml:12:10: route.beacon[1].target: there is no signal named 'X'"},
        BadCase{"BeaconWithDistanceAndTarget",
                kGood + "[[route.beacon]]\nposition = 5\noptional = 1\ndistance = 3\n"
                        "target = 100\n",
                "t.toml:13:10: route.beacon[1].target: give either distance or target, not "
                "both"},
        BadCase{"ActionAtTimeAndPosition",
                kGood + "[[driver.action]]\ntime = 5\nposition = 10\nhorn = 1\n",
                "t.toml:9:1: driver.action[1].time: give either time or position, not both"},
        BadCase{"ActionOnTheNextDayBeyondTheLongestRun",
                kGood + "[[driver.action]]\ntime = 07:59:00\nhorn = 1\n",
                "t.toml:10:8: driver.action[1].time: 07:59:00 is on the next day, 23 h 59 min "
                "00 s after the start at 08:00:00: a run lasts at most 12 hours"},
        BadCase{"ActionDoingNothing", kGood + "[[driver.action]]\nposition = 10\n",
                "t.toml:9:1: driver.action[1]: the action does nothing: give reverser, power, "
                "brake, key, horn, doors, keeper or braking"},
        BadCase{"KeeperUnknownState",
                kGood + "[[driver.action]]\nposition = 10\nkeeper = \"dozing\"\n",
                "t.toml:11:10: driver.action[1].keeper: must be \"on\", \"off\" or "
                "\"asleep\", not \"dozing\""},
        BadCase{"StopWaitsForNoSignal",
                kGood + "[[driver.stop]]\nposition = 500\nwait_for = \"S9\"\n",
                "t.toml:11:12: driver.stop[1].wait_for: there is no signal named 'S9'"},
        // A table the file lacks has no place in it.
        BadCase{"EmptyFile", "",
                "t.toml: train: missing: every scenario needs a [train] table with the train's "
                "performance"},
        BadCase{"NoRunTable", kTrain,
                "t.toml: run: missing: every scenario needs a [run] table saying where the run "
                "ends: until_position, until_time or both"},
        // Times of day: the field out of range, and its range.
        BadCase{"HourOutOfRange", withTrainLine(5, "start_time = 25:61:00"),
                "t.toml:6:16: not a time of day: the hour is 25, and runs from 0 to 23"},
        BadCase{"MinuteOutOfRange", withTrainLine(5, "start_time = 23:61:00"),
                "t.toml:6:19: not a time of day: the minute is 61, and runs from 0 to 59"},
        BadCase{"SecondOutOfRange", withTrainLine(5, "start_time = 23:59:60"),
                "t.toml:6:22: not a time of day: the second is 60, and runs from 0 to 59"},
        BadCase{"TimeWithoutSeconds", withTrainLine(5, "start_time = 08:00"),
                "t.toml:6:19: a time of day is written with its seconds, as 08:05:00"},
        BadCase{"HourWithOneDigit", withTrainLine(5, "start_time = 8:00:00"),
                "t.toml:6:15: a time of day is written with two digits each, as 08:05:00"},
        // Values no train or route has.
        BadCase{"SpeedBeyondAnyTrain", withTrainLine(5, "start_speed = 1e9"),
                "t.toml:6:15: train.start_speed: 1000000000 km/h is faster than any train: give "
                "at most 1000 km/h"},
        BadCase{"KeptSpeedBeyondAnyTrain", kGood + "[[driver.speed]]\nfrom = 0\nspeed = 1000.5\n",
                "t.toml:11:9: driver.speed[1].speed: 1000.5 km/h is faster than any train: give "
                "at most 1000 km/h"},
        BadCase{"FullAccelerationUpToBeyondAnyTrain",
                withTrainLine(2, "full_acceleration_up_to = 2e3"),
                "t.toml:3:27: train.full_acceleration_up_to: 2000 km/h is faster than any train: "
                "give at most 1000 km/h"},
        BadCase{"NotchBeyondAnyTrain", withTrainLine(3, "brake_deceleration = [1.0, 60, 3.0]"),
                "t.toml:4:28: train.brake_deceleration[2]: 60 km/h per second is more than any "
                "train has: give at most 50 km/h per second"},
        BadCase{"EmergencyBrakeBeyondAnyTrain", withTrainLine(4, "emergency_deceleration = 50.5"),
                "t.toml:5:26: train.emergency_deceleration: 50.5 km/h per second is more than any "
                "train has: give at most 50 km/h per second"},
        BadCase{"KeeperBrakingBeyondAnyTrain", kGood + "[driver]\nbraking = 1e300\n",
                "t.toml:10:11: driver.braking: 1e+300 km/h per second is more than any train "
                "has: give at most 50 km/h per second"},
        BadCase{"SignalBeyondAnyRoute",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = -10000001\naspect = 0\n",
                "t.toml:11:12: route.signal[1].position: -10000001 lies beyond the 10,000 km a "
                "route may reach either way: give -10000000 to 10000000 m"},
        BadCase{"BeaconDistanceBeyondAnyRoute",
                kGood + "[[route.beacon]]\nposition = 5\noptional = 1\ndistance = 2e7\n",
                "t.toml:12:12: route.beacon[1].distance: 20000000 lies beyond the 10,000 km a "
                "route may reach either way: give -10000000 to 10000000 m"},
        BadCase{"DwellLongerThanARun", kGood + "[[driver.stop]]\nposition = 500\ndwell = 43201\n",
                "t.toml:11:9: driver.stop[1].dwell: 43201 s is longer than a run may take: give "
                "at most 43200 s (12 hours)"},
        // Past midnight: a time of day before the start is on the next day, within 12 hours.
        BadCase{"EndOnTheNextDayBeyondTheLongestRun",
                withTrainLine(5, "start_time = 22:00:00") + "until_time = 10:00:01\n",
                "t.toml:9:14: run.until_time: 10:00:01 is on the next day, 12 h 00 min 01 s after "
                "the start at 22:00:00: a run lasts at most 12 hours"},
        BadCase{"EndInSecondsBeyondTheLongestRun", kGood + "until_time = 43200.001\n",
                "t.toml:9:14: run.until_time: must lie between 0 and 12 hours after the start"},
        // The line and the train as a line of cars.
        BadCase{"GradientSteeperThanAnyLine",
                kGood + "[[route.gradient]]\nfrom = 0\nper_mille = -120\n",
                "t.toml:11:13: route.gradient[1].per_mille: -120 ‰ is steeper than any line: "
                "give -100 to 100 ‰ (rising positive, falling negative)"},
        BadCase{"TwoGradientsFromOnePoint",
                kGood + "[[route.gradient]]\nfrom = 50\nper_mille = 5\n"
                        "[[route.gradient]]\nfrom = 50\nper_mille = 6\n",
                "t.toml:13:8: route.gradient[2].from: a second gradient from 50 m (line 9)"},
        BadCase{"LimitEndingWhereItStarts",
                kGood + "[[route.limit]]\nfrom = 500\nto = 500\nspeed = 40\n",
                "t.toml:11:6: route.limit[1].to: 500 m lies at or before from (500 m): a limit "
                "runs forwards"},
        BadCase{"LimitOfNoSpeed", kGood + "[[route.limit]]\nfrom = 500\nto = 600\nspeed = 0\n",
                "t.toml:12:9: route.limit[1].speed: must be more than 0, not 0"},
        BadCase{"TrainLongerThanAnyTrain", std::string(kTrain) + "length = 6000\n" + kRun,
                "t.toml:7:10: train.length: 6000 m is longer than any train: give at most 5000 "
                "m"},
        BadCase{"BrakeBuildUpSlowerThanAnyTrain",
                std::string(kTrain) + "brake_build_up = 61\n" + kRun,
                "t.toml:7:18: train.brake_build_up: 61 s is slower than any train's brakes and "
                "motors: give 0 to 60 s"},
        BadCase{"DriverKeeperOfNoKind", kGood + "[driver]\nkeeper = \"asleep\"\n",
                "t.toml:10:10: driver.keeper: the driver starts \"on\", \"off\" or \"line\", "
                "not \"asleep\""},
        BadCase{"NegativePowerCutOff", std::string(kTrain) + "power_cut_off = -1\n" + kRun,
                "t.toml:7:17: train.power_cut_off: must be 0 or more, not -1"},
        // One run of the check's grid as a scenario: its driver and its aspect timing.
        BadCase{"DriverLaterThanAnyRun", kGood + "[driver]\nlate_by = 60.5\n",
                "t.toml:10:11: driver.late_by: 60.5 s is no delay before braking: give 0 to 60 "
                "s"},
        BadCase{"DriverLateByNegative", kGood + "[driver]\nlate_by = -1\n",
                "t.toml:10:11: driver.late_by: -1 s is no delay before braking: give 0 to 60 s"},
        BadCase{"AnswersVigilanceNotTrueOrFalse", kGood + "[driver]\nanswers_vigilance = 1\n",
                "t.toml:10:21: driver.answers_vigilance: must be true or false"},
        BadCase{"LineOverBeyondTheCheck", kGood + "[driver]\nkeeper = \"line\"\nline_over = 201\n",
                "t.toml:11:13: driver.line_over: 201 km/h is no speed to keep above the line: "
                "give 0 to 200 km/h"},
        BadCase{"LineOverWithoutTheLine", kGood + "[driver]\nline_over = 10\n",
                "t.toml:10:13: driver.line_over: only a driver with keeper = \"line\" keeps the "
                "line's limits"},
        BadCase{"ShiftOfAChangeAtATime",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 0\n"
                        "changes = [{ time = 08:01:00, aspect = 3, shift = 5 }]\n",
                "t.toml:13:51: route.signal[1].changes[1].shift: only a change at a position "
                "has a shift: give the time itself"},
        BadCase{"ShiftBeyondTheCheck",
                kGood + "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 0\n"
                        "changes = [{ position = 300, aspect = 3, shift = -600.5 }]\n",
                "t.toml:13:50: route.signal[1].changes[1].shift: -600.5 s is no shift of the "
                "aspect change: give -600 to 600 s"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The second gradient and the second limit start before the first ones, to show the sort. The
// limit from 600 to 700 m also lies inside the one from 300 to 900 m: overlapping limits are read
// as two entries, neither merged nor refused.
TEST(ScenarioReader, ReadsTheLineAndTheTrainsLengthAndResponse) {
    const ReadResult result = read(
        std::string(kTrain) + "length = 200\nbrake_build_up = 2.5\npower_cut_off = 1\n" + kRun +
        "[[route.gradient]]\nfrom = 800\nper_mille = 0\n"
        "[[route.gradient]]\nfrom = 100\nper_mille = -25\n"
        "[[route.limit]]\nfrom = 600\nto = 700\nspeed = 40\n"
        "[[route.limit]]\nfrom = 300\nto = 900\nspeed = 80.5\n"
        "[driver]\nkeeper = \"line\"\n");
    ASSERT_TRUE(result.scenario) << result.error;
    const Scenario& s = *result.scenario;
    EXPECT_EQ(s.train.length, 200.0);
    // Response times stay in seconds, fractions included, unlike times of day, which become
    // milliseconds.
    EXPECT_EQ(s.train.brakeBuildUp, 2.5);
    EXPECT_EQ(s.train.powerCutOff, 1.0);
    // In the order of their positions, each with its line.
    ASSERT_EQ(s.gradients.size(), 2u);
    EXPECT_EQ(s.gradients[0].from, 100.0);
    // The sign must survive the read, since it tells a falling gradient from a rising one.
    EXPECT_EQ(s.gradients[0].perMille, -25.0);
    EXPECT_EQ(s.gradients[0].where.line, 15);
    ASSERT_EQ(s.lineLimits.size(), 2u);
    EXPECT_EQ(s.lineLimits[0].from, 300.0);
    EXPECT_EQ(s.lineLimits[0].to, 900.0);
    EXPECT_EQ(s.lineLimits[0].speed, 80.5);
    EXPECT_EQ(s.lineLimits[1].where.line, 18);
    // The one key keeper = "line" sets two flags: the keeper is on, and it follows the limits of
    // the line.
    EXPECT_TRUE(s.driver.keepsLine);
    EXPECT_TRUE(s.driver.keeperOn);
    // Left out, the train is a point whose brakes and motors answer at once.
    const ReadResult plain = read(kGood);
    // kGood has none of the optional keys and tables read above, so this scenario shows what the
    // reader fills in for them.
    ASSERT_TRUE(plain.scenario) << plain.error;
    EXPECT_EQ(plain.scenario->train.length, 0.0);
    EXPECT_EQ(plain.scenario->train.brakeBuildUp, 0.0);
    EXPECT_EQ(plain.scenario->train.powerCutOff, 0.0);
    // Leaving out the tables gives an empty list, not an error.
    EXPECT_TRUE(plain.scenario->gradients.empty());
    EXPECT_TRUE(plain.scenario->lineLimits.empty());
    EXPECT_FALSE(plain.scenario->driver.keepsLine);
}

// The start is 22:00:00, and a time of day before it gets 24 hours added. Times therefore keep
// growing across midnight, and later code can compare them as plain numbers.
TEST(ScenarioReader, TimesOfDayBeforeTheStartAreOnTheNextDay) {
    const ReadResult result =
        read(withTrainLine(5, "start_time = 22:00:00") + "until_time = 05:00:00\n" +
             "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 1\n"
             "changes = [{ time = 23:59:00, aspect = 2 }, { time = 00:01:00, aspect = 3 }]\n"
             "[[driver.action]]\ntime = 22:00:00\nhorn = 1\n"
             "[[driver.action]]\ntime = 09:59:59\nhorn = 1\n");
    ASSERT_TRUE(result.scenario) << result.error;
    // Milliseconds since midnight of the start day, on past 24:00:00.
    constexpr int32_t kHour = 3600 * 1000;
    constexpr int32_t kMinute = 60 * 1000;
    const Scenario& s = *result.scenario;
    EXPECT_EQ(s.train.startTime, 22 * kHour);
    // 5 + 24 = 29, which is seven hours after the start.
    EXPECT_EQ(s.run.untilTime, 29 * kHour);
    // Later on the clock than the start, so it stays on the start day.
    EXPECT_EQ(s.signals[0].changes[0].trigger.time, 23 * kHour + 59 * kMinute);
    // 00:01:00 becomes 24:01:00, two minutes after the change before it. Without the added day it
    // would come almost 24 hours earlier than that change.
    EXPECT_EQ(s.signals[0].changes[1].trigger.time, 24 * kHour + kMinute);
    // A time equal to the start means the start itself. Read as the next day it would lie 24 hours
    // on, beyond the 12 hours a run may last.
    EXPECT_EQ(s.driver.actions[0].trigger.time, 22 * kHour);
    // 09:59:59 becomes 33:59:59, which is 11 h 59 min 59 s after the start and so one second
    // inside the limit. The refused case EndOnTheNextDayBeyondTheLongestRun has 10:00:01 with the
    // same start.
    EXPECT_EQ(s.driver.actions[1].trigger.time, 33 * kHour + 59 * kMinute + 59 * 1000);
}

// Bounds named in the refusal messages above are themselves allowed, such as 1000 km/h, 50 km/h
// per second and 43200 s. The bad cases step past them, with 1000.5, 50.5 and 43201, so the two
// tests together fix where the limits lie.
TEST(ScenarioReader, ValuesAtTheLimitsOfTrainsAndRoutesAreRead) {
    std::string text = std::string(kTrain) +
                       "start_speed = 1000\nstart_position = -10000000\n"
                       "rolling_resistance = 50\nair_resistance_at_100 = 50\n"
                       "[run]\nuntil_position = 10000000\n"
                       "[driver]\nbraking = 50\nreaction_time = 43200\n"
                       "[[driver.speed]]\nfrom = -10000000\nspeed = 1000\n"
                       "[[driver.stop]]\nposition = 10000000\ndwell = 43200\n"
                       "[[route.beacon]]\nposition = 10000000\noptional = 1\n"
                       "distance = -10000000\n";
    // Changes the value in place, because TOML refuses a key given twice in one table. 28 is the
    // length of the text sought, from the key through 4.0.
    text.replace(text.find("emergency_deceleration = 4.0"), 28, "emergency_deceleration = 50");
    // Nine characters are the [driver] header and its newline, written back with four more keys
    // below. Added at the end of the text, those keys would fall into the open [[route.beacon]]
    // table. The search passes over [[driver.speed]], where a dot and not a bracket follows the
    // word.
    text.replace(text.find("[driver]\n"), 9,
                 "[driver]\nkeeper = \"line\"\nlate_by = 60\nline_over = 200\n"
                 "answers_vigilance = false\n");
    // This part can go at the end because it opens with its own header. The signal stands exactly
    // at the start position, which satisfies the rule that the train may not start before the
    // first signal.
    text +=
        "[[route.signal]]\nname = \"A\"\nposition = -10000000\naspect = 0\n"
        "changes = [{ position = 0, aspect = 3, shift = -600 }, { position = 5, aspect = 2, "
        "shift = 600 }]\n";
    const ReadResult result = read(text);
    // When a bound is refused, the message printed here names the key and the place.
    ASSERT_TRUE(result.scenario) << result.error;
    // Given in seconds and held in milliseconds: 60 becomes 60,000.
    EXPECT_EQ(result.scenario->driver.lateBy, 60000);
    EXPECT_EQ(result.scenario->driver.lineOver, 200.0);
    EXPECT_FALSE(result.scenario->driver.answersVigilance);
    // A shift may be negative, and goes through the same conversion: -600 s becomes -600,000 ms.
    EXPECT_EQ(result.scenario->signals[0].changes[0].shift, -600000);
    EXPECT_EQ(result.scenario->signals[0].changes[1].shift, 600000);
    EXPECT_EQ(result.scenario->train.startSpeed, 1000.0);
    EXPECT_EQ(result.scenario->train.emergencyDeceleration, 50.0);
    // Ten million lies below 2^24 = 16,777,216, so a float holds it exactly and equality is
    // enough.
    EXPECT_EQ(result.scenario->beacons[0].distance, -1e7f);
    // The plug-in's settings keep any value, as its settings file does.
    const ReadResult settings = read(std::string(kTrain) + kRun +
                                     "[settings]\nPMaxspeed = 2147483647\nPdecelerate = 1e300\n");
    // Only their type bounds these settings: 2147483647 is the largest 32-bit integer, and 1e300
    // is taken although a train's deceleration stops at 50.
    ASSERT_TRUE(settings.scenario) << settings.error;
}

}  // namespace
}  // namespace velkor::sim
