#include "sim/check/scenario_fix.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "pattern/beacon_codes.h"
#include "sim/check/placement.h"
#include "sim/check/route_features.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// The byte offset of a line and column (toml++'s, both from 1, columns in characters).
std::size_t offsetOf(const std::string& text, toml::source_position at) {
    std::size_t offset = 0;
    for (toml::source_index line = 1; line < at.line; ++line) {
        offset = text.find('\n', offset) + 1;
    }
    for (toml::source_index column = 1; column < at.column && offset < text.size(); ++column) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
            ++offset;  // the rest of a UTF-8 character
        }
    }
    return offset;
}

// The table of the scenario's beacon, found by where it starts.
const toml::table* beaconTable(const toml::table& top, const Beacon& beacon) {
    const toml::array* beacons = top.at_path("route.beacon").as_array();
    if (beacons == nullptr) {
        return nullptr;
    }
    for (const toml::node& node : *beacons) {
        const toml::table* table = node.as_table();
        if (table != nullptr && static_cast<int>(table->source().begin.line) == beacon.where.line &&
            static_cast<int>(table->source().begin.column) == beacon.where.column) {
            return table;
        }
    }
    return nullptr;
}

// The edit that gives a key of the table a new value; false when the value's place is not
// known to the character.
bool editOf(const std::string& text, const toml::table& table, const char* key, std::string by,
            std::vector<TextEdit>& edits) {
    const toml::node* node = table.get(key);
    if (node == nullptr || node->source().begin.line != node->source().end.line ||
        node->source().end.column <= node->source().begin.column) {
        return false;
    }
    edits.push_back(
        {offsetOf(text, node->source().begin), offsetOf(text, node->source().end), std::move(by)});
    return true;
}

using RuleAt = std::pair<std::string, int>;  // a finding's rule and line

// The placement findings' rules and lines.
std::set<RuleAt> standing(const std::vector<Finding>& findings) {
    std::set<RuleAt> kept;
    for (const Finding& finding : findings) {
        if (finding.runs == 0) {
            kept.emplace(finding.rule, finding.where.line);
        }
    }
    return kept;
}

}  // namespace

ScenarioFix fixScenario(const std::string& text, const std::string& name, const Scenario& scenario,
                        const std::vector<Finding>& findings, std::optional<std::size_t> only) {
    ScenarioFix fix;
    const auto refuse = [&fix](std::string why) {
        fix.refusal = std::move(why);
        fix.text.clear();
        fix.moved.clear();
        fix.edits.clear();
        return fix;
    };
    toml::table parsed;
    try {
        parsed = toml::parse(std::string_view(text), std::string_view(name));
    } catch (const toml::parse_error&) {
        return refuse("the scenario cannot be read again to change it");
    }
    std::vector<TextEdit> edits;
    std::set<std::size_t> moved;
    for (std::size_t index = 0; index < findings.size(); ++index) {
        const Finding& finding = findings[index];
        if ((only && index != *only) || !finding.move ||
            !moved.insert(finding.move->beacon).second) {
            continue;
        }
        const Beacon& beacon = scenario.beacons[finding.move->beacon];
        const double to = finding.move->to;
        const double back = beacon.position - to;
        const std::string line = "line " + std::to_string(beacon.where.line);
        const toml::table* table = beaconTable(parsed, beacon);
        if (table == nullptr || !editOf(text, *table, "position", numberText(to), edits)) {
            return refuse(line + ": the beacon's position is not a plain value in its table");
        }
        const BeaconCode code = decodeBeaconCode(beacon.optional);
        std::string what = "stop-target beacon";
        if (code.range->kind == BeaconKind::RestrictionTarget) {
            // The restriction keeps its point: its metres grow by the move.
            const BeaconEncoding longer = encodeRestriction(
                code.metresAhead + static_cast<int32_t>(std::lround(back)), code.speed);
            if (!longer.formed() ||
                !editOf(text, *table, "optional", std::to_string(longer.code), edits)) {
                return refuse(line + ": the restriction's code cannot be formed for " +
                              roundedMetres(to));
            }
            what = "restriction beacon (now " + std::to_string(longer.code) + ")";
        } else if (table->get("target") == nullptr) {
            // The stop point stays where it is: the distance grows by the move.
            if (!editOf(text, *table, "distance", numberText(beacon.distance + back), edits)) {
                return refuse(line + ": the stop target's distance is not a plain value");
            }
        }
        std::string moved = line;
        moved.append(": ").append(what).append(" moved from ");
        moved.append(roundedMetres(beacon.position)).append(" to ").append(roundedMetres(to));
        fix.moved.push_back(std::move(moved));
    }
    if (edits.empty()) {
        fix.text = text;  // nothing to move: the scenario as it is
        return fix;
    }
    std::sort(edits.begin(), edits.end(),
              [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
    fix.text = text;
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        fix.text.replace(edit->begin, edit->end - edit->begin, edit->by);
    }
    fix.edits = std::move(edits);
    // Safe only when the moved beacons have no placement finding left and no new one comes
    // (a move not made may still be advised).
    const ReadResult again = readScenarioText(fix.text, name);
    if (!again.scenario) {
        return refuse("the moved beacons would make the scenario unreadable: " + again.error);
    }
    const std::vector<Finding> after =
        placementFindings(*again.scenario, routeFeatures(*again.scenario));
    const auto before = standing(findings);
    std::set<RuleAt> movableLeft;  // findings advising a move that is not made: they may stand
    for (const Finding& finding : findings) {
        if (finding.move && moved.count(finding.move->beacon) == 0) {
            movableLeft.emplace(finding.rule, finding.where.line);
        }
    }
    for (const Finding& finding : after) {
        const RuleAt at{finding.rule, finding.where.line};
        if ((finding.move && movableLeft.count(at) == 0) || before.count(at) == 0) {
            return refuse("moving the beacons would leave " + finding.rule + " at line " +
                          std::to_string(finding.where.line) + ": " + finding.what);
        }
    }
    return fix;
}

}  // namespace velkor::sim
