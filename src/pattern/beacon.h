// The pattern protection's side of SetBeaconData.
#pragma once

#include "plugin/host_records.h"

namespace velkor {

// Takes the track data a passed beacon carries into the pattern state.
void receiveBeacon(const BeaconData& beacon) noexcept;

}  // namespace velkor
