// One run of the check's grid, in-process, as a plain function of the plan and the run's
// index: how every driver of the sweep (forked workers, one after another in this process,
// or a web page's workers) gets the same result for the same run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/call_script.h"
#include "common/host_arrays.h"
#include "sim/check/check_plan.h"
#include "sim/check/run_result.h"
#include "sim/run/run_record.h"
#include "sim/run/simulation.h"

namespace velkor::sim {

// onSample sees every frame of the run as it is taken; recording, when set, gets its host
// calls.
RunResult runGridPoint(const CheckPlan& plan, std::size_t index,
                       const SampleObserver& onSample = {},
                       script::CallScript* recording = nullptr);

// The same run with its record (its events and passages; a chart of it gathers its frames
// through onSample), and its host calls when recording is set.
struct DetailedRun {
    RunResult result;
    RunRecord record;
};
DetailedRun runGridPointInDetail(const CheckPlan& plan, std::size_t index,
                                 script::CallScript* recording,
                                 const SampleObserver& onSample = {});

// The digest of one frame's outputs, added to a running digest: the handle command, then
// every panel and sound entry the plug-in wrote, with its index. Given the entries the
// plug-in can write, only those are looked at: every other one holds the sentinel.
uint64_t addFrameToDigest(uint64_t digest, const HandleCommand& command, const int32_t* panel,
                          const int32_t* sound, const script::WritableEntries* writable = nullptr);
inline constexpr uint64_t kEmptyDigest = 14695981039346656037ull;

}  // namespace velkor::sim
