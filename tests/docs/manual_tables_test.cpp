// The manual's tables name the plug-in's own keys, defaults, outputs, sound values and
// beacon codes: each table is read from docs/manual.md and compared with the code's table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_outputs.h"
#include "pattern/pattern_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim/check/placement_rule.h"
#include "vigilance/eb_device.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

using Row = std::map<std::string, std::string>;

// Reads the manual afresh on each call; VELKOR_MANUAL_PATH has to be defined by the build. A file
// that can't be opened gives no lines, so no marker is found and the tests fail rather than pass
// on nothing.
std::vector<std::string> manualLines() {
    std::ifstream file(VELKOR_MANUAL_PATH);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Strips spaces only, not tabs. Text that is empty or all spaces has no first position and gives
// an empty string; for "  ab " the positions are 2 and 3, so two characters are kept.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A table cell as plain text: trimmed, without code marks.
std::string cellText(const std::string& cell) {
    std::string text;
    for (char c : cell) {
        if (c != '`') {
            text += c;
        }
    }
    return trimmed(text);
}

// Expects a line that begins with '|'; an empty line would make substr throw. For "| a | b |" the
// result is "a" and "b": after the closing bar nothing is left to read, so no third cell appears.
// A bar inside a cell would split it.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result;
    std::stringstream stream(line.substr(1));  // past the leading '|'
    std::string cell;
    while (std::getline(stream, cell, '|')) {
        result.push_back(cellText(cell));
    }
    return result;
}

// The index of the line that holds the marker "<!-- velkor:NAME -->", or the line count.
std::size_t markerLine(const std::vector<std::string>& lines, const std::string& name) {
    const std::string marker = "<!-- velkor:" + name + " -->";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]) == marker) {
            return i;
        }
    }
    return lines.size();
}

// The table right after the marker, each row by its column headers.
std::vector<Row> tableAfter(const std::string& name) {
    const std::vector<std::string> lines = manualLines();
    std::size_t i = markerLine(lines, name);
    // A table needs the marker, a header line and a separator line. A missing marker gives the
    // line count as its index, which fails this check too. EXPECT_LT doesn't leave the function,
    // hence the separate return below.
    EXPECT_LT(i + 2, lines.size()) << "no table marked " << name;
    std::vector<Row> rows;
    if (i + 2 >= lines.size()) {
        return rows;
    }
    const std::vector<std::string> headers = cells(lines[i + 1]);
    // Headers stand one line after the marker and the separator two, so rows start at three. The
    // first line without a leading bar ends the table.
    for (i += 3; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i) {
        const std::vector<std::string> values = cells(lines[i]);
        EXPECT_EQ(values.size(), headers.size()) << lines[i];
        Row row;
        // A row that is too short is reported above and then filled as far as it goes. A caller
        // that asks for a missing column gets an empty string.
        for (std::size_t c = 0; c < headers.size() && c < values.size(); ++c) {
            row[headers[c]] = values[c];
        }
        rows.push_back(row);
    }
    return rows;
}

// The lines of the fenced block right after the marker.
std::vector<std::string> blockAfter(const std::string& name) {
    const std::vector<std::string> lines = manualLines();
    // For a missing marker this is one past the line count, which the range check below catches
    // before the line is read.
    std::size_t i = markerLine(lines, name) + 1;
    std::vector<std::string> block;
    if (i >= lines.size() || lines[i].rfind("```", 0) != 0) {
        ADD_FAILURE() << "no fenced block marked " << name;
        return block;
    }
    // Starts past the opening fence and stops before the closing one. Without a closing fence the
    // block runs to the end of the manual.
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) {
        block.push_back(lines[i]);
    }
    return block;
}

// The words are those of the manual's Kind column, so a change here needs the same change there.
const char* kindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::Integer:
            return "integer";
        case SettingKind::Real:
            return "real";
        case SettingKind::Text:
            return "text";
    }
    return "";
}

// Guards the key names that the output test spells out as literals.
bool isSettingKey(const std::string& key) {
    for (const SettingKey& row : kSettingKeys) {
        if (row.key == key) {
            return true;
        }
    }
    return false;
}

// Rows are compared by position, so a swapped pair fails even when both keys are listed. The row
// count is asserted first because the loop indexes both tables with it.
TEST(ManualSettingsTable, ListsEveryKeyInFileOrderWithItsKindDefaultAndLoading) {
    const std::vector<Row> rows = tableAfter("settings");
    const Settings defaults;
    ASSERT_EQ(rows.size(), std::size(kSettingKeys));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingKey& key = kSettingKeys[i];
        // A copy, since operator[] on a map may insert and can't be used on the const row.
        Row row = rows[i];
        EXPECT_EQ(row["Key"], key.key) << "row " << i + 1;
        EXPECT_EQ(row["Kind"], kindName(key.kind)) << key.key;
        EXPECT_EQ(row["Read from the file"], key.loaded ? "yes" : "no") << key.key;
        const std::string& shown = row["Default"];
        switch (key.kind) {
            case SettingKind::Integer:
                // The key holds a pointer to a member of Settings, which picks its default out of
                // a freshly constructed object.
                EXPECT_EQ(shown, formatInteger(defaults.*key.integer)) << key.key;
                break;
            case SettingKind::Real: {
                char* end = nullptr;
                // Compared as a number, so "2.50" and "2.5" both pass. Text after the number
                // leaves *end nonzero and fails. An empty cell needs its own check, because there
                // *end is already the terminator.
                const double value = std::strtod(shown.c_str(), &end);
                EXPECT_TRUE(!shown.empty() && *end == '\0') << key.key << ": " << shown;
                EXPECT_EQ(value, static_cast<double>(defaults.*key.real)) << key.key;
                break;
            }
            case SettingKind::Text:
                EXPECT_EQ(shown, defaults.Version) << key.key;
                break;
        }
    }
}

TEST(ManualSettingsTable, DefaultFileIsTheFileThePluginWrites) {
    // The file has to show the defaults, not values that earlier code left in the current
    // settings.
    restoreDefaultSettings();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("velkor-manual-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / "Velkor.ini";
    transferSettings(path.string(), kTransferSave);
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> written;
    std::string line;
    while (std::getline(file, line)) {
        // Drops the carriage return of a Windows line end, so that only the text is compared with
        // the manual's lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        written.push_back(line);
    }
    file.close();
    fs::remove_all(folder);
    // Without this, a file that was never written would match an empty block in the manual.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(blockAfter("default-file"), written);
}

// The wording has to match the manual's Values column. oneShot counts only for commands: a
// one-shot sound is played once or left unchanged, the others loop or stop.
std::string valuesOf(OutputValue value, bool oneShot) {
    switch (value) {
        case OutputValue::Flag:
            return "0 or 1";
        case OutputValue::SpeedBar:
        case OutputValue::PatternBar:
            return "0 to BarFullNumber";
        case OutputValue::Command:
            if (oneShot) {
                return formatInteger(kSoundPlayOnce) + " or " + formatInteger(kSoundUnchanged);
            }
            return formatInteger(kSoundLoop) + " or " + formatInteger(kSoundStop);
    }
    return "";
}

// Compares pointers to members, so it asks which field a command is kept in, not what the field
// holds.
bool isOneShot(int32_t PatternState::*command) {
    for (auto field : kOneShotSounds) {
        if (field == command) {
            return true;
        }
    }
    return false;
}

// What the manual should say of one entry. The entry itself, such as "sound 3", is the key of the
// map that holds these.
struct ExpectedOutput {
    std::string name;
    std::string values;
    std::string writtenWhile;
};

std::string entryName(OutputArray array, int32_t index) {
    return (array == OutputArray::Panel ? "panel " : "sound ") + std::to_string(index);
}

// Joins the pattern and vigilance tables into one map. An entry claimed twice, within a table or
// across both, is reported as a failure, and the first claim stays.
std::map<std::string, ExpectedOutput> outputsOfTheCode() {
    std::map<std::string, ExpectedOutput> outputs;
    const auto add = [&outputs](const std::string& entry, ExpectedOutput expected) {
        EXPECT_TRUE(outputs.emplace(entry, std::move(expected)).second) << "twice: " << entry;
    };
    for (const auto& row : kPatternOutputs) {
        // The kind is tested first, so row.command is looked at only for rows that are commands.
        const bool oneShot = row.value == OutputValue::Command && isOneShot(row.command);
        add(entryName(row.array, row.index),
            {row.name, valuesOf(row.value, oneShot), "PEnabled ≠ 0"});
    }
    for (const auto& row : kVigilanceOutputs) {
        add(entryName(row.array, row.index),
            {row.name, valuesOf(row.value, false), "EBEnabled ≠ 0"});
    }
    return outputs;
}

TEST(ManualOutputTable, ListsEveryEntryThePluginWritesAndNoOther) {
    // These names appear as plain text in the expected cells. If a key were renamed in the
    // settings, the test would stop here instead of agreeing with an outdated manual.
    ASSERT_TRUE(isSettingKey("PEnabled"));
    ASSERT_TRUE(isSettingKey("EBEnabled"));
    ASSERT_TRUE(isSettingKey("BarFullNumber"));
    const std::map<std::string, ExpectedOutput> expected = outputsOfTheCode();
    std::set<std::string> documented;
    // The loop finds documented entries the code lacks; the one after it finds the code's entries
    // missing from the manual. Together they make the two lists equal, in whatever order the
    // manual has them.
    for (Row row : tableAfter("outputs")) {
        const std::string entry = row["Entry"];
        EXPECT_TRUE(documented.insert(entry).second) << "listed twice: " << entry;
        const auto found = expected.find(entry);
        if (found == expected.end()) {
            ADD_FAILURE() << "the plug-in never writes " << entry;
            continue;
        }
        EXPECT_EQ(row["Name"], found->second.name) << entry;
        EXPECT_EQ(row["Values"], found->second.values) << entry;
        EXPECT_EQ(row["Written while"], found->second.writtenWhile) << entry;
    }
    for (const auto& [entry, output] : expected) {
        EXPECT_EQ(documented.count(entry), 1u) << "not in the manual: " << entry;
    }
}

// Compares sets, so the order of the rows is free, but a value listed twice is reported.
TEST(ManualSoundValues, AreTheFourCommandsThePluginWrites) {
    std::set<std::string> documented;
    for (Row row : tableAfter("sound-values")) {
        EXPECT_TRUE(documented.insert(row["Value"]).second) << row["Value"];
        EXPECT_FALSE(row["Command"].empty()) << row["Value"];
    }
    const std::set<std::string> used{formatInteger(kSoundPlayOnce), formatInteger(kSoundUnchanged),
                                     formatInteger(kSoundLoop), formatInteger(kSoundStop)};
    EXPECT_EQ(documented, used);
}

// A range of one value is shown as that number alone: 7 to 7 gives "7", 7 to 9 gives "7 to 9".
std::string rangeText(const BeaconCodeRange& range) {
    if (range.lowest == range.highest) {
        return formatInteger(range.lowest);
    }
    return formatInteger(range.lowest) + " to " + formatInteger(range.highest);
}

TEST(ManualBeaconTable, IsTheCodeTableRowByRow) {
    const std::vector<Row> rows = tableAfter("beacon-codes");
    ASSERT_EQ(rows.size(), std::size(kBeaconCodeRanges));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BeaconCodeRange& range = kBeaconCodeRanges[i];
        Row row = rows[i];
        EXPECT_EQ(row["Optional value"], rangeText(range)) << "row " << i + 1;
        EXPECT_EQ(row["Kind"], range.name) << rangeText(range);
        // For an ignored code the question of movement doesn't arise, so the dash wins whatever
        // onlyWhileMoving says.
        const char* moving = range.kind == BeaconKind::Ignored ? "—"
                             : range.onlyWhileMoving           ? "yes"
                                                               : "no";
        EXPECT_EQ(row["Needs a moving train"], moving) << rangeText(range);
    }
}

// The placement advice: every rule, and the check's part in it, as velkor-sim check has it.
TEST(ManualPlacementAdvice, IsTheChecksTableRowByRow) {
    const std::vector<Row> rows = tableAfter("placement-advice");
    ASSERT_EQ(rows.size(), std::size(sim::kPlacementAdvice));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const sim::PlacementAdvice& advice = sim::kPlacementAdvice[i];
        Row row = rows[i];
        EXPECT_EQ(row["Advice"], advice.advice) << "row " << i + 1;
        // An empty checkedBy means that no finding covers the advice, which the manual puts in
        // words.
        const std::string checkedBy =
            advice.checkedBy[0] == '\0' ? "not checked" : advice.checkedBy;
        EXPECT_EQ(row["Findings"], checkedBy) << advice.advice;
        EXPECT_EQ(row["What the check looks at"], advice.note) << advice.advice;
    }
}

// Searches line by line, so a sentence wrapped over two lines in the manual is not found.
bool manualHas(const std::string& text) {
    for (const std::string& line : manualLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The worked distances come from the check's own formula.
TEST(ManualPlacementAdvice, WorkedDistancesComeFromTheChecksFormula) {
    const double braking = sim::brakingDistance(100.0, 0.0, 2.4);
    const double warning = sim::warningDistance(100.0);
    // The manual adds rounded parts, which can differ from the rounded sum: 10.4 and 20.4 give 30,
    // but together 31. The next check makes sure that the printed total is right for these speeds
    // both ways.
    const long total = std::lround(braking) + 10 + std::lround(warning);
    EXPECT_EQ(total, std::lround(sim::stopTargetDistance(100.0, 0.0, 2.4, 10) + warning));
    EXPECT_TRUE(manualHas(
        "for a line speed of 100 km/h and a stop aspect: " + std::to_string(std::lround(braking)) +
        " + 10 + " + std::to_string(std::lround(warning)) + " = " + std::to_string(total) + " m"));
    const double restriction = sim::restrictionDistance(80.0, 40.0, 2.4);
    const double warning80 = sim::warningDistance(80.0);
    const long restrictionTotal = std::lround(restriction) + std::lround(warning80);
    // The same rounding check for the restriction example, which has no extra 10 m.
    EXPECT_EQ(restrictionTotal, std::lround(restriction + warning80));
    EXPECT_TRUE(manualHas(
        "from 80 km/h down to 40 km/h: " + std::to_string(std::lround(restriction)) + " + " +
        std::to_string(std::lround(warning80)) + " = " + std::to_string(restrictionTotal) + " m"));
    // The formulas as the check words them must also stand in the manual, each on one line.
    EXPECT_TRUE(manualHas(sim::kStopTargetFormulaText));
    EXPECT_TRUE(manualHas(sim::kRestrictionFormulaText));
}

}  // namespace
}  // namespace velkor
