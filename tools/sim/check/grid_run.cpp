/*
 * Runs one point of the grid and boils it down to a RunResult while the run goes. runPoint builds
 * the variant with scenarioAt and gives runScenario two callbacks: one passes the samples to
 * RunAnalysis, the other folds the handles and output arrays into a digest. For a sample
 * RunAnalysis first catches up with the record's events, which update the aspects shown and the
 * targets in force, and then measures the sample against that state. finish must come after the
 * run, as it needs the last sample and the record's summary.
 */
#include "sim/check/grid_run.h"

#include <algorithm>
#include <cmath>

#include "common/host_arrays.h"
#include "pattern/beacon_codes.h"
#include "sim/run/plugin_host.h"
#include "sim/run/simulation.h"

namespace velkor::sim {

namespace {

// About this many points of a run's speed profile over the stretch the runs cover.
constexpr double kProfilePoints = 1200.0;

// NaN means nothing measured yet. It needs its own case because std::max(NaN, value) gives NaN
// back: NaN, then 3, then 1 has to end at 3.
double largest(double current, double value) {
    return std::isnan(current) ? value : std::max(current, value);
}

// The counterpart for a minimum, with the same start from NaN: 40, then 12, then 30 ends at 12.
double smallest(double current, double value) {
    return std::isnan(current) ? value : std::min(current, value);
}

// Follows a run frame by frame as it goes, with the route's events in time order, and fills
// the run's result: nothing of it grows with the run's frames.
class RunAnalysis {
public:
    // Takes the signals from the variant, not from the plan, since the variant's changes carry the
    // run's shift. Plan, variant and result are held by reference and must outlive the analysis.
    RunAnalysis(const CheckPlan& plan, const Scenario& variant, RunResult& result)
        : plan_(plan), signals_(variant.signals), result_(result) {
        for (const Signal& signal : signals_) {
            aspects_.push_back(signal.aspect);
        }
        // One outcome per signal, restriction and line limit from the start, so that the later
        // code can index them by number without growing anything.
        result_.signals.assign(signals_.size(), SignalOutcome{});
        result_.restrictions.assign(plan.route.restrictions.size(), RestrictionOutcome{});
        result_.lineLimits.assign(plan.scenario.lineLimits.size(), RestrictionOutcome{});
        watching_.assign(signals_.size(), false);
        // The width of a profile bucket in metres: an extent of 6000 m gives 5 m. addProfilePoint
        // divides by it, so the extent must have a length.
        bucketWidth_ = (plan.route.extentEnd - plan.route.extentStart) / kProfilePoints;
    }

    // A frame, with the record so far: its events up to this frame.
    void frame(const FrameSample& sample, const RunRecord& soFar) {
        // The order matters: events first, so that the sample meets the state of its own time, and
        // previous_ replaced last, since measure compares the flags with the sample before.
        record_ = &soFar;
        catchUp(sample);
        measure(sample, sampled_ ? &previous_ : nullptr);
        previous_ = sample;
        sampled_ = true;
    }

    // The last sample is added whatever its bucket, so that the profile reaches the place where
    // the run ended. A run without samples gets no point.
    void finish(const RunRecord& record) {
        if (sampled_) {
            addProfilePoint(previous_, true);
        }
        const RunSummary& summary = record.summary;
        result_.topSpeed = summary.topSpeed;
        result_.endPosition = summary.endPosition;
        result_.endTime = summary.endTime;
        result_.vigilanceTrips = summary.vigilanceTrips;
    }

private:
    // The signal whose section the front is in, or -1.
    int sectionAt(double x) const {
        // Needs the signals sorted by position. A front exactly at a signal is in its section:
        // with signals at 100 and 500, 50 gives -1, 100 gives 0 and 700 gives 1.
        const auto after = std::upper_bound(
            signals_.begin(), signals_.end(), x,
            [](double position, const Signal& signal) { return position < signal.position; });
        return static_cast<int>(after - signals_.begin()) - 1;
    }

    // Each loop goes on where its counter stopped, so an event is handled once; this needs the
    // record's lists in time order. Aspect changes come first because passBeacon compares a new
    // stop target with the aspects shown by now.
    void catchUp(const FrameSample& sample) {
        const int32_t t = sample.time;
        for (; nextChange_ < record_->aspectChanges.size() &&
               record_->aspectChanges[nextChange_].time <= t;
             ++nextChange_) {
            const AspectChangeEvent& change = record_->aspectChanges[nextChange_];
            aspects_[change.signal] = change.aspect;
            // Once the signal clears, its overrun stops growing. A return to 0 does not resume the
            // measuring; only another passage at 0 does.
            if (change.aspect != 0) {
                watch(change.signal, false);
            }
            // A change can make the target stale or set it right again: taken at aspect 2, it is
            // stale when the signal goes to 4 and no longer so when it comes back to 2.
            if (stopTarget_ >= 0 && stopTargetSignal() == static_cast<int>(change.signal)) {
                staleTarget_ = change.aspect != stopTargetAspect_;
            }
        }
        for (; nextBeacon_ < record_->beaconPassages.size() &&
               record_->beaconPassages[nextBeacon_].time <= t;
             ++nextBeacon_) {
            passBeacon(record_->beaconPassages[nextBeacon_]);
        }
        for (; nextSignal_ < record_->signalPassages.size() &&
               record_->signalPassages[nextSignal_].time <= t;
             ++nextSignal_) {
            const SignalPassage& passage = record_->signalPassages[nextSignal_];
            if (passage.aspect != 0) {
                continue;
            }
            SignalOutcome& outcome = result_.signals[passage.signal];
            // The first passage at 0 decides whether the protection counts as on, read from the
            // sample in which the passage is caught up with. Later passages leave that as it is.
            if (!outcome.passedAtStop) {
                outcome.passedAtStop = true;
                outcome.protectionOn = sample.has(kProtectionActive);
            }
            watch(passage.signal, true);
        }
    }

    // Call it only with a stop target in force, as -1 would be cast to a huge index. The result
    // can be negative, for a beacon that belongs to no signal; callers test for that.
    int stopTargetSignal() const {
        return plan_.route.stopTargetSignal[static_cast<std::size_t>(stopTarget_)];
    }

    // Beacons met at a stand are listed once each, however often they are met. Only a beacon that
    // acted goes on to change the targets in force.
    void passBeacon(const BeaconPassage& passage) {
        if (passage.effect == BeaconEffect::AtStand) {
            auto& atStand = result_.beaconsAtStand;
            if (std::find(atStand.begin(), atStand.end(), passage.beacon) == atStand.end()) {
                atStand.push_back(passage.beacon);
            }
        }
        if (passage.effect != BeaconEffect::Acted) {
            return;
        }
        switch (decodeBeaconCode(passage.data.optional).range->kind) {
            case BeaconKind::StopTarget: {
                // A new stop target replaces the one before, and whether it is stale is judged
                // afresh: the aspect the beacon sent against the aspect the signal shows now. A
                // target without a signal can't be stale.
                stopTarget_ = static_cast<int>(passage.beacon);
                stopTargetAspect_ = passage.data.signal;
                const int signal = stopTargetSignal();
                staleTarget_ =
                    signal >= 0 && aspects_[static_cast<std::size_t>(signal)] != stopTargetAspect_;
                break;
            }
            case BeaconKind::RestrictionTarget:
                restriction_ = plan_.route.restrictionOfBeacon[passage.beacon];
                break;
            case BeaconKind::ClearRestriction:
                // Only the restriction ends here; a stop target stays in force.
                restriction_ = -1;
                break;
            case BeaconKind::SwitchOff:
                // Both targets end, and the stale mark with them, as it speaks of a stop target.
                restriction_ = -1;
                stopTarget_ = -1;
                staleTarget_ = false;
                break;
            case BeaconKind::ImmediateZone:
            case BeaconKind::AspectEntry:
            case BeaconKind::Ignored:
                break;
        }
    }

    // The signal or restriction that the limit of this frame stands for.
    struct Subject {
        // -1 stands for none. subjectOf sets at most one of the two.
        int signal = -1;
        int restriction = -1;
    };
    // Finds a signal in two ways: limits that come from a stop target belong to the target's
    // signal, limits that come from an aspect to the signal whose section the front is in. It
    // reads the targets as catchUp left them.
    Subject subjectOf(const FrameSample& sample) const {
        Subject subject;
        const int target = stopTarget_ >= 0 ? stopTargetSignal() : -1;
        switch (sample.limit) {
            case PermittedLimit::StopCurve:
            case PermittedLimit::AfterStop:
                subject.signal = target;
                break;
            case PermittedLimit::Floor:
                // The floor can hold up either curve. If the stop curve has fallen below it, the
                // stop target is what limits the train; otherwise it is the restriction.
                if (sample.stopCurve < kFloorSpeed) {
                    subject.signal = target;
                } else {
                    subject.restriction = restriction_;
                }
                break;
            case PermittedLimit::RestrictionCurve:
                subject.restriction = restriction_;
                break;
            case PermittedLimit::StopAspect:
            case PermittedLimit::AspectLimit:
            case PermittedLimit::Release:
                // Before the first signal this stays -1, and no signal is charged with the limit.
                subject.signal = sectionAt(sample.position);
                break;
            case PermittedLimit::None:
            case PermittedLimit::MaxSpeed:
            case PermittedLimit::Other:
                break;
        }
        return subject;
    }

    // The run's totals count the intervention even when it has no signal or restriction to go to,
    // so they can exceed what the outcomes show.
    void noteBrake(const FrameSample& sample, bool emergency) {
        const Subject subject = subjectOf(sample);
        if (subject.signal >= 0) {
            SignalOutcome& outcome = result_.signals[static_cast<std::size_t>(subject.signal)];
            (emergency ? outcome.emergencyBrake : outcome.serviceBrake) = true;
        }
        if (subject.restriction >= 0) {
            RestrictionOutcome& outcome =
                result_.restrictions[static_cast<std::size_t>(subject.restriction)];
            (emergency ? outcome.emergencyBrake : outcome.serviceBrake) = true;
        }
        ++(emergency ? result_.emergencyBrakes : result_.serviceBrakes);
    }

    // previous is null for the first sample. Speeds are taken without their sign, so a train
    // moving backwards is measured like one moving forwards.
    void measure(const FrameSample& sample, const FrameSample* previous) {
        const double x = sample.position;
        const double speed = std::fabs(sample.speed);
        const bool protectionOn = sample.has(kProtectionActive);
        result_.protectionCameOn = result_.protectionCameOn || protectionOn;
        // How far beyond a signal passed at aspect 0, while it still shows 0.
        if (watchedCount_ > 0) {
            // The largest distance stays: with the signal at 1000, a front at 1012 gives 12, and a
            // later 1008 does not lower it.
            for (std::size_t s = 0; s < signals_.size(); ++s) {
                if (watching_[s]) {
                    SignalOutcome& outcome = result_.signals[s];
                    outcome.overrun = largest(outcome.overrun, x - signals_[s].position);
                }
            }
        }
        // Standing short of a signal at aspect 0.
        if (speed == 0.0) {
            // The signal ahead is the one after the front's section; before the first signal, -1 +
            // 1 gives signal 0. Past the last signal the index equals the count, and there is
            // nothing to measure.
            const auto ahead = static_cast<std::size_t>(sectionAt(x) + 1);
            if (ahead < signals_.size() && aspects_[ahead] == 0) {
                SignalOutcome& outcome = result_.signals[ahead];
                outcome.shortestStand =
                    smallest(outcome.shortestStand, signals_[ahead].position - x);
            }
        }
        // Above a restriction, past its point and before it ends.
        const auto& restrictions = plan_.route.restrictions;
        // Goes through them all because restrictions may overlap. Only the front counts here,
        // unlike for the line limits; the start belongs to the restriction, the end does not.
        for (std::size_t r = 0; r < restrictions.size(); ++r) {
            const RouteRestriction& restriction = restrictions[r];
            if (x < restriction.start || x >= restriction.end) {
                continue;
            }
            keepExcess(result_.restrictions[r], speed - restriction.speed, x, protectionOn);
        }
        measureLineLimits(x, speed, protectionOn);
        // Brake interventions, each for the limit that called for it.
        const auto rises = [&](SampleFlag flag) {
            // True only in the sample where the flag appears, so a brake held over many samples is
            // one intervention. A flag already set in the first sample counts too.
            return sample.has(flag) && (previous == nullptr || !previous->has(flag));
        };
        if (rises(kEmergencyBrake)) {
            noteBrake(sample, true);
        }
        if (rises(kServiceBrake)) {
            noteBrake(sample, false);
        }
        // A stop target whose signal shows another aspect than the target was taken at, still
        // limiting the train as it moves.
        if (staleTarget_ && stopTarget_ >= 0 && speed > 0.0) {
            // A stale target matters only while it is what limits the train, so the subject of
            // this sample must be the target's signal.
            const Subject subject = subjectOf(sample);
            const int signal = stopTargetSignal();
            // Before the signal's last stop-target beacon, that beacon can still set it right.
            if (subject.signal == signal && signal >= 0 &&
                x >= plan_.route.lastStopTarget[static_cast<std::size_t>(signal)] &&
                (sample.limit == PermittedLimit::StopCurve ||
                 sample.limit == PermittedLimit::AfterStop ||
                 sample.limit == PermittedLimit::Floor)) {
                SignalOutcome& outcome = result_.signals[static_cast<std::size_t>(signal)];
                // Place and aspect are kept from the first such sample, while the limit goes on
                // down to the lowest permitted speed. The test of the limit's kind above is needed
                // as well: an aspect limit can name the same signal through its section without
                // coming from the target.
                if (std::isnan(outcome.stalePosition)) {
                    outcome.stalePosition = x;
                    outcome.staleAspect = stopTargetAspect_;
                }
                outcome.staleLimit = smallest(outcome.staleLimit, sample.permitted);
            }
        }
        // The first sample gets a point in any case, so the profile begins where the run does.
        addProfilePoint(sample, previous == nullptr);
    }

    // The highest speed above a limit, with the protection on and off apart.
    static void keepExcess(RestrictionOutcome& outcome, double excess, double x,
                           bool protectionOn) {
        // The first value is taken even if negative: 50 where 60 is allowed gives -10, which tells
        // that the limit was met and kept. NaN remains if the train was not there with the
        // protection in that state. Equal excesses keep the earlier position.
        double& worst = protectionOn ? outcome.excessOn : outcome.excessOff;
        if (std::isnan(worst) || excess > worst) {
            worst = excess;
            (protectionOn ? outcome.positionOn : outcome.positionOff) = x;
        }
    }

    // Above a line limit with any part of the train: from its front reaching the limit's
    // start until its rear has left the limit's end.
    void measureLineLimits(double x, double speed, bool protectionOn) {
        const auto& limits = plan_.scenario.lineLimits;
        // For a limit from 1000 to 1200 and a train of 100 m, speeds count from the front at 1000
        // until the front is at 1300.
        const double rear = x - plan_.scenario.train.length;
        for (std::size_t l = 0; l < limits.size(); ++l) {
            if (x < limits[l].from || rear >= limits[l].to) {
                continue;
            }
            keepExcess(result_.lineLimits[l], speed - limits[l].speed, x, protectionOn);
        }
    }

    // Keeps the first sample in each bucket the train enters, so a standing train adds nothing.
    // With buckets of 5 m from 0, samples at 12 and 14 share bucket 2 and only the first is kept;
    // 15 opens bucket 3. Rounding down puts a place just before the extent in bucket -1, not 0.
    void addProfilePoint(const FrameSample& sample, bool always) {
        const auto bucket = static_cast<long>(
            std::floor((sample.position - plan_.route.extentStart) / bucketWidth_));
        if (!always && bucket == lastBucket_) {
            return;
        }
        lastBucket_ = bucket;
        // The profile is one flat list of pairs, position then speed, so the two have to be added
        // together.
        result_.profile.push_back(static_cast<float>(sample.position));
        result_.profile.push_back(static_cast<float>(std::fabs(sample.speed)));
    }

    const CheckPlan& plan_;
    const std::vector<Signal>& signals_;
    const RunRecord* record_ = nullptr;  // so far, at the latest frame
    RunResult& result_;
    FrameSample previous_;
    bool sampled_ = false;
    // The aspect each signal shows as of the latest sample, numbered like signals_.
    std::vector<int32_t> aspects_;
    // Counts only real changes of the mark, so that passing a signal twice at 0 does not count it
    // twice. Set watching_ through here alone, or watchedCount_ goes wrong and measure skips its
    // loop or runs it for nothing.
    void watch(std::size_t signal, bool on) {
        if (watching_[signal] != on) {
            watching_[signal] = on;
            watchedCount_ += on ? 1 : -1;
        }
    }
    std::vector<bool> watching_;  // passed at aspect 0 and still showing it
    int watchedCount_ = 0;        // how many are
    // The first event of each list not yet handled. This holds as long as the lists only grow at
    // their ends during the run.
    std::size_t nextChange_ = 0;
    std::size_t nextBeacon_ = 0;
    std::size_t nextSignal_ = 0;
    int stopTarget_ = -1;  // the beacon of the stop target in force
    int32_t stopTargetAspect_ = 0;
    bool staleTarget_ = false;  // its signal shows another aspect than it was taken at
    int restriction_ = -1;      // the restriction in force
    double bucketWidth_ = 1.0;
    long lastBucket_ = -1;
};

}  // namespace

// Folds one set of handles and outputs into the digest, each byte xored in before a
// multiplication, so order matters as well as values. Pass the result back in for the next set.
// Bytes are taken by shifting, lowest first, so the digest does not depend on the machine's byte
// order.
uint64_t addFrameToDigest(uint64_t digest, const HandleCommand& command, const int32_t* panel,
                          const int32_t* sound, const script::WritableEntries* writable) {
    const auto add = [&digest](int32_t value) {
        auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            digest = (digest ^ (bits & 0xffu)) * 1099511628211ull;
            bits >>= 8;
        }
    };
    add(command.brake);
    add(command.power);
    add(command.reverser);
    add(command.constantSpeed);
    const auto addWritten = [&add](const int32_t* array, int32_t i) {
        // Entries still holding the sentinel were not written and are skipped. The index goes in
        // with the value, so the same value in another entry gives another digest.
        if (array[i] != script::kArraySentinel) {
            add(i);
            add(array[i]);
        }
    };
    // With writable only its ranges are searched, without it the whole arrays. Both give the same
    // digest if the ranges rise in order without overlap and cover each written entry. The ranges
    // are chosen by comparing pointers, so panel and sound must be different arrays.
    for (const int32_t* array : {panel, sound}) {
        if (writable != nullptr) {
            for (const script::EntryRange& range :
                 array == panel ? writable->panel : writable->sound) {
                for (int32_t i = range.first; i < range.first + range.count; ++i) {
                    addWritten(array, i);
                }
            }
        } else {
            for (int32_t i = 0; i < script::kArrayEntries; ++i) {
                addWritten(array, i);
            }
        }
        // Closes each array, so that the same entry tells panel from sound: value v in entry 5
        // adds 5, v, -1, -1 for the panel but -1, 5, v, -1 for sound.
        add(-1);
    }
    return digest;
}

namespace {

// The one path behind both public functions, so a run looked at in detail is analysed and digested
// just as in the grid.
DetailedRun runPoint(const CheckPlan& plan, std::size_t index, script::CallScript* recording,
                     const SampleObserver& onSample, bool keepEvents) {
    DetailedRun run;
    // The analysis refers to this scenario's signals, so it has to live until finish is done.
    const Scenario variant = scenarioAt(plan.scenario, plan.grid, index);
    uint64_t digest = kEmptyDigest;
    RunAnalysis analysis(plan, variant, run.result);
    RunOptions options;
    options.recording = recording;
    options.keepSamples = false;      // a chart of it gathers what it draws as the run goes
    options.keepEvents = keepEvents;  // a run in detail keeps them, for its account
    // The analysis sees a sample before the caller's observer does. The observer is optional,
    // hence the test.
    options.onSample = [&analysis, &onSample](const FrameSample& sample, const RunRecord& soFar) {
        analysis.frame(sample, soFar);
        if (onSample) {
            onSample(sample, soFar);
        }
    };
    options.observer = [&digest](const HandleCommand& command, const int32_t* panel,
                                 const int32_t* sound) {
        digest = addFrameToDigest(digest, command, panel, sound, &pluginWritableEntries());
    };
    run.record = runScenario(variant, options);
    // Only now is the summary there to copy, and the digest below holds the whole run.
    analysis.finish(run.record);
    run.result.index = index;
    run.result.outputDigest = digest;
    return run;
}

}  // namespace

// Returns the record with its events beside the result, for a close look at one run.
DetailedRun runGridPointInDetail(const CheckPlan& plan, std::size_t index,
                                 script::CallScript* recording, const SampleObserver& onSample) {
    return runPoint(plan, index, recording, onSample, true);
}

// The record is dropped on return and only the result survives, so the memory for a large grid
// doesn't grow with the events of its runs.
RunResult runGridPoint(const CheckPlan& plan, std::size_t index, const SampleObserver& onSample,
                       script::CallScript* recording) {
    return runPoint(plan, index, recording, onSample, false).result;
}

}  // namespace velkor::sim
