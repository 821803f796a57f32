/*
 * Steps a train through a scenario frame by frame, moved by the handle command that the linked
 * plug-in returns, and hands back the record of the run. runScenario builds one Run; its run()
 * loads the plug-in, then loops: move the train by the last command, pass signals and beacons, let
 * the driver act, call Elapse, read the plug-in's state and note what differs from the frame
 * before. The driver reaches the plug-in through Run's own DriverControls methods, so each handle
 * call and its event are made together. time_, motion_ and permitted_ stamp the events, so they
 * must be current before note is called.
 */
#include "sim/run/simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pattern/beacon_codes.h"
#include "pattern/pattern_outputs.h"
#include "plugin/state_snapshot.h"
#include "sim/run/driver.h"
#include "sim/run/line_limit_watch.h"
#include "sim/run/permitted_limit.h"
#include "sim/run/plugin_host.h"
#include "sim/run/train_model.h"
#include "vigilance/eb_device.h"

namespace velkor::sim {

namespace {

// What the driver's hands do, reported to the plug-in and kept as events.
class Run : public DriverControls {
public:
    // Keeps references to the scenario and the options, so both must outlive the Run. line_ is
    // declared before driver_ and must stay so, because members are built in declaration order and
    // driver_ is given line_'s address.
    Run(const Scenario& scenario, const RunOptions& options)
        : scenario_(scenario),
          options_(options),
          host_(scenario.settings, options.recording, options.onCall),
          model_(scenario.train, scenario.gradients),
          line_(lineKnowledge(scenario)),  // the line as a driver who keeps it knows it
          driver_(scenario.driver, scenario.train, &line_) {
        // aspects_ runs parallel to the scenario's signals, and changeReached_ to their changes,
        // so the same signal and change numbers index all of them.
        for (const Signal& signal : scenario.signals) {
            aspects_.push_back(signal.aspect);
            changeReached_.emplace_back(signal.changes.size(), kNotReached);
        }
        // The list goes signal by signal, each signal's changes in the scenario's order, not by
        // time. When two changes of one signal fall due in the same frame, the later one in the
        // scenario therefore decides the aspect.
        for (std::size_t s = 0; s < scenario.signals.size(); ++s) {
            for (std::size_t c = 0; c < scenario.signals[s].changes.size(); ++c) {
                pendingChanges_.push_back({s, c});
            }
        }
        // Beacons behind the start are skipped for good; one exactly at the start is kept and is
        // passed before the first frame. The skip stops at the first beacon not behind the start,
        // so it relies on the beacons being in order of position.
        while (nextBeacon_ < scenario.beacons.size() &&
               scenario.beacons[nextBeacon_].position < scenario.train.startPosition) {
            ++nextBeacon_;
        }
        // Needs nextBeacon_ in its final place. Without this call the route bounds would still be
        // 0, and passRoute would compare the train with false positions.
        aimRoute();
        doorInterlockOn_ = integerSetting(scenario.settings, "DIR", 0) != 0;
    }

    RunRecord run();

    void moveReverser(int32_t position) override {
        host_.perform({script::CallName::SetReverser, position});
        note(RunEvent::Kind::Handle, RunEvent::What::Reverser, position);
    }
    void movePower(int32_t notch) override {
        host_.perform({script::CallName::SetPower, notch});
        note(RunEvent::Kind::Handle, RunEvent::What::Power, notch);
    }
    void moveBrake(int32_t notch) override {
        host_.perform({script::CallName::SetBrake, notch});
        note(RunEvent::Kind::Handle, RunEvent::What::Brake, notch);
    }
    // Down and up follow each other with no Elapse between them, so the plug-in is never run with
    // the key held. The two calls make one event.
    void pressKey(int32_t key) override {
        host_.perform({script::CallName::KeyDown, key});
        host_.perform({script::CallName::KeyUp, key});
        note(RunEvent::Kind::Driver, RunEvent::What::Key, key);
    }
    void blowHorn(int32_t horn) override {
        host_.perform({script::CallName::HornBlow, horn});
        note(RunEvent::Kind::Driver, RunEvent::What::Horn, horn);
    }
    void openDoors() override {
        host_.perform({script::CallName::DoorOpen});
        note(RunEvent::Kind::Doors, RunEvent::What::DoorsOpened);
    }
    void closeDoors() override {
        host_.perform({script::CallName::DoorClose});
        note(RunEvent::Kind::Doors, RunEvent::What::DoorsClosed);
    }

private:
    // Stamps an event with the present time, position, unsigned speed and permitted speed, and
    // returns it for the caller to complete. The reference is good only until the next note: a
    // further event may move the vector's contents.
    RunEvent& note(RunEvent::Kind kind, RunEvent::What what, int32_t value = 0,
                   std::size_t index = 0) {
        // Without keepEvents, one spare event is reset and reused, so callers fill it in the same
        // way and the record does not grow. Counting is done in noteChanges, apart from this, so
        // the summary's counts stay right.
        RunEvent& event = options_.keepEvents ? record_.events.emplace_back() : (unkept_ = {});
        event.kind = kind;
        event.what = what;
        event.time = time_;
        event.position = motion_.position;
        event.speed = std::fabs(motion_.speed);
        event.permitted = permitted_;
        event.value = value;
        event.index = index;
        return event;
    }
    // A protection event, with the plug-in's state that tells why.
    RunEvent& noteProtection(RunEvent::Kind kind, RunEvent::What what, const StateSnapshot& plugin,
                             PermittedLimit limit) {
        RunEvent& event = note(kind, what);
        event.plugin = plugin;
        event.limit = limit;
        event.targets = targets_;
        return event;
    }

    bool changeDue(const AspectChange& change, int32_t& reached) const;
    void aimRoute();
    void passRoute(double previousPosition);
    void reportAspect();
    void takeBeacon(std::size_t index, BeaconEffect effect);
    FrameSample sampleFrame(const HandleCommand& command, const StateSnapshot& plugin) const;
    void noteChanges(const FrameSample& before, const FrameSample& now,
                     const StateSnapshot& plugin);
    void noteLimit(const FrameSample& before, const FrameSample& now, const StateSnapshot& plugin);
    bool finished();

    const Scenario& scenario_;
    const RunOptions& options_;
    PluginHost host_;
    TrainModel model_;
    LineKnowledge line_;
    Driver driver_;
    LineLimitWatch limitWatch_{scenario_.lineLimits, scenario_.train.length};
    TrainMotion motion_;
    int32_t time_ = 0;
    double permitted_ = NAN;
    TargetsInForce targets_;  // the beacons that set the stop target and the restriction
    bool heldTold_ = false;   // the service brake's hold below the permitted speed is told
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
    // Where the section the train is in starts (-inf before the first signal), where the next
    // one starts and where the next beacon lies (+inf past the last).
    double sectionFrom_ = 0.0;
    double nextSectionFrom_ = 0.0;
    double nextBeaconAt_ = 0.0;
    bool sampled_ = false;  // a frame's sample has been taken
    RunEvent unkept_;       // the latest event, where the record keeps none
    bool doorInterlockOn_ = false;
    RunRecord record_;
};

// Tells the plug-in the aspect of the present section, but only when it differs from the one last
// told. Before the first signal nothing is sent, so after rolling back behind it the last reported
// aspect stands.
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
    // A change at a time ignores shift, which is applied only to changes at a position.
    if (change.trigger.kind == Trigger::Kind::Time) {
        return time_ >= change.trigger.time;
    }
    const double x = motion_.position;
    // A negative shift is a lead in ms: the change comes when the train, at its present speed, is
    // that long or less from the point. At 72 km/h, 20 m/s, a shift of -5000 gives 100 m, so a
    // point at 1000 m is due from 900 m. A standing train has no lead.
    if (change.shift < 0) {
        const double within = std::fabs(motion_.speed) / 3.6 * (-change.shift / 1000.0);
        return x + within >= change.trigger.position;
    }
    // Otherwise the shift is a delay from the first frame at or beyond the point. That time is
    // kept, so rolling back does not restart the wait. With a shift of 3000 the change is due in
    // the first frame at least 3000 ms later; with 0, in the same frame.
    if (reached == kNotReached && x >= change.trigger.position) {
        reached = time_;
    }
    return reached != kNotReached && time_ - reached >= change.shift;
}

// Caches the positions at which passRoute next has something to do, so a frame that reaches none
// costs only a few comparisons. Must be called after each change of section_ or nextBeacon_, or
// passRoute's loops would test stale bounds.
void Run::aimRoute() {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const auto& signals = scenario_.signals;
    // For -1 the cast gives the largest size_t, and section + 1 wraps to 0, so the next section is
    // then that of the first signal. section itself may be used as an index only where section_ is
    // not negative.
    const auto section = static_cast<std::size_t>(section_);
    sectionFrom_ = section_ >= 0 ? signals[section].position : -kNever;
    nextSectionFrom_ = section + 1 < signals.size() ? signals[section + 1].position : kNever;
    const auto& beacons = scenario_.beacons;
    nextBeaconAt_ = nextBeacon_ < beacons.size() ? beacons[nextBeacon_].position : kNever;
}

// Brings the route up to the train's position. The order matters: aspects change first, then the
// section is found and its aspect reported, then beacons are passed, so that a beacon carries this
// frame's aspects and reaches the plug-in after any new signal aspect.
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
        // A due change is used up even if the signal already shows its aspect; in that case it
        // leaves no event.
        pending = pendingChanges_.erase(pending);
        if (aspects_[s] != change.aspect) {
            aspects_[s] = change.aspect;
            record_.aspectChanges.push_back({s, time_, change.aspect});
            note(RunEvent::Kind::Route, RunEvent::What::AspectChanged, change.aspect, s);
        }
    }
    // The section the train is in: beyond the last signal its front has passed.
    const int before = section_;
    // A loop, as one long frame may pass several signals, and the first call, before any frame,
    // has to climb from -1 to the section of the start.
    while (nextSectionFrom_ <= x) {
        ++section_;
        aimRoute();
        // Signals at or behind the start are found before any sample exists: they go into signals
        // but not into signalPassages, which holds what was passed during the run.
        if (x > previousPosition || !sampled_) {
            const auto signal = static_cast<std::size_t>(section_);
            const SignalPassage passage{signal, time_, aspects_[signal]};
            if (sampled_) {
                record_.signalPassages.push_back(passage);
            }
            record_.signals.push_back(passage);
        }
    }
    // The train may roll back over signals. This leaves no passage, but passing the signal
    // forwards again records a new one. The -inf bound ends the loop at section -1.
    while (sectionFrom_ > x) {
        --section_;
        aimRoute();
    }
    // One event for the section the train ends up in, even when the frame crossed several signals,
    // and also when it rolled back into an earlier one.
    if (section_ != before && section_ >= 0) {
        const auto signal = static_cast<std::size_t>(section_);
        note(RunEvent::Kind::Route, RunEvent::What::SectionEntered, aspects_[signal], signal);
    }
    reportAspect();
    // Beacons at or ahead of the start (nextBeacon_ starts there), as the front reaches them.
    const auto& beacons = scenario_.beacons;
    // nextBeacon_ only goes up, so a beacon is reported once at most, even if the train rolls back
    // and passes it again.
    while (nextBeaconAt_ <= x) {
        const Beacon& beacon = beacons[nextBeacon_++];
        aimRoute();
        BeaconData data{};
        data.type = beacon.type;
        // A beacon tied to a signal carries the aspect that signal shows now; one with a negative
        // signalIndex carries its own fixed value.
        data.signal = beacon.signalIndex >= 0
                          ? aspects_[static_cast<std::size_t>(beacon.signalIndex)]
                          : beacon.signalValue;
        data.distance = beacon.distance;
        data.optional = beacon.optional;
        // Taken before the call, because the effect is judged by the state the beacon meets, which
        // the call itself may change. With several beacons in one frame, each meets the state the
        // one before left.
        const StateSnapshot before = takeStateSnapshot();
        const BeaconEffect effect = beaconEffect(data, before.enabledMode, before.trainSpeed);
        record_.beaconPassages.push_back({nextBeacon_ - 1, time_, x, data, effect});
        host_.perform(script::beaconCall(data));
        takeBeacon(nextBeacon_ - 1, effect);
    }
}

// Keeps the beacon's passage as an event, and the targets it set.
void Run::takeBeacon(std::size_t index, BeaconEffect effect) {
    // Points to the last beacon passage, so passRoute must have added the passage before calling
    // this.
    note(RunEvent::Kind::Route, RunEvent::What::BeaconPassed, 0, record_.beaconPassages.size() - 1);
    if (effect != BeaconEffect::Acted) {
        return;
    }
    const Beacon& beacon = scenario_.beacons[index];
    // Mirrors the targets for the account only; nothing here feeds back to the plug-in. A new
    // target replaces the index of the old one, ClearRestriction leaves the stop target alone, and
    // SwitchOff drops both.
    switch (decodeBeaconCode(beacon.optional).range->kind) {
        case BeaconKind::StopTarget:
            targets_.stopTarget = static_cast<int>(index);
            break;
        case BeaconKind::RestrictionTarget:
            targets_.restriction = static_cast<int>(index);
            break;
        case BeaconKind::ClearRestriction:
            targets_.restriction = -1;
            break;
        case BeaconKind::SwitchOff:
            targets_ = TargetsInForce{};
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
    // With the protection off the three speeds stay NaN, so comparisons with them are false. A
    // negative curve in the snapshot means there is none and also stays NaN.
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
    // Worked out here rather than read from the snapshot: with DIR not 0 and the doors open, a
    // driver's notch of 3 answered by a command of 0 counts as the interlock holding.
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

// Compares two neighbouring samples. The first frame is compared with a default sample, without
// flags or limit, so whatever is already on then is noted as coming on.
void Run::noteChanges(const FrameSample& before, const FrameSample& now,
                      const StateSnapshot& plugin) {
    struct Change {
        SampleFlag flag;
        RunEvent::Kind kind;
        int RunSummary::*count;
        RunEvent::Repeat repeat;
    };
    // The flags whose changes become events, with the summary count each one raises when it comes
    // on, or null for none. kDoorsOpen is left out because openDoors and closeDoors note their own
    // events.
    static constexpr Change kChanges[] = {
        {kProtectionActive, RunEvent::Kind::Protection, nullptr, RunEvent::Repeat::None},
        {kPatternLamp, RunEvent::Kind::Protection, nullptr, RunEvent::Repeat::None},
        {kApproachWarning, RunEvent::Kind::Protection, &RunSummary::approachWarnings,
         RunEvent::Repeat::ApproachWarning},
        {kServiceBrake, RunEvent::Kind::Protection, &RunSummary::serviceBrakes,
         RunEvent::Repeat::ServiceBrake},
        {kEmergencyBrake, RunEvent::Kind::Protection, &RunSummary::emergencyBrakes,
         RunEvent::Repeat::EmergencyBrake},
        {kReleased, RunEvent::Kind::Protection, nullptr, RunEvent::Repeat::None},
        {kImmediateZone, RunEvent::Kind::Protection, nullptr, RunEvent::Repeat::None},
        {kVigilanceAlarm, RunEvent::Kind::Vigilance, &RunSummary::vigilanceAlarms,
         RunEvent::Repeat::None},
        {kVigilanceTrip, RunEvent::Kind::Vigilance, &RunSummary::vigilanceTrips,
         RunEvent::Repeat::None},
        {kDoorInterlock, RunEvent::Kind::Doors, &RunSummary::doorInterlocks,
         RunEvent::Repeat::None},
    };
    // Comes before the flags and outside their loop, since the limit can change while no flag
    // does.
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
        RunEvent& event =
            noteProtection(change.kind, RunEvent::What::FlagChanged, plugin, now.limit);
        event.flag = change.flag;
        event.repeat = change.repeat;
        event.on = is;
        if (change.flag == kServiceBrake) {
            if (is && !scenario_.gradients.empty()) {
                // The line: the gradient under the train, which may leave the brake short of
                // the pattern.
                event.gradient = model_.gradientUnder(motion_.position);
            }
            // Each change of the service brake allows ServiceHeld to be told once more, so it is
            // told at most once for each application.
            heldTold_ = false;
        }
        record_.summary.protectionCameOn =
            record_.summary.protectionCameOn || (is && change.flag == kProtectionActive);
        if (is && change.count != nullptr) {
            ++(record_.summary.*change.count);
        }
    }
    // A service brake that holds below the permitted speed: a curve is in force.
    if (now.has(kServiceBrake) && before.has(kServiceBrake) && !heldTold_ &&
        std::fabs(now.speed) < now.permitted) {
        // Needs the brake on in both samples, so this is never told in the frame where the brake
        // comes on. With a permitted speed of NaN the comparison is false and nothing is told.
        heldTold_ = true;
        noteProtection(RunEvent::Kind::Protection, RunEvent::What::ServiceHeld, plugin, now.limit);
    }
}

// A change of the limit that sets the permitted speed, or of its value where it is no curve.
void Run::noteLimit(const FrameSample& before, const FrameSample& now,
                    const StateSnapshot& plugin) {
    if (now.limit == PermittedLimit::None) {
        return;
    }
    const bool sameLimit = before.limit == now.limit;
    // A curve's value moves with the train, so under a curve only the switch to it is noted. Under
    // another limit a step from 60 to 45 is an event, while a curve falling from 60 to 59 is not.
    if (sameLimit && (isCurve(now.limit) || before.permitted == now.permitted)) {
        return;
    }
    RunEvent& event =
        noteProtection(RunEvent::Kind::Protection, RunEvent::What::LimitChanged, plugin, now.limit);
    event.repeat = RunEvent::Repeat::Permitted;
    event.on = true;
}

// Tests the ends in a fixed order, so a frame that reaches both the position and the time counts
// as Position. Ends are met at or beyond their value: with a step of 30 ms and an end 100 ms after
// the start, the run stops at 120 ms.
bool Run::finished() {
    const RunSpec& run = scenario_.run;
    RunSummary& summary = record_.summary;
    if (run.untilPosition && motion_.position >= *run.untilPosition) {
        summary.end = RunEnd::Position;
    } else if (run.untilTime && time_ >= *run.untilTime) {
        summary.end = RunEnd::Time;
    } else if (time_ - scenario_.train.startTime >= kLongestRun) {
        summary.end = RunEnd::LongestRun;
    } else {
        return false;
    }
    return true;
}

// Can be called once for each Run: the state is not set back, and the record is moved out at the
// end.
RunRecord Run::run() {
    const TrainSpec& train = scenario_.train;
    const int32_t step = scenario_.run.frameStep;
    time_ = train.startTime;
    motion_.position = train.startPosition;
    motion_.speed = train.startSpeed;
    note(RunEvent::Kind::Run, RunEvent::What::RunStarts);

    host_.perform({script::CallName::Load});
    host_.perform({script::CallName::SetVehicleSpec, train.brakeNotches});
    host_.perform({script::CallName::Initialize, 0});
    // Follows Initialize, so the plug-in is set up before it gets the first aspect and any beacon
    // at the start. The driver starts afterwards.
    passRoute(motion_.position);
    driver_.start(*this);

    CabView cab;
    cab.aspects = &aspects_;
    HandleCommand command{};
    FrameSample previous;
    // The first frame calls Elapse at the start time without moving the train, so there is a
    // command before the first advance. Each later move uses the command of the frame before.
    for (bool first = true;; first = false) {
        if (!first) {
            const double before = motion_.position;
            model_.advance(motion_, command, step / 1000.0);
            time_ += step;
            passRoute(before);
            limitWatch_.pass(motion_.position, [this](std::size_t limit, bool under) {
                note(RunEvent::Kind::Route,
                     under ? RunEvent::What::LineLimitEntered : RunEvent::What::LineLimitLeft, 0,
                     limit);
            });
        }
        cab.time = time_;
        cab.position = motion_.position;
        cab.speed = std::fabs(motion_.speed);
        if (!scenario_.gradients.empty()) {
            cab.gradient = model_.gradientUnder(motion_.position);
        }
        // The driver acts before Elapse, so the plug-in answers the new handle positions in the
        // same frame. The command, lamps and chime he sees are still those of the previous frame.
        driver_.step(cab, *this);

        command = host_.elapse(static_cast<float>(motion_.speed), time_);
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
        // Set before noteChanges, so its events carry this frame's permitted speed. Events from
        // the route and the driver, noted earlier in the frame, carry the previous frame's.
        permitted_ = sample.permitted;
        noteChanges(previous, sample, plugin);
        previous = sample;
        sampled_ = true;
        if (options_.keepSamples) {
            record_.samples.push_back(sample);
        }
        // The observer gets a record that already holds this frame's events and counts, but its
        // top speed is still that of the frames before, and its start and end values are filled in
        // only after the loop.
        if (options_.onSample) {
            options_.onSample(sample, record_);
        }
        RunSummary& summary = record_.summary;
        summary.topSpeed = std::max(summary.topSpeed, std::fabs(motion_.speed));
        summary.farthestFromStart =
            std::max(summary.farthestFromStart, std::fabs(motion_.position - train.startPosition));
        // Tested last, so the frame that reaches the end is sampled and noted, and a scenario
        // whose end is already met at the start still runs one frame.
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
    note(RunEvent::Kind::Run, RunEvent::What::RunEnds);
    // record_ is a member, so without the move the whole record would be copied.
    return std::move(record_);
}

}  // namespace

// The Run lives only within this expression, so its references hold even when options is the
// default temporary.
RunRecord runScenario(const Scenario& scenario, const RunOptions& options) {
    return Run(scenario, options).run();
}

}  // namespace velkor::sim
