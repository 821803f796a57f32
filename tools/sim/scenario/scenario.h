// A scenario: the train, the route with its signals and beacons, the driver, the plug-in's
// settings and how long the run goes. Read from a TOML file by scenario_reader.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/value_limits.h"
#include "sim/scenario/check_spec.h"
#include "sim/scenario/setting_value.h"
#include "sim/scenario/source_place.h"

namespace velkor::sim {

inline constexpr int32_t kMillisecondsPerDay = 24 * 60 * 60 * 1000;

// The train's performance: traction per power notch falling with speed, deceleration per
// brake notch, and running resistance. Accelerations in km/h per second.
struct TrainSpec {
    int32_t powerNotches = 0;
    int32_t brakeNotches = 0;               // service notches; the emergency notch is one more
    std::vector<double> powerAcceleration;  // per notch 1..powerNotches, at low speed
    double fullAccelerationUpTo = 0.0;      // km/h; above it traction falls as 1/speed
    std::vector<double> brakeDeceleration;  // per service notch 1..brakeNotches
    double emergencyDeceleration = 0.0;
    double rollingResistance = 0.0;   // km/h/s, at any speed
    double airResistanceAt100 = 0.0;  // km/h/s at 100 km/h, with the square of speed
    double startPosition = 0.0;       // m
    double startSpeed = 0.0;          // km/h
    int32_t startTime = 0;            // ms since midnight of the start day
    bool startDoorsOpen = false;
    // The train as a line of cars, and how its brakes and motors answer (0: at once; a point).
    double length = 0.0;        // m, from the front back
    double brakeBuildUp = 0.0;  // s from a brake command to the notch's full deceleration
    double powerCutOff = 0.0;   // s for traction to fade after power is cut

    int32_t emergencyNotch() const { return brakeNotches + 1; }
};

// When something happens: at a host time, or when the train's front reaches a position.
struct Trigger {
    enum class Kind { Time, Position } kind = Kind::Time;
    int32_t time = 0;       // ms since midnight of the start day
    double position = 0.0;  // m
};

struct AspectChange {
    Trigger trigger;
    int32_t aspect = 0;
    // For a change at a position: this many ms after the train's front reaches it, or,
    // when negative, when the train at its present speed would reach it within that time.
    int32_t shift = 0;
};

// A signal. Its aspect is what the host reports to the train while the train is in the
// section beyond it, up to the next signal.
struct Signal {
    std::string name;
    double position = 0.0;
    int32_t aspect = 0;
    std::vector<AspectChange> changes;  // in the order they happen
    SourcePlace where;
};

// A track beacon, reported to the plug-in when the train's front passes it.
struct Beacon {
    double position = 0.0;
    int32_t type = 27;
    int32_t signalValue = 0;  // the signal field, when it is a fixed number
    int signalIndex = -1;     // else the signal whose aspect at the moment is reported
    int32_t optional = 0;
    float distance = 0.0f;  // m, given or worked out from the target point
    int targetSignal = -1;  // the signal that target names, or that stands there
    SourcePlace where;
};

// One thing the driver does. Every field that is set is done, in the order of the fields.
struct DriverAction {
    enum class Keeper { Unchanged, On, Off, Asleep };
    enum class Doors { Unchanged, Open, Close };

    std::optional<int32_t> reverser;
    std::optional<int32_t> power;
    std::optional<int32_t> brake;
    std::optional<int32_t> key;   // KeyDown then KeyUp
    std::optional<int32_t> horn;  // HornBlow
    Doors doors = Doors::Unchanged;
    Keeper keeper = Keeper::Unchanged;
    std::optional<double> braking;  // the keeper's planned deceleration from now on
};

struct ScheduledAction {
    Trigger trigger;
    DriverAction action;
};

// Where the speed keeper drives to: from this position on, this speed.
struct SpeedTarget {
    double from = 0.0;
    double speed = 0.0;
};

// A stop the keeper makes: it stops with the train's front here, stands for the dwell,
// opens the doors on arrival and closes them at the end of the dwell when asked to, waits
// for a signal to show something other than aspect 0 when one is named, and presses key 0
// before it starts again when asked to release the stop pattern.
struct TimedAction {
    double after = 0.0;  // s after the train came to a stand here
    DriverAction action;
};

struct Stop {
    double position = 0.0;
    double dwell = 0.0;  // s
    bool doors = false;
    int waitForSignal = -1;
    bool release = false;
    std::vector<TimedAction> actions;
    SourcePlace where;
};

struct DriverSpec {
    bool keeperOn = true;
    double braking = 2.0;       // km/h per s the keeper plans its braking with
    int32_t powerNotch = 0;     // the notch the keeper accelerates with; 0: the top notch
    double reactionTime = 1.0;  // s between two of the keeper's decisions
    int32_t startReverser = 1;
    int32_t startPower = 0;
    int32_t startBrake = 0;
    std::vector<SpeedTarget> speeds;  // ordered by position
    std::vector<Stop> stops;          // ordered by position
    std::vector<ScheduledAction> actions;
    // How far he falls short of a careful driver, for the check's grid.
    int32_t lateBy = 0;            // ms he waits before each braking he decides on
    bool answersVigilance = true;  // presses key 2 when the vigilance alarm sounds
    // keeper = "line": he keeps the line's limits and the aspects' speeds himself; the speed
    // entries and stops, where given, only lower it.
    bool keepsLine = false;
    double lineOver = 0.0;  // km/h he keeps above the line's limits and aspects (careless)
};

// The line's gradient from a position on, up to the next section's `from`; level before the
// first section.
struct GradientSection {
    double from = 0.0;      // m
    double perMille = 0.0;  // rising positive, falling negative
    SourcePlace where;
};

// A speed limit of the line itself, from `from` to `to`: what the beacons are there to protect.
struct LineLimit {
    double from = 0.0;   // m
    double to = 0.0;     // m
    double speed = 0.0;  // km/h
    SourcePlace where;
};

struct RunSpec {
    int32_t frameStep = 16;  // ms
    std::optional<double> untilPosition;
    std::optional<int32_t> untilTime;  // ms since midnight of the start day
};

struct Scenario {
    std::string title;
    std::string sourceName;  // file name, or the built-in demo's
    TrainSpec train;
    std::vector<Signal> signals;             // ordered by position
    std::vector<Beacon> beacons;             // ordered by position, file order among equals
    std::vector<GradientSection> gradients;  // ordered by position, each `from` once
    std::vector<LineLimit> lineLimits;       // ordered by `from`
    DriverSpec driver;
    std::vector<SettingValue> settings;  // in the order of the settings file's key table
    RunSpec run;
    CheckSpec check;
};

// The longest run a scenario may ask for, in simulated time; also the longest dwell, wait
// or reaction it may give.
inline constexpr int32_t kLongestRun = 12 * 60 * 60 * 1000;

}  // namespace velkor::sim
