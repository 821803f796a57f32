/*
 * Plays a scenario frame by frame against the plug-in and gathers what happened into a record. In
 * a frame the train first moves by the command of the frame before, then signal changes and
 * beacons are handed on, the driver moves the handles, and the plug-in's elapse call answers with
 * a new command. That state is sampled, and its differences from the last sample become events and
 * counts. Time, motion, aspects and the record live in one object shared by these steps, so their
 * order decides what each step sees.
 */
#include "sim/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_outputs.h"
#include "plugin/state_snapshot.h"
#include "sim/driver.h"
#include "sim/plugin_host.h"
#include "sim/trace_csv.h"
#include "sim/train_model.h"
#include "vigilance/eb_device.h"

namespace velkor::sim {

namespace {

// The distance and the signal's aspect come from the data handed to the plug-in, the speeds and
// metres ahead from decoding the optional value. Only beacons of the pattern type are decoded.
std::string beaconText(const Beacon& beacon, const BeaconData& data) {
    if (beacon.type != kPatternBeaconType) {
        return "beacon type " + std::to_string(beacon.type) + " passed";
    }
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    std::string text = "beacon: ";
    switch (code.range->kind) {
        case BeaconKind::SwitchOff:
            return text + "protection switch-off";
        case BeaconKind::StopTarget:
            return text + "stop target for aspect " + std::to_string(data.signal) + ", " +
                   std::to_string(std::lround(data.distance)) + " m ahead";
        case BeaconKind::ImmediateZone:
            return text + "immediate zone of " + std::to_string(std::lround(data.distance)) + " m";
        case BeaconKind::AspectEntry:
            return text + "aspect " + std::to_string(code.aspect) +
                   (code.speed == 0 ? std::string(" means stop")
                                    : " limited to " + std::to_string(code.speed) + " km/h");
        case BeaconKind::ClearRestriction:
            return text + "speed restriction cleared";
        case BeaconKind::RestrictionTarget:
            return text + "restriction to " + std::to_string(code.speed) + " km/h, " +
                   std::to_string(code.metresAhead) + " m ahead";
        case BeaconKind::Ignored:
            break;
    }
    return text + "optional value " + std::to_string(beacon.optional) +
           " means nothing to the protection";
}

// What the driver's hands do, reported to the plug-in and told in the account.
class Run : public DriverControls {
public:
    // Keeps references to the scenario and the options, so both must outlive the object. aspects_
    // and changeDone_ get one entry per signal in the scenario's order, which lets passRoute use
    // one index for all three.
    Run(const Scenario& scenario, const RunOptions& options)
        : scenario_(scenario),
          options_(options),
          host_(scenario.settings, options.recording),
          model_(scenario.train),
          driver_(scenario.driver, scenario.train) {
        for (const Signal& signal : scenario.signals) {
            aspects_.push_back(signal.aspect);
            changeDone_.emplace_back(signal.changes.size(), false);
        }
        for (const SettingValue& value : scenario.settings) {
            if (std::strcmp(value.key, "DIR") == 0) {
                doorInterlockOn_ = value.integer != 0;
            }
        }
    }

    RunRecord run();

    void moveReverser(int32_t position) override {
        host_.perform({script::CallName::SetReverser, position});
        note(RunEvent::Kind::Handle, "driver: reverser " + std::string(position > 0   ? "forward"
                                                                       : position < 0 ? "back"
                                                                                      : "neutral"));
    }
    void movePower(int32_t notch) override {
        host_.perform({script::CallName::SetPower, notch});
        note(RunEvent::Kind::Handle, "driver: power " + std::to_string(notch));
    }
    // A notch at or past the emergency notch is told in words, while the plug-in still gets the
    // number. With an emergency notch of 8, notch 7 reads "7" and notch 8 reads "emergency".
    void moveBrake(int32_t notch) override {
        host_.perform({script::CallName::SetBrake, notch});
        note(RunEvent::Kind::Handle, "driver: brake " + (notch >= scenario_.train.emergencyNotch()
                                                             ? std::string("emergency")
                                                             : std::to_string(notch)));
    }
    // Down and up follow at once with no elapse call between them, so the key is not held over a
    // frame.
    void pressKey(int32_t key) override {
        host_.perform({script::CallName::KeyDown, key});
        host_.perform({script::CallName::KeyUp, key});
        note(RunEvent::Kind::Driver, "driver: key " + std::to_string(key));
    }
    void blowHorn(int32_t horn) override {
        host_.perform({script::CallName::HornBlow, horn});
        note(RunEvent::Kind::Driver, "driver: horn");
    }
    void openDoors() override {
        host_.perform({script::CallName::DoorOpen});
        note(RunEvent::Kind::Doors, "doors open");
    }
    void closeDoors() override {
        host_.perform({script::CallName::DoorClose});
        note(RunEvent::Kind::Doors, "doors closed");
    }

private:
    // Stamps the event with the run's present state, so time_ and motion_ must be up to date
    // before the call. The permitted speed is that of the latest sample: events noted before this
    // frame is sampled carry the previous frame's value.
    void note(RunEvent::Kind kind, std::string text) {
        RunEvent event;
        event.kind = kind;
        event.time = time_;
        event.position = motion_.position;
        event.speed = std::fabs(motion_.speed);
        event.permitted = permitted_;
        event.text = std::move(text);
        record_.events.push_back(std::move(event));
    }

    void passRoute(double previousPosition);
    void reportAspect();
    FrameSample sampleFrame(const HandleCommand& command) const;
    void noteChanges(const FrameSample& before, const FrameSample& now);
    bool finished();

    const Scenario& scenario_;
    const RunOptions& options_;
    PluginHost host_;
    TrainModel model_;
    Driver driver_;
    TrainMotion motion_;
    int32_t time_ = 0;
    // NaN until the first frame has been sampled.
    double permitted_ = NAN;
    // The aspects shown now, indexed like scenario_.signals. The driver reads this same vector
    // through the cab view.
    std::vector<int32_t> aspects_;
    // Per signal and change, whether it has fired; a change fires once, even if the train rolls
    // back and reaches its point again.
    std::vector<std::vector<bool>> changeDone_;
    int section_ = -1;  // the signal whose section the train is in
    // The aspect last sent to the plug-in, -1 before the first.
    int32_t reportedAspect_ = -1;
    // Only moves forward, so a beacon is not reported a second time after rolling back.
    std::size_t nextBeacon_ = 0;
    bool doorInterlockOn_ = false;
    RunRecord record_;
};

// Calls the plug-in only when the aspect differs from the one last sent. Passing from a section at
// aspect 4 into another at aspect 4 sends nothing, while a change of the signal behind the train
// is sent without the train moving on. Before the first signal there is nothing to send.
void Run::reportAspect() {
    if (section_ < 0) {
        return;
    }
    const int32_t aspect = aspects_[static_cast<std::size_t>(section_)];
    if (aspect != reportedAspect_) {
        reportedAspect_ = aspect;
        host_.perform({script::CallName::SetSignal, aspect});
    }
}

// Signal changes come first, so a signal that changes in the frame in which the front reaches it
// is passed at its new aspect. The section follows, and beacons come last, so that they carry the
// new aspects too.
void Run::passRoute(double previousPosition) {
    const double x = motion_.position;
    const auto& signals = scenario_.signals;
    // Signals change at their times, or when the train reaches a point.
    for (std::size_t s = 0; s < signals.size(); ++s) {
        for (std::size_t c = 0; c < signals[s].changes.size(); ++c) {
            const AspectChange& change = signals[s].changes[c];
            const bool due = change.trigger.kind == Trigger::Kind::Time
                                 ? time_ >= change.trigger.time
                                 : x >= change.trigger.position;
            if (!changeDone_[s][c] && due) {
                // Marked even when the signal already shows that aspect, so the change cannot fire
                // later. If several changes of a signal fall due together, the last in the list
                // stands.
                changeDone_[s][c] = true;
                if (aspects_[s] != change.aspect) {
                    aspects_[s] = change.aspect;
                    note(RunEvent::Kind::Route, "signal " + signals[s].name + " shows aspect " +
                                                    std::to_string(change.aspect));
                }
            }
        }
    }
    // The section the train is in: beyond the last signal its front has passed.
    const int before = section_;
    // Relies on signals standing in order of position. A frame may pass several: with signals at
    // 100 and 300 m, a step from 90 to 310 m records both and ends in the section of the second.
    while (section_ + 1 < static_cast<int>(signals.size()) &&
           signals[static_cast<std::size_t>(section_ + 1)].position <= x) {
        ++section_;
        const Signal& signal = signals[static_cast<std::size_t>(section_)];
        if (x > previousPosition || record_.samples.empty()) {
            const int32_t aspect = aspects_[static_cast<std::size_t>(section_)];
            // No sample exists yet in the call made before the first frame. Signals at or behind
            // the start are then recorded, but not counted as passed at stop.
            if (aspect == 0 && !record_.samples.empty()) {
                record_.summary.signalsPassedAtStop.push_back(signal.name);
            }
            record_.signals.push_back(
                {time_, signal.position, signal.name + " " + std::to_string(aspect)});
        }
    }
    // Rolling back behind a signal returns the train to the section before it, or to -1 behind the
    // first signal.
    while (section_ >= 0 && signals[static_cast<std::size_t>(section_)].position > x) {
        --section_;
    }
    if (section_ != before && section_ >= 0) {
        const Signal& signal = signals[static_cast<std::size_t>(section_)];
        note(RunEvent::Kind::Route,
             "in the section of signal " + signal.name + ", aspect " +
                 std::to_string(aspects_[static_cast<std::size_t>(section_)]));
    }
    reportAspect();
    // Beacons at or ahead of the start, as the front reaches them.
    const auto& beacons = scenario_.beacons;
    // Beacons behind the start are skipped without being reported. This too needs the beacons
    // sorted by position.
    while (nextBeacon_ < beacons.size() &&
           beacons[nextBeacon_].position < scenario_.train.startPosition) {
        ++nextBeacon_;
    }
    while (nextBeacon_ < beacons.size() && beacons[nextBeacon_].position <= x) {
        const Beacon& beacon = beacons[nextBeacon_++];
        BeaconData data{};
        data.type = beacon.type;
        // A beacon tied to a signal sends the aspect shown at the moment of passing; one with a
        // negative index sends its own fixed value.
        data.signal = beacon.signalIndex >= 0
                          ? aspects_[static_cast<std::size_t>(beacon.signalIndex)]
                          : beacon.signalValue;
        data.distance = beacon.distance;
        data.optional = beacon.optional;
        host_.perform(script::beaconCall(data));
        const std::string text = beaconText(beacon, data);
        note(RunEvent::Kind::Route, text);
        record_.beacons.push_back({time_, beacon.position, text.substr(text.find(':') + 2)});
    }
}

// Combines the plug-in's state with the driver's handles and the command, so it must run after the
// frame's elapse call. The permitted speed and curves keep the sample's defaults while the
// protection is off, and a negative curve value is left out likewise.
FrameSample Run::sampleFrame(const HandleCommand& command) const {
    const StateSnapshot plugin = takeStateSnapshot();
    FrameSample s;
    s.time = time_;
    s.position = motion_.position;
    s.speed = motion_.speed;
    if (plugin.protectionActive) {
        s.permitted = static_cast<float>(plugin.patternSpeed);
        if (plugin.stopCurve >= 0.0) {
            s.stopCurve = static_cast<float>(plugin.stopCurve);
        }
        if (plugin.restrictionCurve >= 0.0) {
            s.restrictionCurve = static_cast<float>(plugin.restrictionCurve);
        }
    }
    auto flag = [&s](bool on, SampleFlag bit) {
        if (on) {
            s.flags = static_cast<uint16_t>(s.flags | bit);
        }
    };
    flag(plugin.protectionActive, kProtectionActive);
    flag(plugin.patternLamp, kPatternLamp);
    flag(plugin.approachWarning, kApproachWarning);
    flag(plugin.serviceBrake, kServiceBrake);
    flag(plugin.emergencyBrake, kEmergencyBrake);
    flag(plugin.released, kReleased);
    flag(plugin.immediateZone, kImmediateZone);
    flag(plugin.vigilanceAlarm, kVigilanceAlarm);
    flag(plugin.vigilanceTripped, kVigilanceTrip);
    flag(driver_.doorsOpen(), kDoorsOpen);
    // The interlock is inferred from its effect, not read from the plug-in: with the setting on
    // and the doors open, driver power 3 answered by command power 0 sets the flag, while command
    // power 3 does not.
    flag(doorInterlockOn_ && driver_.doorsOpen() && driver_.power() > 0 && command.power == 0,
         kDoorInterlock);
    s.aspect = static_cast<int16_t>(reportedAspect_);
    s.driverPower = static_cast<int16_t>(driver_.power());
    s.driverBrake = static_cast<int16_t>(driver_.brake());
    s.driverReverser = static_cast<int16_t>(driver_.reverser());
    s.commandPower = static_cast<int16_t>(command.power);
    s.commandBrake = static_cast<int16_t>(command.brake);
    s.commandReverser = static_cast<int16_t>(command.reverser);
    return s;
}

// Works on edges between two samples. An approach warning that stays on for 50 frames gives one
// "on" event, one count and later one "off" event.
void Run::noteChanges(const FrameSample& before, const FrameSample& now) {
    struct Change {
        SampleFlag flag;
        RunEvent::Kind kind;
        const char* on;
        const char* off;
        // The summary counter raised when the flag comes on; null where the change is told but not
        // counted.
        int RunSummary::*count;
    };
    static constexpr Change kChanges[] = {
        {kProtectionActive, RunEvent::Kind::Protection, "protection switched on",
         "protection switched off", nullptr},
        {kPatternLamp, RunEvent::Kind::Protection, "pattern lamp on", "pattern lamp off", nullptr},
        {kApproachWarning, RunEvent::Kind::Protection, "APPROACH WARNING", "approach warning off",
         &RunSummary::approachWarnings},
        {kServiceBrake, RunEvent::Kind::Protection, "SERVICE BRAKE applied by the protection",
         "service brake released", &RunSummary::serviceBrakes},
        {kEmergencyBrake, RunEvent::Kind::Protection, "EMERGENCY BRAKE applied by the protection",
         "emergency brake released", &RunSummary::emergencyBrakes},
        {kReleased, RunEvent::Kind::Protection, "released at the stop aspect (key 0)",
         "release ended", nullptr},
        {kImmediateZone, RunEvent::Kind::Protection, "immediate zone", "immediate zone ended",
         nullptr},
        {kVigilanceAlarm, RunEvent::Kind::Vigilance, "VIGILANCE ALARM", "vigilance alarm off",
         &RunSummary::vigilanceAlarms},
        {kVigilanceTrip, RunEvent::Kind::Vigilance, "VIGILANCE TRIP: the emergency brake applies",
         "vigilance trip ended", &RunSummary::vigilanceTrips},
        {kDoorInterlock, RunEvent::Kind::Doors, "DOOR INTERLOCK holds power at 0",
         "door interlock: power passes", &RunSummary::doorInterlocks},
    };
    for (const Change& change : kChanges) {
        const bool was = before.has(change.flag);
        const bool is = now.has(change.flag);
        if (was != is) {
            note(change.kind, is ? change.on : change.off);
            if (is && change.count != nullptr) {
                ++(record_.summary.*change.count);
            }
        }
    }
}

// Fills in the end only when the run is over. The end position is tried first, so it gives the
// reason when the end time falls in the same frame. The last limit counts from the start time and
// ends a run that would otherwise reach neither.
bool Run::finished() {
    const RunSpec& run = scenario_.run;
    RunSummary& summary = record_.summary;
    if (run.untilPosition && motion_.position >= *run.untilPosition) {
        summary.end = RunEnd::Position;
        summary.endReason = "reached the end position";
    } else if (run.untilTime && time_ >= *run.untilTime) {
        summary.end = RunEnd::Time;
        summary.endReason = "reached the end time";
    } else if (time_ - scenario_.train.startTime >= kLongestRun) {
        summary.end = RunEnd::LongestRun;
        summary.endReason = "ran for the longest time a run may take";
    } else {
        return false;
    }
    return true;
}

RunRecord Run::run() {
    const TrainSpec& train = scenario_.train;
    const int32_t step = scenario_.run.frameStep;
    time_ = train.startTime;
    motion_.position = train.startPosition;
    motion_.speed = train.startSpeed;
    note(RunEvent::Kind::Run,
         "run starts: " + (scenario_.title.empty() ? scenario_.sourceName : scenario_.title));

    // The plug-in is loaded, given the brake notches and initialized before the route or the
    // driver can make any call to it.
    host_.perform({script::CallName::Load});
    host_.perform({script::CallName::SetVehicleSpec, train.brakeNotches});
    host_.perform({script::CallName::Initialize, 0});
    passRoute(motion_.position);
    driver_.start(*this);

    CabView cab;
    // A pointer to the live vector, so the driver sees aspect changes without the view being
    // refreshed.
    cab.aspects = &aspects_;
    HandleCommand command{};
    FrameSample previous;
    for (bool first = true;; first = false) {
        // The first frame does not move the train, so the first sample shows the state at the
        // start.
        if (!first) {
            const double before = motion_.position;
            // The frame step is in milliseconds, the model's in seconds: 20 becomes 0.02. The
            // command is the plug-in's answer from the previous frame.
            model_.advance(motion_, command, step / 1000.0);
            time_ += step;
            passRoute(before);
        }
        cab.time = time_;
        cab.position = motion_.position;
        cab.speed = std::fabs(motion_.speed);
        // Comes before the elapse call, so handles moved now already count in this frame's
        // command. The lamps, chime and command the driver sees are still those of the previous
        // frame.
        driver_.step(cab, *this);

        command =
            host_.perform(script::elapseCall(static_cast<float>(motion_.speed), time_)).command;
        const auto& panel = host_.panel();
        const auto& sound = host_.sound();
        cab.command = command;
        cab.alarmLamp = panel[kEbAlarmPanel] == 1;
        cab.protectionBrake = panel[kPanelServiceBrake] == 1 || panel[kPanelEmergencyBrake] == 1;
        cab.chime = sound[38] == kSoundPlayOnce || sound[39] == kSoundPlayOnce;
        if (options_.observer) {
            options_.observer(command, panel.data(), sound.data());
        }

        const FrameSample sample = sampleFrame(command);
        // Set before the changes are noted, so that their events carry this frame's permitted
        // speed.
        permitted_ = sample.permitted;
        noteChanges(previous, sample);
        previous = sample;
        record_.samples.push_back(sample);
        if (options_.trace != nullptr) {
            options_.trace->write(sample);
        }
        record_.summary.topSpeed = std::max(record_.summary.topSpeed, std::fabs(motion_.speed));
        // Tested after sampling, so the frame that ends the run is in the record and the trace.
        if (finished()) {
            break;
        }
    }
    host_.perform({script::CallName::Dispose});

    RunSummary& summary = record_.summary;
    summary.startTime = train.startTime;
    summary.endTime = time_;
    summary.startPosition = train.startPosition;
    summary.endPosition = motion_.position;
    note(RunEvent::Kind::Run, "run ends: " + summary.endReason);
    // Moves the record out of the object, which therefore serves for a single run. A member is not
    // moved by a plain return, and the samples would be copied.
    return std::move(record_);
}

}  // namespace

RunRecord runScenario(const Scenario& scenario, const RunOptions& options) {
    return Run(scenario, options).run();
}

}  // namespace velkor::sim
