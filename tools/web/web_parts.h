// What the calls of the page's interface share: the parts they give back, and how a
// refused scenario is told.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "web/scenario_places.h"

namespace velkor::web {

// A part of the last call (see web_api.h); the samples are the run's own.
std::string& partText(int32_t part);

// The result part's JSON, its keys in the order they are set.
using Json = nlohmann::ordered_json;

// A result as the page reads it: status, then an empty list of diagnostics to fill.
Json result(int status);

// The result's text. Bytes that are no UTF-8 (a name in the scenario, say) are replaced, as
// the page's decoder would.
std::string resultText(const Json& result);

// A diagnostic {"severity","line","column","message"}.
Json diagnostic(const char* severity, KeyPlace where, const std::string& message);

// The result part of a scenario the reader refused: status 2 and the reader's message at
// its line and column.
std::string refusalResult(const std::string& error, const std::string& sourceName);

}  // namespace velkor::web
