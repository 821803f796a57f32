// The words velkor-beacon uses for a type-27 beacon's optional value.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::beacon_tool {

// One line: the value, what kind of code it is with its aspect, speed or distance, what the
// plug-in does with it, and whether it acts at standstill. Ignored values say why.
std::string explainBeaconCode(int32_t optional);

// A beacon distance as the beacon's single-precision field holds it, in the fewest digits
// that read back to the same value.
std::string formatBeaconDistance(float distance);

}  // namespace velkor::beacon_tool
