/*
 * Works out speed limits and gradients along the line and writes the chart's gradient lane and
 * line-limit legend as SVG. gradientPiecesOnLine cuts the sections to the stretch drawn, and
 * gradientLane draws such pieces through the px mapping its caller supplies. Nothing is kept
 * between calls.
 */
#include "sim/show/line_lanes.h"

#include <algorithm>
#include <cmath>

#include "sim/show/svg_text.h"
#include "sim/text/number_text.h"

namespace velkor::sim {

double lineLimitUnder(const std::vector<LineLimit>& limits, double front, double length) {
    // NAN means no limit applies. It also lets the first match in below, since speed >= NAN is
    // false; starting the test as speed < lowest would never accept one.
    double lowest = NAN;
    for (const LineLimit& limit : limits) {
        // A limit holds until the train's rear has left it: from 1000 to 1500 m with a 100 m
        // train, it applies from front 1000 to just under 1600.
        if (front >= limit.from && front - length < limit.to && !(limit.speed >= lowest)) {
            lowest = limit.speed;
        }
    }
    return lowest;
}

std::vector<GradientPiece> gradientPiecesOnLine(const std::vector<GradientSection>& sections,
                                                double from, double to) {
    std::vector<GradientPiece> pieces;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const double start = std::max(from, sections[i].from);
        // A section runs to the next one's start and the last to the end of the stretch, so
        // sections must be sorted by from. Starts at 200 and 600 drawn over 300 to 1000 give
        // 300–600 and 600–1000.
        const double end = std::min(to, i + 1 < sections.size() ? sections[i + 1].from : to);
        if (end > start) {
            pieces.push_back({start, end, sections[i].perMille});
        }
    }
    return pieces;
}

std::string gradientLane(const std::vector<GradientPiece>& pieces,
                         const std::function<double(double)>& px, double left, double right,
                         double y, double height, const char* name) {
    using svg::number;
    std::string out = "<text font-size=\"13px\" fill=\"#212529\" x=\"" + number(left - 8) +
                      "\" y=\"" + number(y + height * 0.7) + "\" text-anchor=\"end\">" + name +
                      "</text>\n<rect fill=\"#f8f9fa\" "
                      "stroke=\"#dee2e6\" x=\"" +
                      number(left) + "\" y=\"" + number(y) + "\" width=\"" + number(right - left) +
                      "\" height=\"" + number(height) + "\"/>\n";
    double labelEnd = -1e9;  // labels that would run into the last one are left out
    for (const GradientPiece& piece : pieces) {
        if (piece.perMille == 0.0) {
            continue;
        }
        const double x = px(piece.from);
        // At least one pixel wide, so a very short gradient still shows.
        const double width = std::max(1.0, px(piece.to) - x);
        const bool rising = piece.perMille > 0.0;
        // The label is rounded to tenths and carries its sign; the tooltip below gets the
        // unrounded size and says rising or falling in words.
        const std::string value =
            (rising ? "+" : "−") + numberText(std::round(std::fabs(piece.perMille) * 10.0) / 10.0);
        out += "<rect x=\"" + number(x) + "\" y=\"" + number(y + 2) + "\" width=\"" +
               number(width) + "\" height=\"" + number(height - 4) + "\" fill=\"" +
               (rising ? "#e8d5b7" : "#a5d8ff") + "\"><title>" + (rising ? "rising " : "falling ") +
               numberText(std::fabs(piece.perMille)) + " ‰</title></rect>\n";
        if (x > labelEnd) {
            out += "<text font-size=\"11px\" fill=\"#343a40\" x=\"" + number(x + 3) + "\" y=\"" +
                   number(y + height * 0.72) + "\">" + value + "</text>\n";
            // Estimates the label's right edge at 6.4 px per byte: three bytes at x 100 reserve up
            // to 127.2.
            labelEnd = x + 8.0 + 6.4 * static_cast<double>(value.size());
        }
    }
    return out;
}

std::string lineLimitLegend(double x, double y) {
    using svg::number;
    return "<line x1=\"" + number(x) + "\" x2=\"" + number(x + 28) + "\" y1=\"" + number(y - 4) +
           "\" y2=\"" + number(y - 4) + "\" stroke=\"" + kLineLimitColour +
           "\" stroke-width=\"2\"/>\n<text font-size=\"13px\" fill=\"#212529\" x=\"" +
           number(x + 34) + "\" y=\"" + number(y) + "\">" + kLineLimitName + "</text>\n";
}

}  // namespace velkor::sim
