#include "sim/show/account.h"

#include <cmath>
#include <cstdio>

#include "sim/show/event_folding.h"
#include "sim/text/clock_text.h"

namespace velkor::sim {

namespace {

std::string countText(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string formatAccount(const RunRecord& record, const AccountOptions& options) {
    std::string out = "      time   position     speed  permitted  event\n";
    const FoldedEvents folded = options.everyEvent ? FoldedEvents{} : foldRepeats(record.events);
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const RunEvent& event = record.events[i];
        if (event.kind == RunEvent::Kind::Handle && !options.handles) {
            continue;
        }
        const bool foldable = !folded.hidden.empty();
        if (foldable && folded.hidden[i]) {
            continue;
        }
        char permitted[16] = "         -";
        if (!std::isnan(event.permitted)) {
            std::snprintf(permitted, sizeof permitted, "%10.1f", event.permitted);
        }
        char line[96];
        std::snprintf(line, sizeof line, "%s %8.1f m %5.1f km/h %s  ",
                      clockText(event.time).c_str(), event.position, event.speed, permitted);
        out += line;
        out += foldable && !folded.summary[i].empty() ? folded.summary[i] : event.text;
        out += '\n';
    }
    out += formatSummary(record.summary);
    return out;
}

std::string formatSummary(const RunSummary& s) {
    char line[160];
    std::string out = "\nSummary\n";
    std::snprintf(line, sizeof line, "  ran %.0f m in %s (%s to %s), top speed %.1f km/h; %s\n",
                  s.endPosition - s.startPosition, durationText(s.endTime - s.startTime).c_str(),
                  clockText(s.startTime, false).c_str(), clockText(s.endTime, false).c_str(),
                  s.topSpeed, s.endReason.c_str());
    out += line;
    out +=
        "  protection: " + countText(s.approachWarnings, "approach warning", "approach warnings") +
        ", " + countText(s.serviceBrakes, "service brake", "service brakes") + ", " +
        countText(s.emergencyBrakes, "emergency brake", "emergency brakes") + "\n";
    out += "  vigilance: " + countText(s.vigilanceAlarms, "alarm", "alarms") + ", " +
           countText(s.vigilanceTrips, "trip", "trips") + "\n";
    out +=
        "  door interlock: held power at 0 " + countText(s.doorInterlocks, "time", "times") + "\n";
    out += "  signals passed at aspect 0:";
    if (s.signalsPassedAtStop.empty()) {
        out += " none";
    }
    for (const std::string& name : s.signalsPassedAtStop) {
        out += " " + name;
    }
    out += "\n";
    return out;
}

}  // namespace velkor::sim
