// The run: the host's part in a scenario. Calls the plug-in's entry points the way the host
// does, moves the train by the handle command it returns, passes beacons and signals, and
// lets the driver act; after each frame it reads the plug-in's state for the exact pattern
// speed and curves, which the cab shows only coarsely.
#pragma once

#include <functional>

#include "common/call_script.h"
#include "plugin/host_interface.h"
#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// Sees every frame as the host got it: the command and the panel and sound arrays, whose
// untouched entries hold script::kArraySentinel.
using FrameObserver =
    std::function<void(const HandleCommand& command, const int32_t* panel, const int32_t* sound)>;

// Sees every frame's sample as it is taken (the trace writes a row of it), with the record
// so far: every event, passage and aspect change up to this frame.
using SampleObserver = std::function<void(const FrameSample& sample, const RunRecord& soFar)>;

struct RunOptions {
    script::CallScript* recording = nullptr;  // every host call, when set
    script::CallSink onCall;                  // sees every host call as it is made
    SampleObserver onSample;
    FrameObserver observer;
    // The record keeps every frame's sample (for a test that looks at each; a tool's chart
    // gathers what it draws through onSample, show/chart_store.h); without, the record holds
    // the events, passages and summary only, and the run's memory does not grow with its
    // frames.
    bool keepSamples = true;
    // The record keeps the events (for an account); without, only their counts in the summary.
    bool keepEvents = true;
};

RunRecord runScenario(const Scenario& scenario, const RunOptions& options = {});

}  // namespace velkor::sim
