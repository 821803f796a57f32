// The one way a host stand-in makes a call of a call script: velkor-replay's transcripts,
// velkor-sim's runs (which record each call and then make that very call, so a recording
// cannot differ from its replay) and the entry-point fuzz target all go through it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/call_script.h"
#include "common/host_arrays.h"
#include "plugin/entry_points.h"

namespace velkor::script {

// What a call gave back to the host.
struct CallAnswer {
    enum class Kind { Nothing, Version, Command };
    Kind kind = Kind::Nothing;
    int32_t version = 0;      // GetPluginVersion
    HandleCommand command{};  // Elapse
};

// Makes the call against these entry points, with its arguments as the host passes them.
// An Elapse gets panel and sound, kArrayEntries each, with every entry set to
// kArraySentinel first; or, given the entries the plug-in can write (and arrays that hold
// the sentinel in every other entry), with those entries set to it.
CallAnswer perform(const EntryPoints& plugin, const Call& call, int32_t* panel, int32_t* sound,
                   const WritableEntries* writable = nullptr);

// The Elapse that perform makes of elapseCall(speed, time), without the call's record: for a
// host stand-in that makes one each frame.
inline HandleCommand performElapse(decltype(EntryPoints::Elapse) elapse, float speed, int32_t time,
                                   int32_t* panel, int32_t* sound,
                                   const WritableEntries* writable = nullptr) {
    VehicleState state{};
    state.speed = speed;
    state.time = time;
    if (writable == nullptr) {
        std::fill(panel, panel + kArrayEntries, kArraySentinel);
        std::fill(sound, sound + kArrayEntries, kArraySentinel);
    } else {
        writable->refill(panel, sound);
    }
    return elapse(state, panel, sound);
}

}  // namespace velkor::script
