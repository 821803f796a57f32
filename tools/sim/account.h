// The account of a run on the terminal: its events in time order, each with the time, the
// position, the speed and the permitted speed of that moment, and a short summary.
#pragma once

#include <string>

#include "sim/run_record.h"

namespace velkor::sim {

// Every move of the power, brake and reverser handles too when handles is set.
std::string formatAccount(const RunRecord& record, bool handles = false);
std::string formatSummary(const RunSummary& summary);

}  // namespace velkor::sim
