/*
 * Checks a scenario's settings, beacons and signals against the rules by which the protection
 * reads them, and gathers a finding with a remedy for each misplacement. Construction reads the
 * settings, replays the aspect entries in route order and pairs aspects that lack a speed with
 * entries that look mistyped; the passes of the run then use those tables. Findings that only
 * follow from a mistyped entry are set aside by the beacon pass and listed under that entry by the
 * signal pass, so the beacon pass must come first. Beacons and signals are taken to be in order of
 * position.
 */
#include "sim/check/placement.h"
#include "sim/scenario/beacon_label.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "pattern/beacon_codes.h"
#include "plugin/train_state.h"
#include "settings/settings.h"
#include "sim/check/line_findings.h"
#include "sim/check/placement_rule.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// A train within this of a beacon when it stands at a stop stands on it.
constexpr double kStandsOn = 5.0;  // m

// Reads the flag from the range that the optional value falls in. The beacon's type is not looked
// at, so callers must have ruled out other types first.
bool actsOnlyMoving(const Beacon& beacon) {
    return decodeBeaconCode(beacon.optional).range->onlyWhileMoving;
}

// The kinds told when they come before the first aspect entry, because their distance is not
// counted down while the protection is off.
bool isTarget(BeaconKind kind) {
    return kind == BeaconKind::StopTarget || kind == BeaconKind::RestrictionTarget ||
           kind == BeaconKind::ImmediateZone;
}

// Holds the tables and the findings of one pass over one scenario. The object is used once: run()
// moves its findings out.
class Placement {
public:
    // The order matters. The settings come first, because the typo search compares speeds with
    // PMaxspeed; learnAspects must fill the final tables before findTypos looks for aspects
    // without a speed; and the line checks take Pdecelerate as just read. A setting the scenario
    // does not give falls back to the plug-in's default.
    Placement(const Scenario& scenario, const RouteFeatures& route) : s_(scenario), route_(route) {
        const Settings defaults;
        enabled_ = integerSetting(scenario.settings, "PEnabled", defaults.PEnabled);
        maxSpeed_ = integerSetting(scenario.settings, "PMaxspeed", defaults.PMaxspeed);
        margin_ = integerSetting(scenario.settings, "Margin", defaults.Margin);
        pdecelerate_ = realSetting(scenario.settings, "Pdecelerate", defaults.Pdecelerate);
        learnAspects();
        findTypos();
        line_.emplace(scenario, route, pdecelerate_);
    }

    // Settings are checked even when the protection is off, but nothing else is then, since it
    // reads no beacon. The beacon pass runs before the signal pass because typoFinding lists what
    // the beacon pass set aside in knockOn_.
    std::vector<Finding> run() {
        settingsFindings();
        if (enabled_ == 0) {
            return std::move(findings_);
        }
        beaconFindings();
        signalFindings();
        orderFindings();
        lineFindings();
        return std::move(findings_);
    }

private:
    // Whether the run can pass the beacon. Both ends count as inside, and without an end position
    // the run is open ahead.
    bool reported(const Beacon& beacon) const {
        return beacon.position >= s_.train.startPosition &&
               (!s_.run.untilPosition || beacon.position <= *s_.run.untilPosition);
    }

    // A fault that leaves line unprotected or a restriction cancelled: an error while the
    // protection brakes on overspeed (PEnabled 1 or 2), else a warning.
    Severity harm() const {
        return enabled_ == 1 || enabled_ == 2 ? Severity::Error : Severity::Warning;
    }

    // The way findings of this class are recorded. While knockOnAspect_ is set, the finding is
    // reduced to its rule and line and filed under that aspect. On both paths the pending move is
    // used up, so that it cannot stick to the next, unrelated finding.
    void add(Severity severity, const char* rule, SourcePlace where, double position,
             std::string what, std::string fix) {
        if (knockOnAspect_ >= 0) {
            // It follows from a mistyped aspect entry: told under that finding.
            knockOn_[knockOnAspect_].push_back(std::string(rule) + " (line " +
                                               std::to_string(where.line) + ")");
            pendingMove_.reset();
            return;
        }
        findings_.push_back(Finding{severity,
                                    rule,
                                    where,
                                    position,
                                    std::move(what),
                                    std::move(fix),
                                    0,
                                    {},
                                    false,
                                    pendingMove_});
        pendingMove_.reset();
    }

    // The aspect speeds the route's aspect entries teach, in route order, beacon by beacon.
    void learnAspects() {
        // Speed and known are kept apart, because a speed of 0 that was taught means a stop, while
        // an aspect never taught also holds 0.
        std::array<int32_t, 256> speed{};
        std::array<bool, 256> known{};
        learnedAt_.reserve(s_.beacons.size());
        for (const Beacon& beacon : s_.beacons) {
            const BeaconCode code = decodeBeaconCode(beacon.optional);
            if (beacon.type == kPatternBeaconType && code.range->kind == BeaconKind::AspectEntry &&
                reported(beacon)) {
                speed[static_cast<std::size_t>(code.aspect)] = code.speed;
                known[static_cast<std::size_t>(code.aspect)] = true;
                firstEntry_ = std::min(firstEntry_, beacon.position);
            }
            // A snapshot is stored for each beacon, also for those that teach nothing, so that
            // learnedAt_ has the same indexes as the scenario's beacons. It is taken after the
            // beacon itself has been applied.
            learnedAt_.push_back({speed, known});
        }
        finalSpeeds_ = speed;
        finalKnown_ = known;
    }

    // An aspect entry that gives a speed to an aspect no signal shows, beside an aspect a
    // signal shows and no entry gives a speed: most likely the entry mistyped.
    void findTypos() {
        // Aspects from all signals, including those behind the start. The set keeps them in rising
        // order, so the missing aspects are matched in rising order too.
        std::set<int32_t> shown;
        for (const Signal& signal : s_.signals) {
            for (int32_t aspect : aspectsOf(signal)) {
                shown.insert(aspect);
            }
        }
        std::vector<std::size_t> unshown;  // entries for aspects no signal shows
        for (std::size_t b = 0; b < s_.beacons.size(); ++b) {
            const Beacon& beacon = s_.beacons[b];
            const BeaconCode code = decodeBeaconCode(beacon.optional);
            if (isPatternBeacon(beacon) && code.range->kind == BeaconKind::AspectEntry &&
                reported(beacon) && shown.count(code.aspect) == 0) {
                unshown.push_back(b);
            }
        }
        std::vector<int32_t> missing;  // aspects shown with no speed
        for (int32_t aspect : shown) {
            // Aspect 0 is a stop without any entry, so it never lacks a speed.
            if (aspect != 0 && !finalKnown_[static_cast<std::size_t>(aspect)]) {
                missing.push_back(aspect);
            }
        }
        // For each aspect without a speed, the first unused-looking entry in route order that
        // turns into an entry for it by losing one digit is taken. Entries are not used up, so one
        // entry can be the likely one for two aspects.
        for (int32_t aspect : missing) {
            std::optional<std::size_t> likely;
            for (std::size_t b : unshown) {
                if (!intendedCode(s_.beacons[b].optional, aspect).empty()) {
                    likely = b;
                    break;
                }
            }
            // When no digit explains it, the pairing is still made if exactly one entry and one
            // aspect are left over. The finding then has no corrected code to offer.
            if (!likely && unshown.size() == 1 && missing.size() == 1) {
                likely = unshown.front();
            }
            if (likely) {
                typoOf_[aspect] = *likely;
            }
        }
    }

    // The aspect entry for this aspect that the code becomes with one digit left out, or "".
    // Likeliest first: a digit typed twice (one of a pair left out), from the end, with a
    // speed the line allows; then any digit.
    std::string intendedCode(int32_t optional, int32_t aspect) const {
        // For example 44045 teaches aspect 44. If aspect 4 has no speed, leaving out one of the
        // doubled 4s gives 4045, which is aspect 4 at 45 km/h.
        const std::string digits = std::to_string(optional);
        const auto doubled = [&digits](std::size_t i) {
            return (i > 0 && digits[i - 1] == digits[i]) ||
                   (i + 1 < digits.size() && digits[i + 1] == digits[i]);
        };
        // The first pass tries doubled digits and wants a speed within PMaxspeed, the second drops
        // the speed condition, and the third tries every digit at any speed. Within a pass the
        // digits are tried from the last to the first.
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t i = digits.size(); i-- > 0;) {
                if (pass < 2 && !doubled(i)) {
                    continue;
                }
                std::string shorter = digits.substr(0, i) + digits.substr(i + 1);
                // A leading zero would vanish in the number and so lose more than one digit: 10045
                // without its 1 would be read as 45. A lone minus sign could not be parsed.
                if (shorter.empty() || shorter.front() == '0' || shorter.front() == '-') {
                    continue;
                }
                const BeaconCode code = decodeBeaconCode(std::stoi(shorter));
                if (code.range->kind == BeaconKind::AspectEntry && code.aspect == aspect &&
                    (pass != 0 || code.speed <= maxSpeed_)) {
                    return shorter;
                }
            }
        }
        return "";
    }

    // While a finding about these aspects is made, it is told under the mistyped entry that
    // left one of them with no speed.
    void tellUnderTypo(const std::vector<int32_t>& aspects) {
        // Sets the switch that add() reads; the first aspect in the list with a likely typo wins.
        // The caller must put it back to -1 when its checks are done, or later findings would be
        // filed under this aspect as well.
        knockOnAspect_ = -1;
        for (int32_t aspect : aspects) {
            if (typoOf_.count(aspect) != 0) {
                knockOnAspect_ = aspect;
                return;
            }
        }
    }

    // What the aspect entries have taught up to some beacon, indexed by aspect.
    struct Learned {
        std::array<int32_t, 256> speed;
        std::array<bool, 256> known;
    };

    // The aspects a signal shows over the run.
    static std::vector<int32_t> aspectsOf(const Signal& signal) {
        // The starting aspect comes first, then each new one in the order of the changes, without
        // duplicates. The list is therefore never empty, which lets callers take its front.
        std::vector<int32_t> aspects{signal.aspect};
        for (const AspectChange& change : signal.changes) {
            if (std::find(aspects.begin(), aspects.end(), change.aspect) == aspects.end()) {
                aspects.push_back(change.aspect);
            }
        }
        return aspects;
    }

    // Aspect 0 is a stop with or without an entry; any other aspect is one only when an entry gave
    // it speed 0. An aspect that was never taught is not a stop.
    static bool isStop(const Learned& learned, int32_t aspect) {
        const auto a = static_cast<std::size_t>(aspect);
        return aspect == 0 || (learned.known[a] && learned.speed[a] == 0);
    }

    // The speed a train may run at where the beacon lies: the fastest aspect that the signal
    // of the section shows, capped by PMaxspeed. Nothing when every aspect there is a stop.
    std::optional<double> lineSpeedAt(std::size_t b) const {
        return speedAllowed(learnedAt_[b], s_.beacons[b].position);
    }

    // The same at a point of the line, with the aspects learned from the beacons before it.
    std::optional<double> speedAllowedAt(double x) const {
        // Counts the beacons at or before x, which relies on their order along the route. The
        // snapshot of the last one passed applies; before the first beacon nothing is learned, and
        // PMaxspeed is returned.
        std::size_t passed = 0;
        while (passed < s_.beacons.size() && s_.beacons[passed].position <= x) {
            ++passed;
        }
        return passed == 0 ? std::optional<double>(static_cast<double>(maxSpeed_))
                           : speedAllowed(learnedAt_[passed - 1], x);
    }

    // The line and the train: the line's limits, the restrictions against them
    // (line_findings.h).
    void lineFindings() {
        // These findings go straight into the list and not through add(), so they are never filed
        // under a mistyped entry and carry no pending beacon move.
        line_->limitFindings([this](double x) { return speedAllowedAt(x); }, findings_);
        line_->restrictionFindings(findings_);
    }

    // Before the first signal there is no aspect in force, so PMaxspeed alone applies. Otherwise
    // the last signal at or before x decides, a signal at x itself included.
    std::optional<double> speedAllowed(const Learned& learned, double x) const {
        const Signal* section = nullptr;
        for (const Signal& signal : s_.signals) {
            if (signal.position <= x) {
                section = &signal;
            }
        }
        if (section == nullptr) {
            return static_cast<double>(maxSpeed_);
        }
        std::optional<double> fastest;
        for (int32_t aspect : aspectsOf(*section)) {
            // Stops are left out, as the fastest running aspect is wanted. If all are stops,
            // fastest stays empty, and callers must treat that as no speed to brake from and not
            // as 0.
            if (isStop(learned, aspect)) {
                continue;
            }
            const int32_t limit = learned.speed[static_cast<std::size_t>(aspect)];
            // With stops gone, a limit of 0 means an aspect without a learned speed, which is held
            // by PMaxspeed alone. With PMaxspeed 100, a signal that shows aspect 0, aspect 2 at 45
            // and an untaught aspect 4 gives 100.
            const double v = limit > 0 ? std::min(limit, maxSpeed_) : maxSpeed_;
            fastest = std::max(fastest.value_or(0.0), v);
        }
        return fastest;
    }

    // The signal whose section a position lies in: the last one at or before it; null before
    // the first signal.
    const Signal* sectionSignal(double x) const {
        const Signal* section = nullptr;
        for (const Signal& signal : s_.signals) {
            if (signal.position <= x) {
                section = &signal;
            }
        }
        return section;
    }

    std::string describeSpeed(double v) const { return numberText(v) + " km/h"; }

    // Findings about settings have no place on the route, so their position is NAN. With PEnabled
    // 0 the others are not told, since those settings then have no effect; otherwise each check
    // stands by itself and several can come together.
    void settingsFindings() {
        const SourcePlace where = placeOf("PEnabled");
        if (enabled_ == 0) {
            add(Severity::Warning, "settings", where, NAN,
                "PEnabled is 0: the protection is off and reads no beacon, so nothing on this "
                "route is protected",
                "set PEnabled to 1 (service brake) or 2 (emergency brake)");
            return;
        }
        if (enabled_ != 1 && enabled_ != 2) {
            add(Severity::Note, "settings", where, NAN,
                "PEnabled is " + std::to_string(enabled_) +
                    ": overspeed alone applies no brake; only stop aspects brake",
                "set PEnabled to 1 or 2 for the protection to brake on overspeed");
        }
        // Written as a negation so that a value that is not a number is caught along with zero and
        // negative ones.
        if (!(pdecelerate_ > 0.0)) {
            add(Severity::Error, "settings", placeOf("Pdecelerate"), NAN,
                "Pdecelerate is " + numberText(pdecelerate_) +
                    ": the braking curves cannot rise with the distance, so they give no "
                    "braking curve to brake on",
                "give Pdecelerate a positive deceleration such as 2.4 km/h per s");
        }
        if (margin_ < 0) {
            add(Severity::Warning, "settings", placeOf("Margin"), NAN,
                "Margin is " + std::to_string(margin_) +
                    ": the stop curve ends beyond the stop point, and with no stop target "
                    "still gives a curve at the last target aspect's speed",
                "give Margin 0 or more, such as 10 m");
        }
        if (maxSpeed_ < 10) {
            add(Severity::Warning, "settings", placeOf("PMaxspeed"), NAN,
                "PMaxspeed is " + std::to_string(maxSpeed_) +
                    " km/h: the permitted speed is 10 km/h everywhere",
                "give PMaxspeed the line's top speed");
        }
    }

    // A setting left at its default has no line in the scenario; the finding then gets an empty
    // place.
    SourcePlace placeOf(const char* key) const {
        const SettingValue* value = findSetting(s_.settings, key);
        return value != nullptr ? value->where : SourcePlace{};
    }

    // A beacon gets the first of the disqualifying findings that fits and is then skipped: wrong
    // type, behind the start, beyond the end, ignored code. Only beacons the protection would act
    // on reach the checks on distance, so one outside the run does not count as an aspect entry
    // either.
    void beaconFindings() {
        bool anyEntry = false;
        for (std::size_t b = 0; b < s_.beacons.size(); ++b) {
            const Beacon& beacon = s_.beacons[b];
            const BeaconCode code = decodeBeaconCode(beacon.optional);
            const std::string at = "beacon at " + roundedMetres(beacon.position);
            if (beacon.type != kPatternBeaconType) {
                add(Severity::Note, "other-type", beacon.where, beacon.position,
                    at + " is of type " + std::to_string(beacon.type) +
                        ": the protection reads type 27 only, so it does nothing",
                    "give it type 27 if it is meant for the protection");
                continue;
            }
            if (beacon.position < s_.train.startPosition) {
                add(Severity::Warning, "beacon-outside-run", beacon.where, beacon.position,
                    at + " lies behind the train's start at " +
                        roundedMetres(s_.train.startPosition) + ": it is never passed",
                    "start the run before it, or move it ahead of the start");
                continue;
            }
            if (s_.run.untilPosition && beacon.position > *s_.run.untilPosition) {
                add(Severity::Warning, "beacon-outside-run", beacon.where, beacon.position,
                    at + " lies beyond the end of the run at " +
                        roundedMetres(*s_.run.untilPosition) + ": the run never passes it",
                    "run the scenario further (run.until_position), or remove the beacon");
                continue;
            }
            if (code.range->kind == BeaconKind::Ignored) {
                add(Severity::Warning, "ignored-code", beacon.where, beacon.position,
                    at + ": the plug-in ignores optional value " + std::to_string(beacon.optional) +
                        " (" + code.range->effect + ")",
                    "form its code with velkor-beacon encode");
                continue;
            }
            anyEntry = anyEntry || code.range->kind == BeaconKind::AspectEntry;
            // A target at the same position as the first entry is not told. If the run has no
            // entry at all, firstEntry_ keeps its huge starting value and every target is told,
            // besides the error after the loop.
            if (isTarget(code.range->kind) && beacon.position < firstEntry_) {
                add(Severity::Warning, "target-before-protection", beacon.where, beacon.position,
                    at + " (" + code.range->name +
                        ") comes before the first aspect entry: the protection is still off, so "
                        "its distance is not counted down until an aspect entry switches it on",
                    "place the aspect entries before the first target beacon, near the start");
            }
            if (actsOnlyMoving(beacon)) {
                standingFindings(beacon);
            }
            if (code.range->kind == BeaconKind::StopTarget) {
                stopTargetFindings(b);
            } else if (code.range->kind == BeaconKind::RestrictionTarget) {
                restrictionFindings(b);
            }
        }
        // Decided only after all beacons were seen, since an entry anywhere on the run switches
        // the protection on.
        if (!anyEntry) {
            add(Severity::Error, "protection-never-on", SourcePlace{}, NAN,
                "no aspect-entry beacon lies on the run: the protection never comes on and "
                "protects nothing",
                "place aspect entries (1000 x aspect + speed) for every aspect near the start");
        }
    }

    // Tells a beacon at most once: the start is tried first, then the driver's stops in their
    // order.
    void standingFindings(const Beacon& beacon) {
        const std::string what = std::string("beacon at ") + roundedMetres(beacon.position) + " (" +
                                 decodeBeaconCode(beacon.optional).range->name + ")";
        // The start position is known exactly, so only a beacon at that very position counts, and
        // only if the train starts from a stand. At stops a few metres either way are allowed for:
        // with a stop at 1200 m, a beacon at 1204 m is told and one at 1206 m is not.
        if (beacon.position == s_.train.startPosition && s_.train.startSpeed == 0.0) {
            add(Severity::Warning, "beacon-where-trains-stand", beacon.where, beacon.position,
                what +
                    " lies where the train stands at the start: passed at a stand, it does "
                    "nothing",
                "move it where trains move, a few metres on");
            return;
        }
        for (const Stop& stop : s_.driver.stops) {
            if (std::fabs(stop.position - beacon.position) <= kStandsOn) {
                add(Severity::Warning, "beacon-where-trains-stand", beacon.where, beacon.position,
                    what + " lies within " + roundedMetres(kStandsOn) + " of the stop at " +
                        roundedMetres(stop.position) +
                        ": a train that stands on it passes it at a stand, and it does nothing",
                    "move it away from where trains stand");
                return;
            }
        }
    }

    // Gathers the aspects the target can report, then runs the checks with findings diverted where
    // a mistyped entry is behind them. A beacon tied to a signal takes every aspect that signal
    // shows; otherwise its signal field is itself the one aspect.
    void stopTargetFindings(std::size_t b) {
        const Beacon& beacon = s_.beacons[b];
        const std::string at = "stop-target beacon at " + roundedMetres(beacon.position);
        std::vector<int32_t> targetAspects;
        if (beacon.signalIndex >= 0) {
            targetAspects = aspectsOf(s_.signals[static_cast<std::size_t>(beacon.signalIndex)]);
        } else {
            // This must come before the checks, which use the aspect as an index into the tables
            // of 256 entries.
            if (!isAspectIndex(beacon.signalValue)) {
                add(Severity::Error, "signal-field-out-of-range", beacon.where, beacon.position,
                    at + " has signal field " + std::to_string(beacon.signalValue) +
                        ", outside 0 to 255: the plug-in ignores the whole beacon",
                    "give the signal field the target signal's aspect, or the signal's name");
                return;
            }
            targetAspects = {beacon.signalValue};
        }
        // The checks compare the target's speed with the speed at the beacon, so an aspect missing
        // its speed on either side can cause the finding. The aspects of the signal in force are
        // therefore added to those of the target.
        std::vector<int32_t> involved = targetAspects;
        if (const Signal* here = sectionSignal(beacon.position)) {
            for (int32_t aspect : aspectsOf(*here)) {
                involved.push_back(aspect);
            }
        }
        tellUnderTypo(involved);
        stopTargetChecks(b, targetAspects);
        // Ends the diversion, so that the next beacon's findings are recorded in their own right.
        knockOnAspect_ = -1;
    }

    // Works out the speed at the beacon and the lowest speed the target can ask for, and compares
    // the distance between them with what braking needs. The aspect speeds are those learned up to
    // this beacon, not those of the whole run, since that is what the protection knows as the
    // train passes it.
    void stopTargetChecks(std::size_t b, const std::vector<int32_t>& targetAspects) {
        const Beacon& beacon = s_.beacons[b];
        const Learned& learned = learnedAt_[b];
        const std::string at = "stop-target beacon at " + roundedMetres(beacon.position);
        const int signal = route_.stopTargetSignal[b];
        const double distance = beacon.distance;
        const double stopPoint = beacon.position + distance;
        const std::string toward =
            signal >= 0 ? "signal " + s_.signals[static_cast<std::size_t>(signal)].name
                        : "its stop point at " + roundedMetres(stopPoint);
        // Nothing further is checked, because a negative distance leaves no stretch to brake on.
        if (distance < 0.0) {
            add(Severity::Error, "stop-target-behind", beacon.where, beacon.position,
                at + " has distance " + numberText(distance) +
                    ": its stop point lies behind the beacon, so it gives no stop curve",
                "give the distance to the stop point ahead (or target = the signal's name)");
            return;
        }
        // The slowest aspect the target can report.
        double target = 1e9;
        int32_t slowest = targetAspects.front();
        for (int32_t aspect : targetAspects) {
            const double speed =
                isStop(learned, aspect) ? 0.0 : learned.speed[static_cast<std::size_t>(aspect)];
            if (speed < target) {
                target = speed;
                slowest = aspect;
            }
        }
        // With only stops in force there is no speed to brake from, and without a positive
        // Pdecelerate there is no curve; the settings pass has told the latter already.
        std::optional<double> v = lineSpeedAt(b);
        if (!v || !(pdecelerate_ > 0.0)) {
            return;
        }
        // A repeat of an earlier stop target for the same point: the train comes up to it on
        // the earlier one's curve, and the approach warning has come already.
        bool repeat = false;
        // A beacon at 1000 m with distance 600 and one at 1400 m with distance 200 both aim at
        // 1600 m, so the second is a repeat. Stop points up to 1 m apart count as the same. An
        // earlier beacon must lie strictly before this one; two at one position are left to
        // orderFindings.
        for (std::size_t earlier = 0; earlier < b; ++earlier) {
            const Beacon& e = s_.beacons[earlier];
            if (isPatternBeacon(e) &&
                decodeBeaconCode(e.optional).range->kind == BeaconKind::StopTarget && reported(e) &&
                e.position < beacon.position && e.distance >= 0.0 &&
                std::fabs(e.position + e.distance - stopPoint) <= 1.0) {
                // The speed on the curve at this beacon, from the distance left less the margin:
                // with distance 200 and Margin 10 it is worked out over 190 m. Once the margin is
                // used up, the curve stands at the target's speed.
                const double left = std::max(0.0, distance - margin_);
                const double curve =
                    std::sqrt(kSquaredSpeedPerMetre * pdecelerate_ * left + target * target);
                // Only a curve below the line speed makes this a repeat; above it the train is not
                // yet braking. The curve depends on this beacon's distance alone, so several
                // earlier beacons give the same speed as one.
                if (curve < *v) {
                    v = curve;
                    repeat = true;
                }
            }
        }
        // A repeat needs no brake build-up, since the brake is applied already, and its flag also
        // silences the finding on a late warning.
        distanceFindings(
            beacon, "stop-target", at + " towards " + toward, distance,
            stopTargetDistance(*v, target, pdecelerate_, margin_, repeat ? 0.0 : line_->buildUp()),
            *v, target, "aspect " + std::to_string(slowest), repeat);
        // A repeat finds the train braking on the earlier target's curve already.
        if (!repeat) {
            line_->approachFindings({&beacon, at + " towards " + toward, distance,
                                     stopPoint - margin_, *v, target, static_cast<double>(margin_)},
                                    findings_);
        }
        // The braking-distance warning compares aspect indexes.
        const Signal* section = sectionSignal(beacon.position);
        // Looks for an aspect in force whose index is not above the target's although the target
        // is slower. With aspect 2 at 45 in force and a target of aspect 3 at 25, 3 is not below 2
        // while 25 is below 45, so it is told. An aspect in force without a speed counts as
        // faster.
        if (section != nullptr) {
            for (int32_t current : aspectsOf(*section)) {
                if (isStop(learned, current) || slowest < current) {
                    continue;
                }
                const int32_t currentSpeed = learned.speed[static_cast<std::size_t>(current)];
                if (currentSpeed == 0 || target < currentSpeed) {
                    add(Severity::Warning, "no-braking-warning", beacon.where, beacon.position,
                        at + ": its aspect " + std::to_string(slowest) +
                            " is not lower than aspect " + std::to_string(current) +
                            " in force here although it is slower, so the braking-distance "
                            "warning for it never comes",
                        "give more restrictive aspects lower indexes");
                    // One finding for the beacon is enough, however many aspects in force it fits.
                    break;
                }
            }
        }
    }

    // Expects a beacon for which the route has a restriction, since the index from
    // restrictionOfBeacon is used as it is. Whether the restriction ever applies and ends is
    // checked first, then the distance to its start.
    void restrictionFindings(std::size_t b) {
        const Beacon& beacon = s_.beacons[b];
        const RouteRestriction& restriction =
            route_.restrictions[static_cast<std::size_t>(route_.restrictionOfBeacon[b])];
        const std::string at = "restriction beacon at " + roundedMetres(beacon.position) + " (" +
                               std::to_string(restriction.speed) + " km/h from " +
                               roundedMetres(restriction.start) + ")";
        // A restriction that is never cleared still applies from its start, so the check of the
        // braking distance below goes on for it.
        if (restriction.end == kNeverCleared) {
            add(harm(), "restriction-never-cleared", beacon.where, beacon.position,
                at + " is never cleared: the restriction holds to the end of the run",
                "place a clear beacon (-1) where the train's rear has left the restricted "
                "section");
        } else if (restriction.end < restriction.start) {
            // A clear beacon at the restriction's own beacon is told among the beacons at one
            // point; and a restriction that never applies needs no braking distance.
            if (restriction.end != beacon.position) {
                add(harm(), "beacon-order", beacon.where, beacon.position,
                    at + " is ended at " + roundedMetres(restriction.end) +
                        " before its point: the restriction never applies",
                    "move the beacon that ends it beyond " + roundedMetres(restriction.start));
            }
            return;
        }
        // Only the speed in force at the beacon can suffer from a mistyped entry here, as the
        // restriction carries its own speed. The findings on clearing above do not depend on
        // aspects and so are made before the diversion is set.
        if (const Signal* here = sectionSignal(beacon.position)) {
            tellUnderTypo(aspectsOf(*here));
        }
        const std::optional<double> v = lineSpeedAt(b);
        if (v && pdecelerate_ > 0.0) {
            // The curve of a restriction ends at its start without a margin, which is why the
            // margin handed on is 0 and the curve's end is the start itself.
            const double distance = restriction.start - beacon.position;
            distanceFindings(
                beacon, "restriction", at, distance,
                restrictionDistance(*v, restriction.speed, pdecelerate_, line_->buildUp()), *v,
                restriction.speed, "", false);
            line_->approachFindings({&beacon, at, distance, restriction.start, *v,
                                     static_cast<double>(restriction.speed), 0.0},
                                    findings_);
        }
        knockOnAspect_ = -1;
    }

    // Shared by stop targets and restrictions; kind forms the start of the rule's name. At most
    // one finding is made. With 520 m needed and 139 m more for the warning, a distance of 500 m
    // is too close, 600 m gives a late warning and 659 m passes.
    void distanceFindings(const Beacon& beacon, const std::string& kind, const std::string& at,
                          double distance, double needed, double v, double target,
                          const std::string& targetName, bool warned) {
        if (v <= target) {
            return;  // the train may pass the beacon at the target's speed already
        }
        const double withWarning = needed + warningDistance(v);
        // Half a metre either way is the rounding of the distances, not a misplacement.
        constexpr double kSlack = 0.5;
        const bool tooClose = distance + kSlack < needed;
        // Being too close takes precedence, and a repeat has had its warning from the earlier
        // beacon. A repeat can still be too close.
        const bool warningLate = !tooClose && distance + kSlack < withWarning && !warned;
        const std::string rule = kind + (tooClose ? "-too-close" : "-warning-late");
        const std::string from =
            "from " + describeSpeed(v) + " down to " +
            (targetName.empty() ? describeSpeed(target)
                                : targetName + " (" + describeSpeed(target) + ")");
        if (tooClose || warningLate) {
            // The index comes from the address, so beacon must refer to an element of the
            // scenario's own list; a copy would give a meaningless index. The new position is
            // measured back from the beacon's point, and add() attaches the move to the finding
            // made next.
            pendingMove_ = BeaconMove{static_cast<std::size_t>(&beacon - s_.beacons.data()),
                                      beacon.position + distance - beaconLead(needed, v, target)};
        }
        if (tooClose) {
            // The metres to move are rounded up, so that following the advice never leaves the
            // beacon short: 520.3 m needed with 500 m present gives 21 m.
            add(Severity::Error, rule.c_str(), beacon.where, beacon.position,
                at + " lies " + roundedMetres(distance) + " before its point; braking " + from +
                    " at Pdecelerate needs " + roundedMetres(needed) +
                    ": a train at that speed cannot come down in time, and the protection cannot "
                    "stop it whatever brake it applies",
                "move the beacon at least " + roundedMetres(std::ceil(needed - distance)) +
                    " back (to " + roundedMetres(withWarning) +
                    " before the point with the warning)");
        } else if (warningLate) {
            add(Severity::Warning, rule.c_str(), beacon.where, beacon.position,
                at + " lies " + roundedMetres(distance) + " before its point; braking " + from +
                    " needs " + roundedMetres(needed) + " and the approach warning " +
                    roundedMetres(warningDistance(v)) +
                    " more: the warning comes less than 5 s ahead",
                "move the beacon " + roundedMetres(std::ceil(withWarning - distance)) + " back");
        }
    }

    // Looks from the signals' side: aspects without a speed, stop signals that no beacon
    // announces, and changing signals whose last beacon lies far back. Signals at or behind the
    // start are checked for their aspects alone, as one behind the start can still be in force
    // there.
    void signalFindings() {
        for (std::size_t i = 0; i < s_.signals.size(); ++i) {
            const Signal& signal = s_.signals[i];
            const bool ahead = signal.position > s_.train.startPosition;
            const std::vector<int32_t> aspects = aspectsOf(signal);
            // Aspects with no speed.
            for (int32_t aspect : aspects) {
                // Uses the tables of the whole run, so an aspect taught by any entry on the run
                // counts as having a speed, even if that entry lies beyond the signal. Where a
                // mistyped entry explains the gap, the entry is told instead of the signal.
                if (aspect != 0 && !finalKnown_[static_cast<std::size_t>(aspect)] &&
                    typoOf_.count(aspect) != 0) {
                    typoFinding(aspect);
                } else if (aspect != 0 && !finalKnown_[static_cast<std::size_t>(aspect)]) {
                    add(harm(), "aspect-without-speed", signal.where, signal.position,
                        "signal " + signal.name + " shows aspect " + std::to_string(aspect) +
                            ", and no beacon gives aspect " + std::to_string(aspect) +
                            " a speed: no limit holds while it shows it",
                        "add an aspect entry " + std::to_string(aspect) +
                            "000 + speed near the start");
                }
            }
            if (!ahead) {
                continue;
            }
            const Learned final{finalSpeeds_, finalKnown_};
            // Aspect 0 makes a signal able to stop trains, and so does any aspect that the run's
            // entries teach speed 0.
            const bool canStop = std::any_of(aspects.begin(), aspects.end(),
                                             [&](int32_t a) { return isStop(final, a); });
            std::vector<double> beacons;  // its stop-target beacons
            // Collects by the signal that the route analysis assigned to each beacon. Beacons
            // outside the run are left out, since the train never passes them and they announce
            // nothing to it.
            for (std::size_t b = 0; b < s_.beacons.size(); ++b) {
                if (route_.stopTargetSignal[b] == static_cast<int>(i) && reported(s_.beacons[b])) {
                    beacons.push_back(s_.beacons[b].position);
                }
            }
            if (canStop && beacons.empty()) {
                add(Severity::Warning, "signal-without-stop-target", signal.where, signal.position,
                    "signal " + signal.name +
                        " can show a stop aspect, and no stop-target beacon is for it: the "
                        "protection does not brake towards it",
                    "give it a stop-target beacon (optional 1, signal = \"" + signal.name +
                        "\", target = \"" + signal.name + "\")");
            }
            // Only a signal that changes can clear after the train has passed its beacon. The test
            // for an empty list has to stand before max_element, whose result is dereferenced. The
            // last beacon decides, so one close repeat is enough.
            if (!signal.changes.empty() && !beacons.empty() &&
                signal.position - *std::max_element(beacons.begin(), beacons.end()) >
                    kRepeatWithin) {
                add(Severity::Note, "stop-target-not-repeated", signal.where, signal.position,
                    "signal " + signal.name +
                        " changes its aspect, and its last stop-target beacon lies " +
                        roundedMetres(signal.position -
                                      *std::max_element(beacons.begin(), beacons.end())) +
                        " before it: if it clears after a train passed that beacon, nothing "
                        "tells the protection",
                    "repeat the stop-target beacon a short way (within " +
                        roundedMetres(kRepeatWithin) + ") before " + signal.name);
            }
        }
    }

    // The one finding for a mistyped aspect entry, the first time a signal shows the aspect
    // it left with no speed: the entry, every signal that shows the aspect, and the findings
    // that follow from it.
    void typoFinding(int32_t aspect) {
        // Several signals may show the same aspect, and each of them leads here; insert reports
        // whether the aspect is new, so only the first call goes on.
        if (!typoTold_.insert(aspect).second) {
            return;
        }
        // The caller has checked that typoOf_ holds this aspect; at() would throw otherwise.
        const Beacon& entry = s_.beacons[typoOf_.at(aspect)];
        const BeaconCode code = decodeBeaconCode(entry.optional);
        std::vector<std::string> showing;
        for (const Signal& signal : s_.signals) {
            const std::vector<int32_t> shows = aspectsOf(signal);
            if (std::find(shows.begin(), shows.end(), aspect) != shows.end()) {
                showing.push_back(signal.name + " (line " + std::to_string(signal.where.line) +
                                  ")");
            }
        }
        std::string signals = showing.size() == 1 ? "signal " : "signals ";
        for (std::size_t i = 0; i < showing.size(); ++i) {
            // Joins the names as a sentence would: three of them become "A, B and C", two become
            // "A and B".
            signals += (i == 0 ? "" : i + 1 == showing.size() ? " and " : ", ") + showing[i];
        }
        // Worked out again rather than stored. It is empty when the pair was made only because one
        // entry and one aspect were left over; the advice then gives the form of the code instead
        // of a number.
        const std::string meant = intendedCode(entry.optional, aspect);
        std::string what =
            "aspect entry " + std::to_string(entry.optional) + " at " +
            roundedMetres(entry.position) + " gives aspect " + std::to_string(code.aspect) +
            " a speed, and no signal shows aspect " + std::to_string(code.aspect) + "; " + signals +
            (showing.size() == 1 ? " shows aspect " : " show aspect ") + std::to_string(aspect) +
            ", and no beacon gives it a speed, so no limit holds while it shows "
            "it: the entry is likely mistyped";
        // Complete at this point only because the beacon pass has ended. An aspect that caused no
        // further findings has no list, and the sentence is left out.
        const auto knockOn = knockOn_.find(aspect);
        if (knockOn != knockOn_.end()) {
            std::string list;
            for (const std::string& finding : knockOn->second) {
                list += (list.empty() ? "" : ", ") + finding;
            }
            what += "; this also gives " + list;
        }
        // The diversion is off during the signal pass, so this finding is recorded itself and not
        // filed under its own aspect.
        add(harm(), "aspect-entry-typo", entry.where, entry.position, what,
            meant.empty() ? "give aspect " + std::to_string(aspect) + " its speed in this entry (" +
                                std::to_string(aspect) + "000 + speed)"
                          : "write " + meant + " (aspect " + std::to_string(aspect) + ", " +
                                describeSpeed(decodeBeaconCode(std::stoi(meant)).speed) +
                                ") instead of " + std::to_string(entry.optional));
    }

    // Beacons at one point: a later one that replaces or clears an earlier one cancels it.
    void orderFindings() {
        const auto& beacons = s_.beacons;
        // Walks the beacons in groups of exactly equal position, first to last inclusive. This
        // needs them in route order, as equal positions must stand next to each other. A lone
        // beacon forms a group without pairs.
        for (std::size_t first = 0; first < beacons.size();) {
            std::size_t last = first;
            while (last + 1 < beacons.size() &&
                   beacons[last + 1].position == beacons[first].position) {
                ++last;
            }
            for (std::size_t a = first; a < last; ++a) {
                // Each beacon is told for the first later one that cancels it, then the search
                // stops. For two restrictions and a clear beacon at one point, the first is told
                // as replaced by the second, and the second as cleared by the third.
                for (std::size_t b = a + 1; b <= last; ++b) {
                    const char* how = cancels(beacons[a], beacons[b]);
                    if (how != nullptr) {
                        // Only a stop target or an aspect entry replaced by one of its kind
                        // leaves the line protected, by the later one.
                        const bool harmless = std::strcmp(how, "replaced") == 0 &&
                                              decodeBeaconCode(beacons[a].optional).range->kind !=
                                                  BeaconKind::RestrictionTarget;
                        add(harmless ? Severity::Warning : harm(), "beacon-order", beacons[a].where,
                            beacons[a].position,
                            "beacon at " + roundedMetres(beacons[a].position) + " (" +
                                beaconLabel(s_, beacons[a]) + ") is " + how +
                                " by the beacon after it at the same point, line " +
                                std::to_string(beacons[b].where.line),
                            "put them in the order they are to act, or remove one");
                        break;
                    }
                }
            }
            first = last + 1;
        }
    }

    // Returns how the later beacon cancels the earlier one, as the word used in the finding, or
    // null when both take effect. The order of the arguments matters: a clear beacon before a
    // restriction cancels nothing, while after it the restriction is cleared.
    static const char* cancels(const Beacon& earlier, const Beacon& later) {
        if (!isPatternBeacon(earlier) || !isPatternBeacon(later)) {
            return nullptr;
        }
        const BeaconCode a = decodeBeaconCode(earlier.optional);
        const BeaconCode b = decodeBeaconCode(later.optional);
        if (a.range->kind == BeaconKind::Ignored || b.range->kind == BeaconKind::Ignored) {
            return nullptr;
        }
        // Tested before the comparison of kinds, because switching off undoes whatever the earlier
        // beacon set. Two beacons that both switch off do not count as a conflict.
        if (b.range->kind == BeaconKind::SwitchOff && a.range->kind != BeaconKind::SwitchOff) {
            return "undone";
        }
        // Of these kinds the later beacon takes the place of the earlier. Aspect entries do so
        // only for the same aspect: 2045 followed by 2060 replaces, while 2045 followed by 4075
        // leaves both in force.
        if (a.range->kind == b.range->kind &&
            (a.range->kind == BeaconKind::StopTarget ||
             a.range->kind == BeaconKind::ImmediateZone ||
             a.range->kind == BeaconKind::RestrictionTarget ||
             (a.range->kind == BeaconKind::AspectEntry && a.aspect == b.aspect))) {
            return "replaced";
        }
        if (a.range->kind == BeaconKind::RestrictionTarget &&
            b.range->kind == BeaconKind::ClearRestriction) {
            return "cleared";
        }
        return nullptr;
    }

    // Both are references, so the scenario and the route must outlive this object. Addresses of
    // the scenario's beacons are also used to work out their indexes.
    const Scenario& s_;
    const RouteFeatures& route_;
    int32_t enabled_ = 0;
    int32_t maxSpeed_ = 0;
    int32_t margin_ = 0;
    double pdecelerate_ = 0.0;
    // Position of the first aspect entry on the run. The huge starting value lets min() take over
    // the first entry found and stands for no entry.
    double firstEntry_ = 1e300;
    // One snapshot for each beacon of the scenario, with the same index.
    std::vector<Learned> learnedAt_;
    // Optional only because it can be built no earlier than Pdecelerate is read; from the end of
    // the constructor it is set.
    std::optional<LineTruth> line_;
    // What is known after the last beacon of the run. The signal pass and the typo search use
    // these, while the checks at a beacon use its snapshot.
    std::array<int32_t, 256> finalSpeeds_{};
    std::array<bool, 256> finalKnown_{};
    std::vector<Finding> findings_;
    std::map<int32_t, std::size_t> typoOf_;  // aspect with no speed: the likely mistyped entry
    std::set<int32_t> typoTold_;
    std::map<int32_t, std::vector<std::string>> knockOn_;  // findings that follow from it
    std::optional<BeaconMove> pendingMove_;                // for the finding now made
    int32_t knockOnAspect_ = -1;                           // findings now made follow from it
};

}  // namespace

// Builds a fresh object for each call, so nothing carries over from one scenario to the next, and
// the references it holds are needed only during the call.
std::vector<Finding> placementFindings(const Scenario& scenario, const RouteFeatures& route) {
    return Placement(scenario, route).run();
}

}  // namespace velkor::sim
