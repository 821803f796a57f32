/*
 * Turns a scenario's TOML text into a Scenario, or into one error message with its place in the
 * source. The text is parsed into a tree, and a builder then walks the tables, checks each value's
 * range and fills the scenario in place. The order of that walk matters: times, positions and
 * notches are checked against the train, and beacons and stops refer to signals by their index in
 * the sorted list. The first problem found ends the reading by an exception, which is caught at
 * the entry point, so a half-filled scenario does not get out.
 */
#include "sim/scenario/scenario_reader.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <regex>

#include "common/read_file.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim/scenario/check_table.h"
#include "sim/scenario/toml_fields.h"
#include "sim/text/clock_text.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// The hour is widened to int before the sums, and the largest time, 23:59:59.999, gives 86399999,
// well within int32_t. 08:05:30.25 gives ((8 * 60 + 5) * 60 + 30) * 1000 + 250 = 29130250.
// Fractions below a millisecond are cut off, not rounded.
int32_t millisecondsOfDay(const toml::time& time) {
    return ((time.hour * 60 + time.minute) * 60 + time.second) * 1000 +
           static_cast<int32_t>(time.nanosecond / 1000000);
}

// The limits of a train and a route, as the messages give them.
const std::string kSpeedRange = "give at most " + numberText(kHighestSpeed) + " km/h";
// Shared by accelerationOf and accelerationList, which builds its own message for a single list
// item, so that both state the same limit.
const std::string kAccelerationRange =
    "give at most " + numberText(kHighestAcceleration) + " km/h per second";
// The 10,000 km is fixed text while the bounds in metres come from kFarthest, so the two have to
// be changed together.
const std::string kPositionRange = "lies beyond the 10,000 km a route may reach either way: give " +
                                   numberText(-kFarthest) + " to " + numberText(kFarthest) + " m";
// The figure follows kLongestRun (43200 s), but the 12 hours are written out here and again in
// timeOf's message; a new limit has to be put in all three places.
const std::string kDurationRange = "s is longer than a run may take: give at most " +
                                   numberText(kLongestRun / 1000.0) + " s (12 hours)";

// toml++'s messages on a time or date with a field out of range, in the scenario's words
// and with the hour's true range (toml++ gives 0 to 59); other messages as they are.
std::string tomlProblem(std::string_view description) {
    // Built once, on the first call, because compiling a regex is costly. The groups are 1 time or
    // date, 2 the field, 3 its lowest value, 4 its highest and 5 the value found. The pattern
    // depends on the library's wording: if that changes, the search fails and the message falls
    // through to the plain form at the end.
    static const std::regex outOfRange(
        "Error while parsing (time|date): expected (\\w+) between (\\d+) (?:to|and) (\\d+) "
        "\\(inclusive\\), saw (\\d+)");
    // The match holds iterators into the searched string, so that string has to be a named copy
    // which outlives it; a string_view cannot be searched into an smatch.
    const std::string text(description);
    std::smatch match;
    if (std::regex_search(text, match, outOfRange)) {
        const std::string field = match[2];
        // An hour of 25 thus reads "not a time of day: the hour is 25, and runs from 0 to 23",
        // whatever upper bound the library gave. The other fields keep the library's bound.
        const std::string highest = field == "hour" ? "23" : match[4].str();
        return std::string(match[1] == "time" ? "not a time of day" : "not a date") + ": the " +
               field + " is " + match[5].str() + ", and runs from " + match[3].str() + " to " +
               highest;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the text.
    if (text.rfind("Error while parsing time: expected ':'", 0) == 0) {
        return "a time of day is written with its seconds, as 08:05:00";
    }
    if (text.rfind("Error while parsing time: expected 2-digit", 0) == 0) {
        return "a time of day is written with two digits each, as 08:05:00";
    }
    return "not TOML: " + text;
}

// Fills a scenario it does not own: both references have to outlive the builder. The lists are
// appended to and not cleared first, so one builder reads one document into a fresh Scenario.
class ScenarioBuilder {
public:
    ScenarioBuilder(const FieldSource& source, Scenario& scenario)
        : source_(source), scenario_(scenario) {}

    // The train comes first because the later tables are checked against it: until_position and
    // the first signal against its start position, times against its start time, the driver's
    // notches against its notch counts. Signals precede beacons and the driver, which look them up
    // by name. The check table comes last, since its reader is handed the scenario with the route
    // already in it.
    void read(const toml::table& root) {
        const Fields top(source_, root, "",
                         {"title", "train", "route", "driver", "settings", "run", "check"});
        scenario_.title = top.text("title", "");
        readTrain(Fields(source_, top.requiredTable("train", "with the train's performance"),
                         "train",
                         {"power_acceleration", "full_acceleration_up_to", "brake_deceleration",
                          "emergency_deceleration", "rolling_resistance", "air_resistance_at_100",
                          "start_position", "start_speed", "start_time", "doors_open", "length",
                          "brake_build_up", "power_cut_off"}));
        readSettings(top);
        readRun(Fields(source_,
                       top.requiredTable("run",
                                         "saying where the run ends: until_position, "
                                         "until_time or both"),
                       "run", {"frame_step", "until_position", "until_time"}));
        const Fields route(source_, top.table("route"), "route",
                           {"signal", "beacon", "gradient", "limit"});
        readSignals(route);
        readBeacons(route);
        readLine(route);
        readDriver(Fields(
            source_, top.table("driver"), "driver",
            {"keeper", "braking", "power_notch", "reaction_time", "reverser", "power", "brake",
             "late_by", "answers_vigilance", "line_over", "speed", "stop", "action"}));
        scenario_.check = readCheckTable(top, scenario_);
    }

private:
    // Where two checks are nested, the inner one runs first and the outer one adds the upper
    // limit. The inner one is needed because speedOf and accelerationOf accept 0, which is no
    // valid value for full_acceleration_up_to or emergency_deceleration.
    void readTrain(const Fields& f) {
        TrainSpec& t = scenario_.train;
        t.powerAcceleration = accelerationList(f, "power_acceleration");
        // The number of notches is not a key of its own but the length of the list: three
        // accelerations make a train with power notches 1 to 3. The brake list below works the
        // same way, and the emergency notch follows from it as one more.
        t.powerNotches = static_cast<int32_t>(t.powerAcceleration.size());
        t.fullAccelerationUpTo =
            speedOf(f, "full_acceleration_up_to",
                    f.positive("full_acceleration_up_to", f.real("full_acceleration_up_to")));
        t.brakeDeceleration = accelerationList(f, "brake_deceleration");
        t.brakeNotches = static_cast<int32_t>(t.brakeDeceleration.size());
        t.emergencyDeceleration =
            accelerationOf(f, "emergency_deceleration",
                           f.positive("emergency_deceleration", f.real("emergency_deceleration")));
        t.rollingResistance =
            accelerationOf(f, "rolling_resistance",
                           f.notNegative("rolling_resistance", f.real("rolling_resistance", 0.0)));
        t.airResistanceAt100 = accelerationOf(
            f, "air_resistance_at_100",
            f.notNegative("air_resistance_at_100", f.real("air_resistance_at_100", 0.0)));
        t.startPosition = positionOf(f, "start_position", f.real("start_position", 0.0));
        t.startSpeed =
            speedOf(f, "start_speed", f.notNegative("start_speed", f.real("start_speed", 0.0)));
        // Without start_time the day starts at midnight, so that a time of day in the scenario
        // counts from 0.
        t.startTime = 0;
        if (f.has("start_time")) {
            // as_time gives null for a node of another type, so a start time written as a string
            // or a number is refused here, unlike in timeOf, which also takes seconds.
            const auto* time = f.required("start_time").as_time();
            if (time == nullptr) {
                f.fail("start_time", "must be a time of day, such as 08:00:00");
            }
            t.startTime = millisecondsOfDay(time->get());
        }
        t.startDoorsOpen = f.boolean("doors_open", false);
        t.length = f.within(
            "length", f.notNegative("length", f.real("length", 0.0)), 0.0, kLongestTrain,
            "m is longer than any train: give at most " + numberText(kLongestTrain) + " m");
        t.brakeBuildUp = responseOf(f, "brake_build_up");
        t.powerCutOff = responseOf(f, "power_cut_off");
    }

    // A missing key means 0, an answer at once, so a scenario that leaves both keys out gets a
    // train without any delay in its brakes and motors.
    static double responseOf(const Fields& f, std::string_view key) {
        return f.within(key, f.notNegative(key, f.real(key, 0.0)), 0.0, kSlowestResponse,
                        "s is slower than any train's brakes and motors: give 0 to " +
                            numberText(kSlowestResponse) + " s");
    }

    // The line's gradients and its own speed limits.
    void readLine(const Fields& route) {
        // Sections are compared with those already read, in file order and before the sort, so the
        // message falls on the later of two equal entries and names the line of the earlier one.
        // The comparison is exact: 500 and 500.0 clash, 500 and 500.1 do not.
        const auto gradients = route.tables("gradient");
        for (std::size_t i = 0; i < gradients.size(); ++i) {
            const Fields f(source_, *gradients[i], route.itemPath("gradient", i),
                           {"from", "per_mille"});
            GradientSection section;
            section.where = placeOf(*gradients[i]);
            section.from = positionOf(f, "from", f.real("from"));
            section.perMille =
                f.within("per_mille", f.real("per_mille"), -kSteepest, kSteepest,
                         "‰ is steeper than any line: give " + numberText(-kSteepest) + " to " +
                             numberText(kSteepest) + " ‰ (rising positive, falling negative)");
            for (const GradientSection& other : scenario_.gradients) {
                if (other.from == section.from) {
                    f.fail("from", "a second gradient from " + numberText(section.from) +
                                       " m (line " + std::to_string(other.where.line) + ")");
                }
            }
            scenario_.gradients.push_back(section);
        }
        // A section reaches up to the next one's start, so the list has to be in order of
        // position; the file may give the sections in any order.
        std::stable_sort(scenario_.gradients.begin(), scenario_.gradients.end(),
                         [](const auto& a, const auto& b) { return a.from < b.from; });
        const auto limits = route.tables("limit");
        for (std::size_t i = 0; i < limits.size(); ++i) {
            const Fields f(source_, *limits[i], route.itemPath("limit", i),
                           {"from", "to", "speed"});
            LineLimit limit;
            limit.where = placeOf(*limits[i]);
            limit.from = positionOf(f, "from", f.real("from"));
            limit.to = positionOf(f, "to", f.real("to"));
            // Equality is refused too, as a limit from 500 to 500 would cover no track.
            if (limit.to <= limit.from) {
                f.fail("to", numberText(limit.to) + " m lies at or before from (" +
                                 numberText(limit.from) + " m): a limit runs forwards");
            }
            limit.speed = speedOf(f, "speed", f.positive("speed", f.real("speed")));
            scenario_.lineLimits.push_back(limit);
        }
        // Unlike gradients, limits may overlap or share a start; the stable sort then keeps those
        // with an equal start in file order.
        std::stable_sort(scenario_.lineLimits.begin(), scenario_.lineLimits.end(),
                         [](const auto& a, const auto& b) { return a.from < b.from; });
    }

    // Every integer and real key of the table gets an entry, whether the scenario gives it or not,
    // so the list is complete and in table order. A key that was left out carries the plug-in's
    // default and an empty source place, which is how the two cases can be told apart.
    void readSettings(const Fields& top) {
        const toml::table& table = top.table("settings");
        std::vector<std::string_view> names;
        for (const SettingKey& row : kSettingKeys) {
            names.push_back(row.key);
        }
        // The keys come from the plug-in's own key table, so they cannot drift from it.
        const Fields f(source_, table, "settings", names);
        // A default-constructed Settings supplies the fallback values: each row holds a pointer to
        // a member, and defaults.*row.integer reads that member. A default changed in the plug-in
        // thus reaches the scenario without a change here.
        const Settings defaults;
        for (const SettingKey& row : kSettingKeys) {
            const SourcePlace where = f.has(row.key) ? placeOf(*f.find(row.key)) : SourcePlace{};
            switch (row.kind) {
                case SettingKind::Integer:
                    scenario_.settings.push_back(
                        {row.key, f.integer(row.key, defaults.*row.integer), 0.0, where});
                    break;
                case SettingKind::Real:
                    scenario_.settings.push_back(
                        {row.key, 0, f.real(row.key, defaults.*row.real), where});
                    break;
                // A text key adds no entry to the list. It is accepted only when it repeats the
                // default version exactly, and any other text is an error rather than being
                // dropped silently.
                case SettingKind::Text:
                    if (f.text(row.key, defaults.Version) != defaults.Version) {
                        f.fail(row.key, std::string("is never read by the plug-in and stays ") +
                                            defaults.Version);
                    }
                    break;
            }
        }
    }

    static double speedOf(const Fields& f, std::string_view key, double value) {
        return f.within(key, value, 0.0, kHighestSpeed,
                        "km/h is faster than any train: " + kSpeedRange);
    }

    static double accelerationOf(const Fields& f, std::string_view key, double value) {
        return f.within(key, value, 0.0, kHighestAcceleration,
                        "km/h per second is more than any train has: " + kAccelerationRange);
    }

    // The whole list is read first and then held to the upper limit item by item, so that the
    // message can point at the offending number and not at the list. Items are counted from 1
    // there, like the notches: a third value that is too large is reported as
    // brake_deceleration[3].
    static std::vector<double> accelerationList(const Fields& f, std::string_view key) {
        std::vector<double> values = f.notchList(key);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] > kHighestAcceleration) {
                const std::string item = std::string(key) + "[" + std::to_string(i + 1) + "]";
                // The array is looked up again for the item's source region. Index i fits both,
                // because values holds the array's numbers in their order, and as_array is not
                // null because notchList has already read the key as a list.
                f.source().fail(
                    f.required(key).as_array()->get(i)->source(), f.keyPath(item),
                    numberText(values[i]) +
                        " km/h per second is more than any train has: " + kAccelerationRange);
            }
        }
        return values;
    }

    // Both signs are allowed, as a route may run through negative positions. The distance of a
    // beacon passes through here as well, so it too may be negative.
    static double positionOf(const Fields& f, std::string_view key, double value) {
        return f.within(key, value, -kFarthest, kFarthest, kPositionRange);
    }

    // Takes and returns seconds, while kLongestRun is in milliseconds. Dividing by 1000.0 keeps
    // the limit a double, 43200.
    static double durationOf(const Fields& f, std::string_view key, double value) {
        return f.within(key, value, 0.0, kLongestRun / 1000.0, kDurationRange);
    }

    // A time of day earlier than the start is on the next day: the host time goes on
    // counting past midnight. No time may lie more than the longest run after the start.
    int32_t timeOf(const Fields& f, std::string_view key) {
        // The result is in host time, milliseconds since midnight of the start day, for both ways
        // of writing it, and is not earlier than the start. It depends on startTime, so the train
        // has to be read before.
        const toml::node& node = f.required(key);
        const int32_t start = scenario_.train.startTime;
        int32_t time = 0;
        if (const auto* clock = node.as_time()) {
            const int32_t ofDay = millisecondsOfDay(clock->get());
            // With a start at 22:00 (79200000), 01:30 is 5400000, which is less, so it becomes
            // 91800000, 3.5 hours after the start. With a start at 08:00, 07:00 becomes the next
            // day's, 23 hours on, and is refused. A time equal to the start stays on the same day.
            const bool nextDay = ofDay < start;
            time = nextDay ? ofDay + kMillisecondsPerDay : ofDay;
            if (time - start > kLongestRun) {
                f.fail(key, clockText(ofDay, false) + " is " +
                                (nextDay ? std::string("on the next day, ") : std::string()) +
                                durationText(time - start) + " after the start at " +
                                clockText(start, false) + ": a run lasts at most 12 hours");
            }
        } else if (node.is_number()) {
            const double seconds = f.realOf(key, node);
            // The limit is tested on the double, before the rounding and the cast, so that a huge
            // number is refused instead of overflowing int32_t. 90.5 with a start at 08:00 gives
            // 28800000 + 90500 = 28890500.
            if (seconds < 0.0 || seconds * 1000.0 > kLongestRun) {
                f.fail(key, "must lie between 0 and " + std::to_string(kLongestRun / 3600000) +
                                " hours after the start");
            }
            time = start + static_cast<int32_t>(std::lround(seconds * 1000));
        } else {
            f.fail(key, "must be a time of day (08:05:30) or seconds after the start");
        }
        return time;
    }

    Trigger triggerOf(const Fields& f) {
        const bool byTime = f.has("time");
        const bool byPosition = f.has("position");
        // The two flags are equal when both keys are given or neither is, so one test covers both
        // mistakes and byTime tells which it was.
        if (byTime == byPosition) {
            source_.fail(
                f.node().source(), f.keyPath("time"),
                "give either time or position, not " + std::string(byTime ? "both" : "neither"));
        }
        Trigger trigger;
        if (byTime) {
            trigger.kind = Trigger::Kind::Time;
            trigger.time = timeOf(f, "time");
        } else {
            trigger.kind = Trigger::Kind::Position;
            trigger.position = positionOf(f, "position", f.real("position"));
        }
        return trigger;
    }

    // A change at a position may come some seconds after the train reaches it, or, when
    // negative, that long before at its present speed; a change at a time has its own time.
    static int32_t shiftOf(const Fields& f) {
        if (!f.has("shift")) {
            return 0;
        }
        // Tested for the key and not its value, so even a shift of 0 is refused beside a time.
        if (!f.has("position")) {
            f.fail("shift", "only a change at a position has a shift: give the time itself");
        }
        const double seconds = f.within(
            "shift", f.real("shift"), -kLargestSignalShift, kLargestSignalShift,
            "s is no shift of the aspect change: give " + numberText(-kLargestSignalShift) +
                " to " + numberText(kLargestSignalShift) + " s");
        return static_cast<int32_t>(std::lround(seconds * 1000));
    }

    void readRun(const Fields& f) {
        RunSpec& run = scenario_.run;
        // The default comes from RunSpec itself, so it is written down in one place only.
        run.frameStep = f.inRange("frame_step", f.integer("frame_step", run.frameStep), 1, 1000,
                                  "is no frame step: give 1 to 1000 milliseconds");
        if (f.has("until_position")) {
            run.untilPosition = positionOf(f, "until_position", f.real("until_position"));
            // A run that ends where it starts would have no length, so the end has to lie strictly
            // ahead of the train.
            if (*run.untilPosition <= scenario_.train.startPosition) {
                f.fail("until_position", "lies at or behind the start position " +
                                             numberText(scenario_.train.startPosition) + " m");
            }
        }
        if (f.has("until_time")) {
            run.untilTime = timeOf(f, "until_time");
            // Equality is enough here, because timeOf moves an earlier time of day to the next day
            // and refuses negative seconds, so nothing before the start gets this far.
            if (*run.untilTime == scenario_.train.startTime) {
                f.fail("until_time", "is the start time: the run would be empty");
            }
        }
        // Both ends may be given together, but with neither the run would have nothing to stop it.
        if (!run.untilPosition && !run.untilTime) {
            source_.fail(f.node().source(), "run",
                         "say where the run ends: until_position, until_time or both");
        }
    }

    int32_t aspectOf(const Fields& f, std::string_view key, const toml::node& node) {
        return f.inRange(key, f.integerOf(key, node), 0, 255, "is no aspect index (0 to 255)");
    }

    void readSignals(const Fields& route) {
        const auto tables = route.tables("signal");
        // Each signal is kept with its source region while the list is sorted, so that the checks
        // after the sort can still point at the right table in the file.
        std::vector<std::pair<Signal, toml::source_region>> read;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Fields f(source_, *tables[i], route.itemPath("signal", i),
                           {"name", "position", "aspect", "changes"});
            Signal signal;
            signal.where = placeOf(*tables[i]);
            signal.name = f.text("name", "");
            if (signal.name.empty()) {
                f.fail("name", "every signal needs a name");
            }
            // Names have to be unique because beacons, targets and stops refer to signals by name,
            // and signalNamed takes the first that matches.
            for (const auto& [other, where] : read) {
                if (other.name == signal.name) {
                    f.fail("name", "a second signal named " + signal.name);
                }
            }
            signal.position = positionOf(f, "position", f.real("position"));
            signal.aspect = aspectOf(f, "aspect", f.required("aspect"));
            const auto changes = f.tables("changes");
            for (std::size_t c = 0; c < changes.size(); ++c) {
                const Fields change(source_, *changes[c], f.itemPath("changes", c),
                                    {"time", "position", "aspect", "shift"});
                // The braces evaluate their items from left to right, so a change with neither
                // time nor position is reported by triggerOf as just that, before shiftOf could
                // complain about a missing position.
                signal.changes.push_back({triggerOf(change),
                                          aspectOf(change, "aspect", change.required("aspect")),
                                          shiftOf(change)});
            }
            read.emplace_back(std::move(signal), tables[i]->source());
        }
        // The sort has to be finished before any index is handed out: beacons and stops store
        // positions in this list, and a later reordering would make them point at other signals.
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
            return a.first.position < b.first.position;
        });
        for (auto& [signal, where] : read) {
            // After the sort, signals at the same position are neighbours, so comparing with the
            // last one stored finds every clash. The stable sort makes the message fall on the one
            // that comes later in the file.
            if (!scenario_.signals.empty() &&
                signal.position == scenario_.signals.back().position) {
                source_.fail(where, "route.signal",
                             signal.name + " stands at the same position as " +
                                 scenario_.signals.back().name);
            }
            scenario_.signals.push_back(std::move(signal));
        }
        // The aspect reported to the train is that of the section it is in, so one has to begin at
        // or behind the start. A route without any signals passes.
        if (!scenario_.signals.empty() &&
            scenario_.signals.front().position > scenario_.train.startPosition) {
            // The region comes from read, whose first element matches the first stored signal, but
            // the name has to come from the stored signal, since the one in read has been moved
            // from.
            source_.fail(read.front().second, "route.signal",
                         "the train starts at " + numberText(scenario_.train.startPosition) +
                             " m, before the first signal " + scenario_.signals.front().name +
                             ": place a signal at or behind the start so that the train "
                             "starts in a section with an aspect");
        }
    }

    // Returns the index in the sorted signal list, so it can be used only once readSignals is
    // done. No return follows the last line because fail leaves by an exception.
    int signalNamed(const Fields& f, std::string_view key) {
        const std::string name = f.text(key, "");
        for (std::size_t i = 0; i < scenario_.signals.size(); ++i) {
            if (scenario_.signals[i].name == name) {
                return static_cast<int>(i);
            }
        }
        f.fail(key, "there is no signal named '" + name + "'");
    }

    // The signal that stands at a point (within a metre), or -1.
    int signalAt(double position) const {
        // Exactly one metre still counts, and the first match in order of position is taken, not
        // the nearest: with signals at 500 and 501.5 m, a point at 500.8 m gives the one at 500.
        for (std::size_t i = 0; i < scenario_.signals.size(); ++i) {
            if (std::fabs(scenario_.signals[i].position - position) <= 1.0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void readBeacons(const Fields& route) {
        const auto tables = route.tables("beacon");
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Fields f(source_, *tables[i], route.itemPath("beacon", i),
                           {"position", "type", "signal", "optional", "distance", "target"});
            Beacon beacon;
            beacon.where = placeOf(*tables[i]);
            beacon.position = positionOf(f, "position", f.real("position"));
            beacon.type = f.integer("type", beacon.type);
            beacon.optional = f.integer("optional");
            // A string names the signal whose aspect is reported when the train passes, and a
            // number is reported as it stands. Since signalIndex stays -1 in the second case, it
            // tells which of the two applies.
            if (f.has("signal")) {
                if (f.required("signal").is_string()) {
                    beacon.signalIndex = signalNamed(f, "signal");
                } else {
                    beacon.signalValue = f.integer("signal");
                }
            }
            // Both keys set the same value, so giving both would leave it open which one counts.
            if (f.has("distance") && f.has("target")) {
                f.fail("target", "give either distance or target, not both");
            }
            double distance = positionOf(f, "distance", f.real("distance", 0.0));
            if (f.has("target")) {
                double target = 0.0;
                if (f.required("target").is_string()) {
                    beacon.targetSignal = signalNamed(f, "target");
                    target =
                        scenario_.signals[static_cast<std::size_t>(beacon.targetSignal)].position;
                } else {
                    target = positionOf(f, "target", f.real("target"));
                }
                // A beacon at 1200 m with a target at 1800 m gets a distance of 600 m; a target
                // behind the beacon gives a negative one.
                distance = target - beacon.position;
            }
            // When the target was not given by name, the signal is sought at the point the
            // distance leads to: a beacon at 1200 m with a distance of 600 finds a signal at 1800
            // m. With neither key the distance is 0 and the beacon's own position is searched.
            // This uses the double, before it is narrowed to float for the beacon.
            if (beacon.targetSignal < 0) {
                beacon.targetSignal = signalAt(beacon.position + distance);
            }
            beacon.distance = static_cast<float>(distance);
            scenario_.beacons.push_back(beacon);
        }
        // Beacons at one position keep their file order, which is then the order in which they
        // follow each other in the list. Nothing refers to beacons by index here, so sorting them
        // last does no harm.
        std::stable_sort(scenario_.beacons.begin(), scenario_.beacons.end(),
                         [](const Beacon& a, const Beacon& b) { return a.position < b.position; });
    }

    // Called only when the key is present; without it the action keeps Unchanged. The state asleep
    // exists for actions alone, as the driver table accepts on, off and line.
    DriverAction::Keeper keeperOf(const Fields& f) {
        const std::string text = f.text("keeper", "");
        if (text == "on") {
            return DriverAction::Keeper::On;
        }
        if (text == "off") {
            return DriverAction::Keeper::Off;
        }
        if (text == "asleep") {
            return DriverAction::Keeper::Asleep;
        }
        f.fail("keeper", "must be \"on\", \"off\" or \"asleep\", not \"" + text + "\"");
    }

    // The emergency brake can be given as a word or as its number. With 8 service notches it is
    // notch 9, so "emergency" and 9 mean the same, and 10 is refused. The word saves a scenario
    // from depending on the number of notches.
    int32_t brakeNotchOf(const Fields& f, std::string_view key) {
        const int32_t emergency = scenario_.train.emergencyNotch();
        if (f.required(key).is_string()) {
            if (f.text(key, "") != "emergency") {
                f.fail(key, "must be a notch number or \"emergency\"");
            }
            return emergency;
        }
        return f.inRange(key, f.integer(key), 0, emergency,
                         "is beyond the train's brake notches: 0 to " +
                             std::to_string(emergency - 1) + ", and " + std::to_string(emergency) +
                             " for the emergency brake");
    }

    int32_t powerNotchOf(const Fields& f, std::string_view key) {
        return f.inRange(key, f.integer(key), 0, scenario_.train.powerNotches,
                         "is beyond the train's power notches: 0 to " +
                             std::to_string(scenario_.train.powerNotches));
    }

    int32_t reverserOf(const Fields& f, std::string_view key) {
        return f.inRange(key, f.integer(key), -1, 1,
                         "is no reverser position: -1 back, 0 neutral, 1 forward");
    }

    // Serves both as the list of keys an action may have and as the test for an empty action. A
    // new kind of action needs its name here as well as its branch in actionOf; otherwise an
    // action with that key alone would count as doing nothing.
    static constexpr std::string_view kActionFields[] = {"reverser", "power", "brake",  "key",
                                                         "horn",     "doors", "keeper", "braking"};

    // Joins the keys that say when an action happens, which differ between the driver's own
    // actions and those at a stop, to the shared ones. The views stay valid after the call because
    // they refer to string literals.
    static std::vector<std::string_view> actionFieldsAnd(
        std::initializer_list<std::string_view> trigger) {
        std::vector<std::string_view> known(trigger);
        known.insert(known.end(), std::begin(kActionFields), std::end(kActionFields));
        return known;
    }

    DriverAction actionOf(const Fields& f) {
        DriverAction action;
        if (f.has("reverser")) {
            action.reverser = reverserOf(f, "reverser");
        }
        if (f.has("power")) {
            action.power = powerNotchOf(f, "power");
        }
        if (f.has("brake")) {
            action.brake = brakeNotchOf(f, "brake");
        }
        if (f.has("key")) {
            action.key = f.integer("key");
        }
        if (f.has("horn")) {
            action.horn = f.integer("horn");
        }
        if (f.has("doors")) {
            const std::string doors = f.text("doors", "");
            // Checked before the assignment below, which takes everything other than "open" as
            // "close".
            if (doors != "open" && doors != "close") {
                f.fail("doors", "must be \"open\" or \"close\", not \"" + doors + "\"");
            }
            action.doors = doors == "open" ? DriverAction::Doors::Open : DriverAction::Doors::Close;
        }
        if (f.has("keeper")) {
            action.keeper = keeperOf(f);
        }
        if (f.has("braking")) {
            action.braking = accelerationOf(f, "braking", f.positive("braking", f.real("braking")));
        }
        bool any = false;
        // Presence counts, not the value: power = 0 is a real command to cut power and makes the
        // action valid.
        for (std::string_view field : kActionFields) {
            any = any || f.has(field);
        }
        if (!any) {
            source_.fail(f.node().source(), f.path(),
                         "the action does nothing: give reverser, power, brake, key, horn, "
                         "doors, keeper or braking");
        }
        return action;
    }

    void readDriver(const Fields& f) {
        DriverSpec& d = scenario_.driver;
        // "line" is dealt with apart from on and off: it sets keepsLine and leaves keeperOn at its
        // default, true. The type is tested first so that a value which is not a string goes on to
        // the check below.
        d.keepsLine =
            f.has("keeper") && f.required("keeper").is_string() && f.text("keeper", "") == "line";
        if (f.has("keeper") && !d.keepsLine) {
            const std::string text = f.text("keeper", "");
            if (text != "on" && text != "off") {
                f.fail("keeper",
                       "the driver starts \"on\", \"off\" or \"line\", not \"" + text + "\"");
            }
            d.keeperOn = text == "on";
        }
        d.braking =
            accelerationOf(f, "braking", f.positive("braking", f.real("braking", d.braking)));
        d.powerNotch = f.has("power_notch") ? powerNotchOf(f, "power_notch") : 0;
        // A notch of 0 and a missing key both mean the top notch, which is resolved here, so that
        // later code finds the actual number, such as 5 for a train with five power notches.
        if (d.powerNotch == 0) {
            d.powerNotch = scenario_.train.powerNotches;
        }
        d.reactionTime =
            durationOf(f, "reaction_time",
                       f.positive("reaction_time", f.real("reaction_time", d.reactionTime)));
        d.startReverser = f.has("reverser") ? reverserOf(f, "reverser") : d.startReverser;
        d.startPower = f.has("power") ? powerNotchOf(f, "power") : d.startPower;
        d.startBrake = f.has("brake") ? brakeNotchOf(f, "brake") : d.startBrake;
        // How far he falls short of a careful driver: as the check's late, inattentive and
        // careless drivers do, so that one run of the check can be given as a scenario.
        d.lateBy = static_cast<int32_t>(
            std::lround(f.within("late_by", f.real("late_by", 0.0), 0.0, kLongestLateBy,
                                 "s is no delay before braking: give 0 to " +
                                     numberText(kLongestLateBy) + " s") *
                        1000));
        d.answersVigilance = f.boolean("answers_vigilance", d.answersVigilance);
        d.lineOver = f.within("line_over", f.real("line_over", 0.0), 0.0, kMostOverKept,
                              "km/h is no speed to keep above the line: give 0 to " +
                                  numberText(kMostOverKept) + " km/h");
        // Any line_over is refused without keeper = "line", even 0, since it would have no effect
        // there.
        if (f.has("line_over") && !d.keepsLine) {
            f.fail("line_over", "only a driver with keeper = \"line\" keeps the line's limits");
        }

        const auto speeds = f.tables("speed");
        for (std::size_t i = 0; i < speeds.size(); ++i) {
            const Fields s(source_, *speeds[i], f.itemPath("speed", i), {"from", "speed"});
            // A speed of 0 is allowed here, unlike in the line's limits, where it has to be
            // positive.
            d.speeds.push_back({positionOf(s, "from", s.real("from")),
                                speedOf(s, "speed", s.notNegative("speed", s.real("speed")))});
        }
        std::stable_sort(d.speeds.begin(), d.speeds.end(),
                         [](const auto& a, const auto& b) { return a.from < b.from; });

        const auto stops = f.tables("stop");
        for (std::size_t i = 0; i < stops.size(); ++i) {
            const Fields s(source_, *stops[i], f.itemPath("stop", i),
                           {"position", "dwell", "doors", "wait_for", "release", "action"});
            Stop stop;
            stop.where = placeOf(*stops[i]);
            stop.position = positionOf(s, "position", s.real("position"));
            stop.dwell = durationOf(s, "dwell", s.notNegative("dwell", s.real("dwell", 0.0)));
            stop.doors = s.boolean("doors", false);
            stop.release = s.boolean("release", false);
            if (s.has("wait_for")) {
                stop.waitForSignal = signalNamed(s, "wait_for");
            }
            const auto actions = s.tables("action");
            for (std::size_t a = 0; a < actions.size(); ++a) {
                const Fields af(source_, *actions[a], s.itemPath("action", a),
                                actionFieldsAnd({"after"}));
                // after is counted from the moment the train came to a stand at this stop, so it
                // replaces the time or position of the driver's own actions. The list keeps the
                // file's order and is not sorted by after.
                stop.actions.push_back(
                    {durationOf(af, "after", af.notNegative("after", af.real("after"))),
                     actionOf(af)});
            }
            d.stops.push_back(std::move(stop));
        }
        // Stops at the same position stay in file order. waitForSignal refers to the signal list,
        // so moving the stops leaves it valid.
        std::stable_sort(d.stops.begin(), d.stops.end(),
                         [](const Stop& a, const Stop& b) { return a.position < b.position; });

        const auto actions = f.tables("action");
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const Fields af(source_, *actions[i], f.itemPath("action", i),
                            actionFieldsAnd({"time", "position"}));
            // Triggers by time and by position can be mixed and have no common order before the
            // run, so these actions stay as the file lists them.
            d.actions.push_back({triggerOf(af), actionOf(af)});
        }
    }

    const FieldSource& source_;
    Scenario& scenario_;
};

}  // namespace

ReadResult readScenarioText(std::string_view text, const std::string& sourceName) {
    ReadResult result;
    try {
        const toml::table root = toml::parse(text, sourceName);
        // Filled as a local and moved into the result only after the whole document has been read.
        // After a failure the result therefore holds the message and no scenario.
        Scenario scenario;
        scenario.sourceName = sourceName;
        const FieldSource source(sourceName);
        ScenarioBuilder(source, scenario).read(root);
        result.scenario = std::move(scenario);
    } catch (const toml::parse_error& error) {
        // Syntax errors come from the parser with their own place and are put into the same
        // name:line:column form here; problems with a field's value arrive with the message
        // complete.
        const auto& where = error.source().begin;
        result.error = sourceName + ":" + std::to_string(where.line) + ":" +
                       std::to_string(where.column) + ": " + tomlProblem(error.description());
    } catch (const FieldProblem& problem) {
        result.error = problem.message;
    }
    return result;
}

// A file that cannot be read is reported in the result like any other problem, without a line and
// column, as there is no text to point into.
ReadResult readScenarioFile(const std::string& path) {
    const FileText file = readWholeFile(path);
    if (!file.read) {
        return ReadResult{std::nullopt,
                          "cannot read the scenario file " + inputName(path) + ": " + file.reason};
    }
    return readScenarioText(file.text, inputName(path));
}

}  // namespace velkor::sim
