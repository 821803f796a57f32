// The per-frame pass of the pattern protection: count the targets down, work out the
// curves and the permitted speed, apply and release the brakes, drive lamps and sounds.
//
// The order of the steps, the precision of every operation and the exact comparisons
// (a NaN fails every ordered comparison and counts as non-zero) are what the transcripts
// of every build depend on; keep them as they stand.
#include <cmath>
#include <cstddef>

#include "pattern/pattern_rules.h"
#include "pattern/pattern_state.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor {

namespace {

// Squares of the whole-number speeds are 32-bit integer products.
double squareOfSpeed(int32_t speed) noexcept {
    const auto wide = static_cast<uint32_t>(speed);
    return static_cast<double>(static_cast<int32_t>(wide * wide));
}

// Speed from which the train brakes down to targetSpeed within (distance - 100) metres;
// the target speed itself over the last 100 m; -1 beyond. brakingRate is Pdecelerate
// times kSquaredSpeedPerMetre, the same for both curves of a frame.
double brakingCurve(double distance, int32_t targetSpeed, double brakingRate) noexcept {
    if (distance > 100.0) {
        return std::sqrt(brakingRate * (distance - 100.0) + squareOfSpeed(targetSpeed));
    }
    if (distance > 0.0) {
        return targetSpeed;
    }
    return -1.0;
}

// One two-part sound cycle of cycleMs, its first part firstPartMs long. Returns whether
// the cycle is in its first part now, and sets entered when the phase changed with this
// frame; the caller sets the sound of the part it enters. The two answers go apart: a
// returned pair of flags costs the busiest frame 25 instructions more (docs/performance.md).
bool stepCycle(int32_t now, int32_t& base, int32_t& phase, int32_t cycleMs, int32_t firstPartMs,
               bool& entered) noexcept {
    if (wrappingDifference(now, base) > cycleMs) {
        base = now;
    }
    const int32_t elapsed = wrappingDifference(now, base);
    const int32_t phaseNow = elapsed < firstPartMs ? 1 : 0;
    entered = phase != phaseNow;
    phase = phaseNow;
    return phaseNow == 1;
}

}  // namespace

// The evaluation's letters, which the manual's account of the permitted speed uses too:
//   d  distance run in this frame, m (negative while the train runs backwards)
//   v  the train's speed, km/h, never negative
//   t  host time of the frame, ms
//   c  aspect index of the current signal, the one whose section the train is in
//   g  aspect index of the stop target; it stays after the target has ended
//   S  the current aspect c is a stop aspect
//   P  the permitted (pattern) speed being worked out, km/h
//   C  speed limit of the current aspect c, km/h; 0 sets none
//   k  speed of the stop target's aspect g, km/h
//   R  speed of the restriction, whole km/h
void evaluatePattern(double frameDistance) noexcept {
    PatternState& p = patternState;
    const double d = frameDistance;
    const double v = trainState.speed;
    const int32_t t = trainState.time;
    const auto c = static_cast<std::size_t>(trainState.currentSignal);
    const int32_t targetSignal = p.targetSignal;
    const auto g = static_cast<std::size_t>(targetSignal);

    // 1. One-shot reset.
    restOneShotSounds(p);

    // 2. Distances.
    if (p.stopDistance > 0.0) {
        p.stopDistance = p.stopDistance - d;
    } else {
        p.stopDistance = 0.0;
    }
    if (p.restrictDistance > 100.0) {
        p.restrictDistance = p.restrictDistance - d;
    }
    if (p.immediateDistance > 0.0) {
        p.immediateDistance = p.immediateDistance - d;
        p.immediateActive = true;
    } else {
        p.immediateDistance = 0.0;
        p.immediateActive = false;
    }

    // 3. Stop curve.
    p.patternLimited = false;
    // The settings of the curves and warnings are read once for the frame.
    const int32_t maxSpeed = settings.PMaxspeed;
    const int32_t margin = settings.Margin;
    const double deceleration = settings.Pdecelerate;
    const double brakingRate = deceleration * kSquaredSpeedPerMetre;
    double P = maxSpeed;
    const double stopPattern = brakingCurve(p.stopDistance - margin, p.aspectSpeed[g], brakingRate);
    p.stopPattern = stopPattern;

    // 4. Restriction curve.
    const auto R = static_cast<int32_t>(p.restrictSpeed);  // a whole number of km/h
    const double restrictPattern = brakingCurve(p.restrictDistance, R, brakingRate);
    p.restrictPattern = restrictPattern;

    // 5. Pattern speed.
    if (maxSpeed > stopPattern && stopPattern >= 0.0 &&
        (!p.warningPatternOn || targetSignal == 0)) {
        P = stopPattern;
        p.patternLimited = true;
    }
    if (P > restrictPattern && restrictPattern >= 0.0) {
        P = restrictPattern;
        p.patternLimited = true;
    }
    if (P < kFloorSpeed && P >= 0.0) {
        P = kFloorSpeed;
    }
    if (p.postStopLimit) {
        P = kHoldingSpeed;
    }
    const int32_t C = p.aspectSpeed[c];
    if ((P > C || P < 0.0) && C > 0) {
        P = C;
    }
    if (p.aspectStop[c]) {
        P = 0.0;
    }
    if (p.released) {
        P = kHoldingSpeed;
    }
    p.patternSpeed = P;

    // 6. Brake application.
    const bool S = p.aspectStop[c];
    const int32_t mode = settings.PEnabled;
    const bool overspeed = v > P;
    const bool emergency = (S && !p.released) || (overspeed && (S || p.released)) ||
                           (overspeed && p.aspectStop[g] && v < kEmergencyBelow) ||
                           (overspeed && mode == 2);
    if (emergency) {
        if (!p.emergencyBrake) {
            p.sound35 = kSoundLoop;
            p.sound33 = kSoundPlayOnce;
        }
        p.emergencyBrake = true;
    } else if (overspeed && mode == 1) {
        if (!p.serviceBrake) {
            p.sound34 = kSoundPlayOnce;
            p.sound33 = kSoundPlayOnce;
        }
        p.serviceBrake = true;
    }

    // 7. Pattern lamp.
    const bool lampWanted =
        (p.stopDistance != 0.0 && (p.aspectSpeed[g] < p.aspectSpeed[c] || p.aspectStop[g])) ||
        p.restrictDistance != 0.0;
    // The lamp's sound plays when it comes on (sound30) or goes off (sound32).
    if (lampWanted != p.patternLamp) {
        (lampWanted ? p.sound30 : p.sound32) = kSoundPlayOnce;
    }
    p.patternLamp = lampWanted;

    // 8. End of a release.
    if (!p.aspectStop[c] || p.immediateDistance != 0.0) {
        if (p.released) {
            p.sound37 = kSoundPlayOnce;
        }
        p.released = false;
    }

    // 9. Standstill: the only place the emergency brake is released.
    bool armPostStopLimit = false;
    if (v == 0.0 && !(S && !p.released)) {
        if (p.emergencyBrake) {
            p.sound35 = kSoundStop;
            p.ackPending = true;
            p.sound43 = kSoundPlayOnce;
        }
        if (p.aspectStop[g] && !p.released && p.emergencyBrake) {
            armPostStopLimit = true;
        }
        p.emergencyBrake = false;
    }

    // 10. Chime.
    if (p.ackPending) {
        bool entered = false;
        const bool firstPart = stepCycle(t, p.chimeBase, p.chimePhase, 500, 250, entered);
        const int32_t sound = entered ? kSoundPlayOnce : kSoundUnchanged;
        (firstPart ? p.sound38 : p.sound39) = sound;
    }

    // 11. Brake alternation.
    if (p.serviceBrake) {
        bool entered = false;
        const bool firstPart = stepCycle(t, p.blinkBase, p.blinkPhase, 3000, 1500, entered);
        const int32_t sound = entered ? kSoundPlayOnce : kSoundUnchanged;
        (firstPart ? p.sound41 : p.sound42) = sound;
    }

    // 12. Post-stop limit.
    if (p.stopDistance < 75.0) {
        p.postStopLimit = false;
    } else if (armPostStopLimit) {
        p.postStopLimit = true;
    }

    // 13. Service-brake release.
    if ((!p.patternLimited && P > v && maxSpeed > v) ||
        (p.aspectSpeed[g] > v && (p.restrictSpeed > v || p.restrictDistance == 0.0) &&
         maxSpeed > v) ||
        v < kServiceReleaseBelow) {
        p.serviceBrake = false;
    }

    // 14. Warning-pattern display.
    if (P > stopPattern && stopPattern >= 0.0 && p.warningPatternOn && targetSignal != 0 &&
        t % 1000 < 500) {
        P = stopPattern;
        p.patternSpeed = P;
    }

    // 15. Approach warning: close to the pattern, or too fast to brake down to a target
    // within five seconds' run. None of the tests has a side effect, so the cheap ones
    // come first and the braking distances are worked out only when they can decide.
    const int32_t k = p.aspectSpeed[g];
    bool warn = v > P - kWarningWithin;
    if (!warn && p.stopDistance != 0.0 && targetSignal < trainState.currentSignal && v > k) {
        const double a = (v * 50.0) / 36.0;
        warn = ((v * v - squareOfSpeed(k)) / kSquaredSpeedPerMetre) / deceleration + margin >
               (p.stopDistance - 100.0) - a;
    }
    if (!warn && p.restrictDistance != 0.0 && v > static_cast<int32_t>(p.restrictSpeed - 5.0)) {
        const double a = (v * 50.0) / 36.0;
        warn = ((v * v - squareOfSpeed(R)) / kSquaredSpeedPerMetre) / deceleration >
               (p.restrictDistance - 100.0) - a;
    }
    // sound31 plays when the warning comes on and when it goes off.
    if (warn != p.approachWarning) {
        p.sound31 = kSoundPlayOnce;
    }
    p.approachWarning = warn;
    if (warn) {
        bool entered = false;
        const bool firstPart = stepCycle(t, p.blinkBase, p.blinkPhase, 8000, 4000, entered);
        if (entered) {
            (firstPart ? p.sound41 : p.sound42) = kSoundPlayOnce;
        }
    }
}

}  // namespace velkor
