/*
 * Draws a run as an SVG picture: speeds and curves over position or time, lanes of flag spells
 * under the plot, and labelled signals and beacons. Samples first go into a ChartStore, which
 * holds the extent, curves and spells for one axis and window; a Chart then works out its scales
 * from that store and appends the elements to one string. Signals and beacons come straight from
 * the record and scenario, so these must belong to the same run as the store. A separate check
 * words a warning when the window misses the run altogether.
 */
#include "sim/show/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "settings/settings.h"
#include "sim/run/gradient_profile.h"
#include "sim/scenario/setting_value.h"
#include "sim/show/line_lanes.h"
#include "sim/show/run_words.h"
#include "sim/show/svg_text.h"
#include "sim/text/clock_text.h"

namespace velkor::sim {

namespace {

using svg::escaped;
using svg::niceStep;
using svg::number;
using svg::wholeNumber;

// Room left of the plot for the speed ticks, the axis name and the lanes' names, which end 8 short
// of the plot.
constexpr double kPlotLeft = 150;
// A chart narrower than this (a phone's) has its lanes' names inside the lanes, and so a
// plot that starts further left.
constexpr double kNarrowChart = 640;
constexpr double kNarrowPlotLeft = 62;
constexpr double kPlotRightMargin = 40;
// The x ticks wanted over the plot of a chart kDefaultChartWidth wide; fewer on a narrower one.
constexpr int kXTicks = 10;
// The title, subtitle and legend stand above this, at 38, 62 and 96. Below the plot the tick
// labels stand at 538 and the axis name at 562, so kLaneTop must stay clear of those when any of
// these values changes.
constexpr double kPlotTop = 120;
constexpr double kPlotBottom = 520;
constexpr double kLaneTop = 580;
constexpr double kLaneHeight = 22;
constexpr double kLaneGap = 6;

constexpr double kLabelRow = 15;
// A lane's spell at a stand, drawn this wide on a position axis.
constexpr double kStandWidth = 8;
// An estimate for the beacon labels' 11px font, as the text is never measured; the rows and the
// right edge are both reckoned with it.
constexpr double kLabelCharWidth = 6.4;

// The look of one curve, used for the plot and, for the four curves listed there, by legend(), so
// that both agree.
struct Series {
    const char* name;
    const char* colour;
    double width;
    const char* dash;  // empty: solid
};

constexpr Series kTrainSpeed{"Train speed", "#1c7ed6", 2.5, ""};
constexpr Series kPermitted{"Permitted (pattern) speed", "#f08c00", 2.0, ""};
constexpr Series kStopCurve{"Stop curve", "#e03131", 1.6, "7 4"};
constexpr Series kRestrictionCurve{"Restriction curve", "#9c36b5", 1.6, "7 4"};
constexpr Series kLineLimit{kLineLimitName, kLineLimitColour, 2.0, ""};

// A step of whole clock units (ms) that gives at most about the wanted number of ticks.
double clockStep(double span, int wanted) {
    // In ascending order, so the first step that fits is the finest. For a span of 1200000 ms and
    // 10 ticks wanted, 60 s would give 20, so 120 s is taken. A span too long for the whole table
    // gets steps of a day.
    static constexpr double kSeconds[] = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                          600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    for (double seconds : kSeconds) {
        if (span / (seconds * 1000.0) <= wanted) {
            return seconds * 1000.0;
        }
    }
    return 86400000.0;
}

// The stretch of the run in the window's units: metres, or seconds after the start.
struct Extent {
    double from = 0.0;
    double to = 0.0;
};

// An empty store gives 0 to 0. On a time axis the clock's milliseconds become seconds after the
// start: 36000000 to 36090000 gives 0 to 90.
Extent runExtent(const ChartStore& store) {
    if (store.empty()) {
        return {};
    }
    if (store.axis() == ChartAxis::Time) {
        return {0.0, (static_cast<double>(store.endTime()) - store.startTime()) / 1000.0};
    }
    return {store.lowestPosition(), store.highestPosition()};
}

// Draws one chart, once: draw() builds the text in svg_ and moves it out at the end. The scenario,
// record and store are held by reference and must outlive the object. The constructor settles both
// scales, while the height is known only after draw(), so scale() must come after it.
class Chart {
public:
    // A width under 290 (150 + 40 + 100) is raised to 290. Under 640 the plot starts at 62 instead
    // of 150, so the narrowest plot runs from 62 to 250.
    Chart(const Scenario& scenario, const RunRecord& record, const ChartStore& store, double width)
        : scenario_(scenario),
          record_(record),
          store_(store),
          axis_(store.axis()),
          width_(std::max(width, kPlotLeft + kPlotRightMargin + 100)),
          plotLeft_(width_ < kNarrowChart ? kNarrowPlotLeft : kPlotLeft),
          plotRight_(width_ - kPlotRightMargin) {
        // In the window's units first: metres, or seconds after the start on a time axis.
        const ChartWindow& window = store.window();
        const Extent run = runExtent(store);
        double from = window.from.value_or(run.from);
        double to = window.to.value_or(run.to);
        // Widens a window that is too narrow or runs backwards, so that px() never divides by
        // zero. It grows to the right from its start, except where only the end was asked for:
        // that end then stays in place and the start moves.
        if (to - from < kNarrowestWindow) {
            if (window.to && !window.from) {
                from = to - kNarrowestWindow;
            } else {
                to = from + kNarrowestWindow;
            }
        }
        const double start = store.empty() ? 0.0 : store.startTime();
        // A time axis is drawn in clock milliseconds, as the samples and events carry them: 90 s
        // after a start at 36000000 ms becomes 36090000. Positions pass unchanged.
        const auto clockX = [&](double x) {
            return axis_ == ChartAxis::Position ? x : start + x * 1000.0;
        };
        xMin_ = clockX(from);
        xMax_ = clockX(to);
        const double top = store.top();
        // Leaves at least 8% above the highest speed and ends the axis on a grid line: a top of
        // 100 asks for 108, which with a step of 20 becomes 120.
        yStep_ = niceStep(top * 1.08, 6);
        yMax_ = std::ceil(top * 1.08 / yStep_) * yStep_;
    }

    std::string draw(const std::string& title);
    // Once drawn, for the picture's height.
    ChartScale scale() const {
        return {width_, height_, plotLeft_, plotRight_, kPlotTop, kPlotBottom, xMin_, xMax_, yMax_};
    }

private:
    // Does not clamp: an x outside the window lands outside the plot, so callers drop such marks
    // themselves. With a plot from 150 to 960, the middle of the window is at 555.
    double px(double x) const {
        return plotLeft_ + (x - xMin_) / (xMax_ - xMin_) * (plotRight_ - plotLeft_);
    }
    // The picture's y grows downwards, so a higher speed gives a smaller y: half of yMax_ is at
    // 320. Speeds outside the scale are held at the plot's edge.
    double py(double speed) const {
        return kPlotBottom - std::clamp(speed, 0.0, yMax_) / yMax_ * (kPlotBottom - kPlotTop);
    }
    std::string xLabel(double x) const {
        if (axis_ == ChartAxis::Time) {
            return clockText(static_cast<int32_t>(x), false);
        }
        return wholeNumber(x);
    }

    void axes();
    void lanes();
    std::vector<GradientPiece> gradientPieces() const;
    void marks();
    // The four lists run in parallel, one entry for each beacon inside the window.
    struct BeaconLayout {
        std::vector<double> xs;       // the beacons
        std::vector<double> labelXs;  // where their labels start, less 6
        std::vector<std::string> labels;
        std::vector<std::size_t> rows;
        double rowCount = 0.0;
    };
    BeaconLayout layOutBeacons() const;
    void beaconLabels(const BeaconLayout& layout, double top);
    void keyZeroMarks(double y);
    void line(const Series& series, ChartStore::LineKind kind);
    void legend();

    const Scenario& scenario_;
    const RunRecord& record_;
    const ChartStore& store_;
    ChartAxis axis_;
    double width_;
    double plotLeft_;
    double plotRight_;
    double xMin_ = 0, xMax_ = 1, yMax_ = 10, yStep_ = 10;
    double height_ = 0;
    std::string svg_;
};

void Chart::axes() {
    // The small allowance keeps the top grid line when repeated adding leaves y a hair above
    // yMax_. The x loop below has it for the same reason.
    for (double y = 0; y <= yMax_ + 1e-9; y += yStep_) {
        svg_ += "<line class=\"grid\" x1=\"" + number(plotLeft_) + "\" x2=\"" + number(plotRight_) +
                "\" y1=\"" + number(py(y)) + "\" y2=\"" + number(py(y)) + "\"/>\n";
        svg_ += "<text class=\"tick\" x=\"" + number(plotLeft_ - 8) + "\" y=\"" +
                number(py(y) + 4) + "\" text-anchor=\"end\">" + wholeNumber(y) + "</text>\n";
    }
    const double defaultPlot = kDefaultChartWidth - kPlotRightMargin - kPlotLeft;
    // The number of ticks shrinks with the plot: one half as wide as the default asks for 5
    // instead of 10, and none for fewer than 2.
    const int ticks =
        std::max(2, static_cast<int>(kXTicks * (plotRight_ - plotLeft_) / defaultPlot));
    const double xStep = axis_ == ChartAxis::Position ? niceStep(xMax_ - xMin_, ticks)
                                                      : clockStep(xMax_ - xMin_, ticks);
    // Begins at the first multiple of the step inside the window, so labels are round values: from
    // 130 with a step of 50, the first tick is at 150.
    for (double x = std::ceil(xMin_ / xStep) * xStep; x <= xMax_ + 1e-9; x += xStep) {
        svg_ += "<line class=\"grid\" x1=\"" + number(px(x)) + "\" x2=\"" + number(px(x)) +
                "\" y1=\"" + number(kPlotTop) + "\" y2=\"" + number(kPlotBottom) + "\"/>\n";
        svg_ += "<text class=\"tick\" x=\"" + number(px(x)) + "\" y=\"" + number(kPlotBottom + 18) +
                "\" text-anchor=\"middle\">" + xLabel(x) + "</text>\n";
    }
    svg_ += "<rect class=\"frame\" x=\"" + number(plotLeft_) + "\" y=\"" + number(kPlotTop) +
            "\" width=\"" + number(plotRight_ - plotLeft_) + "\" height=\"" +
            number(kPlotBottom - kPlotTop) + "\"/>\n";
    svg_ += "<text class=\"axis\" x=\"" + number((plotLeft_ + plotRight_) / 2) + "\" y=\"" +
            number(kPlotBottom + 42) + "\" text-anchor=\"middle\">" +
            (axis_ == ChartAxis::Position ? "Position (m)" : "Time of day (h:min:s)") + "</text>\n";
    svg_ += "<text class=\"axis\" transform=\"translate(" + number(plotLeft_ - 52) + " " +
            number((kPlotTop + kPlotBottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\">Speed (km/h)</text>\n";
}

// A line per stretch where the value exists, of a few points per pixel column.
void Chart::line(const Series& series, ChartStore::LineKind kind) {
    std::vector<std::string> pieces;
    svg::LinePoints thinner(store_.detail());
    // The second callback ends a stretch: the points gathered so far become a path of their own,
    // so the curve shows a gap where the value is missing instead of a line across it. Points are
    // thinned in the picture's units, after px() and py().
    store_.line(kind).replay([&](double x, double v) { thinner.add(px(x), py(v)); },
                             [&]() {
                                 std::string points = thinner.take();
                                 if (!points.empty()) {
                                     pieces.push_back(std::move(points));
                                 }
                             });
    for (const std::string& piece : pieces) {
        svg_ += "<path fill=\"none\" stroke=\"" + std::string(series.colour) +
                "\" stroke-width=\"" + number(series.width) + "\" stroke-linejoin=\"round\"" +
                (series.dash[0] != '\0' ? " stroke-dasharray=\"" + std::string(series.dash) + "\""
                                        : std::string()) +
                " d=\"" + piece + "\"><title>" + series.name + "</title></path>\n";
    }
}

void Chart::lanes() {
    double y = kLaneTop;
    // The store's spells are kept under the same index as kChartLanes, so the lane's name and
    // colour fit its bars.
    for (std::size_t l = 0; l < kChartLaneCount; ++l) {
        const ChartLane& lane = kChartLanes[l];
        // Only a narrow chart starts its plot further left. Its lane names go inside the lane and
        // are added after the bars, since SVG paints later elements over earlier ones; otherwise
        // they stand left of the plot.
        const bool inside = plotLeft_ < kPlotLeft;
        const std::string name = "<text class=\"lane\" x=\"" +
                                 number(inside ? plotLeft_ + 4 : plotLeft_ - 8) + "\" y=\"" +
                                 number(y + kLaneHeight * 0.7) + "\" text-anchor=\"" +
                                 (inside ? "start" : "end") + "\">" + lane.name + "</text>\n";
        if (!inside) {
            svg_ += name;
        }
        svg_ += "<rect class=\"laneback\" x=\"" + number(plotLeft_) + "\" y=\"" + number(y) +
                "\" width=\"" + number(plotRight_ - plotLeft_) + "\" height=\"" +
                number(kLaneHeight) + "\"/>\n";
        for (const ChartStore::Spell& spell : store_.spells(l)) {
            // A spell at a stand is a point on a position axis: drawn wide enough to be seen.
            const double stand = spell.end > spell.start ? kStandWidth : 2.0;
            const double from = spell.from;
            const double to = spell.to;
            // A bar too short to see is widened around its middle: from 300 to 302 with a least
            // width of 8, it runs from 297 to 305. A spell with no duration gets a least width of
            // 2.
            const double left =
                px(to) - px(from) < stand ? (px(from) + px(to) - stand) / 2 : px(from);
            const double width = std::max(stand, px(to) - px(from));
            svg_ += "<rect x=\"" + number(left) + "\" y=\"" + number(y + 2) + "\" width=\"" +
                    number(width) + "\" height=\"" + number(kLaneHeight - 4) + "\" fill=\"" +
                    lane.colour + "\" rx=\"3\"><title>" + lane.name +
                    (spell.byAlso ? " (vigilance trip)" : "") + ": " + clockText(spell.start) +
                    " to " + clockText(spell.end) + "</title></rect>\n";
        }
        if (lane.flag == kReleased) {
            keyZeroMarks(y);
        }
        if (inside) {
            svg_ += name;  // over the lane's bars
        }
        y += kLaneHeight + kLaneGap;
    }
    // Here y is already below the last flag lane. draw() reserves the height for this extra lane
    // with the same test, so the two must change together.
    if (!scenario_.gradients.empty()) {  // the line's gradient, in a lane of its own
        svg_ += gradientLane(
            gradientPieces(), [this](double x) { return px(x); }, plotLeft_, plotRight_, y,
            kLaneHeight);
    }
}

// The gradient along the axis: the line's sections on a position axis; on a time axis the
// gradient at the front, frame by frame.
std::vector<GradientPiece> Chart::gradientPieces() const {
    if (axis_ == ChartAxis::Position) {
        return gradientPiecesOnLine(scenario_.gradients, xMin_, xMax_);
    }
    return store_.gradientAlongTime();
}

// Key 0 outside a release at a stop aspect cancels the stop target and the hold after a
// stop: a mark in the release lane where it was pressed.
void Chart::keyZeroMarks(double y) {
    for (const ChartStore::KeyZero& press : store_.keyZeros()) {
        if (!press.cancels) {
            continue;
        }
        // Brought to the axis's own units first, so that it can be compared with the window; the
        // mark is 3 wide and centred on this point.
        const double x =
            axis_ == ChartAxis::Position ? press.position : static_cast<double>(press.time);
        if (x < xMin_ || x > xMax_) {
            continue;
        }
        svg_ += "<rect x=\"" + number(px(x) - 1.5) + "\" y=\"" + number(y + 2) +
                "\" width=\"3\" height=\"" + number(kLaneHeight - 4) +
                "\" fill=\"#1098ad\"><title>key 0 at " + clockText(press.time) +
                ": the stop target and the hold after a stop cancelled</title></rect>\n";
    }
}

void Chart::marks() {
    double labelsEnd = 0.0;  // where the last label ends; closer signals go unlabelled
    for (const SignalPassage& signal : record_.signals) {
        const double x =
            axis_ == ChartAxis::Position ? scenario_.signals[signal.signal].position : signal.time;
        if (x < xMin_ || x > xMax_) {
            continue;
        }
        const std::string label = signalMarkLabel(scenario_, record_, signal);
        svg_ += "<line class=\"signal\" x1=\"" + number(px(x)) + "\" x2=\"" + number(px(x)) +
                "\" y1=\"" + number(kPlotTop) + "\" y2=\"" + number(kPlotBottom) +
                "\"><title>signal " + escaped(label) +
                " (name, and the aspects it showed as the train came up to it)</title></line>\n";
        // Taken as 12 plus 7.5 for each byte of the label: one of 8 bytes at 200 ends at 272, so a
        // signal at 250 gets its line and title but no text.
        const double labelEnd = px(x) + 12 + 7.5 * static_cast<double>(label.size());
        if (px(x) < labelsEnd || labelEnd - 8 > width_) {
            continue;  // it would run into the last label or off the picture: its line's title
                       // tells
        }
        svg_ += "<text class=\"signaltext\" x=\"" + number(px(x) + 4) + "\" y=\"" +
                number(kPlotTop + 14) + "\">" + escaped(label) + "</text>\n";
        // Moved on only for a label that was drawn, so one left out does not crowd out the next.
        labelsEnd = labelEnd;
    }
    for (const BeaconPassage& beacon : record_.beaconPassages) {
        const double position = scenario_.beacons[beacon.beacon].position;
        const double x = axis_ == ChartAxis::Position ? position : beacon.time;
        if (x < xMin_ || x > xMax_) {
            continue;
        }
        const double cx = px(x);
        // The title holds the full label for hovering; the visible one is drawn under the lanes by
        // beaconLabels().
        svg_ += "<path class=\"beacon\" d=\"M" + number(cx) + " " + number(kPlotBottom - 1) +
                " l-6 -11 h12 z\"><title>beacon at " + number(position) +
                " m: " + escaped(beaconMarkLabel(scenario_, beacon)) + "</title></path>\n";
    }
}

// Each beacon's code and what it means under the lanes, in rows so that none runs into
// another; beacons at one point go one under the other.
Chart::BeaconLayout Chart::layOutBeacons() const {
    BeaconLayout layout;
    for (const BeaconPassage& beacon : record_.beaconPassages) {
        const double x =
            axis_ == ChartAxis::Position ? scenario_.beacons[beacon.beacon].position : beacon.time;
        // The same window test as in marks(), so every beacon triangle in the plot has its label
        // below.
        if (x >= xMin_ && x <= xMax_) {
            layout.xs.push_back(px(x));
            const std::string label = beaconMarkLabel(scenario_, beacon);
            layout.labels.push_back(label);
            // A label that would run off the picture's right edge ends at it instead.
            const double labelWidth = kLabelCharWidth * static_cast<double>(label.size());
            // On a picture 1000 wide, a label of 20 bytes is reckoned 128 wide and so is placed at
            // 862 at the latest.
            layout.labelXs.push_back(std::min(px(x), width_ - 10 - labelWidth));
        }
    }
    layout.rows = svg::labelRows(layout.labelXs, layout.labels, kLabelCharWidth);
    // Rows count from 0, so their number is the highest plus one. Without beacons there is no
    // highest to read, and the row count stays 0.
    if (!layout.rows.empty()) {
        layout.rowCount =
            static_cast<double>(*std::max_element(layout.rows.begin(), layout.rows.end()) + 1);
    }
    return layout;
}

// Row 0 has its baseline at top and each further row is 15 lower, so row 2 under a top of 700 is
// at 730. The small triangle stays at the beacon's own x even where its label was moved left to
// fit the picture.
void Chart::beaconLabels(const BeaconLayout& layout, double top) {
    for (std::size_t i = 0; i < layout.xs.size(); ++i) {
        const double x = layout.xs[i];
        const double y = top + static_cast<double>(layout.rows[i]) * kLabelRow;
        svg_ += "<path class=\"beacon\" d=\"M" + number(x) + " " + number(y + 1) +
                " l-4 -8 h8 z\"/>\n<text class=\"beaconlabel\" x=\"" +
                number(layout.labelXs[i] + 6) + "\" y=\"" + number(y) + "\">" +
                escaped(layout.labels[i]) + "</text>\n";
    }
}

// Lays the entries in one row from the plot's left edge. The line limit is not among them: draw()
// adds its mark beside the title, only for a scenario that has such limits.
void Chart::legend() {
    double x = plotLeft_;
    const double y = 96;
    for (const Series* series : {&kTrainSpeed, &kPermitted, &kStopCurve, &kRestrictionCurve}) {
        svg_ += "<line x1=\"" + number(x) + "\" x2=\"" + number(x + 28) + "\" y1=\"" +
                number(y - 4) + "\" y2=\"" + number(y - 4) + "\" stroke=\"" + series->colour +
                "\" stroke-width=\"" + number(series->width) + "\"" +
                (series->dash[0] != '\0' ? " stroke-dasharray=\"" + std::string(series->dash) + "\""
                                         : std::string()) +
                "/>\n";
        svg_ += "<text class=\"legend\" x=\"" + number(x + 34) + "\" y=\"" + number(y) + "\">" +
                series->name + "</text>\n";
        // Each entry takes 60 for its sample and gaps plus 7.2 for each character of its name:
        // "Train speed", with 11, takes 139.2.
        x += 60 + 7.2 * static_cast<double>(std::char_traits<char>::length(series->name));
    }
    svg_ += "<path class=\"beacon\" d=\"M" + number(x + 8) + " " + number(y) +
            " l-6 -11 h12 z\"/>\n<text class=\"legend\" x=\"" + number(x + 20) + "\" y=\"" +
            number(y) + "\">Beacon</text>\n";
    x += 90;
    svg_ += "<line class=\"signal\" x1=\"" + number(x) + "\" x2=\"" + number(x) + "\" y1=\"" +
            number(y - 12) + "\" y2=\"" + number(y + 2) + "\"/>\n<text class=\"legend\" x=\"" +
            number(x + 8) + "\" y=\"" + number(y) + "\">Signal (name, aspect)</text>\n";
}

// The beacons are laid out first, because their number of rows sets the picture's height, which
// the opening svg element already needs. After that the order of calls is the order of painting:
// the grid and lanes, then the curves with the train's speed over the others, then the marks and
// labels on top.
std::string Chart::draw(const std::string& title) {
    const double gradientLaneSpace = scenario_.gradients.empty() ? 0.0 : kLaneHeight + kLaneGap;
    const double labelsTop =
        kLaneTop + kChartLaneCount * (kLaneHeight + kLaneGap) + gradientLaneSpace + 24;
    const BeaconLayout beacons = layOutBeacons();
    const double height = labelsTop + beacons.rowCount * kLabelRow + 20;
    height_ = height;
    svg_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width_) + "\" height=\"" +
            number(height) + "\" viewBox=\"0 0 " + number(width_) + " " + number(height) +
            "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    svg_ +=
        "<style>\n"
        ".grid{stroke:#e9ecef;stroke-width:1}\n"
        ".frame{fill:none;stroke:#868e96;stroke-width:1}\n"
        ".tick{font-size:12px;fill:#495057}\n"
        ".axis{font-size:14px;fill:#212529}\n"
        ".legend{font-size:13px;fill:#212529}\n"
        ".lane{font-size:13px;fill:#212529}\n"
        ".laneback{fill:#f8f9fa;stroke:#dee2e6}\n"
        ".signal{stroke:#495057;stroke-width:1;stroke-dasharray:3 3}\n"
        ".signaltext{font-size:12px;fill:#343a40;font-weight:bold}\n"
        ".beacon{fill:#0ca678;stroke:#087f5b;stroke-width:1}\n"
        ".beaconlabel{font-size:11px;fill:#343a40}\n"
        "</style>\n";
    svg_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg_ += "<text x=\"" + number(plotLeft_) +
            "\" y=\"38\" font-size=\"20px\" font-weight=\"bold\" fill=\"#212529\">" +
            escaped(title) + "</text>\n";
    const RunSummary& s = record_.summary;
    char subtitle[256];
    // The buffer's size bounds the text: a longer one would be cut at 255 characters, still
    // terminated.
    std::snprintf(subtitle, sizeof subtitle,
                  "%.0f m in %.0f s, top speed %.1f km/h. Protection: %d warning%s, %d service "
                  "brake%s, %d emergency brake%s. Vigilance: %d alarm%s, %d trip%s.",
                  s.endPosition - s.startPosition, (s.endTime - s.startTime) / 1000.0, s.topSpeed,
                  s.approachWarnings, s.approachWarnings == 1 ? "" : "s", s.serviceBrakes,
                  s.serviceBrakes == 1 ? "" : "s", s.emergencyBrakes,
                  s.emergencyBrakes == 1 ? "" : "s", s.vigilanceAlarms,
                  s.vigilanceAlarms == 1 ? "" : "s", s.vigilanceTrips,
                  s.vigilanceTrips == 1 ? "" : "s");
    svg_ += "<text x=\"" + number(plotLeft_) + "\" y=\"62\" font-size=\"14px\" fill=\"#495057\">" +
            escaped(subtitle) + "</text>\n";
    legend();
    axes();
    lanes();
    line(kPermitted, ChartStore::kPermitted);
    line(kStopCurve, ChartStore::kStopCurve);
    line(kRestrictionCurve, ChartStore::kRestrictionCurve);
    if (!scenario_.lineLimits.empty()) {  // the line's limit the whole train must keep
        line(kLineLimit, ChartStore::kLineLimit);
        svg_ += lineLimitLegend(plotRight_ - 220, 38);
    }
    line(kTrainSpeed, ChartStore::kTrainSpeed);
    marks();
    beaconLabels(beacons, labelsTop);
    svg_ += "</svg>\n";
    return std::move(svg_);
}

}  // namespace

std::string drawChart(const Scenario& scenario, const RunRecord& record, const ChartStore& store,
                      const std::string& title, ChartScale* scale, double width) {
    Chart chart(scenario, record, store, width);
    std::string svg = chart.draw(title);
    // Read after draw(), which sets the height that the scale carries; a caller with no use for it
    // passes null.
    if (scale != nullptr) {
        *scale = chart.scale();
    }
    return svg;
}

// Adds the samples in the record's order in a single pass, so that one store can serve both the
// chart and the window warning.
ChartStore chartStoreOf(const Scenario& scenario, const RunRecord& record, ChartAxis axis,
                        const ChartWindow& window, svg::LineDetail detail) {
    ChartStore store(scenario, axis, window, detail);
    for (const FrameSample& sample : record.samples) {
        store.add(sample, record);
    }
    return store;
}

std::string drawChart(const Scenario& scenario, const RunRecord& record, const std::string& title,
                      ChartAxis axis, const ChartWindow& window, ChartScale* scale, double width,
                      svg::LineDetail detail) {
    return drawChart(scenario, record, chartStoreOf(scenario, record, axis, window, detail), title,
                     scale, width);
}

namespace {

// Warns only if the window starts after the run's end or ends before its start; touching counts as
// holding some of it. For a run from 0 to 1000 m, a window from 1000 gives no warning and one from
// 1001 does. A bound that is not set rules nothing out and is left out of the text.
std::string windowWarning(const Extent& run, ChartAxis axis, const ChartWindow& window) {
    const auto shown = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    const bool beyond = window.from && *window.from > run.to;
    const bool before = window.to && *window.to < run.from;
    if (!beyond && !before) {
        return {};
    }
    const char* unit = axis == ChartAxis::Position ? " m" : " s";
    std::string text = "the chart's window";
    if (window.from) {
        text.append(" from ").append(shown(*window.from)).append(unit);
    }
    if (window.to) {
        text.append(" to ").append(shown(*window.to)).append(unit);
    }
    text.append(" holds none of the run, which went from ")
        .append(shown(run.from))
        .append(unit)
        .append(" to ")
        .append(shown(run.to))
        .append(unit)
        .append(axis == ChartAxis::Time ? " after its start" : "")
        .append(": the chart shows no train");
    return text;
}

}  // namespace

std::string chartWindowWarning(const ChartStore& store) {
    return windowWarning(runExtent(store), store.axis(), store.window());
}

std::string chartWindowWarning(const RunRecord& record, ChartAxis axis, const ChartWindow& window) {
    // The warning reads only the store's extent, axis and window, so an empty scenario is enough
    // to build it.
    return chartWindowWarning(chartStoreOf(Scenario{}, record, axis, window));
}

}  // namespace velkor::sim
