// What a beacon does when the host reports it, by the plug-in's own beacon code table and
// the plug-in's state just before: whether it takes it, or why it does nothing.
#pragma once

#include "plugin/host_records.h"
#include "plugin/state_snapshot.h"
#include "sim/run/run_record.h"

namespace velkor::sim {

// Why a beacon did nothing, in a route author's words; empty when it acted.
const char* beaconEffectReason(BeaconEffect effect);

}  // namespace velkor::sim
