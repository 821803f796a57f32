/*
 * Parses the scenario's text into a toml++ tree, compares the plan's scenario with the one
 * scenarioAt gives for the run, and prints the tree again with the differences put in. The apply
 * functions compare the two part by part and store new texts in Edits, keyed by the address of the
 * tree node or table they belong to. Writer then walks the tree and takes an edit's text in place
 * of the node's own. The tree must therefore stay alive, with its edited nodes in place, from the
 * first edit until Writer is done.
 */
#include "sim/check/run_scenario.h"

#include <toml++/toml.h>
#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>
#include <utility>
#include <vector>

#include "common/call_script.h"
#include "settings/settings_file.h"
#include "sim/check/grid.h"

namespace velkor::sim {

namespace {

// A real as TOML writes a float: the shortest text that reads back to it, with a point.
std::string realText(double value) {
    std::string text = script::formatShortestReal(value);
    // TOML reads a bare 3 as an integer, so it becomes 3.0. A point, an exponent, or the n in inf
    // and nan already marks a float, and adding .0 there would spoil it.
    if (text.find_first_of(".en") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// A string or a time of day as toml++ writes it: a string in double quotes with its escapes
// (as route authors write them), a time with its fraction of a second.
template <typename Value>
std::string tomlText(const Value& value) {
    std::ostringstream text;
    // Flags given here replace the formatter's defaults, so single-quoted and multi-line strings
    // are off and a string always stays on one line, its line breaks escaped. The temporary value
    // lives to the end of the statement, as long as the formatter refers to it.
    text << toml::toml_formatter{toml::value<Value>(value),
                                 toml::format_flags::allow_unicode_strings};
    return text.str();
}

std::string tomlString(std::string_view text) {
    return tomlText(std::string(text));
}

// A key of ASCII letters, digits, _ and - can stand bare; an empty one, or one with a space or a
// point, must be quoted, or the point would split it into two keys.
std::string keyText(std::string_view key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
    return bare ? std::string(key) : tomlString(key);
}

// Where a node starts in the file; nodes the file does not have come after every other.
using Place = std::pair<uint32_t, uint32_t>;

Place placeOf(const toml::node& node) {
    const toml::source_position& begin = node.source().begin;
    if (begin.line == 0) {
        return {std::numeric_limits<uint32_t>::max(), 0};
    }
    return {begin.line, begin.column};
}

// The earliest place of a node and everything in it: an implicit table ([route], made by
// [[route.signal]]) goes where its first part is.
Place firstPlace(const toml::node& node) {
    // Starts from the node's own place, so a child can only bring it forward.
    Place first = placeOf(node);
    if (const auto* table = node.as_table()) {
        for (auto&& [key, child] : *table) {
            first = std::min(first, firstPlace(child));
        }
    } else if (const auto* array = node.as_array()) {
        for (const toml::node& child : *array) {
            first = std::min(first, firstPlace(child));
        }
    }
    return first;
}

// A table or an array of tables written under a header of its own ([a.b], [[a.b]]).
bool isSection(const toml::node& node) {
    if (const auto* table = node.as_table()) {
        return !table->is_inline();
    }
    // An empty array, or one with any item that is not a table under a header, counts as a plain
    // value. entries and section both rely on this test, so a key is written either as a value or
    // under a header, not twice.
    const auto* array = node.as_array();
    return array != nullptr && !array->empty() &&
           std::all_of(array->begin(), array->end(), [](const toml::node& item) {
               return item.is_table() && !item.as_table()->is_inline();
           });
}

// What the run changes in the text: a value's new text, or a key added at a table's end.
struct Edits {
    // Keyed by address, so one element of an array can be edited without touching its neighbours.
    std::map<const toml::node*, std::string> values;
    std::map<const toml::table*, std::vector<std::pair<std::string, std::string>>> added;

    // The text must already be valid TOML, as it is written unchanged. A key the table lacks may
    // be set only once: a second call would add it again, and TOML refuses a repeated key.
    void set(const toml::table& table, std::string_view key, std::string text) {
        if (const toml::node* node = table.get(key)) {
            values[node] = std::move(text);
        } else {
            added[&table].emplace_back(std::string(key), std::move(text));
        }
    }

    // Both numbers are in the file's unit. Equal ones leave no edit, so a key the file left to its
    // default stays out of the text.
    void real(const toml::table& table, std::string_view key, double was, double now) {
        if (was != now) {
            set(table, key, realText(now));
        }
    }
};

// The text again from its tree, keys and tables in the file's order, with the edits.
class Writer {
public:
    explicit Writer(const Edits& edits) : edits_(edits) {}

    std::string value(const toml::node& node) const {
        // Looked up before the node's type, so an edit may also change how the value is written;
        // nothing below an edited node is visited.
        if (const auto edit = edits_.values.find(&node); edit != edits_.values.end()) {
            return edit->second;
        }
        if (const auto* text = node.as_string()) {
            return tomlString(text->get());
        }
        if (const auto* integer = node.as_integer()) {
            return std::to_string(integer->get());
        }
        if (const auto* floating = node.as_floating_point()) {
            return realText(floating->get());
        }
        if (const auto* boolean = node.as_boolean()) {
            return boolean->get() ? "true" : "false";
        }
        if (const auto* time = node.as_time()) {
            return tomlText(time->get());
        }
        if (const auto* array = node.as_array()) {
            std::string text = "[";
            for (std::size_t i = 0; i < array->size(); ++i) {
                text += (i == 0 ? "" : ", ") + value(*array->get(i));
            }
            return text + "]";
        }
        if (const auto* table = node.as_table()) {
            std::string text;
            // Inside a value no headers can be written, so nested tables are kept here as inline
            // ones instead of being skipped.
            for (const auto& [key, entry] : entries(*table, false)) {
                text += (text.empty() ? "{ " : ", ") + keyText(key) + " = " + entry;
            }
            return text.empty() ? "{}" : text + " }";
        }
        std::ostringstream other;  // a date or a date and time
        if (const auto* date = node.as_date()) {
            other << *date;
        } else if (const auto* dateTime = node.as_date_time()) {
            other << *dateTime;
        }
        return other.str();
    }

    // The table's keys and their values' texts in the file's order, then the keys added;
    // sections (sub-tables under headers) only when asked for, as their own entries.
    std::vector<std::pair<std::string, std::string>> entries(const toml::table& table,
                                                             bool skipSections) const {
        std::vector<std::pair<Place, std::pair<std::string, std::string>>> placed;
        for (auto&& [key, node] : table) {
            if (!(skipSections && isSection(node))) {
                placed.push_back({firstPlace(node), {std::string(key.str()), value(node)}});
            }
        }
        // toml++ keeps a table's keys sorted by name, so the file's order has to be restored from
        // the places. Nodes with equal places, as those made in code have, stay in name order.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::string, std::string>> out;
        out.reserve(placed.size());
        for (auto& [place, entry] : placed) {
            out.push_back(std::move(entry));
        }
        if (const auto added = edits_.added.find(&table); added != edits_.added.end()) {
            out.insert(out.end(), added->second.begin(), added->second.end());
        }
        return out;
    }

    // Writes one table and, through itself, all the sections below it. path is the full dotted
    // header with its keys already quoted where needed, and is empty for the root, which has no
    // header.
    void section(const toml::table& table, const std::string& path, bool arrayItem,
                 std::string& out) const {
        // The table's own values go out before any sub-section, because a key that follows a
        // header such as [a.b] belongs to a.b and no longer to a.
        const auto values = entries(table, true);
        std::vector<std::pair<Place, std::pair<std::string, const toml::node*>>> sections;
        for (auto&& [key, node] : table) {
            // An empty path means the root, so only the top-level check is dropped; a section of
            // that name further down is kept.
            if (isSection(node) && !(path.empty() && key == "check")) {
                sections.push_back({firstPlace(node), {std::string(key.str()), &node}});
            }
        }
        std::stable_sort(sections.begin(), sections.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // An array item needs its header even when empty, since the header is what makes the item.
        // A plain table that holds only sections needs none, as their headers imply it: [route]
        // with nothing but signals is left to [[route.signal]]. One with neither values nor
        // sections gets its header, or it would vanish.
        if (!path.empty() && (arrayItem || !values.empty() || sections.empty())) {
            out += arrayItem ? "\n[[" + path + "]]\n" : "\n[" + path + "]\n";
        }
        for (const auto& [key, text] : values) {
            out += keyText(key) + " = " + text + "\n";
        }
        for (const auto& [place, named] : sections) {
            const std::string inner = (path.empty() ? "" : path + ".") + keyText(named.first);
            if (const auto* child = named.second->as_table()) {
                section(*child, inner, false, out);
            } else {
                // Each item is written with its sub-sections before the next one starts, since
                // TOML attaches [[route.signal.changes]] to the latest [[route.signal]].
                for (const toml::node& item : *named.second->as_array()) {
                    section(*item.as_table(), inner, true, out);
                }
            }
        }
    }

private:
    const Edits& edits_;
};

// The tables under key: [[key]] or key = [{...}], in the file's order.
std::vector<const toml::table*> tablesOf(const toml::table& table, std::string_view key) {
    std::vector<const toml::table*> tables;
    if (const auto* array = table.get_as<toml::array>(key)) {
        for (const toml::node& item : *array) {
            // Items that are not tables are skipped, so an index into the result counts tables
            // only. The pointers lead into the tree.
            if (const auto* entry = item.as_table()) {
                tables.push_back(entry);
            }
        }
    }
    return tables;
}

// The file's tables under key in the order the scenario holds them: sorted by the number
// under by, the file's order among equals, as the reader sorts them.
std::vector<const toml::table*> tablesSortedBy(const toml::table& table, std::string_view key,
                                               std::string_view by) {
    std::vector<const toml::table*> tables = tablesOf(table, key);
    std::stable_sort(
        tables.begin(), tables.end(), [by](const toml::table* a, const toml::table* b) {
            // Whole numbers are read as reals too, and a missing one counts as 0. With from at 0,
            // 500 and 200, index 1 is the table at 200; without the sort, the run's second speed
            // would go to the table at 500.
            return (*a)[by].value<double>().value_or(0.0) < (*b)[by].value<double>().value_or(0.0);
        });
    return tables;
}

// Gives the table to attach edits to, making an empty one when the key holds none. toml++
// allocates each node by itself, so the insertion leaves the addresses already in Edits valid.
const toml::table& tableUnder(toml::table& root, std::string_view key) {
    if (root.get_as<toml::table>(key) == nullptr) {
        root.insert_or_assign(key, toml::table{});
    }
    return *root.get_as<toml::table>(key);
}

void applyTrain(const toml::table& train, const TrainSpec& was, const TrainSpec& now,
                Edits& edits) {
    if (const auto* brakes = train.get_as<toml::array>("brake_deceleration")) {
        for (std::size_t i = 0; i < brakes->size() && i < now.brakeDeceleration.size(); ++i) {
            if (was.brakeDeceleration[i] != now.brakeDeceleration[i]) {
                // Only the changed element is edited, and Writer builds the array around it: [0.5,
                // 1.0] with the second now 1.2 comes out as [0.5, 1.2].
                edits.values[brakes->get(i)] = realText(now.brakeDeceleration[i]);
            }
        }
    }
    edits.real(train, "emergency_deceleration", was.emergencyDeceleration,
               now.emergencyDeceleration);
    edits.real(train, "brake_build_up", was.brakeBuildUp, now.brakeBuildUp);
    edits.real(train, "start_speed", was.startSpeed, now.startSpeed);
}

void applySettings(toml::table& root, const Scenario& was, const Scenario& now, Edits& edits) {
    for (const SettingKey& row : kSettingKeys) {
        const SettingValue* setting = findSetting(now.settings, row.key);
        // Text settings are not compared and stay as the file has them.
        if (setting == nullptr || row.kind == SettingKind::Text) {
            continue;
        }
        const SettingValue* before = findSetting(was.settings, row.key);
        const bool integer = row.kind == SettingKind::Integer;
        // Only the field that matches the row's kind is compared. A setting the plan's scenario
        // lacks counts as changed and is written.
        if (before != nullptr &&
            (integer ? before->integer == setting->integer : before->real == setting->real)) {
            continue;
        }
        // The table is made only once there is something to put in it, so no empty [settings] is
        // left behind.
        edits.set(tableUnder(root, "settings"), row.key,
                  integer ? std::to_string(setting->integer) : realText(setting->real));
    }
}

// An aspect change's time in the form the file gives it: a time of day, or seconds after
// the start.
std::string changeTimeText(const toml::node& given, int32_t time, int32_t start) {
    if (given.is_time()) {
        // The remainder brings a time past midnight back into the day. As an example, 30615250 ms
        // gives 08:30:15 and 250 ms.
        const int32_t ofDay = time % kMillisecondsPerDay;
        toml::time clock;
        clock.hour = static_cast<uint8_t>(ofDay / 3600000);
        clock.minute = static_cast<uint8_t>(ofDay / 60000 % 60);
        clock.second = static_cast<uint8_t>(ofDay / 1000 % 60);
        clock.nanosecond = static_cast<uint32_t>(ofDay % 1000) * 1000000u;
        return tomlText(clock);
    }
    // With a start at 30600000 ms, a time of 30615250 ms becomes 15.25.
    return realText((time - start) / 1000.0);
}

void applySignals(const toml::table& root, const Scenario& was, const Scenario& now, Edits& edits) {
    const auto* route = root.get_as<toml::table>("route");
    if (route == nullptr) {
        return;
    }
    for (const toml::table* table : tablesOf(*route, "signal")) {
        const std::string name = (*table)["name"].value_or(std::string());
        // Signals are matched by name, so the file's order need not be the scenario's. Their
        // changes are matched by index, in the file's order.
        const auto named = [&name](const Signal& signal) { return signal.name == name; };
        const auto before = std::find_if(was.signals.begin(), was.signals.end(), named);
        const auto after = std::find_if(now.signals.begin(), now.signals.end(), named);
        if (before == was.signals.end() || after == now.signals.end()) {
            continue;
        }
        const std::vector<const toml::table*> changes = tablesOf(*table, "changes");
        for (std::size_t c = 0; c < changes.size() && c < after->changes.size(); ++c) {
            const AspectChange& a = before->changes[c];
            const AspectChange& b = after->changes[c];
            // Only a change triggered by time has a time to rewrite, and its table must have a
            // time key, as the node is dereferenced. The run's own start time is used, since
            // seconds in the written file count from that.
            if (b.trigger.kind == Trigger::Kind::Time && a.trigger.time != b.trigger.time) {
                edits.values[changes[c]->get("time")] =
                    changeTimeText(*changes[c]->get("time"), b.trigger.time, now.train.startTime);
            }
            // Milliseconds in the scenario, seconds in the file: 1500 becomes 1.5.
            edits.real(*changes[c], "shift", a.shift / 1000.0, b.shift / 1000.0);
        }
    }
}

void applyBraking(const toml::table& table, const DriverAction& was, const DriverAction& now,
                  Edits& edits) {
    // An action without a braking value of its own in either scenario is left alone, so it gains
    // no key.
    if (was.braking && now.braking) {
        edits.real(table, "braking", *was.braking, *now.braking);
    }
}

void applyDriver(toml::table& root, const DriverSpec& was, const DriverSpec& now, Edits& edits) {
    // May make an empty [driver], which gridRunScenarioText takes out again if no edit was added
    // to it.
    const toml::table& driver = tableUnder(root, "driver");
    edits.real(driver, "braking", was.braking, now.braking);
    edits.real(driver, "late_by", was.lateBy / 1000.0, now.lateBy / 1000.0);
    if (was.answersVigilance != now.answersVigilance) {
        edits.set(driver, "answers_vigilance", now.answersVigilance ? "true" : "false");
    }
    if (now.keepsLine) {
        edits.real(driver, "line_over", was.lineOver, now.lineOver);
    }
    // The scenario's speeds and stops are addressed by index, so the file's tables must first be
    // put in the same order.
    const auto speeds = tablesSortedBy(driver, "speed", "from");
    for (std::size_t i = 0; i < speeds.size() && i < now.speeds.size(); ++i) {
        edits.real(*speeds[i], "speed", was.speeds[i].speed, now.speeds[i].speed);
    }
    const auto stops = tablesSortedBy(driver, "stop", "position");
    for (std::size_t i = 0; i < stops.size() && i < now.stops.size(); ++i) {
        // A stop's actions are paired in the file's order, unlike the stops themselves.
        const auto actions = tablesOf(*stops[i], "action");
        for (std::size_t a = 0; a < actions.size() && a < now.stops[i].actions.size(); ++a) {
            applyBraking(*actions[a], was.stops[i].actions[a].action,
                         now.stops[i].actions[a].action, edits);
        }
    }
    const auto actions = tablesOf(driver, "action");
    for (std::size_t a = 0; a < actions.size() && a < now.actions.size(); ++a) {
        applyBraking(*actions[a], was.actions[a].action, now.actions[a].action, edits);
    }
}

}  // namespace

std::string gridRunScenarioText(std::string_view text, const std::string& name,
                                const CheckPlan& plan, std::size_t index) {
    toml::table root = toml::parse(text, name);
    const Scenario& was = plan.scenario;
    // Both sides of the comparison are scenarios in memory, so a parameter the file leaves out is
    // compared like any other.
    const Scenario now = scenarioAt(was, plan.grid, index);
    Edits edits;
    if (const auto* train = root.get_as<toml::table>("train")) {
        applyTrain(*train, was.train, now.train, edits);
    }
    applySettings(root, was, now, edits);
    applySignals(root, was, now, edits);
    applyDriver(root, was.driver, now.driver, edits);
    // A [driver] table made for the run's changes that it then did not need.
    const auto* driver = root.get_as<toml::table>("driver");
    // An empty table would be written as a bare [driver] header. One with keys waiting in Edits is
    // also empty in the tree, so it must be kept: those keys are found by its address and would be
    // lost with it.
    if (driver->empty() && edits.added.count(driver) == 0) {
        root.erase("driver");
    }
    std::string out = "# velkor-sim check " + name + ", " + describeRun(plan.grid, index) +
                      "\n# The scenario with the run's parameters applied; velkor-sim run runs "
                      "it as the check ran it.\n# Its [check] table and comments are left "
                      "out.\n\n";
    Writer(edits).section(root, "", false, out);
    return out;
}

}  // namespace velkor::sim
