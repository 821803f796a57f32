// The account of a run on the terminal: its events in time order, each with the time, the
// position, the speed and the permitted speed of that moment, and a short summary. Brakes,
// warnings and changes of the permitted speed that repeat within seconds fold into one line
// with a count (event_folding.h).
#pragma once

#include <string>

#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

struct AccountOptions {
    bool handles = false;     // every move of the power, brake and reverser handles too
    bool everyEvent = false;  // repetitions within seconds each on its own line, unfolded
};

// The account of record, a run of scenario.
std::string formatAccount(const Scenario& scenario, const RunRecord& record,
                          const AccountOptions& options = {});
// The summary counts the approach warnings and brakes as the account tells them, repetitions
// folded into one (and how often they came on in all) unless everyEvent shows each.
std::string formatSummary(const Scenario& scenario, const RunRecord& record,
                          bool everyEvent = false);

}  // namespace velkor::sim
