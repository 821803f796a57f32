// What the devices hold after a call, read-only, for programs that run the plug-in's code
// in-process and show more than the host's panel does: the exact permitted speed and
// curves where the panel has only bars, the flags behind the lamps, and the values the
// permitted speed was formed from, so that a program can name the limit that set it.
#pragma once

#include <cstdint>

namespace velkor {

struct StateSnapshot {
    bool protectionActive;
    bool patternLamp;
    bool approachWarning;
    bool serviceBrake;
    bool emergencyBrake;
    bool released;            // the driver's release at a stop aspect
    bool immediateZone;       // an immediate zone is being counted
    double patternSpeed;      // km/h, the permitted speed of the latest evaluation
    double stopCurve;         // km/h here, -1 when there is none
    double restrictionCurve;  // km/h here, -1 when there is none
    bool vigilanceAlarm;
    bool vigilanceTripped;

    // What the permitted speed is formed from.
    double trainSpeed;           // km/h of the latest frame, as the plug-in holds it
    int32_t enabledMode;         // PEnabled
    int32_t maxSpeed;            // PMaxspeed, km/h
    bool curveLimited;           // the latest permitted speed came from a curve
    bool postStopLimit;          // 15 km/h after an emergency stop short of a stop aspect
    bool warningPatternOn;       // warning-pattern mode, as latched at the last reset
    int32_t currentAspect;       // the aspect the host reported last
    int32_t currentAspectSpeed;  // km/h learned for it; 0: none
    bool currentAspectStop;      // it is a stop aspect
    int32_t targetAspect;        // the last stop target's aspect
    int32_t targetAspectSpeed;   // km/h learned for it
    bool targetAspectStop;
    double stopDistance;      // m to the stop target point plus 100; 0 when none
    double restrictDistance;  // m to the restriction's point plus 100; 0 when none
    double restrictSpeed;     // km/h of the restriction
};

StateSnapshot takeStateSnapshot() noexcept;

}  // namespace velkor
