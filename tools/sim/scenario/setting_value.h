// The value of one of the plug-in's settings, as a scenario gives it.
#pragma once

#include <cstdint>

#include "sim/scenario/source_place.h"

namespace velkor::sim {

// A setting under its settings-file key; integer or real by the key's kind.
struct SettingValue {
    const char* key = nullptr;
    int32_t integer = 0;
    double real = 0.0;
    SourcePlace where;  // where the scenario gives it; unknown for a default
};

}  // namespace velkor::sim
