/*
 * Searches a finished run's samples and summary for signs that it shows little: no sample with the
 * protection active, no sample a metre or more from the start, or an end at the longest run. Each
 * finding becomes a warning whose text names a cause read from the scenario and whose key points
 * at the entry concerned. The three checks are independent, so one run can give several warnings.
 */
#include "sim/show/run_warnings.h"

#include <algorithm>
#include <cmath>

#include "pattern/beacon_codes.h"
#include "sim/text/clock_text.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// The type is tested first, so the optional value is decoded for pattern beacons only.
bool isAspectEntry(const Beacon& beacon) {
    return beacon.type == kPatternBeaconType &&
           decodeBeaconCode(beacon.optional).range->kind == BeaconKind::AspectEntry;
}

// The causes are tried in order: PEnabled at 0 outranks the beacons, then an aspect entry ahead,
// then one behind. With a start at 500 m, a beacon at 500 m counts as ahead and one at 499 m as
// behind.
std::string whyProtectionStayedOff(const Scenario& scenario) {
    if (integerSetting(scenario.settings, "PEnabled", 0) == 0) {
        return "PEnabled is 0 in [settings]";
    }
    const double start = scenario.train.startPosition;
    const auto& beacons = scenario.beacons;
    const bool ahead = std::any_of(beacons.begin(), beacons.end(), [start](const Beacon& b) {
        return isAspectEntry(b) && b.position >= start;
    });
    const bool behind = std::any_of(beacons.begin(), beacons.end(), [start](const Beacon& b) {
        return isAspectEntry(b) && b.position < start;
    });
    if (ahead) {
        return "the train never reached an aspect-entry beacon (type 27, optional value "
               "1000 x aspect + speed), the only kind that switches it on";
    }
    if (behind) {
        return "the aspect-entry beacons lie behind the start, and beacons behind the start "
               "are never passed";
    }
    return "no beacon of the route is an aspect entry (type 27, optional value 1000 x aspect + "
           "speed), the only kind that switches it on";
}

// Joins the end conditions that are set, with "or" between the two; empty when neither is.
std::string untilText(const RunSpec& run) {
    std::string text;
    if (run.untilPosition) {
        text = "until_position " + numberText(*run.untilPosition) + " m";
    }
    if (run.untilTime) {
        text += (text.empty() ? "" : " or ");
        text += "until_time " + clockText(*run.untilTime, false);
    }
    return text;
}

}  // namespace

std::vector<RunWarning> runWarnings(const Scenario& scenario, const RunRecord& record) {
    std::vector<RunWarning> warnings;
    const bool protectionOn =
        std::any_of(record.samples.begin(), record.samples.end(),
                    [](const FrameSample& s) { return s.has(kProtectionActive); });
    if (!protectionOn) {
        // The same test that whyProtectionStayedOff makes first, so that the key and the text name
        // the same cause.
        const bool switchedOff = integerSetting(scenario.settings, "PEnabled", 0) == 0;
        warnings.push_back(
            {"the pattern protection never came on: " + whyProtectionStayedOff(scenario),
             switchedOff ? "settings.PEnabled" : "route.beacon"});
    }
    // Less than a metre from the start: a frame of creeping before the brake applies is no
    // run.
    const double start = scenario.train.startPosition;
    // Distance counts in either direction, so rolling back 1 m is movement too; a record without
    // samples counts as not moved.
    const bool moved =
        std::any_of(record.samples.begin(), record.samples.end(),
                    [start](const FrameSample& s) { return std::fabs(s.position - start) >= 1.0; });
    if (!moved) {
        const bool braked = std::any_of(
            record.samples.begin(), record.samples.end(),
            [](const FrameSample& s) { return s.has(kEmergencyBrake) || s.has(kServiceBrake); });
        std::string why;
        std::string key = "driver";
        // The missing speed entries are named first, even if a brake was on as well. Where neither
        // cause fits, the text gives none and the key stays "driver".
        if (scenario.driver.speeds.empty() && !scenario.driver.keepsLine) {
            why = ": the scenario gives the speed keeper no [[driver.speed]] entries";
        } else if (braked) {
            why =
                ": the protection's brake held it (in a section of aspect 0, a stop aspect, "
                "or before the first signal, where the host reports no aspect)";
            key = "route.signal";
        }
        warnings.push_back({"the train never moved" + why, key});
    }
    if (record.summary.end == RunEnd::LongestRun) {
        warnings.push_back({"the run stopped at the 12-hour limit of a run before it reached " +
                                untilText(scenario.run),
                            scenario.run.untilPosition ? "run.until_position" : "run.until_time"});
    }
    return warnings;
}

}  // namespace velkor::sim
