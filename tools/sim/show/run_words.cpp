/*
 * Turns the run's recorded data into sentences for the account and labels for the chart. An
 * event's kind picks its wording in eventText, which passes beacons, flags, keys and limit changes
 * on to helpers; those add the reasons that the limit and line wording functions give from the
 * plug-in state stored with the event. Events and passages refer to signals, beacons and line
 * limits by index, so the scenario must be the one the record was made from. Nothing here changes
 * the record or the scenario.
 */
#include "sim/show/run_words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_rules.h"
#include "sim/scenario/beacon_label.h"
#include "sim/show/limit_reasons.h"
#include "sim/show/line_words.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// Why a beacon did nothing, in a route author's words; empty when it acted.
const char* beaconEffectReason(BeaconEffect effect) {
    // Without a default case a compiler can point out an effect that has no words yet; the return
    // after the switch covers a value outside the enumerators.
    switch (effect) {
        case BeaconEffect::Acted:
            return "";
        case BeaconEffect::OtherType:
            return "not type 27: the protection reads type 27 only";
        case BeaconEffect::ProtectionOff:
            return "PEnabled is 0: the protection reads no beacon";
        case BeaconEffect::IgnoredCode:
            return "the plug-in ignores this optional value";
        case BeaconEffect::AtStand:
            return "passed at a stand: this kind acts only while the train moves";
        case BeaconEffect::SignalOutOfRange:
            return "its signal field lies outside 0 to 255, so the stop target is ignored";
    }
    return "";
}

// What a beacon told the protection: what its code means with the fields it carried, or why
// it did nothing.
std::string beaconText(const Scenario& scenario, const BeaconPassage& passage) {
    const Beacon& beacon = scenario.beacons[passage.beacon];
    const BeaconData& data = passage.data;
    // A beacon without effect is settled here from its optional value and label, so the fields
    // below are read only for a beacon that acted.
    if (passage.effect != BeaconEffect::Acted) {
        return "beacon " + std::to_string(beacon.optional) + " (" + beaconLabel(scenario, beacon) +
               ") did nothing: " + beaconEffectReason(passage.effect);
    }
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    std::string text = "beacon: ";
    switch (code.range->kind) {
        case BeaconKind::SwitchOff:
            return text + "protection switch-off";
        case BeaconKind::StopTarget: {
            // An explicit target signal wins over the beacon's own signal index. If the index
            // chosen is negative there is no signal to name, and the test below keeps it from
            // being used as a subscript.
            const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
            text += "stop target for aspect " + std::to_string(data.signal);
            if (signal >= 0) {
                text += " (signal " + scenario.signals[static_cast<std::size_t>(signal)].name + ")";
            }
            const long metres = std::lround(data.distance);
            // The unrounded distance decides the side, so -0.4 m is worded as behind the beacon
            // although it rounds to 0.
            if (data.distance < 0.0f) {
                return text + ", " + std::to_string(-metres) +
                       " m behind the beacon: no stop curve; the last stop target's aspect is " +
                       std::to_string(data.signal) + " now";
            }
            return text + ", " + std::to_string(metres) + " m ahead";
        }
        // The zone reaches kImmediateZoneBeyond further than the distance the beacon gave, so the
        // length told is the sum of both, rounded once.
        case BeaconKind::ImmediateZone:
            return text + "immediate zone of " +
                   std::to_string(
                       std::lround(data.distance + static_cast<float>(kImmediateZoneBeyond))) +
                   " m";
        // A speed of 0 is no limit to run at: aspect 2 with speed 45 reads "aspect 2 limited to 45
        // km/h", with speed 0 "aspect 2 means stop".
        case BeaconKind::AspectEntry:
            return text + "aspect " + std::to_string(code.aspect) +
                   (code.speed == 0 ? std::string(" means stop")
                                    : " limited to " + std::to_string(code.speed) + " km/h");
        case BeaconKind::ClearRestriction:
            return text + "speed restriction cleared";
        case BeaconKind::RestrictionTarget:
            return text + "restriction to " + std::to_string(code.speed) + " km/h, " +
                   std::to_string(code.metresAhead) + " m ahead";
        // This kind has no fields to word, so it leaves the switch for the bare optional value.
        case BeaconKind::Ignored:
            break;
    }
    return text + "optional value " + std::to_string(beacon.optional);
}

// What a flag's coming on and going off say.
struct FlagWords {
    SampleFlag flag;
    const char* on;
    const char* off;
};

// Rows are found by their flag, not by their place, so their order is free. A flag without a row
// gets no words of its own in flagText, so a new flag that raises events needs a row here.
constexpr FlagWords kFlagWords[] = {
    {kProtectionActive, "protection switched on", "protection switched off"},
    {kPatternLamp, "pattern lamp on", "pattern lamp off"},
    {kApproachWarning, "APPROACH WARNING", "approach warning off"},
    {kServiceBrake, "SERVICE BRAKE applied by the protection", "service brake released"},
    {kEmergencyBrake, "EMERGENCY BRAKE applied by the protection",
     "emergency brake released at a stand"},
    {kReleased, "released at the stop aspect (key 0)", "release ended"},
    {kImmediateZone, "immediate zone", "immediate zone ended"},
    {kVigilanceAlarm, "VIGILANCE ALARM", "vigilance alarm off"},
    {kVigilanceTrip, "VIGILANCE TRIP: the emergency brake applies", "vigilance trip ended"},
    {kDoorInterlock, "DOOR INTERLOCK holds power at 0", "door interlock: power passes"},
};

// A flag's change, with why a brake came on or went off, as the plug-in's state shows it.
std::string flagText(const Scenario& scenario, const RunEvent& event) {
    std::string text;
    for (const FlagWords& words : kFlagWords) {
        if (words.flag == event.flag) {
            text = event.on ? words.on : words.off;
        }
    }
    // The service brake has a reason both for coming on and for its release; the approach warning
    // and the emergency brake have one only for coming on, and the other flags keep the table's
    // words alone.
    if (event.flag == kServiceBrake) {
        text += ": " + (event.on ? serviceBrakeReason(event.plugin, event.limit,
                                                      limitContext(scenario, event.targets))
                                 : serviceReleaseReason(event.plugin));
        // NaN marks an event without a gradient. It has to be kept out here, since NaN fails the
        // test for a level or rising gradient in gradientAgainstPattern and would pass for a
        // falling one.
        if (event.on && !std::isnan(event.gradient)) {
            text += gradientAgainstPattern(scenario, event.gradient);
        }
    } else if (event.flag == kApproachWarning && event.on) {
        text += ": " + approachWarningReason(event.plugin);
    } else if (event.flag == kEmergencyBrake && event.on) {
        text += ": " + emergencyBrakeReason(event.plugin, event.limit,
                                            limitContext(scenario, event.targets));
    }
    return text;
}

std::string limitChangeText(const Scenario& scenario, const RunEvent& event) {
    const std::string limit =
        limitText(event.limit, event.plugin, limitContext(scenario, event.targets));
    // Along a curve the permitted speed keeps changing with the position, so one figure would soon
    // be out of date; only a limit that is no curve is told with its speed.
    if (isCurve(event.limit)) {
        return "permitted speed follows " + limit;
    }
    return "permitted speed " + tenthsKmh(event.permitted) + ": " + limit;
}

// A key by what it does for the plug-in, and its number: "release (key 0)".
std::string keyText(int32_t key) {
    const char* const kKeyNames[] = {"release", "acknowledge", "vigilance"};
    // The bounds keep the key inside kKeyNames: 1 gives "acknowledge (key 1)", while 5 or a
    // negative key is told as doing nothing.
    if (key >= 0 && key < 3) {
        return std::string(kKeyNames[key]) + " (key " + std::to_string(key) + ")";
    }
    return "key " + std::to_string(key) + " (does nothing)";
}

}  // namespace

// The kind of event decides what its fields mean. The value is a handle position, a key or an
// aspect; the index points into the scenario's signals or line limits, or into the record's beacon
// passages. Reading an index against the wrong list would name the wrong thing or run past its
// end.
std::string eventText(const Scenario& scenario, const RunRecord& record, const RunEvent& event) {
    const int32_t v = event.value;
    switch (event.what) {
        case RunEvent::What::RunStarts:
            return "run starts: " + (scenario.title.empty() ? scenario.sourceName : scenario.title);
        case RunEvent::What::RunEnds:
            return std::string("run ends: ") + runEndText(record.summary.end);
        case RunEvent::What::Reverser:
            return "driver: reverser " + std::string(v > 0   ? "forward"
                                                     : v < 0 ? "back"
                                                             : "neutral");
        case RunEvent::What::Power:
            return "driver: power " + std::to_string(v);
        case RunEvent::What::Brake:
            // With an emergency notch of 9, notch 8 reads "brake 8", and 9 or more reads "brake
            // emergency".
            return "driver: brake " + (v >= scenario.train.emergencyNotch()
                                           ? std::string("emergency")
                                           : std::to_string(v));
        case RunEvent::What::Key:
            return "driver: " + keyText(v);
        case RunEvent::What::Horn:
            return "driver: horn";
        case RunEvent::What::DoorsOpened:
            return "doors open";
        case RunEvent::What::DoorsClosed:
            return "doors closed";
        case RunEvent::What::AspectChanged:
            return "signal " + scenario.signals[event.index].name + " shows aspect " +
                   std::to_string(v);
        case RunEvent::What::SectionEntered:
            return "in the section of signal " + scenario.signals[event.index].name + ", aspect " +
                   std::to_string(v);
        case RunEvent::What::BeaconPassed:
            // The index is that of the passage, not of the beacon, since one beacon can be passed
            // with different results; the passage then leads to the beacon.
            return beaconText(scenario, record.beaconPassages[event.index]);
        case RunEvent::What::FlagChanged:
            return flagText(scenario, event);
        case RunEvent::What::ServiceHeld:
            return serviceHeldReason(event.plugin, event.limit,
                                     limitContext(scenario, event.targets));
        case RunEvent::What::LimitChanged:
            return limitChangeText(scenario, event);
        case RunEvent::What::LineLimitEntered:
        case RunEvent::What::LineLimitLeft:
            return lineLimitText(scenario.lineLimits[event.index], scenario.train.length,
                                 event.what == RunEvent::What::LineLimitEntered);
    }
    return {};
}

// The text at an index belongs to the event at the same index, even when it is empty.
std::vector<std::string> eventTexts(const Scenario& scenario, const RunRecord& record) {
    std::vector<std::string> texts;
    texts.reserve(record.events.size());
    for (const RunEvent& event : record.events) {
        texts.push_back(eventText(scenario, record, event));
    }
    return texts;
}

std::string beaconMarkLabel(const Scenario& scenario, const BeaconPassage& passage) {
    const Beacon& beacon = scenario.beacons[passage.beacon];
    std::string label = beaconLabel(scenario, beacon);
    if (beacon.type == kPatternBeaconType) {
        // Only a pattern beacon shows its optional value in front, as the protection reads no
        // other type.
        label = std::to_string(beacon.optional) + ": " + label;
    }
    if (passage.effect != BeaconEffect::Acted) {
        label += " (did nothing)";
    }
    return label;
}

// Starts from the scenario's aspect and replays the signal's changes, which must be in time order.
// Changes up to the start of the approach replace what was shown; later ones are added. With
// aspect 0 at first, 1 from 10 s, an approach from 20 s, 3 from 30 s and the passage at 40 s,
// signal S2 gives "S2 1→3".
std::string signalMarkLabel(const Scenario& scenario, const RunRecord& record,
                            const SignalPassage& passage) {
    // The approach: from the signal passed before it, or the start.
    int32_t from = record.summary.startTime;
    for (const SignalPassage& before : record.signals) {
        // Another passage of the same signal does not start the approach, and of the earlier
        // signals the one passed last counts, whatever their order in the list.
        if (before.time < passage.time && before.signal != passage.signal) {
            from = std::max(from, before.time);
        }
    }
    std::vector<int32_t> shown{scenario.signals[passage.signal].aspect};
    for (const AspectChangeEvent& change : record.aspectChanges) {
        if (change.signal != passage.signal || change.time > passage.time) {
            continue;
        }
        if (change.time <= from) {
            shown = {change.aspect};
        } else if (change.aspect != shown.back()) {
            shown.push_back(change.aspect);
        }
    }
    // The aspect recorded at the passage has the last word: if the changes do not end in it, it is
    // added, so the label always ends with the aspect passed.
    if (shown.back() != passage.aspect) {
        shown.push_back(passage.aspect);
    }
    std::string label = scenario.signals[passage.signal].name + " ";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        label += (i == 0 ? "" : "→") + std::to_string(shown[i]);
    }
    return label;
}

const char* runEndText(RunEnd end) {
    switch (end) {
        case RunEnd::Position:
            return "reached the end position";
        case RunEnd::Time:
            return "reached the end time";
        case RunEnd::LongestRun:
            return "ran for the longest time a run may take";
    }
    return "";
}

std::vector<std::string> signalsPassedAtStop(const Scenario& scenario, const RunRecord& record) {
    std::vector<std::string> names;
    // A signal passed at aspect 0 more than once is named each time.
    for (const SignalPassage& passage : record.signalPassages) {
        if (passage.aspect == 0) {
            names.push_back(scenario.signals[passage.signal].name);
        }
    }
    return names;
}

}  // namespace velkor::sim
