/*
 * Condenses the results of all runs into findings and table rows. Assembly goes through the
 * signals, restrictions, line limits, beacons and vigilance trips in turn; for each it scans every
 * run, counts those affected, keeps the worst value with its run, and appends to the shared
 * report. assembleReport() puts the placement findings in first, lets Assembly add its own, then
 * applies the scenario's rule levels, sorts, counts and collects the worst runs. That order
 * matters: sorting and counting use the final severities, and the list of worst runs follows the
 * sorted findings.
 */
#include "sim/check/check_report.h"

#include <algorithm>
#include <cmath>

#include "sim/check/placement.h"
#include "sim/check/placement_rule.h"
#include "sim/scenario/beacon_label.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// The plural follows the total, not the count: "1 of 1 run", but "1 of 8 runs".
std::string runsText(std::size_t count, std::size_t total) {
    return std::to_string(count) + " of " + std::to_string(total) + " run" +
           (total == 1 ? "" : "s");
}

// Keeps the larger (or, with lower, the smaller) value, the earliest run among equals.
void keep(Worst& worst, double value, std::size_t run, bool lower = false) {
    // NaN stands for "nothing measured in this run", so it must neither replace a value nor claim
    // the run.
    if (std::isnan(value)) {
        return;
    }
    // A NaN already in worst means it is still empty, and the first real value is taken whatever
    // its size. The comparisons are strict, so a later run with an equal value does not displace
    // the earlier one.
    const bool better =
        std::isnan(worst.value) || (lower ? value < worst.value : value > worst.value);
    if (better) {
        worst = {value, run};
    }
}

// The protection was set to brake on overspeed in this run.
bool brakesOnOverspeed(const CheckPlan& plan, std::size_t run) {
    // Read per run, not once for the scenario, because the setting is looked up for the grid point
    // and may differ between runs.
    const int32_t mode = integerSetting(plan.scenario, plan.grid, run, "PEnabled");
    return mode == 1 || mode == 2;
}

// Fills one report from one set of results. It keeps only references, so plan, results and report
// must outlive it; the row and finding lists are appended to and never cleared.
class Assembly {
public:
    Assembly(const CheckPlan& plan, const std::vector<RunResult>& results, CheckReport& report)
        : plan_(plan), results_(results), report_(report) {}

    // The order here is the order of the table rows, and it also decides between findings of equal
    // severity and source line, since the later sort is stable.
    void run() {
        for (std::size_t s = 0; s < plan_.scenario.signals.size(); ++s) {
            signal(s);
        }
        for (std::size_t r = 0; r < plan_.route.restrictions.size(); ++r) {
            restriction(r);
        }
        for (std::size_t l = 0; l < plan_.scenario.lineLimits.size(); ++l) {
            lineLimit(l);
        }
        beaconsAtStand();
        vigilance();
    }

private:
    std::size_t total() const { return results_.size(); }

    // measured is false for findings whose run is merely the first one affected, not the one with
    // the largest or smallest value.
    void add(Severity severity, const char* rule, SourcePlace where, double position,
             std::string what, std::string fix, std::size_t runs, std::optional<std::size_t> worst,
             bool measured = true) {
        Finding finding{severity,       rule, where, position, std::move(what),
                        std::move(fix), runs, worst, measured, {}};
        report_.findings.push_back(std::move(finding));
    }

    // Scans all runs once for this signal, then writes up to two findings for passing it at aspect
    // 0, one for a stale target and up to two for brake applications. The row's overrun covers
    // every run that passed; the guarded and other overruns split the same runs, so that each
    // finding names the worst run of its own group.
    void signal(std::size_t s) {
        const Signal& signal = plan_.scenario.signals[s];
        SignalRow row;
        row.signal = s;
        std::size_t guarded = 0;  // passed at 0 with the protection on and set to brake
        Worst guardedOverrun;
        Worst otherOverrun;
        for (const RunResult& result : results_) {
            const SignalOutcome& o = result.signals[s];
            if (o.passedAtStop) {
                ++row.passedAtStop;
                keep(row.overrun, o.overrun, result.index);
                // Both conditions are needed for an error: a protection that is on but not set to
                // brake could not have stopped the train, so such a run goes with the unprotected
                // ones.
                if (o.protectionOn && brakesOnOverspeed(plan_, result.index)) {
                    ++guarded;
                    keep(guardedOverrun, o.overrun, result.index);
                } else {
                    keep(otherOverrun, o.overrun, result.index);
                }
            }
            // Taken from every run, not only those that passed at aspect 0; runs without a value
            // give NaN, which keep() skips.
            keep(row.shortestStand, o.shortestStand, result.index, true);
            row.emergencyBrakes += o.emergencyBrake ? 1 : 0;
            row.serviceBrakes += o.serviceBrake ? 1 : 0;
            // A number here is itself the sign that a stale target limited the train; NaN means
            // there was none.
            if (!std::isnan(o.staleLimit)) {
                ++row.staleTargets;
                keep(row.staleLimit, o.staleLimit, result.index, true);
            }
        }
        const std::string name = "signal " + signal.name;
        if (guarded > 0) {
            add(Severity::Error, "signal-passed-at-stop", signal.where, signal.position,
                name + " passed at aspect 0 in " + runsText(guarded, total()) +
                    " with the protection on, up to " + roundedMetres(guardedOverrun.value) +
                    " beyond it",
                "look at the worst run: a train that came too fast needs the stop-target beacon "
                "further back (see the placement findings); one that crept past at the 10 km/h "
                "floor needs the stop mark further short of " +
                    signal.name,
                guarded, guardedOverrun.run);
        }
        // The remainder is the unguarded share: with 5 runs passed and 3 of them guarded, the
        // error above counts 3 and this warning counts 2.
        if (row.passedAtStop > guarded) {
            add(Severity::Warning, "signal-passed-at-stop", signal.where, signal.position,
                name + " passed at aspect 0 in " + runsText(row.passedAtStop - guarded, total()) +
                    " while the protection was off or not set to brake (PEnabled), up to " +
                    roundedMetres(otherOverrun.value) + " beyond it",
                "switch the protection on before it (aspect entries) with PEnabled 1 or 2",
                row.passedAtStop - guarded, otherOverrun.run);
        }
        if (row.staleTargets > 0) {
            // The run is certain to be set: staleTargets rises only with a real staleLimit, and
            // keep() takes the first of those. The run number is used as an index, so results_
            // must be in run order.
            const RunResult& worst = results_[*row.staleLimit.run];
            const SignalOutcome& o = worst.signals[s];
            const std::string what =
                name + " showed another aspect than its stop target was taken at (aspect " +
                std::to_string(o.staleAspect) + ") in " + runsText(row.staleTargets, total()) +
                ", and the stale target went on limiting the train, down to " +
                roundedKmh(row.staleLimit.value) + " from " + roundedMetres(o.stalePosition);
            // The same event is a warning when a repeated beacon could cure it, and otherwise only
            // a note with no fix, which gives the distance from the last stop-target beacon to the
            // signal instead.
            if (repeatCanHelp(s)) {
                add(Severity::Warning, "stale-stop-target", signal.where, o.stalePosition, what,
                    "repeat the stop-target beacon a short way before " + signal.name +
                        ", where trains pass it after it clears",
                    row.staleTargets, row.staleLimit.run);
            } else {
                add(Severity::Note, "stale-stop-target", signal.where, o.stalePosition,
                    what + ": it changed after the train had passed its last stop-target beacon, " +
                        roundedMetres(signal.position - plan_.route.lastStopTarget[s]) +
                        " before it, and no placement tells the protection sooner",
                    "", row.staleTargets, row.staleLimit.run);
            }
        }
        runBrakes(
            name, signal.where, signal.position, row.emergencyBrakes, row.serviceBrakes,
            [s](const RunResult& r) { return r.signals[s].emergencyBrake; },
            [s](const RunResult& r) { return r.signals[s].serviceBrake; });
        // The row points to one run by urgency: the largest overrun if any run passed at aspect 0,
        // else the lowest stale limit, else the shortest stand. It stays empty when no run gave
        // any of them.
        row.worstRun = row.overrun.run      ? row.overrun.run
                       : row.staleLimit.run ? row.staleLimit.run
                                            : row.shortestStand.run;
        report_.signals.push_back(row);
    }

    // A repeat of the signal's stop target would set a stale target right: its last stop-target
    // beacon lies further before it than a repeat would, or a stop lies beyond that beacon, so
    // trains stand past it while the signal shows a stop.
    bool repeatCanHelp(std::size_t s) const {
        const double signalAt = plan_.scenario.signals[s].position;
        const double last = plan_.route.lastStopTarget[s];
        // Far enough back alone decides it; the stops matter only for a beacon already within
        // kRepeatWithin.
        if (signalAt - last > kRepeatWithin) {
            return true;
        }
        const auto& stops = plan_.scenario.driver.stops;
        // Both bounds are strict. With the last beacon at 1000 m and the signal at 1400 m, a stop
        // at 1380 m counts, while one at 1000 m or 1400 m does not.
        return std::any_of(stops.begin(), stops.end(), [&](const Stop& stop) {
            return stop.position > last && stop.position < signalAt;
        });
    }

    // Adds a note for each kind of brake that was applied in at least one run. The counts come
    // from the caller's row, and the two predicates serve to find a run to show, so they must test
    // the same flags that were counted.
    template <typename Emergency, typename Service>
    void runBrakes(const std::string& name, SourcePlace where, double position,
                   std::size_t emergency, std::size_t service, Emergency hadEmergency,
                   Service hadService) {
        // Brake applications have no size to rank by, so the earliest run that had one stands for
        // them all.
        const auto first = [this](auto had) -> std::optional<std::size_t> {
            for (const RunResult& result : results_) {
                if (had(result)) {
                    return result.index;
                }
            }
            return std::nullopt;
        };
        if (emergency > 0) {
            add(Severity::Note, "emergency-brake", where, position,
                "the protection applied the emergency brake for " + name + " in " +
                    runsText(emergency, total()),
                "", emergency, first(hadEmergency), false);
        }
        if (service > 0) {
            add(Severity::Note, "service-brake", where, position,
                "the protection applied the service brake for " + name + " in " +
                    runsText(service, total()),
                "", service, first(hadService), false);
        }
    }

    // Runs above a limit by more than its tolerance: with the protection on and set to
    // brake (guarded), or else.
    struct Overspeed {
        Worst excess;  // the highest above it in any run
        // guarded and other count runs and never share one, so their sum is the number of runs
        // over the tolerance.
        std::size_t guarded = 0;
        Worst guardedExcess;
        std::size_t other = 0;
        Worst otherExcess;
    };
    // Serves restrictions and line limits alike: outcomeOf picks the outcome out of a run's
    // result. A run over the tolerance goes into exactly one group, while excess takes in both
    // measures of every run, within the tolerance or not.
    template <typename Outcome>
    Overspeed overspeed(double tolerance, Outcome outcomeOf) const {
        Overspeed o;
        for (const RunResult& result : results_) {
            const RestrictionOutcome& x = outcomeOf(result);
            keep(o.excess, x.excessOn, result.index);
            keep(o.excess, x.excessOff, result.index);
            // A NaN excess compares false, so a run without a measure counts as not over.
            const bool overOn = x.excessOn > tolerance;
            const bool overOff = x.excessOff > tolerance;
            // The excess with the protection on decides first. With a tolerance of 2, an excess of
            // 3 with it on and 6 with it off, a run set to brake counts as guarded with 3; the 6
            // then shows only in o.excess.
            if (overOn && brakesOnOverspeed(plan_, result.index)) {
                ++o.guarded;
                keep(o.guardedExcess, x.excessOn, result.index);
            } else if (overOn || overOff) {
                ++o.other;
                // The value -1e9 drops out the side that is within the tolerance. With a tolerance
                // of 2, 1.5 on and 6 off, the comparison is between -1e9 and 6, and 6 is kept. At
                // least one side is real, as the branch requires it.
                keep(o.otherExcess,
                     std::max(overOn ? x.excessOn : -1e9, overOff ? x.excessOff : -1e9),
                     result.index);
            }
        }
        return o;
    }

    // Writes an error for the guarded runs and a warning for the others, each with its own count
    // and worst run. One limit can give both. The caller's fix goes only with the error; the
    // warning's advice is to have the protection on.
    void exceeded(const char* rule, const std::string& name, double tolerance, SourcePlace where,
                  double position, const Overspeed& o, const std::string& fix) {
        const std::string within = " (tolerance " + roundedKmh(tolerance) + ")";
        if (o.guarded > 0) {
            add(Severity::Error, rule, where, position,
                name + " exceeded by up to " + roundedKmh(o.guardedExcess.value) + within + " in " +
                    runsText(o.guarded, total()) + " with the protection on",
                fix, o.guarded, o.guardedExcess.run);
        }
        if (o.other > 0) {
            add(Severity::Warning, rule, where, position,
                name + " exceeded by up to " + roundedKmh(o.otherExcess.value) + within + " in " +
                    runsText(o.other, total()) +
                    " while the protection was off or not set to brake (PEnabled)",
                "switch the protection on before it with PEnabled 1 or 2", o.other,
                o.otherExcess.run);
        }
    }

    void restriction(std::size_t r) {
        const RouteRestriction& restriction = plan_.route.restrictions[r];
        const Beacon& beacon = plan_.scenario.beacons[restriction.beacon];
        RestrictionRow row;
        row.restriction = r;
        // The lambda returns a reference into the run's result, which spares a copy of the outcome
        // for each run.
        const Overspeed o = overspeed(
            restriction.tolerance, [r](const RunResult& x) -> auto& { return x.restrictions[r]; });
        for (const RunResult& result : results_) {
            row.emergencyBrakes += result.restrictions[r].emergencyBrake ? 1 : 0;
            row.serviceBrakes += result.restrictions[r].serviceBrake ? 1 : 0;
        }
        row.excess = o.excess;
        row.overTolerance = o.guarded + o.other;
        const std::string name = "restriction to " + std::to_string(restriction.speed) +
                                 " km/h from " + roundedMetres(restriction.start);
        // The finding carries the beacon's line in the scenario, where the cure is to be made, but
        // the restriction's starting point as its position.
        exceeded("restriction-exceeded", name, restriction.tolerance, beacon.where,
                 restriction.start, o,
                 "place its beacon further back (see the placement findings)");
        runBrakes(
            name, beacon.where, restriction.start, row.emergencyBrakes, row.serviceBrakes,
            [r](const RunResult& x) { return x.restrictions[r].emergencyBrake; },
            [r](const RunResult& x) { return x.restrictions[r].serviceBrake; });
        report_.restrictions.push_back(row);
    }

    // The line's own limit, held by the whole train.
    void lineLimit(std::size_t l) {
        const LineLimit& limit = plan_.scenario.lineLimits[l];
        // Line limits have no tolerance of their own; they share the one in the check settings.
        const double tolerance = plan_.scenario.check.restrictionTolerance;
        const Overspeed o = overspeed(
            tolerance, [l](const RunResult& x) -> auto& { return x.lineLimits[l]; });
        LineLimitRow row;
        row.limit = l;
        row.excess = o.excess;
        row.overTolerance = o.guarded + o.other;
        exceeded("line-limit-exceeded",
                 "the line's limit of " + roundedKmh(limit.speed) + " from " +
                     roundedMetres(limit.from) + " to " + roundedMetres(limit.to),
                 tolerance, limit.where, limit.from, o,
                 "announce it with a restriction beacon far enough ahead, cleared where the "
                 "train's rear has left it (see the placement findings)");
        report_.lineLimits.push_back(row);
    }

    // Goes beacon by beacon, so that each gives at most one finding however many runs stood on it.
    void beaconsAtStand() {
        const auto& beacons = plan_.scenario.beacons;
        for (std::size_t b = 0; b < beacons.size(); ++b) {
            std::size_t runs = 0;
            std::optional<std::size_t> first;
            for (const RunResult& result : results_) {
                const auto& at = result.beaconsAtStand;
                // A search rather than a count: a run that lists the beacon more than once still
                // counts as one run.
                if (std::find(at.begin(), at.end(), b) != at.end()) {
                    ++runs;
                    // Keeps the first run found; later ones only raise the count.
                    first = first ? first : std::optional<std::size_t>(result.index);
                }
            }
            if (runs == 0) {
                continue;
            }
            add(Severity::Warning, "beacon-at-stand", beacons[b].where, beacons[b].position,
                "beacon at " + roundedMetres(beacons[b].position) + " (" +
                    beaconLabel(plan_.scenario, beacons[b]) + ") was passed at a stand in " +
                    runsText(runs, total()) +
                    ", and did nothing: its kind acts only while the "
                    "train moves",
                "move it where trains do not stand", runs, first, false);
        }
    }

    void vigilance() {
        std::size_t runs = 0;
        std::optional<std::size_t> first;
        for (const RunResult& result : results_) {
            if (result.vigilanceTrips > 0) {
                ++runs;
                first = first ? first : std::optional<std::size_t>(result.index);
            }
        }
        if (runs > 0) {
            // A trip belongs to no place on the route. The empty SourcePlace and the NaN position
            // say so, and the chart draws no marker for a NaN position.
            add(Severity::Note, "vigilance-trip", SourcePlace{}, NAN,
                "the vigilance device tripped and applied the emergency brake in " +
                    runsText(runs, total()),
                "", runs, first, false);
        }
    }

    const CheckPlan& plan_;
    const std::vector<RunResult>& results_;
    CheckReport& report_;
};

}  // namespace

// Takes the placement findings by value and moves them to the front of the list, so they precede
// the findings from the runs wherever severity and source line are equal.
CheckReport assembleReport(const CheckPlan& plan, std::vector<Finding> placement,
                           const std::vector<RunResult>& results) {
    CheckReport report;
    report.scenarioName = plan.scenario.sourceName;
    report.title = plan.scenario.title;
    report.runs = results.size();
    report.findings = std::move(placement);
    Assembly(plan, results, report).run();
    // The [check] table's errors and warnings lists raise or lower a rule.
    for (Finding& finding : report.findings) {
        // There is no break, so when a rule is listed more than once the last entry wins. A level
        // can make a note into a warning or an error, but cannot make anything a note.
        for (const RuleLevel& level : plan.scenario.check.levels) {
            if (level.rule == finding.rule) {
                finding.severity = level.error ? Severity::Error : Severity::Warning;
            }
        }
    }
    // Relies on Severity being declared from Error down to Note. Within a severity the findings
    // follow the scenario's lines, and those on one line keep the order they were added in.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) {
                         if (a.severity != b.severity) {
                             return a.severity < b.severity;
                         }
                         return a.where.line < b.where.line;
                     });
    // Adds a run once, at its first mention. Position in worstRuns matters later: it sets the
    // order in which the runs are repeated and the colour each gets in the chart.
    const auto name = [&report](std::optional<std::size_t> run) {
        if (run && std::find(report.worstRuns.begin(), report.worstRuns.end(), *run) ==
                       report.worstRuns.end()) {
            report.worstRuns.push_back(*run);
        }
    };
    // Counted after the rule levels are applied, so that exitCode() follows the final severities.
    for (const Finding& finding : report.findings) {
        (finding.severity == Severity::Error     ? report.errors
         : finding.severity == Severity::Warning ? report.warnings
                                                 : report.notes)++;
        name(finding.worstRun);
    }
    // The rows come after the findings and add runs that no finding named, such as the one that
    // stood closest to a signal without passing it.
    for (const SignalRow& row : report.signals) {
        name(row.overrun.run);
        name(row.shortestStand.run);
        name(row.staleLimit.run);
        name(row.worstRun);
    }
    for (const RestrictionRow& row : report.restrictions) {
        name(row.excess.run);
    }
    for (const LineLimitRow& row : report.lineLimits) {
        name(row.excess.run);
    }
    return report;
}

}  // namespace velkor::sim
