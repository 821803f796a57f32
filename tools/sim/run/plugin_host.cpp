/*
 * Runs the linked plug-in as a host would: it loads the settings, owns the panel and sound arrays
 * and passes calls on to the entry points. The constructor brings the plug-in to its load-time
 * state and publishes the settings; after that perform() tells the recording and the listener of a
 * call and then makes it. The entries the plug-in may write are worked out from its own output
 * tables, so that they follow those tables.
 */
#include "sim/run/plugin_host.h"

#include <algorithm>
#include <utility>

#include "pattern/pattern_outputs.h"
#include "plugin/load_state.h"
#include "settings/real_text.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "vigilance/eb_device.h"

namespace velkor::sim {

namespace {

template <typename Table>
void addEntries(const Table& table, std::vector<int32_t>& panel, std::vector<int32_t>& sound) {
    // Entries named twice are kept here; rangesOf() drops the repeats.
    for (const auto& row : table) {
        (row.array == OutputArray::Panel ? panel : sound).push_back(row.index);
    }
}

// The sentinel into each entry of the tables, one store each.
template <const auto&... Tables>
void refillEntries(int32_t* panel, int32_t* sound) {
    // The table is a template argument, so indices and arrays are known at compile time and the
    // fold becomes plain stores without a loop.
    const auto refillTable = [ panel, sound ]<const auto & Table>() {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((void)((Table[I].array == OutputArray::Panel ? panel : sound)[Table[I].index] =
                        script::kArraySentinel),
             ...);
        }
        (std::make_index_sequence<std::size(Table)>{});
    };
    (refillTable.template operator()<Tables>(), ...);
}

// Entries in increasing order, each once, as ranges of neighbouring entries.
std::vector<script::EntryRange> rangesOf(std::vector<int32_t> entries) {
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<script::EntryRange> ranges;
    for (const int32_t entry : entries) {
        // The sort makes neighbours adjacent, so an entry either extends the last range or starts
        // a new one: 5, 3, 4, 4, 9 gives {3, 3} and {9, 1}.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == entry) {
            ++ranges.back().count;
        } else {
            ranges.push_back({entry, 1});
        }
    }
    return ranges;
}

}  // namespace

const script::WritableEntries& pluginWritableEntries() {
    // Built once, on the first call, and kept to the end of the program, so the reference stays
    // valid.
    static const script::WritableEntries entries = [] {
        std::vector<int32_t> panel;
        std::vector<int32_t> sound;
        addEntries(kPatternOutputs, panel, sound);
        addEntries(kVigilanceOutputs, panel, sound);
        // The tables listed here must be the ones added above: one missing from the refill would
        // have its entries in the ranges but not reset to the sentinel.
        return script::WritableEntries{rangesOf(panel), rangesOf(sound),
                                       &refillEntries<kPatternOutputs, kVigilanceOutputs>};
    }();
    return entries;
}

double realAsStored(double value) {
    double stored = 0.0;
    // Goes through the text form that the ini line uses, so the plug-in works with the value as
    // the file would hold it, with whatever digits the formatting drops.
    textToReal(formatFixedReal(value), stored);
    return stored;
}

std::vector<std::string> moduleIniLines(const std::vector<SettingValue>& values) {
    // The section header comes first, then a line per row of kSettingKeys in table order; a value
    // whose key the table lacks leaves no line.
    std::vector<std::string> lines{std::string("[") + kSettingsSection + "]"};
    for (const SettingKey& row : kSettingKeys) {
        std::string text = settings.Version;
        if (const SettingValue* value = findSetting(values, row.key)) {
            text = row.kind == SettingKind::Real ? formatFixedReal(value->real)
                                                 : formatInteger(value->integer);
        }
        lines.push_back(std::string(row.key) + "=" + text);
    }
    return lines;
}

PluginHost::PluginHost(const std::vector<SettingValue>& values, script::CallScript* recording,
                       script::CallSink onCall)
    : recording_(recording),
      onCall_(std::move(onCall)),
      writable_(pluginWritableEntries()),
      plugin_(linkedEntryPoints()) {
    // The sentinel is in place before the first call, so an entry that nobody has written can be
    // told from one set to 0.
    panel_.fill(script::kArraySentinel);
    sound_.fill(script::kArraySentinel);
    // The library's load-time state, with the settings as the file gives them.
    resetToLoadState();
    // Must follow the reset, which would otherwise undo it. The settings object is shared by the
    // whole process, so a second host publishes into the same one.
    for (const SettingValue& value : values) {
        const SettingKey* row = findSettingKey(value.key);
        if (row == nullptr) {
            // A key that the table does not know is passed over without an error.
            continue;
        }
        if (row->kind == SettingKind::Integer) {
            (settings.*(row->integer)).publish(value.integer);
        } else if (row->kind == SettingKind::Real) {
            (settings.*(row->real)).publish(realAsStored(value.real));
        }
    }
    if (recording_ != nullptr) {
        recording_->moduleIni = moduleIniLines(values);
    }
}

void PluginHost::tell(const script::Call& call) {
    if (recording_ != nullptr) {
        recording_->calls.push_back(call);
    }
    // Both the recording and the listener are optional, and each is served without the other.
    if (onCall_) {
        onCall_(call);
    }
}

script::CallAnswer PluginHost::perform(const script::Call& call) {
    // Told before it is made, so a call that never returns is still in the recording.
    tell(call);
    return script::perform(plugin_, call, panel_.data(), sound_.data(), &writable_);
}

}  // namespace velkor::sim
