// Why the protection did what it did, in the account's words, read from the plug-in's state
// after the frame that the run keeps with each of its events: which limit set the permitted
// speed, why a brake was applied, is held or was released. The simulator works none of it
// out for itself; it names what the state shows.
#pragma once

#include <string>

#include "plugin/state_snapshot.h"
#include "sim/run/permitted_limit.h"
#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// What the route says about the targets in force: the stop target's signal and the
// restriction, as the account names them. Empty when there is none.
struct LimitContext {
    std::string stopTarget;   // "signal S2", or "the stop point at 2000 m"
    std::string restriction;  // "45 km/h from 3000 m"
};

// The targets in force, in words.
LimitContext limitContext(const Scenario& scenario, const TargetsInForce& targets);

// Short words for the limit ("the stop curve").
std::string permittedLimitText(PermittedLimit limit);

// "the stop curve towards signal S2 (aspect 0)", "aspect 3's speed, 45 km/h", …
std::string limitText(PermittedLimit limit, const StateSnapshot& state,
                      const LimitContext& context);

// Why the protection applied a brake in this frame.
std::string emergencyBrakeReason(const StateSnapshot& state, PermittedLimit limit,
                                 const LimitContext& context);
std::string serviceBrakeReason(const StateSnapshot& state, PermittedLimit limit,
                               const LimitContext& context);

// Which of the approach warning's conditions came on: close to the permitted speed, or too
// fast to brake down to the stop target's aspect speed or the restriction ahead in time.
std::string approachWarningReason(const StateSnapshot& state);

// Why the service brake let go, and why it holds while the speed is below the permitted
// speed.
std::string serviceReleaseReason(const StateSnapshot& state);
std::string serviceHeldReason(const StateSnapshot& state, PermittedLimit limit,
                              const LimitContext& context);

}  // namespace velkor::sim
