// The manual's advice to route authors on placing beacons, once, for both the manual and the
// check: the distances a stop target and a restriction need before their point, and every
// rule of the advice with how the check handles it. docs/manual.md shows this table and its
// worked example; tests/docs/manual_tables_test.cpp holds the manual to it.
#pragma once

#include "common/placement_distances.h"

namespace velkor::sim {

using velkor::brakingDistance;
using velkor::buildUpDistance;
using velkor::kWarningSeconds;
using velkor::restrictionDistance;
using velkor::stopTargetDistance;
using velkor::warningDistance;

// A stop-target beacon this close before its signal counts as its repeat, m.
inline constexpr double kRepeatWithin = 50.0;

// The rules as the manual writes them.
inline constexpr const char* kStopTargetFormulaText =
    "`(v² − L²) ÷ (7.2 × Pdecelerate) + v × brake_build_up ÷ 7.2 + Margin` metres before the "
    "stop point";
inline constexpr const char* kRestrictionFormulaText =
    "`(v² − R²) ÷ (7.2 × Pdecelerate) + v × brake_build_up ÷ 7.2` metres before the "
    "restriction's point";

// One rule of the manual's placement advice and the check's part in it: the rule names of
// the findings that check it, or, when it is not checked, why not.
struct PlacementAdvice {
    const char* advice;     // as the manual words it
    const char* checkedBy;  // finding rules, "" when unchecked
    const char* note;       // how, or why it is not checked
};

inline constexpr PlacementAdvice kPlacementAdvice[] = {
    {"Do not place a stop-target, immediate-zone or restriction beacon where a train may stand",
     "beacon-where-trains-stand, beacon-at-stand",
     "beacons at the start of a run that starts at a stand, or within 5 m of a stop; and every "
     "such beacon that a run of the grid passed at a stand"},
    {"Place aspect entries for every aspect the route uses before the first target beacon",
     "aspect-without-speed, target-before-protection, protection-never-on",
     "aspects the signals show that no beacon gives a speed; target beacons before the first "
     "aspect entry; a route whose protection never comes on"},
    {"Repeat the aspect entries wherever a run may start", "",
     "the check runs from the scenario's one start, so it cannot tell where else runs start"},
    {"Place a stop target far enough ahead for the curve and the approach warning",
     "stop-target-too-close, stop-target-warning-late, stop-target-behind",
     "from the speed of the aspect in force where the beacon lies (or PMaxspeed) and the lowest "
     "speed of the target's aspects, with the train's brake build-up"},
    {"Give a stop target's signal field an aspect index from 0 to 255", "signal-field-out-of-range",
     "a fixed signal field outside 0 to 255"},
    {"Give more restrictive aspects lower indexes", "no-braking-warning",
     "a stop target whose aspect index is not lower than the one in force while its speed is"},
    {"Give every signal its own stop-target beacon", "signal-without-stop-target",
     "signals that can show a stop aspect with no stop-target beacon for them"},
    {"Repeat the stop-target beacon a short way before the signal",
     "stop-target-not-repeated, stale-stop-target",
     "signals that change their aspect with no stop-target beacon within 50 m before them; and "
     "every run in which a stale target went on limiting the train"},
    {"Give Margin at least what a train runs while its brake builds up", "",
     "the placement does not measure Margin against the build-up; the runs show the overrun it "
     "leaves (signal-passed-at-stop)"},
    {"Place a restriction far enough ahead for the curve and the approach warning",
     "restriction-too-close, restriction-warning-late",
     "from the speed of the aspect in force where the beacon lies (or PMaxspeed), with the "
     "train's brake build-up"},
    {"Announce every limit of the line below what the protection otherwise allows with a "
     "restriction",
     "line-limit-unannounced, line-limit-exceeded",
     "each [[route.limit]] below PMaxspeed and the aspect in force at its start, against the "
     "restrictions at its speed or lower; and every run in which any part of the train ran "
     "above a line limit"},
    {"Place a clear beacon where the train's rear has left the restricted section",
     "restriction-never-cleared, restriction-cleared-early",
     "a restriction with no clear beacon before the end of the run; and one cleared before the "
     "end of the line's limit it announces plus the train's length"},
    {"Ask for the line's speed, no less",
     "restriction-without-line-limit, "
     "restriction-stricter-than-line",
     "on a route that gives its line's limits: restrictions whose point lies in no limit, or "
     "ask for less than the limit there"},
    {"Set Pdecelerate to what the weakest train brakes with on the steepest falling gradient",
     "train-against-pattern",
     "on each approach to a stop target or restriction, the highest service notch at the "
     "grid's lowest train braking, less the steepest falling gradient under the train within "
     "the braking distance; curvature and adhesion are not checked"},
    {"Use only codes the plug-in reads", "ignored-code, other-type",
     "every beacon decoded through the plug-in's own code table"},
    {"Do not let beacons at one point cancel each other", "beacon-order",
     "a later beacon at the same point that replaces or clears an earlier one"},
};

}  // namespace velkor::sim
