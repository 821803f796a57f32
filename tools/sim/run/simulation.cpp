#include "sim/run/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_outputs.h"
#include "plugin/state_snapshot.h"
#include "sim/run/beacon_effect.h"
#include "sim/run/driver.h"
#include "sim/run/limit_reasons.h"
#include "sim/run/permitted_limit.h"
#include "sim/run/plugin_host.h"
#include "sim/run/train_model.h"
#include "sim/scenario/beacon_label.h"
#include "vigilance/eb_device.h"

namespace velkor::sim {

namespace {

// What a beacon told the protection, as the account says it: what its code means with the
// fields it carried, or why it did nothing.
std::string beaconText(const Scenario& scenario, const Beacon& beacon, const BeaconData& data,
                       BeaconEffect effect) {
    if (effect != BeaconEffect::Acted) {
        return "beacon " + std::to_string(beacon.optional) + " (" + beaconLabel(scenario, beacon) +
               ") did nothing: " + beaconEffectReason(effect);
    }
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    std::string text = "beacon: ";
    switch (code.range->kind) {
        case BeaconKind::SwitchOff:
            return text + "protection switch-off";
        case BeaconKind::StopTarget: {
            const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
            text += "stop target for aspect " + std::to_string(data.signal);
            if (signal >= 0) {
                text += " (signal " + scenario.signals[static_cast<std::size_t>(signal)].name + ")";
            }
            const long metres = std::lround(data.distance);
            if (data.distance < 0.0f) {
                return text + ", " + std::to_string(-metres) +
                       " m behind the beacon: no stop curve; the last stop target's aspect is " +
                       std::to_string(data.signal) + " now";
            }
            return text + ", " + std::to_string(metres) + " m ahead";
        }
        case BeaconKind::ImmediateZone:
            return text + "immediate zone of " + std::to_string(std::lround(data.distance + 5.0f)) +
                   " m";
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
    return text + "optional value " + std::to_string(beacon.optional);
}

bool isCurve(PermittedLimit limit) {
    return limit == PermittedLimit::StopCurve || limit == PermittedLimit::RestrictionCurve;
}

// What the driver's hands do, reported to the plug-in and told in the account.
class Run : public DriverControls {
public:
    Run(const Scenario& scenario, const RunOptions& options)
        : scenario_(scenario),
          options_(options),
          host_(scenario.settings, options.recording),
          model_(scenario.train),
          driver_(scenario.driver, scenario.train) {
        for (const Signal& signal : scenario.signals) {
            aspects_.push_back(signal.aspect);
            changeReached_.emplace_back(signal.changes.size(), kNotReached);
        }
        for (std::size_t s = 0; s < scenario.signals.size(); ++s) {
            for (std::size_t c = 0; c < scenario.signals[s].changes.size(); ++c) {
                pendingChanges_.push_back({s, c});
            }
        }
        while (nextBeacon_ < scenario.beacons.size() &&
               scenario.beacons[nextBeacon_].position < scenario.train.startPosition) {
            ++nextBeacon_;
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
    void moveBrake(int32_t notch) override {
        host_.perform({script::CallName::SetBrake, notch});
        note(RunEvent::Kind::Handle, "driver: brake " + (notch >= scenario_.train.emergencyNotch()
                                                             ? std::string("emergency")
                                                             : std::to_string(notch)));
    }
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
    void note(RunEvent::Kind kind, std::string text,
              RunEvent::Repeat repeat = RunEvent::Repeat::None, bool on = false) {
        RunEvent event;
        event.repeat = repeat;
        event.on = on;
        event.kind = kind;
        event.time = time_;
        event.position = motion_.position;
        event.speed = std::fabs(motion_.speed);
        event.permitted = permitted_;
        event.text = std::move(text);
        record_.events.push_back(std::move(event));
    }

    bool changeDue(const AspectChange& change, int32_t& reached) const;
    void passRoute(double previousPosition);
    void reportAspect();
    void takeBeacon(const Beacon& beacon, const BeaconData& data, BeaconEffect effect);
    FrameSample sampleFrame(const HandleCommand& command, const StateSnapshot& plugin) const;
    void noteChanges(const FrameSample& before, const FrameSample& now,
                     const StateSnapshot& plugin);
    void noteLimit(const FrameSample& before, const FrameSample& now, const StateSnapshot& plugin);
    bool finished();

    const Scenario& scenario_;
    const RunOptions& options_;
    PluginHost host_;
    TrainModel model_;
    Driver driver_;
    TrainMotion motion_;
    int32_t time_ = 0;
    double permitted_ = NAN;
    LimitContext context_;   // the stop target and the restriction in force, in words
    bool heldTold_ = false;  // the service brake's hold below the permitted speed is told
    std::vector<int32_t> aspects_;
    struct ChangeRef {
        std::size_t signal, change;
    };
    std::vector<ChangeRef> pendingChanges_;  // the aspect changes not yet made, in order
    static constexpr int32_t kNotReached = INT32_MIN;
    std::vector<std::vector<int32_t>> changeReached_;  // when the train reached its point
    int section_ = -1;                                 // the signal whose section the train is in
    int32_t reportedAspect_ = -1;
    std::size_t nextBeacon_ = 0;
    bool doorInterlockOn_ = false;
    RunRecord record_;
};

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

// Whether an aspect change falls due now. reached keeps when the train's front reached the
// point of a change at a position.
bool Run::changeDue(const AspectChange& change, int32_t& reached) const {
    if (change.trigger.kind == Trigger::Kind::Time) {
        return time_ >= change.trigger.time;
    }
    const double x = motion_.position;
    if (change.shift < 0) {
        const double within = std::fabs(motion_.speed) / 3.6 * (-change.shift / 1000.0);
        return x + within >= change.trigger.position;
    }
    if (reached == kNotReached && x >= change.trigger.position) {
        reached = time_;
    }
    return reached != kNotReached && time_ - reached >= change.shift;
}

void Run::passRoute(double previousPosition) {
    const double x = motion_.position;
    const auto& signals = scenario_.signals;
    // Signals change at their times, or when the train reaches a point.
    for (auto pending = pendingChanges_.begin(); pending != pendingChanges_.end();) {
        const std::size_t s = pending->signal;
        const AspectChange& change = signals[s].changes[pending->change];
        if (!changeDue(change, changeReached_[s][pending->change])) {
            ++pending;
            continue;
        }
        pending = pendingChanges_.erase(pending);
        if (aspects_[s] != change.aspect) {
            aspects_[s] = change.aspect;
            record_.aspectChanges.push_back({s, time_, change.aspect});
            note(RunEvent::Kind::Route,
                 "signal " + signals[s].name + " shows aspect " + std::to_string(change.aspect));
        }
    }
    // The section the train is in: beyond the last signal its front has passed.
    const int before = section_;
    while (section_ + 1 < static_cast<int>(signals.size()) &&
           signals[static_cast<std::size_t>(section_ + 1)].position <= x) {
        ++section_;
        const Signal& signal = signals[static_cast<std::size_t>(section_)];
        if (x > previousPosition || record_.samples.empty()) {
            const int32_t aspect = aspects_[static_cast<std::size_t>(section_)];
            if (!record_.samples.empty()) {
                record_.signalPassages.push_back(
                    {static_cast<std::size_t>(section_), time_, aspect});
                if (aspect == 0) {
                    record_.summary.signalsPassedAtStop.push_back(signal.name);
                }
            }
            record_.signals.push_back(
                {time_, signal.position, signal.name + " " + std::to_string(aspect)});
        }
    }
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
    // Beacons at or ahead of the start (nextBeacon_ starts there), as the front reaches them.
    const auto& beacons = scenario_.beacons;
    while (nextBeacon_ < beacons.size() && beacons[nextBeacon_].position <= x) {
        const Beacon& beacon = beacons[nextBeacon_++];
        BeaconData data{};
        data.type = beacon.type;
        data.signal = beacon.signalIndex >= 0
                          ? aspects_[static_cast<std::size_t>(beacon.signalIndex)]
                          : beacon.signalValue;
        data.distance = beacon.distance;
        data.optional = beacon.optional;
        const BeaconEffect effect = beaconEffect(data, takeStateSnapshot());
        record_.beaconPassages.push_back({nextBeacon_ - 1, time_, x, data, effect});
        host_.perform(script::beaconCall(data));
        takeBeacon(beacon, data, effect);
    }
}

// Tells the beacon, labels it for the chart, and keeps in words the targets it set.
void Run::takeBeacon(const Beacon& beacon, const BeaconData& data, BeaconEffect effect) {
    note(RunEvent::Kind::Route, beaconText(scenario_, beacon, data, effect));
    std::string label = beaconLabel(scenario_, beacon);
    if (beacon.type == kPatternBeaconType) {
        label = std::to_string(beacon.optional) + ": " + label;
    }
    if (effect != BeaconEffect::Acted) {
        label += " (did nothing)";
    }
    record_.beacons.push_back({time_, beacon.position, label});
    if (effect != BeaconEffect::Acted) {
        return;
    }
    const BeaconCode code = decodeBeaconCode(beacon.optional);
    switch (code.range->kind) {
        case BeaconKind::StopTarget: {
            const int signal = beacon.targetSignal >= 0 ? beacon.targetSignal : beacon.signalIndex;
            context_.stopTarget =
                signal >= 0
                    ? "signal " + scenario_.signals[static_cast<std::size_t>(signal)].name
                    : "the stop point at " +
                          std::to_string(std::lround(beacon.position + data.distance)) + " m";
            break;
        }
        case BeaconKind::RestrictionTarget:
            context_.restriction = std::to_string(code.speed) + " km/h from " +
                                   std::to_string(std::lround(beacon.position + code.metresAhead)) +
                                   " m";
            break;
        case BeaconKind::ClearRestriction:
            context_.restriction.clear();
            break;
        case BeaconKind::SwitchOff:
            context_ = LimitContext{};
            break;
        case BeaconKind::ImmediateZone:
        case BeaconKind::AspectEntry:
        case BeaconKind::Ignored:
            break;
    }
}

FrameSample Run::sampleFrame(const HandleCommand& command, const StateSnapshot& plugin) const {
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
    flag(doorInterlockOn_ && driver_.doorsOpen() && driver_.power() > 0 && command.power == 0,
         kDoorInterlock);
    s.aspect = static_cast<int16_t>(reportedAspect_);
    s.driverPower = static_cast<int16_t>(driver_.power());
    s.driverBrake = static_cast<int16_t>(driver_.brake());
    s.driverReverser = static_cast<int16_t>(driver_.reverser());
    s.commandPower = static_cast<int16_t>(command.power);
    s.commandBrake = static_cast<int16_t>(command.brake);
    s.commandReverser = static_cast<int16_t>(command.reverser);
    s.limit = permittedLimit(plugin);
    return s;
}

void Run::noteChanges(const FrameSample& before, const FrameSample& now,
                      const StateSnapshot& plugin) {
    struct Change {
        SampleFlag flag;
        RunEvent::Kind kind;
        const char* on;
        const char* off;
        int RunSummary::*count;
        RunEvent::Repeat repeat;
    };
    static constexpr Change kChanges[] = {
        {kProtectionActive, RunEvent::Kind::Protection, "protection switched on",
         "protection switched off", nullptr, RunEvent::Repeat::None},
        {kPatternLamp, RunEvent::Kind::Protection, "pattern lamp on", "pattern lamp off", nullptr,
         RunEvent::Repeat::None},
        {kApproachWarning, RunEvent::Kind::Protection, "APPROACH WARNING", "approach warning off",
         &RunSummary::approachWarnings, RunEvent::Repeat::ApproachWarning},
        {kServiceBrake, RunEvent::Kind::Protection, "SERVICE BRAKE applied by the protection",
         "service brake released", &RunSummary::serviceBrakes, RunEvent::Repeat::ServiceBrake},
        {kEmergencyBrake, RunEvent::Kind::Protection, "EMERGENCY BRAKE applied by the protection",
         "emergency brake released at a stand", &RunSummary::emergencyBrakes,
         RunEvent::Repeat::EmergencyBrake},
        {kReleased, RunEvent::Kind::Protection, "released at the stop aspect (key 0)",
         "release ended", nullptr, RunEvent::Repeat::None},
        {kImmediateZone, RunEvent::Kind::Protection, "immediate zone", "immediate zone ended",
         nullptr, RunEvent::Repeat::None},
        {kVigilanceAlarm, RunEvent::Kind::Vigilance, "VIGILANCE ALARM", "vigilance alarm off",
         &RunSummary::vigilanceAlarms, RunEvent::Repeat::None},
        {kVigilanceTrip, RunEvent::Kind::Vigilance, "VIGILANCE TRIP: the emergency brake applies",
         "vigilance trip ended", &RunSummary::vigilanceTrips, RunEvent::Repeat::None},
        {kDoorInterlock, RunEvent::Kind::Doors, "DOOR INTERLOCK holds power at 0",
         "door interlock: power passes", &RunSummary::doorInterlocks, RunEvent::Repeat::None},
    };
    noteLimit(before, now, plugin);
    for (const Change& change : kChanges) {
        if (before.flags == now.flags) {
            break;  // no flag changed
        }
        const bool was = before.has(change.flag);
        const bool is = now.has(change.flag);
        if (was == is) {
            continue;
        }
        // Why a brake came on or went off, as the plug-in's state shows it.
        std::string text = is ? change.on : change.off;
        if (change.flag == kServiceBrake) {
            text += ": " + (is ? serviceBrakeReason(plugin, now.limit, context_)
                               : serviceReleaseReason(plugin));
            heldTold_ = false;
        } else if (change.flag == kEmergencyBrake && is) {
            text += ": " + emergencyBrakeReason(plugin, now.limit, context_);
        }
        note(change.kind, std::move(text), change.repeat, is);
        if (is && change.count != nullptr) {
            ++(record_.summary.*change.count);
        }
    }
    // A service brake that holds below the permitted speed: a curve is in force.
    if (now.has(kServiceBrake) && before.has(kServiceBrake) && !heldTold_ &&
        std::fabs(now.speed) < now.permitted) {
        heldTold_ = true;
        note(RunEvent::Kind::Protection, serviceHeldReason(plugin, now.limit, context_));
    }
}

// A change of the limit that sets the permitted speed, or of its value where it is no curve.
void Run::noteLimit(const FrameSample& before, const FrameSample& now,
                    const StateSnapshot& plugin) {
    if (now.limit == PermittedLimit::None) {
        return;
    }
    const bool sameLimit = before.limit == now.limit;
    if (sameLimit && (isCurve(now.limit) || before.permitted == now.permitted)) {
        return;
    }
    char value[32];
    std::snprintf(value, sizeof value, "%.1f km/h", static_cast<double>(now.permitted));
    const std::string text =
        isCurve(now.limit) ? "permitted speed follows " + limitText(now.limit, plugin, context_)
                           : std::string("permitted speed ") + value + ": " +
                                 limitText(now.limit, plugin, context_);
    note(RunEvent::Kind::Protection, text, RunEvent::Repeat::Permitted, true);
}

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

    host_.perform({script::CallName::Load});
    host_.perform({script::CallName::SetVehicleSpec, train.brakeNotches});
    host_.perform({script::CallName::Initialize, 0});
    passRoute(motion_.position);
    driver_.start(*this);

    CabView cab;
    cab.aspects = &aspects_;
    HandleCommand command{};
    FrameSample previous;
    for (bool first = true;; first = false) {
        if (!first) {
            const double before = motion_.position;
            model_.advance(motion_, command, step / 1000.0);
            time_ += step;
            passRoute(before);
        }
        cab.time = time_;
        cab.position = motion_.position;
        cab.speed = std::fabs(motion_.speed);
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

        const StateSnapshot plugin = takeStateSnapshot();
        const FrameSample sample = sampleFrame(command, plugin);
        permitted_ = sample.permitted;
        noteChanges(previous, sample, plugin);
        previous = sample;
        record_.samples.push_back(sample);
        if (options_.onSample) {
            options_.onSample(sample);
        }
        record_.summary.topSpeed = std::max(record_.summary.topSpeed, std::fabs(motion_.speed));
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
    return std::move(record_);
}

}  // namespace

RunRecord runScenario(const Scenario& scenario, const RunOptions& options) {
    return Run(scenario, options).run();
}

}  // namespace velkor::sim
