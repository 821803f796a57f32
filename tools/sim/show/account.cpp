/*
 * Turns a recorded run into terminal text: a table with a line for each event that is shown, then
 * a summary. The event texts and the folding marks are matched to the record's events by index, so
 * these lists must keep the same order and length. An empty FoldedEvents means that nothing is
 * folded. The summary works out its own folding, so it can also be called without the table.
 */
#include "sim/show/account.h"

#include <cmath>
#include <cstdio>

#include "sim/show/event_folding.h"
#include "sim/show/run_words.h"
#include "sim/text/clock_text.h"

namespace velkor::sim {

namespace {

// Only a count of 1 takes the singular, so 0 gives "0 trips".
std::string countText(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How often a flag came on as the account tells it, each fold of repetitions once; with the
// times it came on in all when that is more.
std::string foldedCountText(const RunRecord& record, const FoldedEvents& folded, SampleFlag flag,
                            int all, const char* one, const char* many) {
    int shown = 0;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        // Only the change to on counts, not the change back to off. The test for an empty hidden
        // list must come before the lookup, since an unfolded account has no entry to read.
        shown += event.what == RunEvent::What::FlagChanged && event.flag == flag && event.on &&
                         (folded.hidden.empty() || !folded.hidden[i])
                     ? 1
                     : 0;
    }
    std::string text = countText(shown, one, many);
    // With 1 event shown and all at 3, the text becomes "1 service brake (on 3 times in all)".
    if (all > shown) {
        text += " (on " + std::to_string(all) + " times in all)";
    }
    return text;
}

}  // namespace

std::string formatAccount(const Scenario& scenario, const RunRecord& record,
                          const AccountOptions& options) {
    std::string out = "      time   position     speed  permitted  event\n";
    const std::vector<std::string> texts = eventTexts(scenario, record);
    const FoldedEvents folded =
        options.everyEvent ? FoldedEvents{} : foldRepeats(record.events, texts);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        // Handle events are skipped here rather than removed beforehand, so that i still fits
        // texts and folded.
        if (event.kind == RunEvent::Kind::Handle && !options.handles) {
            continue;
        }
        const bool foldable = !folded.hidden.empty();
        if (foldable && folded.hidden[i]) {
            continue;
        }
        // The dash is padded to ten characters, the width of "%10.1f", to keep the event column
        // aligned when the permitted speed is NaN.
        char permitted[16] = "         -";
        if (!std::isnan(event.permitted)) {
            std::snprintf(permitted, sizeof permitted, "%10.1f", event.permitted);
        }
        char line[96];
        std::snprintf(line, sizeof line, "%s %8.1f m %5.1f km/h %s  ",
                      clockText(event.time).c_str(), event.position, event.speed, permitted);
        out += line;
        // A fold's summary replaces the event's own text. The text is appended outside the fixed
        // buffer, so its length is not limited by it.
        out += foldable && !folded.summary[i].empty() ? folded.summary[i] : texts[i];
        out += '\n';
    }
    out += formatSummary(scenario, record, options.everyEvent);
    return out;
}

std::string formatSummary(const Scenario& scenario, const RunRecord& record, bool everyEvent) {
    const RunSummary& s = record.summary;
    char line[160];
    std::string out = "\nSummary\n";
    // The distance is end minus start position, so it is the net movement.
    std::snprintf(line, sizeof line, "  ran %.0f m in %s (%s to %s), top speed %.1f km/h; %s\n",
                  s.endPosition - s.startPosition, durationText(s.endTime - s.startTime).c_str(),
                  clockText(s.startTime, false).c_str(), clockText(s.endTime, false).c_str(),
                  s.topSpeed, runEndText(s.end));
    out += line;
    // Folded by the same rule as the table, so that both agree on what counts as one event.
    const FoldedEvents folded =
        everyEvent ? FoldedEvents{} : foldRepeats(record.events, eventTexts(scenario, record));
    out += "  protection: " +
           foldedCountText(record, folded, kApproachWarning, s.approachWarnings, "approach warning",
                           "approach warnings") +
           ", " +
           foldedCountText(record, folded, kServiceBrake, s.serviceBrakes, "service brake",
                           "service brakes") +
           ", " +
           foldedCountText(record, folded, kEmergencyBrake, s.emergencyBrakes, "emergency brake",
                           "emergency brakes") +
           "\n";
    // These counts come straight from the run's summary; folding does not affect them.
    out += "  vigilance: " + countText(s.vigilanceAlarms, "alarm", "alarms") + ", " +
           countText(s.vigilanceTrips, "trip", "trips") + "\n";
    out +=
        "  door interlock: held power at 0 " + countText(s.doorInterlocks, "time", "times") + "\n";
    out += "  signals passed at aspect 0:";
    const std::vector<std::string> passedAtStop = signalsPassedAtStop(scenario, record);
    if (passedAtStop.empty()) {
        out += " none";
    }
    for (const std::string& name : passedAtStop) {
        out += " " + name;
    }
    out += "\n";
    return out;
}

}  // namespace velkor::sim
