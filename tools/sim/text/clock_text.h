// Host times as a clock shows them, for the account, the chart and the scenario reader's
// messages.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::sim {

// hh:mm:ss.s of a host time (hh:mm:ss without tenths). The hours go on counting past 24
// on the day after the start, as the host time does.
std::string clockText(int32_t time, bool tenths = true);

// A length of time: "7 min 05 s", "2 h 03 min 00 s".
std::string durationText(int32_t ms);

}  // namespace velkor::sim
