// What the devices hold after a call, read-only, for programs that run the plug-in's code
// in-process and show more than the host's panel does: the exact permitted speed and
// curves where the panel has only bars, and the flags behind the lamps.
#pragma once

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
};

StateSnapshot takeStateSnapshot() noexcept;

}  // namespace velkor
