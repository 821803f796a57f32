// The plug-in's own code, linked into the simulator, driven through its sixteen entry
// points exactly as the host calls them. Every call can be recorded as a call script line,
// so that velkor-replay makes the same calls against any build of the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/call_script.h"
#include "common/host_arrays.h"
#include "common/perform_call.h"
#include "plugin/entry_points.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

class PluginHost {
public:
    // Puts the plug-in into the state that loading the library gives when the settings
    // file beside it holds these settings. recording: where every call is added, or null.
    // onCall: sees every call as it is made, when set.
    PluginHost(const std::vector<SettingValue>& settings, script::CallScript* recording,
               script::CallSink onCall = {});

    // Adds the call to the recording, then makes that same call through the plug-in's
    // entry points as the host makes it. An Elapse starts with the host's panel and sound
    // arrays holding the sentinel, so the entries that the plug-in wrote can be told: the
    // arrays hold it from the start, and the entries the plug-in can write get it again.
    script::CallAnswer perform(const script::Call& call);
    // perform(script::elapseCall(speed, time)).command, with the call made only where it is
    // recorded or seen.
    HandleCommand elapse(float speed, int32_t time) {
        if (recording_ != nullptr || onCall_) {
            tell(script::elapseCall(speed, time));
        }
        return script::performElapse(plugin_.Elapse, speed, time, panel_.data(), sound_.data(),
                                     &writable_);
    }

    const std::array<int32_t, script::kArrayEntries>& panel() const { return panel_; }
    const std::array<int32_t, script::kArrayEntries>& sound() const { return sound_; }

private:
    void tell(const script::Call& call);  // to the recording and the call sink

    script::CallScript* recording_;
    script::CallSink onCall_;
    const script::WritableEntries& writable_;
    EntryPoints plugin_;
    std::array<int32_t, script::kArrayEntries> panel_{};
    std::array<int32_t, script::kArrayEntries> sound_{};
};

// The entries of the host arrays that the linked plug-in can write: those of its devices'
// output tables.
const script::WritableEntries& pluginWritableEntries();

// The settings file beside the library, as lines, that makes the library load with these
// settings: the section and every key of the plug-in's key table, in its order.
std::vector<std::string> moduleIniLines(const std::vector<SettingValue>& settings);

// The value a real setting has after a trip through the settings file's text, so the
// in-process run and a replay of its recording use the very same number.
double realAsStored(double value);

}  // namespace velkor::sim
