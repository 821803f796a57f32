/*
 * Parses a TOML scenario and builds a Scenario from it, checking values against their types, their
 * limits and the parts already read. readScenarioFile loads the text for readScenarioText, which
 * parses it and runs a ScenarioBuilder over the root table. The builder wraps tables in Fields
 * objects, which refuse unknown keys and read typed values, and writes into the one Scenario it
 * refers to. Its steps run in a fixed order, because later ones use the train's start and notches
 * and the sorted signals. A failed check throws ScenarioProblem, which becomes the result's error.
 */
#include "sim/scenario_reader.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim/account.h"

namespace velkor::sim {

namespace {

// Thrown at the first problem; carries the finished message.
struct ScenarioProblem {
    std::string message;
};

// Case-insensitive edit distance, computed row by row in a single vector. "pwer" against "power"
// gives 1, for the one missing letter.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's entry at j - 1, since row[j - 1] already belongs to the current
        // row when it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Shortens the six decimals of std::to_string for messages: 2.500000 becomes "2.5".
std::string numberText(double value) {
    std::string text = std::to_string(value);
    // Stops at the decimal point, so zeros of the whole part survive: 100.000000 becomes "100."
    // here and "100" after the next step.
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Holds the name that messages start with. Fields objects keep a reference to their Reader, so it
// must live as long as they do.
class Reader {
public:
    explicit Reader(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    // Does not return, and the readers below count on that: after a failed type check they use the
    // pointer without another test.
    [[noreturn]] void fail(const toml::source_region& where, const std::string& key,
                           const std::string& what) const {
        throw ScenarioProblem{sourceName_ + ":" + std::to_string(where.begin.line) + ":" +
                              std::to_string(where.begin.column) + ": " + key + ": " + what};
    }

    const std::string& sourceName() const { return sourceName_; }

private:
    std::string sourceName_;
};

// One TOML table being read: knows its own key path, refuses keys it does not know, and
// reads typed values with their limits.
class Fields {
public:
    // The check for unknown keys runs before a value is read, so a misspelled key is reported as
    // such and not as a missing one. known is not kept after construction, but reader and table
    // are held by reference.
    Fields(const Reader& reader, const toml::table& table, std::string path,
           const std::vector<std::string_view>& known)
        : reader_(reader), table_(table), path_(std::move(path)) {
        for (auto&& [key, node] : table_) {
            const std::string_view name = key.str();
            if (std::find(known.begin(), known.end(), name) != known.end()) {
                continue;
            }
            std::string what = "unknown key";
            std::string_view closest;
            // Only names fewer than 3 edits away are suggested. With "brakes" in the file, "brake"
            // is at distance 1 and is offered.
            std::size_t best = 3;
            for (std::string_view candidate : known) {
                const std::size_t distance = editDistance(name, candidate);
                if (distance < best) {
                    best = distance;
                    closest = candidate;
                }
            }
            if (!closest.empty()) {
                what += " (did you mean " + std::string(closest) + "?)";
            }
            reader_.fail(key.source(), keyPath(name), what);
        }
    }

    std::string keyPath(std::string_view key) const {
        return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    }

    const std::string& path() const { return path_; }
    const toml::node* find(std::string_view key) const { return table_.get(key); }
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // Points at the value when the key exists and at the whole table when it does not, so it
    // serves for missing keys as well. The key must be a real one of this table for the place to
    // be exact.
    [[noreturn]] void fail(std::string_view key, const std::string& what) const {
        const toml::node* node = find(key);
        reader_.fail(node ? node->source() : table_.source(), keyPath(key), what);
    }

    const toml::node& required(std::string_view key) const {
        const toml::node* node = find(key);
        if (node == nullptr) {
            reader_.fail(table_.source(), keyPath(key), "missing");
        }
        return *node;
    }

    // The fallback is returned as it is; limits apply to it only when the caller wraps the result
    // in positive(), notNegative() or inRange().
    double real(std::string_view key, double fallback) const {
        return has(key) ? realOf(key, required(key)) : fallback;
    }
    double real(std::string_view key) const { return realOf(key, required(key)); }

    // Uses the node for the place of an error, because notchList() passes an item name as the key
    // and find() would not know it.
    double realOf(std::string_view key, const toml::node& node) const {
        double value = 0.0;
        if (const auto* integer = node.as_integer()) {
            value = static_cast<double>(integer->get());
        } else if (const auto* floating = node.as_floating_point()) {
            value = floating->get();
        } else {
            reader_.fail(node.source(), keyPath(key), "must be a number");
        }
        // Refuses TOML's inf and nan here, so the limit checks and sorts further on compare
        // ordinary numbers.
        if (!std::isfinite(value)) {
            reader_.fail(node.source(), keyPath(key), "must be a finite number");
        }
        return value;
    }

    int32_t integer(std::string_view key, int32_t fallback) const {
        return has(key) ? integerOf(key, required(key)) : fallback;
    }
    int32_t integer(std::string_view key) const { return integerOf(key, required(key)); }

    // Accepts TOML integers only: 5 is read, 5.0 fails.
    int32_t integerOf(std::string_view key, const toml::node& node) const {
        const auto* integer = node.as_integer();
        if (integer == nullptr) {
            reader_.fail(node.source(), keyPath(key), "must be a whole number");
        }
        const int64_t value = integer->get();
        // The range is tested on the 64-bit value, before the cast could change it.
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            reader_.fail(node.source(), keyPath(key), "does not fit a 32-bit integer");
        }
        return static_cast<int32_t>(value);
    }

    bool boolean(std::string_view key, bool fallback) const {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return fallback;
        }
        const auto* value = node->as_boolean();
        if (value == nullptr) {
            fail(key, "must be true or false");
        }
        return value->get();
    }

    std::string text(std::string_view key, const std::string& fallback) const {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return fallback;
        }
        const auto* value = node->as_string();
        if (value == nullptr) {
            fail(key, "must be a text in quotes");
        }
        return value->get();
    }

    // Returns its argument, so a call can wrap real() and both read and check in one expression.
    // The key is needed only for the message.
    double positive(std::string_view key, double value) const {
        if (!(value > 0.0)) {
            fail(key, "must be more than 0, not " + numberText(value));
        }
        return value;
    }
    double notNegative(std::string_view key, double value) const {
        if (value < 0.0) {
            fail(key, "must be 0 or more, not " + numberText(value));
        }
        return value;
    }
    // The limits are inclusive, and meaning continues the sentence that the value starts.
    int32_t inRange(std::string_view key, int32_t value, int32_t lowest, int32_t highest,
                    const std::string& meaning) const {
        if (value < lowest || value > highest) {
            fail(key, std::to_string(value) + " " + meaning);
        }
        return value;
    }

    // Positive reals, one per notch.
    std::vector<double> notchList(std::string_view key) const {
        const toml::node& node = required(key);
        const auto* array = node.as_array();
        // An empty list is refused with the wrong types, so the notch counts taken from the list
        // are at least 1.
        if (array == nullptr || array->empty()) {
            reader_.fail(node.source(), keyPath(key),
                         "must be a list of numbers, one for each notch");
        }
        std::vector<double> values;
        for (std::size_t i = 0; i < array->size(); ++i) {
            // Item numbers start at 1 in messages, while i starts at 0.
            const std::string itemKey = std::string(key) + "[" + std::to_string(i + 1) + "]";
            const double value = realOf(itemKey, *array->get(i));
            if (!(value > 0.0)) {
                reader_.fail(array->get(i)->source(), keyPath(itemKey),
                             "must be more than 0, not " + numberText(value));
            }
            values.push_back(value);
        }
        return values;
    }

    // A sub-table; an absent key gives an empty table.
    const toml::table& table(std::string_view key) const {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return emptyTable();
        }
        const auto* value = node->as_table();
        if (value == nullptr) {
            fail(key, "must be a table");
        }
        return *value;
    }

    // An array of tables ([[key]] or key = [{...}, ...]); an absent key gives none.
    std::vector<const toml::table*> tables(std::string_view key) const {
        std::vector<const toml::table*> result;
        const toml::node* node = find(key);
        if (node == nullptr) {
            return result;
        }
        const auto* array = node->as_array();
        // A single table written [signal] is not an array and fails here; the message shows the
        // double brackets it needs.
        if (array == nullptr) {
            fail(key, "must be a list of tables, each written [[" + keyPath(key) + "]]");
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            const auto* item = array->get(i)->as_table();
            if (item == nullptr) {
                reader_.fail(array->get(i)->source(), itemPath(key, i), "must be a table");
            }
            result.push_back(item);
        }
        return result;
    }

    std::string itemPath(std::string_view key, std::size_t index) const {
        return keyPath(key) + "[" + std::to_string(index + 1) + "]";
    }

    const Reader& reader() const { return reader_; }
    const toml::table& node() const { return table_; }

private:
    // One static table stands in for absent ones, so references to it stay valid for the whole
    // run.
    static const toml::table& emptyTable() {
        static const toml::table empty;
        return empty;
    }

    const Reader& reader_;
    const toml::table& table_;
    std::string path_;
};

// Converts a clock time to milliseconds since midnight: 08:05:30 is (8 * 60 + 5) * 60 + 30 = 29130
// seconds, or 29130000. Parts of a millisecond are cut off. The largest result, 86399999, fits 32
// bits.
int32_t millisecondsOfDay(const toml::time& time) {
    return ((time.hour * 60 + time.minute) * 60 + time.second) * 1000 +
           static_cast<int32_t>(time.nanosecond / 1000000);
}

// Fills the Scenario in place, so after a failure it is left half built; the caller must then drop
// it.
class ScenarioBuilder {
public:
    ScenarioBuilder(const Reader& reader, Scenario& scenario)
        : reader_(reader), scenario_(scenario) {}

    // The order of the calls matters. The run's end is checked against the train's start, the
    // first signal against its start position, beacons look up signals, and the driver needs both
    // the signals and the notch counts.
    void read(const toml::table& root) {
        const Fields top(reader_, root, "",
                         {"title", "train", "route", "driver", "settings", "run"});
        scenario_.title = top.text("title", "");
        // An absent table is read as an empty one, so a scenario without [train] fails at its
        // first required key, power_acceleration.
        readTrain(Fields(reader_, top.table("train"), "train",
                         {"power_acceleration", "full_acceleration_up_to", "brake_deceleration",
                          "emergency_deceleration", "rolling_resistance", "air_resistance_at_100",
                          "start_position", "start_speed", "start_time", "doors_open"}));
        readSettings(top);
        readRun(Fields(reader_, top.table("run"), "run",
                       {"frame_step", "until_position", "until_time"}));
        const Fields route(reader_, top.table("route"), "route", {"signal", "beacon"});
        // Signals go first because a beacon may name one, and the name is turned into an index in
        // the finished list.
        readSignals(route);
        readBeacons(route);
        readDriver(Fields(reader_, top.table("driver"), "driver",
                          {"keeper", "braking", "power_notch", "reaction_time", "reverser", "power",
                           "brake", "speed", "stop", "action"}));
    }

private:
    void readTrain(const Fields& f) {
        TrainSpec& t = scenario_.train;
        t.powerAcceleration = f.notchList("power_acceleration");
        // The notch count is not a key of its own; it follows from the list, so three
        // accelerations make a train with three power notches.
        t.powerNotches = static_cast<int32_t>(t.powerAcceleration.size());
        // real() without a fallback makes the key required, and positive() then checks the value.
        // The resistances below have a fallback of 0 and may be left out.
        t.fullAccelerationUpTo =
            f.positive("full_acceleration_up_to", f.real("full_acceleration_up_to"));
        t.brakeDeceleration = f.notchList("brake_deceleration");
        t.brakeNotches = static_cast<int32_t>(t.brakeDeceleration.size());
        t.emergencyDeceleration =
            f.positive("emergency_deceleration", f.real("emergency_deceleration"));
        t.rollingResistance =
            f.notNegative("rolling_resistance", f.real("rolling_resistance", 0.0));
        t.airResistanceAt100 =
            f.notNegative("air_resistance_at_100", f.real("air_resistance_at_100", 0.0));
        t.startPosition = f.real("start_position", 0.0);
        t.startSpeed = f.notNegative("start_speed", f.real("start_speed", 0.0));
        t.startTime = 0;
        if (f.has("start_time")) {
            // A TOML time without quotes is needed: the text "08:00:00" in quotes or a plain
            // number gives null here.
            const auto* time = f.required("start_time").as_time();
            if (time == nullptr) {
                f.fail("start_time", "must be a time of day, such as 08:00:00");
            }
            // Later times are compared with this value or added to it, so it must be set before
            // readRun(), readSignals() and readDriver() call timeOf().
            t.startTime = millisecondsOfDay(time->get());
        }
        t.startDoorsOpen = f.boolean("doors_open", false);
    }

    // Stores an entry for each integer and real setting, given or not, in the order of
    // kSettingKeys. A setting the scenario leaves out gets its value from a default Settings.
    void readSettings(const Fields& top) {
        const toml::table& table = top.table("settings");
        std::vector<std::string_view> names;
        for (const SettingKey& row : kSettingKeys) {
            names.push_back(row.key);
        }
        // The keys come from the plug-in's own key table, so they cannot drift from it.
        const Fields f(reader_, table, "settings", names);
        const Settings defaults;
        for (const SettingKey& row : kSettingKeys) {
            switch (row.kind) {
                case SettingKind::Integer:
                    // row.integer is a pointer to a member, so defaults.*row.integer picks this
                    // key's default. The real half of the entry stays 0.
                    scenario_.settings.push_back(
                        {row.key, f.integer(row.key, defaults.*row.integer), 0.0});
                    break;
                case SettingKind::Real:
                    scenario_.settings.push_back({row.key, 0, f.real(row.key, defaults.*row.real)});
                    break;
                case SettingKind::Text:
                    // A text setting may appear only with the value it already has, and nothing is
                    // stored for it. Leaving it out passes, since the fallback is that same value.
                    if (f.text(row.key, defaults.Version) != defaults.Version) {
                        f.fail(row.key, std::string("is never read by the plug-in and stays ") +
                                            defaults.Version);
                    }
                    break;
            }
        }
    }

    // Gives a time in milliseconds since midnight of the start day, from either a clock time or a
    // number of seconds after the start. With a start at 08:00:00, both 08:00:12.5 and 12.5 give
    // 28812500. Needs the train's startTime.
    int32_t timeOf(const Fields& f, std::string_view key) {
        const toml::node& node = f.required(key);
        int32_t time = 0;
        if (const auto* clock = node.as_time()) {
            time = millisecondsOfDay(clock->get());
        } else if (node.is_number()) {
            const double seconds = f.realOf(key, node);
            // Checked as a double before rounding to an integer. Dividing kLongestRun by 3600000
            // turns its milliseconds into hours for the message.
            if (seconds < 0.0 || seconds * 1000.0 > kLongestRun) {
                f.fail(key, "must lie between 0 and " + std::to_string(kLongestRun / 3600000) +
                                " hours after the start");
            }
            time = scenario_.train.startTime + static_cast<int32_t>(std::lround(seconds * 1000));
        } else {
            f.fail(key, "must be a time of day (08:05:30) or seconds after the start");
        }
        // Only a clock time can fail here, since seconds are already 0 or more. After a start at
        // 23:50:00, the clock time 00:10:00 counts as earlier and is refused; 1200 seconds says
        // the same moment and is accepted.
        if (time < scenario_.train.startTime) {
            f.fail(key, clockText(time, false) + " is before the start at " +
                            clockText(scenario_.train.startTime, false));
        }
        return time;
    }

    Trigger triggerOf(const Fields& f) {
        const bool byTime = f.has("time");
        const bool byPosition = f.has("position");
        // The two are equal when both keys are given or neither is, so one test covers both
        // mistakes.
        if (byTime == byPosition) {
            // Placed at the table, since with neither key there is no value to point at; "time"
            // stands in for the pair.
            reader_.fail(
                f.node().source(), f.keyPath("time"),
                "give either time or position, not " + std::string(byTime ? "both" : "neither"));
        }
        Trigger trigger;
        if (byTime) {
            trigger.kind = Trigger::Kind::Time;
            trigger.time = timeOf(f, "time");
        } else {
            trigger.kind = Trigger::Kind::Position;
            trigger.position = f.real("position");
        }
        return trigger;
    }

    // Needs the train's start position and start time. The end may be given by position, by time
    // or by both, but not left open.
    void readRun(const Fields& f) {
        RunSpec& run = scenario_.run;
        // The default goes through the same range check as a given value.
        run.frameStep = f.inRange("frame_step", f.integer("frame_step", run.frameStep), 1, 1000,
                                  "is no frame step: give 1 to 1000 milliseconds");
        if (f.has("until_position")) {
            run.untilPosition = f.real("until_position");
            // The end must lie strictly ahead: with a start at 100 m, an end at 100 m fails and
            // 100.5 m passes.
            if (*run.untilPosition <= scenario_.train.startPosition) {
                f.fail("until_position", "lies at or behind the start position " +
                                             numberText(scenario_.train.startPosition) + " m");
            }
        }
        if (f.has("until_time")) {
            run.untilTime = timeOf(f, "until_time");
            // timeOf() has already refused earlier times, so equality is the one case left in
            // which the run would have no length.
            if (*run.untilTime == scenario_.train.startTime) {
                f.fail("until_time", "is the start time: the run would be empty");
            }
        }
        // Without either limit nothing in the scenario would say where to stop.
        if (!run.untilPosition && !run.untilTime) {
            reader_.fail(f.node().source(), "run",
                         "say where the run ends: until_position, until_time or both");
        }
    }

    // Takes the node as well as the key, so the caller has already looked it up with required().
    // Used for a signal's first aspect and for its changes.
    int32_t aspectOf(const Fields& f, std::string_view key, const toml::node& node) {
        return f.inRange(key, f.integerOf(key, node), 0, 255, "is no aspect index (0 to 255)");
    }

    // Works in two passes: the first reads signals in file order and refuses repeated names, the
    // second sorts them and refuses shared positions. Only the sorted list reaches the Scenario,
    // because indexes into it are handed out later.
    void readSignals(const Fields& route) {
        const auto tables = route.tables("signal");
        // Each signal travels with its place in the file, since sorting loses the link to tables
        // and the position errors below still have to point somewhere.
        std::vector<std::pair<Signal, toml::source_region>> read;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Fields f(reader_, *tables[i], route.itemPath("signal", i),
                           {"name", "position", "aspect", "changes"});
            Signal signal;
            signal.name = f.text("name", "");
            if (signal.name.empty()) {
                f.fail("name", "every signal needs a name");
            }
            // Names must be unique because beacons, targets and stops refer to a signal by name,
            // and signalNamed() takes the first match.
            for (const auto& [other, where] : read) {
                if (other.name == signal.name) {
                    f.fail("name", "a second signal named " + signal.name);
                }
            }
            signal.position = f.real("position");
            signal.aspect = aspectOf(f, "aspect", f.required("aspect"));
            const auto changes = f.tables("changes");
            for (std::size_t c = 0; c < changes.size(); ++c) {
                const Fields change(reader_, *changes[c], f.itemPath("changes", c),
                                    {"time", "position", "aspect"});
                // Braces evaluate from left to right, so a bad trigger is reported before a bad
                // aspect. Changes stay in the order of the file.
                signal.changes.push_back(
                    {triggerOf(change), aspectOf(change, "aspect", change.required("aspect"))});
            }
            read.emplace_back(std::move(signal), tables[i]->source());
        }
        // Signals at 800, 0 and 400 m end up as 0, 400 and 800. Being stable, the sort keeps file
        // order for equal positions, so the later one in the file is the one reported below.
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
            return a.first.position < b.first.position;
        });
        for (auto& [signal, where] : read) {
            // After sorting, equal positions are neighbours, so comparing with the last stored
            // signal is enough.
            if (!scenario_.signals.empty() &&
                signal.position == scenario_.signals.back().position) {
                reader_.fail(where, "route.signal",
                             signal.name + " stands at the same position as " +
                                 scenario_.signals.back().name);
            }
            scenario_.signals.push_back(std::move(signal));
        }
        // The front signal has the lowest position, so if it lies beyond the start, no signal lies
        // at or behind it. A scenario without signals passes.
        if (!scenario_.signals.empty() &&
            scenario_.signals.front().position > scenario_.train.startPosition) {
            // read still holds the place: the loop above moved out the signals, not their source
            // regions.
            reader_.fail(read.front().second, "route.signal",
                         "the train starts at " + numberText(scenario_.train.startPosition) +
                             " m, before the first signal " + scenario_.signals.front().name +
                             ": place a signal at or behind the start so that the train "
                             "starts in a section with an aspect");
        }
    }

    // Returns an index into the sorted signal list, so it must not be called before readSignals()
    // has finished, and the list must not be reordered afterwards. An unknown name fails, so there
    // is no "not found" value to test for.
    int signalNamed(const Fields& f, std::string_view key) {
        const std::string name = f.text(key, "");
        for (std::size_t i = 0; i < scenario_.signals.size(); ++i) {
            if (scenario_.signals[i].name == name) {
                return static_cast<int>(i);
            }
        }
        f.fail(key, "there is no signal named '" + name + "'");
    }

    // Needs the finished signal list for names under signal and target.
    void readBeacons(const Fields& route) {
        const auto tables = route.tables("beacon");
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Fields f(reader_, *tables[i], route.itemPath("beacon", i),
                           {"position", "type", "signal", "optional", "distance", "target"});
            Beacon beacon;
            beacon.position = f.real("position");
            beacon.type = f.integer("type", beacon.type);
            // Has no fallback, so each beacon must give this integer.
            beacon.optional = f.integer("optional");
            // A text is the name of a signal and sets signalIndex; a number is kept as it is in
            // signalValue. Only one of them is set, and without the key both keep their defaults.
            if (f.has("signal")) {
                if (f.required("signal").is_string()) {
                    beacon.signalIndex = signalNamed(f, "signal");
                } else {
                    beacon.signalValue = f.integer("signal");
                }
            }
            // Both keys decide the same field, so giving the two together is refused rather than
            // letting one win.
            if (f.has("distance") && f.has("target")) {
                f.fail("target", "give either distance or target, not both");
            }
            double distance = f.real("distance", 0.0);
            if (f.has("target")) {
                double target = 0.0;
                // A target is a point on the line: a text means the position of the signal with
                // that name, a number is the position itself.
                if (f.required("target").is_string()) {
                    target = scenario_.signals[static_cast<std::size_t>(signalNamed(f, "target"))]
                                 .position;
                } else {
                    target = f.real("target");
                }
                // A beacon at 700 m with its target at 1200 m gets a distance of 500. A target
                // behind the beacon gives a negative distance.
                distance = target - beacon.position;
            }
            // Narrowed to float only now, so the subtraction of two large positions is done in
            // double.
            beacon.distance = static_cast<float>(distance);
            scenario_.beacons.push_back(beacon);
        }
        // Stable, so beacons at the same position keep the order the file gives them.
        std::stable_sort(scenario_.beacons.begin(), scenario_.beacons.end(),
                         [](const Beacon& a, const Beacon& b) { return a.position < b.position; });
    }

    // Compares exactly, so "On" is refused. Shared by the driver table and by actions; "asleep" is
    // accepted here and refused again in readDriver() for the start.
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

    // Accepts the word "emergency" or a number up to and including the emergency notch. If that
    // notch is 8, then 8 and "emergency" mean the same, and 9 fails. Needs the train's data to be
    // read.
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

    // Notch 0 is allowed, and the highest is the number of entries in power_acceleration.
    int32_t powerNotchOf(const Fields& f, std::string_view key) {
        return f.inRange(key, f.integer(key), 0, scenario_.train.powerNotches,
                         "is beyond the train's power notches: 0 to " +
                             std::to_string(scenario_.train.powerNotches));
    }

    int32_t reverserOf(const Fields& f, std::string_view key) {
        return f.inRange(key, f.integer(key), -1, 1,
                         "is no reverser position: -1 back, 0 neutral, 1 forward");
    }

    // Serves both as the allowed keys of an action and as the test that an action does something.
    // A new field must also be read in actionOf() and named in its message; listed here alone, it
    // would be accepted and silently ignored.
    static constexpr std::string_view kActionFields[] = {"reverser", "power", "brake",  "key",
                                                         "horn",     "doors", "keeper", "braking"};

    // Joins the keys that say when an action happens to the shared ones: "after" for an action at
    // a stop, "time" and "position" for one of the driver's own.
    static std::vector<std::string_view> actionFieldsAnd(
        std::initializer_list<std::string_view> trigger) {
        std::vector<std::string_view> known(trigger);
        known.insert(known.end(), std::begin(kActionFields), std::end(kActionFields));
        return known;
    }

    // Sets only the fields the table gives; the others keep the defaults of DriverAction. The key
    // and horn numbers are limited by nothing but the 32-bit check.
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
            if (doors != "open" && doors != "close") {
                f.fail("doors", "must be \"open\" or \"close\", not \"" + doors + "\"");
            }
            // Only two texts get past the check above, so whatever is not "open" is "close" here.
            action.doors = doors == "open" ? DriverAction::Doors::Open : DriverAction::Doors::Close;
        }
        if (f.has("keeper")) {
            action.keeper = keeperOf(f);
        }
        if (f.has("braking")) {
            action.braking = f.positive("braking", f.real("braking"));
        }
        // Looks at the presence of keys, not at their values, so an action with power = 0 counts.
        // One that has only a trigger such as time is refused.
        bool any = false;
        for (std::string_view field : kActionFields) {
            any = any || f.has(field);
        }
        if (!any) {
            reader_.fail(f.node().source(), f.path(),
                         "the action does nothing: give reverser, power, brake, key, horn, "
                         "doors, keeper or braking");
        }
        return action;
    }

    // Reads the driver's start state first, then the lists of speeds, stops and actions. Needs the
    // notch counts from readTrain() and, for wait_for, the list from readSignals().
    void readDriver(const Fields& f) {
        DriverSpec& d = scenario_.driver;
        if (f.has("keeper")) {
            const DriverAction::Keeper keeper = keeperOf(f);
            // Falling asleep is something an action can bring about, not a way to start.
            if (keeper == DriverAction::Keeper::Asleep) {
                f.fail("keeper", "the driver starts \"on\" or \"off\"");
            }
            d.keeperOn = keeper == DriverAction::Keeper::On;
        }
        d.braking = f.positive("braking", f.real("braking", d.braking));
        d.powerNotch = f.has("power_notch") ? powerNotchOf(f, "power_notch") : 0;
        // Both a missing power_notch and an explicit 0 mean the highest notch: on a train with 5
        // power notches they give 5, while 3 stays 3.
        if (d.powerNotch == 0) {
            d.powerNotch = scenario_.train.powerNotches;
        }
        d.reactionTime = f.positive("reaction_time", f.real("reaction_time", d.reactionTime));
        // Here, unlike power_notch above, 0 is kept as a real position; a missing key leaves the
        // default of DriverSpec.
        d.startReverser = f.has("reverser") ? reverserOf(f, "reverser") : d.startReverser;
        d.startPower = f.has("power") ? powerNotchOf(f, "power") : d.startPower;
        d.startBrake = f.has("brake") ? brakeNotchOf(f, "brake") : d.startBrake;

        const auto speeds = f.tables("speed");
        for (std::size_t i = 0; i < speeds.size(); ++i) {
            const Fields s(reader_, *speeds[i], f.itemPath("speed", i), {"from", "speed"});
            d.speeds.push_back({s.real("from"), s.notNegative("speed", s.real("speed"))});
        }
        // Ordered by where each speed begins, however the file lists them. Entries with the same
        // start keep file order.
        std::stable_sort(d.speeds.begin(), d.speeds.end(),
                         [](const auto& a, const auto& b) { return a.from < b.from; });

        const auto stops = f.tables("stop");
        for (std::size_t i = 0; i < stops.size(); ++i) {
            const Fields s(reader_, *stops[i], f.itemPath("stop", i),
                           {"position", "dwell", "doors", "wait_for", "release", "action"});
            Stop stop;
            stop.position = s.real("position");
            stop.dwell = s.notNegative("dwell", s.real("dwell", 0.0));
            stop.doors = s.boolean("doors", false);
            stop.release = s.boolean("release", false);
            // Stores the index of the signal; a stop without this key keeps the default of
            // waitForSignal.
            if (s.has("wait_for")) {
                stop.waitForSignal = signalNamed(s, "wait_for");
            }
            const auto actions = s.tables("action");
            for (std::size_t a = 0; a < actions.size(); ++a) {
                const Fields af(reader_, *actions[a], s.itemPath("action", a),
                                actionFieldsAnd({"after"}));
                // after is required and may be 0. Actions of a stop are kept in file order and are
                // not sorted by it.
                stop.actions.push_back({af.notNegative("after", af.real("after")), actionOf(af)});
            }
            d.stops.push_back(std::move(stop));
        }
        // Sorted only once all stops are read, so messages such as driver.stop[2] count in the
        // order of the file.
        std::stable_sort(d.stops.begin(), d.stops.end(),
                         [](const Stop& a, const Stop& b) { return a.position < b.position; });

        const auto actions = f.tables("action");
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const Fields af(reader_, *actions[i], f.itemPath("action", i),
                            actionFieldsAnd({"time", "position"}));
            // Left in file order: some entries are triggered by time and others by position, so
            // they share no value to sort by.
            d.actions.push_back({triggerOf(af), actionOf(af)});
        }
    }

    const Reader& reader_;
    Scenario& scenario_;
};

}  // namespace

// Either the scenario or the error is set when this returns, not both. Syntax errors and failed
// checks become text here; other exceptions, such as running out of memory, pass through to the
// caller.
ReadResult readScenarioText(std::string_view text, const std::string& sourceName) {
    ReadResult result;
    try {
        // Must live until read() is done, because Fields objects refer to its tables and do not
        // copy them.
        const toml::table root = toml::parse(text, sourceName);
        Scenario scenario;
        scenario.sourceName = sourceName;
        const Reader reader(sourceName);
        ScenarioBuilder(reader, scenario).read(root);
        // Reached only when each step has succeeded, so a half-read scenario does not get out.
        result.scenario = std::move(scenario);
    } catch (const toml::parse_error& error) {
        const auto& where = error.source().begin;
        result.error = sourceName + ":" + std::to_string(where.line) + ":" +
                       std::to_string(where.column) +
                       ": not TOML: " + std::string(error.description());
    } catch (const ScenarioProblem& problem) {
        result.error = problem.message;
    }
    return result;
}

// The path also serves as the source name, so messages begin with it.
ReadResult readScenarioFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // There is no line or column to give, as nothing has been read yet.
        return ReadResult{std::nullopt, path + ": cannot read the scenario file"};
    }
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return readScenarioText(text, path);
}

}  // namespace velkor::sim
