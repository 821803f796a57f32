// The run's record in the account's words: what each event says, the chart's labels of the
// beacons and signals passed, why the run ended, and the signals passed at a stop aspect.
// The run keeps all of it as data; only these functions word it.
#pragma once

#include <string>
#include <vector>

#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// The account's line of an event of record.
std::string eventText(const Scenario& scenario, const RunRecord& record, const RunEvent& event);

// Every event's line, in the record's order.
std::vector<std::string> eventTexts(const Scenario& scenario, const RunRecord& record);

// The chart's label of a beacon passed ("1: stop target S2, 600 m (did nothing)"), and of a
// signal passed, with the aspects it showed while the train came up to it from the signal
// before, the last as it passed ("S2 0→3").
std::string beaconMarkLabel(const Scenario& scenario, const BeaconPassage& passage);
std::string signalMarkLabel(const Scenario& scenario, const RunRecord& record,
                            const SignalPassage& passage);

// Why the run ended ("reached the end position").
const char* runEndText(RunEnd end);

// The names of the signals the front passed at aspect 0, in the order passed.
std::vector<std::string> signalsPassedAtStop(const Scenario& scenario, const RunRecord& record);

}  // namespace velkor::sim
