/*
 * Finds the source places of values by parsing the scenario text as TOML and reading the regions
 * the parser keeps for its nodes. One path lists the route's signals and beacons, the other
 * follows a dotted key. Both parse afresh, and text that fails to parse yields an empty result,
 * not an exception.
 */
#include "web/scenario_places.h"

#include <toml++/toml.h>

#include "sim/scenario/toml_fields.h"

namespace velkor::web {

namespace {

void addPlaces(const toml::table& route, std::string_view key, TrackItemPlace::Kind kind,
               std::vector<TrackItemPlace>& places) {
    const toml::array* items = route[key].as_array();
    if (items == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < items->size(); ++i) {
        const toml::table* item = (*items)[i].as_table();
        const toml::node* position = item != nullptr ? item->get("position") : nullptr;
        if (position == nullptr || !position->is_number()) {
            continue;
        }
        TrackItemPlace place;
        place.kind = kind;
        // Counts skipped items as well: if the second of three has no numeric position, the third
        // still gets index 2.
        place.index = static_cast<int>(i);
        place.position = position->value<double>().value_or(0.0);
        if (const toml::node* name = item->get("name"); name != nullptr && name->is_string()) {
            place.name = name->value<std::string>().value_or("");
        }
        const toml::source_region& where = position->source();
        place.line = static_cast<int>(where.begin.line);
        place.column = static_cast<int>(where.begin.column);
        place.endLine = static_cast<int>(where.end.line);
        place.endColumn = static_cast<int>(where.end.column);
        places.push_back(std::move(place));
    }
}

}  // namespace

// Walks down one key part per round and remembers the last place found. For "settings.PEnabled" in
// a text with only the settings table, the first round stores that table's place, the second finds
// nothing, and the table's place is returned.
KeyPlace keyPlace(std::string_view text, std::string_view key) {
    KeyPlace found;
    try {
        const toml::table root = toml::parse(text);
        const toml::node* node = &root;
        while (!key.empty() && node != nullptr && node->is_table()) {
            const std::size_t dot = key.find('.');
            node = node->as_table()->get(key.substr(0, dot));
            key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
            // An array is entered through its first element, so the next key part is looked up
            // there; an empty array ends the walk.
            if (const toml::array* tables = node != nullptr ? node->as_array() : nullptr) {
                node = tables->empty() ? nullptr : tables->get(0);
            }
            if (node != nullptr && node->source().begin.line > 0) {
                found = sim::placeOf(*node);
            }
        }
    } catch (const toml::parse_error&) {
        // No TOML, no place.
    }
    return found;
}

std::vector<TrackItemPlace> trackItemPlaces(std::string_view text) {
    std::vector<TrackItemPlace> places;
    try {
        const toml::table root = toml::parse(text);
        if (const toml::table* route = root["route"].as_table()) {
            addPlaces(*route, "signal", TrackItemPlace::Kind::Signal, places);
            addPlaces(*route, "beacon", TrackItemPlace::Kind::Beacon, places);
        }
    } catch (const toml::parse_error&) {
        // No TOML, no places: the scenario's own reading says what is wrong.
    }
    return places;
}

}  // namespace velkor::web
