// What a run leaves behind: one sample per frame, the events in time order, where beacons
// and signals were passed, and a summary.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_records.h"
#include "sim/run/permitted_limit.h"
#include "sim/scenario/scenario.h"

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

struct RunEvent {
    enum class Kind { Run, Route, Handle, Driver, Protection, Vigilance, Doors };
    // Events that may repeat within seconds, which the account folds into one line.
    enum class Repeat : uint8_t { None, ServiceBrake, EmergencyBrake, ApproachWarning, Permitted };
    Kind kind = Kind::Run;
    int32_t time = 0;
    double position = 0.0;
    double speed = 0.0;
    double permitted = NAN;
    std::string text;
    Repeat repeat = Repeat::None;
    bool on = false;  // of a repeating event: it came on (applied), rather than went off
};

// A beacon or signal that the train passed, for the chart's marks.
struct Passage {
    int32_t time = 0;
    double position = 0.0;
    std::string label;
};

// Why the run ended: the first of the scenario's ends it reached, or the longest time a run
// may take.
enum class RunEnd { Position, Time, LongestRun };
// What a beacon did when the host reported it, by the plug-in's beacon code table.
enum class BeaconEffect : uint8_t {
    Acted,             // the plug-in took it
    OtherType,         // not type 27: the protection reads type 27 only
    ProtectionOff,     // PEnabled is 0: every beacon is ignored
    IgnoredCode,       // its optional value is no code the plug-in uses
    AtStand,           // a kind that acts only while the train moves, passed at a stand
    SignalOutOfRange,  // a stop target whose signal field lies outside 0 to 255
};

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
    std::vector<std::string> signalsPassedAtStop;
    RunEnd end = RunEnd::Position;
    std::string endReason;
};

struct RunRecord {
    std::vector<FrameSample> samples;
    std::vector<RunEvent> events;
    std::vector<Passage> beacons;
    std::vector<Passage> signals;
    std::vector<BeaconPassage> beaconPassages;
    std::vector<SignalPassage> signalPassages;
    std::vector<AspectChangeEvent> aspectChanges;
    RunSummary summary;
    // The line the run went over, for the chart: its limits and gradients, and the train's
    // length.
    std::vector<LineLimit> lineLimits;
    std::vector<GradientSection> gradients;
    double trainLength = 0.0;
};

}  // namespace velkor::sim
