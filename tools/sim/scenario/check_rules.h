// The names of the check's rules, as its findings, the manual and a [check] table's `errors`
// and `warnings` lists name them.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace velkor::sim {

inline constexpr std::string_view kCheckRuleNames[] = {
    // What the scenario alone shows.
    "settings", "other-type", "beacon-outside-run", "ignored-code", "target-before-protection",
    "beacon-where-trains-stand", "signal-field-out-of-range", "stop-target-behind",
    "stop-target-too-close", "stop-target-warning-late", "no-braking-warning",
    "restriction-never-cleared", "beacon-order", "restriction-too-close",
    "restriction-warning-late", "aspect-without-speed", "aspect-entry-typo",
    "signal-without-stop-target", "stop-target-not-repeated", "protection-never-on",
    // What the line and the train show.
    "line-limit-unannounced", "restriction-cleared-early", "train-against-pattern",
    "restriction-stricter-than-line", "restriction-without-line-limit",
    // What the runs show.
    "signal-passed-at-stop", "restriction-exceeded", "line-limit-exceeded", "stale-stop-target",
    "beacon-at-stand", "emergency-brake", "service-brake", "vigilance-trip"};

inline bool isCheckRuleName(std::string_view name) {
    return std::find(std::begin(kCheckRuleNames), std::end(kCheckRuleNames), name) !=
           std::end(kCheckRuleNames);
}

}  // namespace velkor::sim
