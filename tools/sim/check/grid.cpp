/*
 * Turns a scenario's check spec into a grid of runs, and an index of that grid back into a full
 * scenario or a line of words. buildGrid settles the axes once; after that Grid::point splits an
 * index into one position per axis. scenarioAt, describeRun and integerSetting go through it, so
 * one index means the same run in each of them. An index holds only for the grid it was counted in
 * and must be below size(). No state is kept between calls, and scenarioAt edits a copy of its
 * base.
 */
#include "sim/check/grid.h"

#include <algorithm>
#include <cmath>

#include "sim/text/number_text.h"

namespace velkor::sim {

namespace {

// One change on one signal is enough. A scenario without signals gives false, and buildGrid then
// drops the shift axis.
bool anyAspectChanges(const Scenario& scenario) {
    return std::any_of(scenario.signals.begin(), scenario.signals.end(),
                       [](const Signal& signal) { return !signal.changes.empty(); });
}

// An override of a key the scenario has replaces it in place; a new key goes to the end. The
// search runs over the growing copy, so of two overrides with one key the later wins.
std::vector<SettingValue> settingsOf(const Scenario& scenario, const SettingsVariant& variant) {
    std::vector<SettingValue> values = scenario.settings;
    for (const SettingValue& override : variant.overrides) {
        if (const SettingValue* value = findSetting(values, override.key)) {
            // The pointer found is const, so its distance from the first element gives the index
            // to write through.
            values[static_cast<std::size_t>(value - values.data())] = override;
        } else {
            values.push_back(override);
        }
    }
    return values;
}

std::string percent(double value) {
    return numberText(value) + " %";
}

}  // namespace

// The product of the axis lengths: 3 drivers and 2 train brakings with one value on the other axes
// make 6 runs. One empty axis makes it 0.
std::size_t Grid::size() const {
    return drivers.size() * trainBraking.size() * brakeBuildUp.size() * startSpeed.size() *
           signalShift.size() * settings.size();
}

// Reads the index as a number whose digits are the axes: the remainder by an axis's length is its
// position, the quotient goes on to the next. With 3 drivers and 2 train brakings, index 4 gives
// driver 1, then 4 / 3 = 1 gives train braking 1. The lengths are divisors, so none of these axes
// may be empty.
GridPoint Grid::point(std::size_t index) const {
    GridPoint p;
    p.driver = index % drivers.size();
    index /= drivers.size();
    p.trainBraking = index % trainBraking.size();
    index /= trainBraking.size();
    p.brakeBuildUp = index % brakeBuildUp.size();
    index /= brakeBuildUp.size();
    p.startSpeed = index % startSpeed.size();
    index /= startSpeed.size();
    p.signalShift = index % signalShift.size();
    index /= signalShift.size();
    // No remainder is taken here: an index below size() leaves a quotient within the settings.
    p.settings = index;
    return p;
}

Grid buildGrid(const Scenario& scenario) {
    const CheckSpec& spec = scenario.check;
    Grid grid;
    grid.trainBraking = spec.trainBraking;
    // A brake that acts at once has no build-up to vary: the axis is not there at all.
    grid.brakeBuildUp =
        scenario.train.brakeBuildUp > 0.0 ? spec.brakeBuildUp : std::vector<double>{1.0};
    grid.startSpeed = spec.startSpeed;
    grid.signalShift = spec.signalShift;
    grid.settings = spec.settings;
    // An axis that cannot change a run goes, even of one value: else the runs' descriptions
    // would name a start speed or a shift that does nothing.
    if (scenario.train.startSpeed == 0.0 && grid.startSpeed != std::vector<double>{100.0}) {
        // 100 % leaves the start speed as it is. The note is written only if the spec asked for
        // other values than this one.
        grid.startSpeed = {100.0};
        grid.leftOut.push_back("start speed: the train starts at a stand");
    }
    if (!anyAspectChanges(scenario) && grid.signalShift != std::vector<double>{0.0}) {
        grid.signalShift = {0.0};
        grid.leftOut.push_back("aspect change times: no signal changes its aspect");
    }
    // One variant with the device on keeps the inattentive driver, who is then combined with the
    // variants that have it off as well.
    bool vigilanceSomewhere = false;
    for (const SettingsVariant& variant : grid.settings) {
        vigilanceSomewhere = vigilanceSomewhere ||
                             integerSetting(settingsOf(scenario, variant), "EBEnabled", 0) != 0;
    }
    for (const std::string& name : spec.drivers) {
        const DriverKindRow* kind = driverKindNamed(name);
        if (kind == nullptr) {
            continue;  // the [check] table's reading refuses it
        }
        const DriverKindRow& row = *kind;
        if (row.kind == DriverKind::Inattentive && !vigilanceSomewhere) {
            grid.leftOut.push_back(
                "the inattentive driver: the vigilance device is off (EBEnabled 0)");
            continue;
        }
        // A driver kind with an axis of its own becomes several drivers of the grid, so the values
        // that concern one kind don't multiply the runs of the others.
        switch (row.axis) {
            case DriverAxis::None:
                grid.drivers.push_back({row.kind});
                break;
            case DriverAxis::OverAndBraking:
                // Each excess speed is paired with each braking factor: 2 speeds and 3 factors add
                // 6 drivers.
                for (double over : spec.carelessOver) {
                    for (double factor : spec.carelessBraking) {
                        grid.drivers.push_back({row.kind, over, factor});
                    }
                }
                break;
            case DriverAxis::LateBy:
                for (double late : spec.lateBy) {
                    grid.drivers.push_back({row.kind, 0.0, 1.0, late});
                }
                break;
        }
    }
    // Reached, for example, when the spec names only the inattentive driver and the device is off.
    // Without a driver size() would be 0 and point() would divide by zero.
    if (grid.drivers.empty()) {
        grid.drivers.push_back({DriverKind::Own});
    }
    return grid;
}

// The base has to be the scenario the grid was built from, since the axes were cut to suit it.
// Each axis then changes its own part of the copy.
Scenario scenarioAt(const Scenario& base, const Grid& grid, std::size_t index) {
    const GridPoint p = grid.point(index);
    Scenario s = base;
    // The train.
    const double braking = grid.trainBraking[p.trainBraking] / 100.0;
    // Service and emergency braking take the same factor: 80 % turns a deceleration of 1.0 into
    // 0.8.
    for (double& deceleration : s.train.brakeDeceleration) {
        deceleration *= braking;
    }
    s.train.emergencyDeceleration *= braking;
    // This axis holds plain factors, not percentages, hence no division by 100.
    s.train.brakeBuildUp *= grid.brakeBuildUp[p.brakeBuildUp];
    s.train.startSpeed *= grid.startSpeed[p.startSpeed] / 100.0;
    // The signals: changes at a time move by the shift; changes at a point come that much
    // after the train reaches it, or that much before at its present speed.
    const auto shift = static_cast<int32_t>(std::lround(grid.signalShift[p.signalShift] * 1000));
    for (Signal& signal : s.signals) {
        for (AspectChange& change : signal.changes) {
            if (change.trigger.kind == Trigger::Kind::Time) {
                // The shift is in milliseconds here, 10 s being 10000. A change 5 s after the
                // start moved 10 s earlier would fall before the run, so it is held at the start
                // time.
                change.trigger.time = std::max(s.train.startTime, change.trigger.time + shift);
            } else {
                // When the train reaches the point is known only as the run goes, so the shift
                // travels with the change.
                change.shift = shift;
            }
        }
    }
    // The driver.
    const DriverVariant& driver = grid.drivers[p.driver];
    DriverSpec& d = s.driver;
    switch (driver.kind) {
        case DriverKind::Own:
            break;
        case DriverKind::Careless:
            // Targets of 0 stay 0: with 20 km/h added, a planned halt would become a target of 20
            // km/h.
            for (SpeedTarget& target : d.speeds) {
                if (target.speed > 0.0) {
                    target.speed += driver.over;
                }
            }
            d.lineOver = driver.over;  // for a driver who keeps the line
            d.braking *= driver.brakingFactor;
            // An action may carry a braking of its own. It takes the same factor as the driver's
            // general braking; an action without one stays without.
            for (ScheduledAction& action : d.actions) {
                if (action.action.braking) {
                    *action.action.braking *= driver.brakingFactor;
                }
            }
            // The actions at stops are held apart from the scheduled ones and need the factor too.
            for (Stop& stop : d.stops) {
                for (TimedAction& action : stop.actions) {
                    if (action.action.braking) {
                        *action.action.braking *= driver.brakingFactor;
                    }
                }
            }
            break;
        case DriverKind::Late:
            d.lateBy = static_cast<int32_t>(std::lround(driver.lateBy * 1000));
            break;
        case DriverKind::Inattentive:
            d.answersVigilance = false;
            break;
    }
    // The settings.
    s.settings = settingsOf(base, grid.settings[p.settings]);
    return s;
}

// The words come from the kind's row and the row's axis decides which numbers follow, so a kind
// without an axis gets its words alone.
std::string describeDriver(const DriverVariant& driver) {
    const DriverKindRow& row = driverKindRow(driver.kind);
    switch (row.axis) {
        case DriverAxis::None:
            break;
        case DriverAxis::OverAndBraking:
            return std::string(row.words) + " (+" + numberText(driver.over) +
                   " km/h, plans braking × " + numberText(driver.brakingFactor) + ")";
        case DriverAxis::LateBy:
            return std::string(row.words) + " (brakes " + numberText(driver.lateBy) + " s late)";
    }
    return row.words;
}

// Runs are counted from 1 in the text, so index 0 reads "run 1". Driver and train brakes are named
// in any case; a later axis is named only if it varies or its one value changes something.
std::string describeRun(const Grid& grid, std::size_t index) {
    const GridPoint p = grid.point(index);
    std::string text = "run " + std::to_string(index + 1) + ": " +
                       describeDriver(grid.drivers[p.driver]) + ", train brakes " +
                       percent(grid.trainBraking[p.trainBraking]);
    if (grid.brakeBuildUp.size() > 1 || grid.brakeBuildUp[p.brakeBuildUp] != 1.0) {
        text += ", brake build-up × " + numberText(grid.brakeBuildUp[p.brakeBuildUp]);
    }
    if (grid.startSpeed.size() > 1 || grid.startSpeed[p.startSpeed] != 100.0) {
        text += ", start speed " + percent(grid.startSpeed[p.startSpeed]);
    }
    const double shift = grid.signalShift[p.signalShift];
    if (grid.signalShift.size() > 1 || shift != 0.0) {
        // On an axis that varies, a shift of 0 is spelled out too, so that its run can be told
        // from the shifted ones. The sign goes into the word: -10 reads "10 s earlier".
        text += shift == 0.0  ? std::string(", aspect changes as given")
                : shift < 0.0 ? ", aspect changes " + numberText(-shift) + " s earlier"
                              : ", aspect changes " + numberText(shift) + " s later";
    }
    const std::string& settings = grid.settings[p.settings].label;
    if (!settings.empty()) {
        text += ", settings " + settings;
    }
    return text;
}

// Merges only the settings of the run's variant, which spares the copy of the whole scenario that
// scenarioAt makes.
int32_t integerSetting(const Scenario& scenario, const Grid& grid, std::size_t index,
                       const char* key) {
    return integerSetting(settingsOf(scenario, grid.settings[grid.point(index).settings]), key, 0);
}

}  // namespace velkor::sim
