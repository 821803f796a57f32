// The line in a chart: the line's limit that the protection must keep the whole train under,
// as a step line, and a lane of the gradient, rising and falling shaded, with its ‰ at each
// change. For the run's chart and the check's envelope chart alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

inline constexpr const char* kLineLimitColour = "#343a40";
inline constexpr const char* kLineLimitName = "Line limit (the whole train)";

// The lowest line limit on any part of a train whose front is here: a limit holds from its
// start under the front to its end behind the rear. NaN where none holds.
double lineLimitUnder(const std::vector<LineLimit>& limits, double front, double length);

// A stretch of one gradient, in the chart's own x units.
struct GradientPiece {
    double from = 0.0;
    double to = 0.0;
    double perMille = 0.0;
};

// The line's gradient sections between two positions.
std::vector<GradientPiece> gradientPiecesOnLine(const std::vector<GradientSection>& sections,
                                                double from, double to);

// The lane: its name left of the plot, a band from left to right at y, each piece shaded by
// rising or falling with its ‰ where it starts; px turns a piece's x into the picture's.
std::string gradientLane(const std::vector<GradientPiece>& pieces,
                         const std::function<double(double)>& px, double left, double right,
                         double y, double height, const char* name = "Gradient (‰)");

// The legend's mark for the step line, at x, y.
std::string lineLimitLegend(double x, double y);

}  // namespace velkor::sim
