// What the calls of the page's interface share: the parts they give back, and how a
// refused scenario is told.
#pragma once

#include <cstdint>
#include <string>

#include "web/scenario_places.h"

namespace velkor::web {

// A part of the last call (see web_api.h); the samples are the run's own.
std::string& partText(int32_t part);

// A diagnostic {"severity","line","column","message"} appended to a JSON array.
void appendDiagnostic(std::string& json, const char* severity, KeyPlace where,
                      const std::string& message);

// The result part of a scenario the reader refused: status 2 and the reader's message at
// its line and column.
std::string refusalResult(const std::string& error, const std::string& sourceName);

}  // namespace velkor::web
