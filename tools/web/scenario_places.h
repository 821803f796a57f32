// Where in a scenario's text each signal and beacon stands: the source place of its
// position value, so that a page can move a marker by rewriting that value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario/source_place.h"

namespace velkor::web {

struct TrackItemPlace {
    enum class Kind { Signal, Beacon };
    Kind kind = Kind::Signal;
    int index = 0;          // among the items of its kind in the text, from 0
    std::string name;       // a signal's name; empty for a beacon
    double position = 0.0;  // m
    // The position value's text, from its first character to the one after its last:
    // lines from 1, columns from 1 counted in characters (code points).
    int line = 0;
    int column = 0;
    int endLine = 0;
    int endColumn = 0;
};

// Every [[route.signal]] and [[route.beacon]] table whose position is a number, in text
// order. A text that is no TOML gives none.
std::vector<TrackItemPlace> trackItemPlaces(std::string_view text);

// Where a dotted key of the text ("settings.PEnabled", "route.beacon") stands: its value, or
// the first table of an array of tables. A key the text lacks takes the place of the
// nearest table above it that the text has; line 0 when there is none, or no TOML.
using KeyPlace = sim::SourcePlace;
KeyPlace keyPlace(std::string_view text, std::string_view key);

}  // namespace velkor::web
