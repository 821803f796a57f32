/*
 * Reads a scenario's [check] table into a CheckSpec and makes sure that the grid of runs it
 * describes can be run. Each list is read on its own first, with its range and duplicates checked;
 * the axes are then applied to the scenario's train, driver and signals, and finally the runs are
 * counted against kMostRuns. The scenario's own parts must therefore be filled in before the table
 * is read. A scenario without the table keeps the built-in lists unchecked here, and a separate
 * function reports whether those fit it.
 */
#include "sim/scenario/check_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "pattern/beacon_codes.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "sim/scenario/check_rules.h"
#include "sim/scenario/scenario.h"
#include "sim/text/clock_text.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// A list of numbers, each within its limits, none twice.
std::vector<double> numberList(const Fields& f, std::string_view key, std::vector<double> fallback,
                               double lowest, double highest, const std::string& meaning) {
    // A missing key keeps the fallback, but a list that is given must hold something. That is what
    // lets largest() dereference its result and keeps an axis from multiplying the runs by zero.
    const toml::node* node = f.find(key);
    if (node == nullptr) {
        return fallback;
    }
    const auto* array = node->as_array();
    if (array == nullptr || array->empty()) {
        // The loop below dereferences array, so this relies on fail not returning.
        f.fail(key, "must be a list of numbers, such as [1, 2]");
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < array->size(); ++i) {
        // Items are counted from 1 in messages: the second value of late_by is named late_by[2].
        const std::string itemKey = std::string(key) + "[" + std::to_string(i + 1) + "]";
        const toml::node& item = *array->get(i);
        const double value = f.realOf(itemKey, item);
        if (value < lowest || value > highest) {
            f.source().fail(item.source(), f.keyPath(itemKey),
                            numberText(value) + " " + meaning + ": give " + numberText(lowest) +
                                " to " + numberText(highest));
        }
        // Compared as doubles, so 10 and 10.0 count as the same value. A repeat would only add
        // identical runs to the grid.
        if (std::find(values.begin(), values.end(), value) != values.end()) {
            f.source().fail(item.source(), f.keyPath(itemKey),
                            numberText(value) + " is in the list twice");
        }
        values.push_back(value);
    }
    return values;
}

// The largest value of a list (the lists are never empty).
double largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Compares by name, since spec.drivers holds the kinds as the names the table uses for them.
bool drives(const CheckSpec& spec, DriverKind kind) {
    const std::string name = driverKindRow(kind).name;
    return std::find(spec.drivers.begin(), spec.drivers.end(), name) != spec.drivers.end();
}

// The largest value an axis may take, rounded down to a tenth so that it may be given as
// it reads.
std::string atMost(double value) {
    // Rounding to the nearest tenth could suggest a value that fails the same check again: a limit
    // of 66.67 must read 66.6, not 66.7.
    return numberText(std::floor(value * 10.0) / 10.0);
}

// An axis of the grid whose runs no scenario could hold, and why.
struct AxisBeyond {
    // The key as the [check] table spells it, so that a caller can point its message at that
    // entry.
    std::string_view key;
    // Ends with the largest value allowed, which lets builtInGridBeyondTheFormat append where to
    // give it.
    std::string what;
};

// Each run of the grid is a train and a driver that a scenario could give: an axis applied
// to the scenario's own values stays within what the scenario format allows, so that every
// run can be written as a scenario of its own (--record-worst) and run again with
// velkor-sim run. The first axis that does not, with the largest value it may have.

std::optional<AxisBeyond> axisBeyondTheFormat(const CheckSpec& spec, const Scenario& s) {
    const TrainSpec& train = s.train;
    // The emergency brake need not be the strongest, so every service notch is compared too. With
    // an emergency deceleration of 4, a strongest notch of 3.5 and 120 % as the largest share, the
    // value tested is 4.8 km/h per second.
    double hardestBrake = train.emergencyDeceleration;
    for (double deceleration : train.brakeDeceleration) {
        hardestBrake = std::max(hardestBrake, deceleration);
    }
    if (hardestBrake * largest(spec.trainBraking) / 100.0 > kHighestAcceleration) {
        return AxisBeyond{"train_braking",
                          numberText(largest(spec.trainBraking)) + " % of the train's " +
                              numberText(hardestBrake) +
                              " km/h per second is more than any train has: " + "give at most " +
                              atMost(kHighestAcceleration / hardestBrake * 100.0) + " %"};
    }
    // This axis holds factors, not percentages, so nothing is divided by 100. A train with no
    // build-up time gives a product of 0 and passes, which keeps the division in the message away
    // from zero.
    if (train.brakeBuildUp * largest(spec.brakeBuildUp) > kSlowestResponse) {
        return AxisBeyond{
            "brake_build_up",
            numberText(largest(spec.brakeBuildUp)) + " times the train's brake build-up of " +
                numberText(train.brakeBuildUp) + " s is slower than any train's brakes: " +
                "give at most " + atMost(kSlowestResponse / train.brakeBuildUp)};
    }
    if (train.startSpeed * largest(spec.startSpeed) / 100.0 > kHighestSpeed) {
        return AxisBeyond{"start_speed",
                          numberText(largest(spec.startSpeed)) + " % of the start speed " +
                              numberText(train.startSpeed) +
                              " km/h is faster than any train: give at most " +
                              atMost(kHighestSpeed / train.startSpeed * 100.0) + " %"};
    }
    // The two careless axes shape the runs of this driver kind only, so they can't put a grid
    // beyond the format when the kind isn't listed. late_by has no test here, because numberList
    // already holds it to kLongestLateBy whatever the scenario says.
    if (drives(spec, DriverKind::Careless)) {
        const DriverSpec& d = s.driver;
        // The margin is added to each planned speed, so the fastest target decides. With targets
        // of 45 and 110 km/h and a margin of 40, the speed tested is 150 km/h.
        double fastest = 0.0;
        for (const SpeedTarget& target : d.speeds) {
            fastest = std::max(fastest, target.speed);
        }
        if (fastest + largest(spec.carelessOver) > kHighestSpeed) {
            return AxisBeyond{"careless_over", numberText(largest(spec.carelessOver)) +
                                                   " km/h above the planned " +
                                                   numberText(fastest) +
                                                   " km/h is faster than any train: give at most " +
                                                   atMost(kHighestSpeed - fastest) + " km/h"};
        }
        // The plan's braking can be changed on the way, by a scheduled action or by one at a stop.
        // All of them are searched, because the factor applies to whichever braking is in force;
        // actions that leave braking unset are skipped.
        double hardestPlan = d.braking;
        const auto plan = [&hardestPlan](const std::optional<double>& braking) {
            if (braking) {
                hardestPlan = std::max(hardestPlan, *braking);
            }
        };
        for (const ScheduledAction& action : d.actions) {
            plan(action.action.braking);
        }
        for (const Stop& stop : d.stops) {
            for (const TimedAction& action : stop.actions) {
                plan(action.action.braking);
            }
        }
        if (hardestPlan * largest(spec.carelessBraking) > kHighestAcceleration) {
            return AxisBeyond{"careless_braking",
                              numberText(largest(spec.carelessBraking)) +
                                  " times the planned braking of " + numberText(hardestPlan) +
                                  " km/h per second is more than any train has: give at most " +
                                  atMost(kHighestAcceleration / hardestPlan)};
        }
    }
    // Starting from the start time makes the difference below 0 when no signal changes by the
    // clock, or when such changes all lie before the start. Changes with another kind of trigger
    // have no time to compare and are left out.
    int32_t latestChange = train.startTime;
    for (const Signal& signal : s.signals) {
        for (const AspectChange& change : signal.changes) {
            if (change.trigger.kind == Trigger::Kind::Time) {
                latestChange = std::max(latestChange, change.trigger.time);
            }
        }
    }
    const double latestShift = largest(spec.signalShift);
    // Clock times are in milliseconds and shifts in seconds, hence the factor 1000. A change 11 h
    // 55 min after the start leaves 300 s of the 12 hours, so a shift of 600 s is refused with
    // "give at most 300 s". Only the largest shift matters, as smaller ones end earlier.
    if (latestChange - train.startTime + latestShift * 1000.0 > kLongestRun) {
        return AxisBeyond{"signal_shift",
                          numberText(latestShift) + " s moves the aspect change at " +
                              clockText(latestChange % kMillisecondsPerDay, false) +
                              " past the 12 hours a run lasts: give at most " +
                              atMost((kLongestRun - (latestChange - train.startTime)) / 1000.0) +
                              " s"};
    }
    return std::nullopt;
}

std::vector<std::string> driverList(const Fields& f) {
    const toml::node* node = f.find("drivers");
    if (node == nullptr) {
        // A fresh CheckSpec supplies the default, so the list of kinds is defined in one place.
        return CheckSpec{}.drivers;
    }
    const auto* array = node->as_array();
    if (array == nullptr || array->empty()) {
        f.fail("drivers", "must be a list of driver kinds, such as [\"own\", \"late\"]");
    }
    std::vector<std::string> drivers;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::node& item = *array->get(i);
        const std::string itemKey = f.itemPath("drivers", i);
        const auto* text = item.as_string();
        if (text == nullptr) {
            f.source().fail(item.source(), itemKey, "must be a driver kind in quotes");
        }
        const std::string name = text->get();
        // Names are checked here so that runsAskedFor finds a table row for each of them and can
        // count its axis.
        if (driverKindNamed(name) == nullptr) {
            f.source().fail(item.source(), itemKey,
                            "\"" + name + "\" is no driver kind: give " + driverKindNames());
        }
        // A kind named twice would have all its runs counted twice.
        if (std::find(drivers.begin(), drivers.end(), name) != drivers.end()) {
            f.source().fail(item.source(), itemKey, "\"" + name + "\" is in the list twice");
        }
        drivers.push_back(name);
    }
    return drivers;
}

// Gives one part of a variant's label, such as "PEnabled 2". Any kind other than Real is printed
// from the integer field, so text settings must not get here.
std::string settingText(const SettingKey& row, const SettingValue& value) {
    return std::string(row.key) + " " +
           (row.kind == SettingKind::Real ? numberText(value.real) : std::to_string(value.integer));
}

// Builds one variant for each table in the list, and at least one in every case, because the
// number of variants is a factor of the run count. An empty table {} stands for the scenario's own
// settings, with no label and no overrides.
std::vector<SettingsVariant> settingsVariants(const Fields& f) {
    const auto tables = f.tables("settings");
    if (tables.empty()) {
        // No tables can mean that the key is absent, which gives the single default variant, or
        // that it holds something else or nothing, which is an error.
        if (f.has("settings")) {
            f.fail("settings", "must hold at least one table of settings, such as [{}]");
        }
        return {SettingsVariant{}};
    }
    // The loop below reads a setting either as an integer or as a real, so text settings are left
    // out of the names a variant is opened with.
    std::vector<std::string_view> names;
    for (const SettingKey& row : kSettingKeys) {
        if (row.kind != SettingKind::Text) {
            names.push_back(row.key);
        }
    }
    std::vector<SettingsVariant> variants;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Fields s(f.source(), *tables[i], f.itemPath("settings", i), names);
        SettingsVariant variant;
        // Goes through kSettingKeys rather than the table, so labels and overrides follow that
        // order however the scenario's author wrote the keys.
        for (const SettingKey& row : kSettingKeys) {
            if (!s.has(row.key)) {
                continue;
            }
            // Both numbers start at 0 and only the one that fits the row's kind is filled in;
            // readers must choose by kind, as settingText does.
            SettingValue value{row.key, 0, 0.0, placeOf(*s.find(row.key))};
            if (row.kind == SettingKind::Integer) {
                value.integer = s.integer(row.key);
            } else {
                value.real = s.real(row.key);
            }
            variant.label += (variant.label.empty() ? "" : ", ") + settingText(row, value);
            variant.overrides.push_back(value);
        }
        variants.push_back(std::move(variant));
    }
    return variants;
}

// Where each restriction of the route starts: the restriction beacon plus its metres.
std::vector<double> restrictionPoints(const Scenario& scenario) {
    // A beacon at 1200 m whose code says 300 m ahead gives the point 1500. Two beacons that
    // announce the same restriction put its point in twice.
    std::vector<double> points;
    for (const Beacon& beacon : scenario.beacons) {
        const BeaconCode code = decodeBeaconCode(beacon.optional);
        if (beacon.type == kPatternBeaconType &&
            code.range->kind == BeaconKind::RestrictionTarget) {
            points.push_back(beacon.position + code.metresAhead);
        }
    }
    return points;
}

// Reads the [check] table's restriction entries, tying each to a restriction the beacons announce.
// The scenario's beacons must be read already, or every position would be refused.
std::vector<RestrictionTolerance> tolerances(const Fields& f, const Scenario& scenario) {
    std::vector<RestrictionTolerance> result;
    const auto tables = f.tables("restriction");
    const std::vector<double> points = restrictionPoints(scenario);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Fields r(f.source(), *tables[i], f.itemPath("restriction", i),
                       {"position", "tolerance"});
        RestrictionTolerance tolerance;
        tolerance.where = placeOf(*tables[i]);
        tolerance.position = r.real("position");
        tolerance.tolerance = r.real("tolerance");
        if (tolerance.tolerance < 0.0 || tolerance.tolerance > 100.0) {
            r.fail("tolerance",
                   numberText(tolerance.tolerance) + " km/h is no tolerance: give 0 to 100 km/h");
        }
        // The match is exact: for a restriction that starts at 1500 m, 1499.9 is refused. The
        // message lists the known points so that the right one can be copied.
        if (std::find(points.begin(), points.end(), tolerance.position) == points.end()) {
            std::string known;
            for (double point : points) {
                known += (known.empty() ? "" : ", ") + numberText(point) + " m";
            }
            r.fail("position", "no restriction starts at " + numberText(tolerance.position) +
                                   " m (a restriction beacon's position plus its metres)" +
                                   (known.empty() ? ": the route has none"
                                                  : "; restrictions start at " + known));
        }
        // One restriction can have only one tolerance, so there is no question of which entry
        // wins.
        for (const RestrictionTolerance& other : result) {
            if (other.position == tolerance.position) {
                r.fail("position", "a second tolerance for the restriction at " +
                                       numberText(tolerance.position) + " m");
            }
        }
        result.push_back(tolerance);
    }
    return result;
}

// The rules the `errors` or `warnings` list names, each a known rule, none in both lists.
void ruleLevels(const Fields& f, std::string_view key, bool error, std::vector<RuleLevel>& levels) {
    // Unlike the axes, this list may be empty: it only adjusts levels and adds no factor to the
    // grid.
    const toml::node* node = f.find(key);
    if (node == nullptr) {
        return;
    }
    const auto* array = node->as_array();
    if (array == nullptr) {
        f.fail(key, "must be a list of rule names, such as [\"stop-target-not-repeated\"]");
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::node& item = *array->get(i);
        const std::string itemKey = f.itemPath(key, i);
        const auto* text = item.as_string();
        if (text == nullptr) {
            f.source().fail(item.source(), itemKey, "must be a rule name in quotes");
        }
        const std::string name = text->get();
        if (!isCheckRuleName(name)) {
            f.source().fail(item.source(), itemKey,
                            "\"" + name +
                                "\" is no rule of the check (the manual's section 8 "
                                "lists them)");
        }
        // levels is shared by the calls for both lists, so this finds a repeat within one list as
        // well as a rule that was already named in the other.
        for (const RuleLevel& other : levels) {
            if (other.rule == name) {
                f.source().fail(item.source(), itemKey,
                                "\"" + name + "\" is named twice in errors and warnings");
            }
        }
        levels.push_back(RuleLevel{name, error, placeOf(item)});
    }
}

}  // namespace

// Adds up the variations of each driver kind, then multiplies by the axes every kind shares. With
// the built-in lists, a kind on the OverAndBraking axis has 3 x 2 = 6 variations, and 6 x 3 x 3 x
// 3 x 1 = 162 runs. The brake build-up axis isn't included, as it depends on the train;
// readCheckTable multiplies by it.
std::size_t runsAskedFor(const CheckSpec& spec) {
    std::size_t drivers = 0;
    for (const std::string& name : spec.drivers) {
        const DriverKindRow* kind = driverKindNamed(name);
        // A name without a row counts as one driver with no axis.
        switch (kind != nullptr ? kind->axis : DriverAxis::None) {
            case DriverAxis::None:
                drivers += 1;
                break;
            case DriverAxis::OverAndBraking:
                drivers += spec.carelessOver.size() * spec.carelessBraking.size();
                break;
            case DriverAxis::LateBy:
                drivers += spec.lateBy.size();
                break;
        }
    }
    return drivers * spec.trainBraking.size() * spec.startSpeed.size() * spec.signalShift.size() *
           spec.settings.size();
}

CheckSpec readCheckTable(const Fields& top, const Scenario& scenario) {
    CheckSpec spec;
    // Returns the defaults with given still false, which is how builtInGridBeyondTheFormat knows
    // that the axes were not compared with the scenario.
    if (!top.has("check")) {
        return spec;
    }
    const Fields f(top.source(), top.table("check"), "check",
                   {"drivers", "careless_over", "careless_braking", "late_by", "train_braking",
                    "start_speed", "signal_shift", "settings", "restriction_tolerance",
                    "restriction", "brake_build_up", "errors", "warnings"});
    spec.given = true;
    spec.where = placeOf(f.node());
    spec.drivers = driverList(f);
    // Each axis passes its current value as the fallback, so a key left out keeps the built-in
    // list.
    spec.carelessOver = numberList(f, "careless_over", spec.carelessOver, 1, kMostOverKept,
                                   "km/h is no speed to keep above the planned speeds");
    spec.carelessBraking = numberList(f, "careless_braking", spec.carelessBraking, 0.1, 10,
                                      "is no factor for the planned braking");
    spec.lateBy =
        numberList(f, "late_by", spec.lateBy, 0.1, kLongestLateBy, "s is no delay before braking");
    spec.trainBraking = numberList(f, "train_braking", spec.trainBraking, 10, 300,
                                   "% is no share of the train's braking");
    spec.brakeBuildUp = numberList(f, "brake_build_up", spec.brakeBuildUp, 0.1, 10,
                                   "is no factor for the train's brake build-up");
    spec.startSpeed =
        numberList(f, "start_speed", spec.startSpeed, 0, 300, "% is no share of the start speed");
    // The lower limit is negative because aspects may also change earlier than the scenario says.
    spec.signalShift = numberList(f, "signal_shift", spec.signalShift, -kLargestSignalShift,
                                  kLargestSignalShift, "s is no shift of the aspect changes");
    // Needs the drivers and all the number lists read first. Built-in lists that the table left
    // alone are tested too, so the key named may be one that the table doesn't hold.
    if (const auto beyond = axisBeyondTheFormat(spec, scenario)) {
        f.fail(beyond->key, beyond->what);
    }
    spec.settings = settingsVariants(f);
    spec.restrictionTolerance = f.real("restriction_tolerance", spec.restrictionTolerance);
    if (spec.restrictionTolerance < 0.0 || spec.restrictionTolerance > 100.0) {
        f.fail("restriction_tolerance",
               numberText(spec.restrictionTolerance) + " km/h is no tolerance: give 0 to 100 km/h");
    }
    spec.tolerances = tolerances(f, scenario);
    // Errors are read before warnings, so a rule named in both is reported at its place in the
    // warnings list.
    ruleLevels(f, "errors", true, spec.levels);
    ruleLevels(f, "warnings", false, spec.levels);
    // A factor on a build-up time of 0 changes nothing, so such a train gets no extra runs from
    // this axis. Otherwise the 162 runs of the example at runsAskedFor become 324 with the two
    // built-in factors.
    const std::size_t runs =
        runsAskedFor(spec) * (scenario.train.brakeBuildUp > 0.0 ? spec.brakeBuildUp.size() : 1);
    if (runs == 0) {
        f.fail("drivers", "the grid has no runs");
    }
    if (runs > kMostRuns) {
        top.fail("check", "the grid asks for " + std::to_string(runs) + " runs; at most " +
                              std::to_string(kMostRuns) + ": shorten its lists");
    }
    return spec;
}

// Returns a message instead of failing, and an empty string when there is nothing to report. A
// given table was already tested by readCheckTable, so only the built-in lists are compared here.
// scenario.check must be set before the call.
std::string builtInGridBeyondTheFormat(const Scenario& scenario, const std::string& sourceName) {
    if (scenario.check.given) {
        return {};
    }
    const auto beyond = axisBeyondTheFormat(scenario.check, scenario);
    if (!beyond) {
        return {};
    }
    return sourceName + ": the built-in grid's " + std::string(beyond->key) + ": " + beyond->what +
           " in a [check] table";
}

}  // namespace velkor::sim
