// What a run leaves behind, as data: one sample per frame, the events in time order, where
// beacons and signals were passed, and a summary. show/ words it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pattern/pattern_rules.h"
#include "plugin/host_records.h"
#include "plugin/state_snapshot.h"
#include "sim/run/permitted_limit.h"

namespace velkor::sim {

enum SampleFlag : uint16_t {
    kProtectionActive = 1 << 0,
    kPatternLamp = 1 << 1,
    kApproachWarning = 1 << 2,
    kServiceBrake = 1 << 3,
    kEmergencyBrake = 1 << 4,
    kReleased = 1 << 5,
    kImmediateZone = 1 << 6,
    kVigilanceAlarm = 1 << 7,
    kVigilanceTrip = 1 << 8,
    kDoorsOpen = 1 << 9,
    kDoorInterlock = 1 << 10,  // the doors hold the power command at 0 against the notch
};

inline constexpr float kNoCurve = NAN;

// One frame: the train after it, what the plug-in answered and what it held.
struct FrameSample {
    int32_t time = 0;            // host time, ms since midnight of the start day
    double position = 0.0;       // m
    double speed = 0.0;          // km/h, signed
    float permitted = kNoCurve;  // the pattern speed, while the protection is on
    float stopCurve = kNoCurve;  // the stop curve here, where there is one
    float restrictionCurve = kNoCurve;
    uint16_t flags = 0;
    int16_t aspect = -1;  // the aspect the host reports, -1 before any
    int16_t driverPower = 0;
    int16_t driverBrake = 0;
    int16_t driverReverser = 0;
    int16_t commandPower = 0;
    int16_t commandBrake = 0;
    int16_t commandReverser = 0;
    PermittedLimit limit = PermittedLimit::None;  // what set the permitted speed

    bool has(SampleFlag flag) const { return (flags & flag) != 0; }
};

// The targets in force as the route set them, for telling what a curve is towards: the
// scenario's beacons that set the stop target and the restriction, -1 for none.
struct TargetsInForce {
    int stopTarget = -1;
    int restriction = -1;
};

// Something that happened in the run, as data; show/ words it for the account.
struct RunEvent {
    enum class Kind { Run, Route, Handle, Driver, Protection, Vigilance, Doors };
    // Events that may repeat within seconds, which the account folds into one line.
    enum class Repeat : uint8_t { None, ServiceBrake, EmergencyBrake, ApproachWarning, Permitted };
    enum class What : uint8_t {
        RunStarts,
        RunEnds,
        Reverser,  // value: the reverser's position
        Power,     // value: the notch
        Brake,     // value: the notch
        Key,       // value: the key
        Horn,      // value: the horn
        DoorsOpened,
        DoorsClosed,
        AspectChanged,     // index: the signal; value: its new aspect
        SectionEntered,    // index: the signal whose section it is; value: its aspect
        BeaconPassed,      // index: in the record's beacon passages
        FlagChanged,       // flag, on; for the brakes, the plug-in's state and the limit
        ServiceHeld,       // the service brake holds below the permitted speed
        LimitChanged,      // the limit that sets the permitted speed, or its value
        LineLimitEntered,  // index: the line's limit, which the train's front has come under
        LineLimitLeft,     // index: the line's limit, which the train's rear has left
    };
    Kind kind = Kind::Run;
    What what = What::RunStarts;
    int32_t time = 0;
    double position = 0.0;
    double speed = 0.0;
    double permitted = NAN;
    Repeat repeat = Repeat::None;
    bool on = false;  // of a repeating event: it came on (applied), rather than went off
    int32_t value = 0;
    std::size_t index = 0;
    SampleFlag flag = kProtectionActive;
    PermittedLimit limit = PermittedLimit::None;
    StateSnapshot plugin{};  // of the protection's events: its state after the frame
    TargetsInForce targets;  // of the protection's events
    double gradient = NAN;   // of a service brake coming on, on a line with gradients: ‰
};

// Why the run ended: the first of the scenario's ends it reached, or the longest time a run
// may take.
enum class RunEnd { Position, Time, LongestRun };

// A beacon the host reported: the scenario's beacon, the fields it carried and its effect.
struct BeaconPassage {
    std::size_t beacon = 0;  // index in the scenario's beacons
    int32_t time = 0;
    double position = 0.0;  // of the train's front
    BeaconData data{};
    BeaconEffect effect = BeaconEffect::Acted;
};

// A signal the train's front passed, with the aspect the signal showed then.
struct SignalPassage {
    std::size_t signal = 0;  // index in the scenario's signals
    int32_t time = 0;
    int32_t aspect = 0;
};

// A signal's aspect changed.
struct AspectChangeEvent {
    std::size_t signal = 0;
    int32_t time = 0;
    int32_t aspect = 0;
};

struct RunSummary {
    int32_t startTime = 0;
    int32_t endTime = 0;
    double startPosition = 0.0;
    double endPosition = 0.0;
    double topSpeed = 0.0;
    int approachWarnings = 0;
    int serviceBrakes = 0;
    int emergencyBrakes = 0;
    int vigilanceAlarms = 0;
    int vigilanceTrips = 0;
    int doorInterlocks = 0;
    RunEnd end = RunEnd::Position;
};

struct RunRecord {
    std::vector<FrameSample> samples;
    std::vector<RunEvent> events;
    std::vector<BeaconPassage> beaconPassages;
    std::vector<SignalPassage> signalPassages;  // after the start
    std::vector<SignalPassage> signals;         // every one the front passed, the start's too
    std::vector<AspectChangeEvent> aspectChanges;
    RunSummary summary;
};

}  // namespace velkor::sim
