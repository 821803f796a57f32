// Host times as a clock shows them, for the account, the chart and the scenario reader's
// messages.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::sim {

// hh:mm:ss.s of a host time (hh:mm:ss without tenths).
std::string clockText(int32_t time, bool tenths = true);

}  // namespace velkor::sim
