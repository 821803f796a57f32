// The check's report, made from the placement findings and the results of every run: the
// findings, errors first, and a row per signal and per restriction with its worst run. A
// plain function of its inputs, so the report is the same however the runs were spread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/check/check_plan.h"
#include "sim/check/finding.h"
#include "sim/check/run_result.h"

namespace velkor::sim {

// A measure over the runs and the run that gave it.
struct Worst {
    double value = kNothing;
    std::optional<std::size_t> run;
};

struct SignalRow {
    std::size_t signal = 0;
    std::size_t passedAtStop = 0;  // runs
    Worst overrun;                 // m beyond, the largest
    Worst shortestStand;           // m short of it at aspect 0, the smallest
    std::size_t emergencyBrakes = 0;
    std::size_t serviceBrakes = 0;
    std::size_t staleTargets = 0;
    Worst staleLimit;  // km/h, the lowest
    std::optional<std::size_t> worstRun;
};

struct RestrictionRow {
    std::size_t restriction = 0;
    Worst excess;                   // km/h above it after its point, the largest
    std::size_t overTolerance = 0;  // runs
    std::size_t emergencyBrakes = 0;
    std::size_t serviceBrakes = 0;
};

// The line's own limit, kept by the whole train.
struct LineLimitRow {
    std::size_t limit = 0;
    Worst excess;                   // km/h above it, front from its start to rear at its end
    std::size_t overTolerance = 0;  // runs
};

struct CheckReport {
    std::string scenarioName;
    std::string title;
    std::size_t runs = 0;
    std::vector<Finding> findings;  // errors first, then warnings, then notes
    std::vector<SignalRow> signals;
    std::vector<RestrictionRow> restrictions;
    std::vector<LineLimitRow> lineLimits;
    std::vector<std::size_t> worstRuns;  // each run a finding or a row names worst, once
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;

    // 0: no error-level finding; 1: at least one.
    int exitCode() const { return errors > 0 ? 1 : 0; }
};

CheckReport assembleReport(const CheckPlan& plan, std::vector<Finding> placement,
                           const std::vector<RunResult>& results);

}  // namespace velkor::sim
