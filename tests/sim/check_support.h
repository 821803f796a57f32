// Shared by the check's tests: a small well-placed route that runs in a few milliseconds,
// and ways to change one thing of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/check/finding.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_reader.h"

namespace velkor::sim::testing {

// Signal B at 1500 m shows stop until 08:02:30; its stop-target beacon lies 600 m before it
// (380 m are needed from 80 km/h at the default Pdecelerate and Margin, 491 m with the
// warning), repeated past where the driver stands waiting for it. A 40 km/h restriction
// starts 450 m beyond its beacon (389 m needed with the warning) and is cleared at 2800 m.
inline std::string wellPlacedRoute() {
    return R"(title = "A well-placed route"
[train]
power_acceleration = [1.0, 2.0, 3.0]
full_acceleration_up_to = 40
brake_deceleration = [1.0, 2.0, 3.0, 4.0]
emergency_deceleration = 5.0
rolling_resistance = 0.03
start_time = 08:00:00

[settings]
PMaxspeed = 80

[run]
frame_step = 50
until_position = 3000

[[route.signal]]
name = "A"
position = 0
aspect = 5

[[route.signal]]
name = "B"
position = 1500
aspect = 0
changes = [{ time = 08:02:30, aspect = 5 }]

[[route.beacon]]
position = 10
optional = 5080

[[route.beacon]]
position = 900
optional = 1
signal = "B"
target = "B"

[[route.beacon]]
position = 1494
optional = 1
signal = "B"
target = "B"

[[route.beacon]]
position = 2000
optional = -450040

[[route.beacon]]
position = 2800
optional = -1

[driver]
braking = 1.5

[[driver.speed]]
from = 0
speed = 70

[[driver.speed]]
from = 2450
speed = 35

[[driver.stop]]
position = 1485
wait_for = "B"
)";
}

// The text with one line replaced by others; fails the test when the line is not there.
inline std::string replaced(std::string text, const std::string& line, const std::string& by) {
    const std::size_t at = text.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << "no line " << line;
    if (at != std::string::npos) {
        text.replace(at, line.size(), by);
    }
    return text;
}

// The line number (from 1) of the first line that holds the text.
inline int lineOf(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << "no " << part;
    int line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// The well-placed route on a line: a 150 m train whose brake builds up over 2 s, falling
// 10 ‰ towards B, rising 5 ‰ beyond, and the line's 40 km/h from 2450 m to 2650 m, which
// the restriction announces and clears at 2800 m, where the rear has left it. From 80 km/h
// B's stop target needs 370 + 22 + 10 = 403 m (514 m with the warning) and has 600 m; the
// restriction 278 + 22 = 300 m (411 m) and has 450 m; the weakest train's 3.2 km/h/s less
// 0.35 for the fall is more than Pdecelerate.
inline std::string wellLaidLine() {
    std::string text = replaced(wellPlacedRoute(), "emergency_deceleration = 5.0",
                                "emergency_deceleration = 5.0\nlength = 150\nbrake_build_up = 2");
    return replaced(text, "[driver]",
                    "[[route.gradient]]\nfrom = 1000\nper_mille = -10\n\n"
                    "[[route.gradient]]\nfrom = 1600\nper_mille = 5\n\n"
                    "[[route.limit]]  # the limit\nfrom = 2450\nto = 2650\nspeed = 40\n\n"
                    "[driver]");
}

// Findings as lines, for a test's message.
inline std::string findingsText(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) {
        text += std::string(severityName(f.severity)) + " " + f.rule + " line " +
                std::to_string(f.where.line) + ": " + f.what + "\n";
    }
    return text;
}

inline Scenario readRoute(const std::string& text) {
    const ReadResult read = readScenarioText(text, "route.toml");
    if (!read.scenario) {
        ADD_FAILURE() << read.error;
        return Scenario{};
    }
    return *read.scenario;
}

}  // namespace velkor::sim::testing
