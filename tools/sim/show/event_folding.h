// The account folds events that repeat within a few seconds (a brake applied and released
// again and again, an approach warning that flickers, a permitted speed that alternates)
// into one line with a count; --every-event shows each of them.
#pragma once

#include <string>
#include <vector>

#include "sim/run/run_record.h"

namespace velkor::sim {

// Events of one kind closer than this to the one before belong to one repetition.
inline constexpr int32_t kFoldWithin = 3000;  // ms

struct FoldedEvents {
    std::vector<bool> hidden;          // per event: folded into an earlier one's line
    std::vector<std::string> summary;  // per event: the line that stands for its fold, if any
};

// texts: each event's line, in the same order.
FoldedEvents foldRepeats(const std::vector<RunEvent>& events,
                         const std::vector<std::string>& texts);

}  // namespace velkor::sim
