/*
 * Marks runs of repeating events so that one line can stand for each run. foldRepeats passes over
 * the events once per repeat kind and collects close ones into a group. It hands each finished
 * group to fold, which leaves it alone or writes a summary at its first event and hides the rest.
 */
#include "sim/show/event_folding.h"

#include "sim/text/clock_text.h"

namespace velkor::sim {

namespace {

// Folds one repetition, events[group[0]] … events[group.back()], when it repeats.
void fold(const std::vector<RunEvent>& events, const std::vector<std::string>& texts,
          const std::vector<std::size_t>& group, FoldedEvents& folded) {
    const RunEvent& head = events[group.front()];
    const RunEvent& last = events[group.back()];
    std::size_t ons = 0;
    for (std::size_t index : group) {
        ons += events[index].on ? 1 : 0;
    }
    std::string more;
    // Changes of the permitted speed count every member, so four events give "3 changes more" and
    // a shorter group stays unfolded.
    if (head.repeat == RunEvent::Repeat::Permitted) {
        if (group.size() < 4) {
            return;
        }
        more = std::to_string(group.size() - 1) + " changes more";
    } else {
        // Only the comings-on count here: on, off, on, off has ons at 2 and reads "1 time more".
        if (ons < 2) {
            return;
        }
        more = std::to_string(ons - 1) + (ons == 2 ? " time" : " times") + " more, on and off";
    }
    folded.summary[group.front()] = texts[group.front()] + " (then " + more + ", to " +
                                    clockText(last.time) + "; --every-event shows each)";
    for (std::size_t i = 1; i < group.size(); ++i) {
        folded.hidden[group[i]] = true;
    }
}

}  // namespace

FoldedEvents foldRepeats(const std::vector<RunEvent>& events,
                         const std::vector<std::string>& texts) {
    FoldedEvents folded;
    folded.hidden.assign(events.size(), false);
    folded.summary.assign(events.size(), std::string());
    for (const RunEvent::Repeat repeat :
         {RunEvent::Repeat::ServiceBrake, RunEvent::Repeat::EmergencyBrake,
          RunEvent::Repeat::ApproachWarning, RunEvent::Repeat::Permitted}) {
        std::vector<std::size_t> group;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].repeat != repeat) {
                continue;
            }
            // The gap runs from the group's latest member, not its first, so events at 0, 2500 and
            // 5000 ms make one group; exactly 3000 ms still joins.
            if (!group.empty() && events[i].time - events[group.back()].time > kFoldWithin) {
                fold(events, texts, group, folded);
                group.clear();
            }
            // A repetition starts with something coming on; a lone end stays on its own.
            if (!group.empty() || events[i].on) {
                group.push_back(i);
            }
        }
        // No later event closes the last group, so it is folded here.
        if (!group.empty()) {
            fold(events, texts, group, folded);
        }
    }
    return folded;
}

}  // namespace velkor::sim
