/*
 * Draws the check's speed-over-position chart as one SVG text. EnvelopeLines gathers a repeated
 * run's speed and permitted speed frame by frame, thinned to quarter-pixel steps of the plot.
 * Envelope then fixes the scales from all runs, lays out the beacon labels to learn the picture's
 * height, and appends layer after layer to a single string, where later layers cover earlier ones.
 * The worst runs' lines, their colours and their legend entries are matched by index with the
 * report's worstRuns, and markers and legend number the findings alike.
 */
#include "sim/check/envelope_chart.h"

#include <algorithm>
#include <cmath>

#include "sim/check/placement.h"
#include "sim/check/report_format.h"
#include "sim/scenario/beacon_label.h"
#include "sim/show/line_lanes.h"
#include "sim/show/svg_text.h"

namespace velkor::sim {

namespace {

// Pixels. The plot area runs from kLeft to kRight, and the x scale as well as the thinning step
// derive from these two.
constexpr double kWidth = 1280;
constexpr double kLeft = 90;
constexpr double kRight = 1240;

// Metres of route per quarter of a pixel. The plot is 1150 px wide, which makes 4600 quarters, so
// a route of 4600 m gives steps of 1 m.
double quarterPixel(const CheckPlan& plan) {
    return (plan.route.extentEnd - plan.route.extentStart) / ((kRight - kLeft) * 4);
}

}  // namespace

// Both lines get the same origin and step, so their columns fall on the same positions.
EnvelopeLines::EnvelopeLines(const CheckPlan& plan, svg::LineDetail detail)
    : speed(detail, plan.route.extentStart, quarterPixel(plan)),
      permitted(detail, plan.route.extentStart, quarterPixel(plan)) {}

void EnvelopeLines::add(const FrameSample& sample) {
    // The magnitude is plotted, so a train moving backwards still shows above the axis.
    speed.add(sample.position, std::fabs(sample.speed));
    permitted.add(sample.position, sample.permitted);
    // An infinite permitted speed must not reach the maximum, or the chart's scale would become
    // infinite with it.
    if (std::isfinite(sample.permitted)) {
        topPermitted = std::max(topPermitted, static_cast<double>(sample.permitted));
    }
}

namespace {

using svg::escaped;
using svg::number;
using svg::wholeNumber;

// The plot's upper and lower edge in pixels. SVG's y grows downwards, so speed 0 lies at kBottom.
constexpr double kTop = 160;
constexpr double kBottom = 560;
constexpr double kLabelRow = 15;
// The beacons' labels start below the axis's name, which no label can then run into.
constexpr double kBeaconLabelsTop = 40 + kLabelRow;
constexpr double kCharWidth = 6.4;    // of the 11 px labels, about
constexpr double kRunOpacity = 0.45;  // of each run's line

// Taken in turn by a worst run's index, modulo the table's size, so the ninth run has the first
// one's colour again.
constexpr const char* kWorstColours[] = {"#e03131", "#1971c2", "#2f9e44", "#f08c00",
                                         "#9c36b5", "#0c8599", "#e64980", "#5c940d"};

// The grey after the switch serves notes and also gives the function a value on every path.
const char* severityColour(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "#c92a2a";
        case Severity::Warning:
            return "#e67700";
        case Severity::Note:
            break;
    }
    return "#868e96";
}

// Builds one chart. The constructor sets the scales, draw() the layout and the drawing order, and
// the other methods append their part to svg_. It holds references only, so its inputs must
// outlive it.
class Envelope {
public:
    Envelope(const CheckPlan& plan, const CheckReport& report,
             const std::vector<RunResult>& results, const std::vector<EnvelopeLines>& worst,
             svg::LineDetail detail)
        : plan_(plan), report_(report), results_(results), worst_(worst), detail_(detail) {
        xMin_ = plan.route.extentStart;
        xMax_ = plan.route.extentEnd;
        // The floor of 10 km/h keeps the scale above zero when no run moved or there are no
        // results; py() divides by it.
        double top = 10.0;
        for (const RunResult& result : results) {
            top = std::max(top, result.topSpeed);
        }
        for (const EnvelopeLines& run : worst) {
            top = std::max(top, run.topPermitted);
        }
        // Leaves 8 % of headroom and then rounds up to a whole step, so that the frame's top edge
        // falls on a grid line. A top speed of 100 gives 108; were the step 20, the axis would end
        // at 120.
        yStep_ = svg::niceStep(top * 1.08, 6);
        yMax_ = std::ceil(top * 1.08 / yStep_) * yStep_;
    }

    std::string draw() {
        // Must come first: it sets rows_ and beaconRows_, from which the picture's height follows,
        // and the height already stands in the opening tag.
        const std::vector<std::string> beaconLabels = layBeaconLabels();
        const double beaconsEnd =
            kBottom + kBeaconLabelsTop + laneSpace() + beaconRows_ * kLabelRow;
        const double legendTop = beaconsEnd + 20;
        // With no gradients, two rows of labels, one worst run and one finding, the labels end at
        // 560 + 55 + 30 = 645, the legend starts at 665, and the height is 665 + 3 * 22 + 20 =
        // 751.
        const double height = legendTop + 22.0 * static_cast<double>(legendLines()) + 20;
        svg_ =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "width=\"" +
            number(kWidth) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " +
            number(kWidth) + " " + number(height) +
            "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
            "<style>\n.grid{stroke:#e9ecef;stroke-width:1}\n"
            ".frame{fill:none;stroke:#868e96;stroke-width:1}\n"
            ".tick{font-size:12px;fill:#495057}\n.label{font-size:11px;fill:#343a40}\n"
            ".legend{font-size:13px;fill:#212529}\n"
            ".signal{stroke:#495057;stroke-width:1;stroke-dasharray:3 3}\n"
            ".run{fill:none;stroke:#adb5bd;stroke-width:7;stroke-opacity:" +
            svg::fixed(kRunOpacity, 2) +
            "}\n"
            ".beacon{fill:#0ca678;stroke:#087f5b;stroke-width:1}\n</style>\n"
            "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        // The title is free text from the scenario, so it is escaped before it goes into the SVG;
        // without a title the scenario's name stands in.
        const std::string title =
            "Check: " + (report_.title.empty() ? report_.scenarioName : report_.title);
        svg_ += "<text x=\"" + number(kLeft) +
                "\" y=\"34\" font-size=\"20px\" font-weight=\"bold\" fill=\"#212529\">" +
                escaped(title) + "</text>\n";
        svg_ += "<text x=\"" + number(kLeft) + "\" y=\"58\" font-size=\"14px\" fill=\"#495057\">" +
                escaped(gridText(plan_.grid) + ".") + "</text>\n<text x=\"" + number(kLeft) +
                "\" y=\"78\" font-size=\"14px\" fill=\"#495057\">Grey: every run's speed. In "
                "colour: the worst runs, with their permitted speed dashed. Circles: the "
                "findings, numbered as below.</text>\n";
        // SVG paints in document order: the grid lies at the bottom, the grey runs under the
        // coloured ones, and the finding markers over all the lines.
        axes();
        line();
        signals();
        allRuns();
        worstRuns();
        findings();
        beacons(beaconLabels);
        legend(legendTop);
        svg_ += "</svg>\n";
        // Moves the text out of the member, so an Envelope is good for one draw() only.
        return std::move(svg_);
    }

private:
    // Route position to pixels, without clamping: callers skip or trim what lies outside the
    // extent. On a route from 0 to 4600 m, 2300 m falls at 90 + 0.5 * 1150 = 665. The extent must
    // not be empty, as its length is the divisor.
    double px(double x) const { return kLeft + (x - xMin_) / (xMax_ - xMin_) * (kRight - kLeft); }
    // Speed to pixels. The clamp puts anything above the axis, an infinite permitted speed
    // included, on the top edge. With an axis to 120, 60 km/h falls at 560 - 0.5 * 400 = 360.
    double py(double v) const {
        return kBottom - std::clamp(v, 0.0, yMax_) / yMax_ * (kBottom - kTop);
    }

    void axes() {
        // The small allowance lets the topmost line through when the repeated additions have come
        // out slightly above yMax_.
        for (double y = 0; y <= yMax_ + 1e-9; y += yStep_) {
            svg_ += "<line class=\"grid\" x1=\"" + number(kLeft) + "\" x2=\"" + number(kRight) +
                    "\" y1=\"" + number(py(y)) + "\" y2=\"" + number(py(y)) +
                    "\"/>\n<text "
                    "class=\"tick\" x=\"" +
                    number(kLeft - 8) + "\" y=\"" + number(py(y) + 4) + "\" text-anchor=\"end\">" +
                    wholeNumber(y) + "</text>\n";
        }
        const double step = svg::niceStep(xMax_ - xMin_, 10);
        // Starts at the first multiple of the step inside the extent: from 130 m with a step of
        // 500 the first line stands at 500, not at 130.
        for (double x = std::ceil(xMin_ / step) * step; x <= xMax_ + 1e-9; x += step) {
            svg_ += "<line class=\"grid\" x1=\"" + number(px(x)) + "\" x2=\"" + number(px(x)) +
                    "\" y1=\"" + number(kTop) + "\" y2=\"" + number(kBottom) +
                    "\"/>\n<text "
                    "class=\"tick\" x=\"" +
                    number(px(x)) + "\" y=\"" + number(kBottom + 16) +
                    "\" text-anchor=\"middle\">" + wholeNumber(x) + "</text>\n";
        }
        svg_ += "<rect class=\"frame\" x=\"" + number(kLeft) + "\" y=\"" + number(kTop) +
                "\" width=\"" + number(kRight - kLeft) + "\" height=\"" + number(kBottom - kTop) +
                "\"/>\n<text class=\"tick\" x=\"" + number((kLeft + kRight) / 2) + "\" y=\"" +
                number(kBottom + 34) +
                "\" text-anchor=\"middle\">position (m)</text>\n<text "
                "class=\"tick\" x=\"" +
                number(kLeft - 8) + "\" y=\"" + number(kTop + 4 - 18) +
                "\" text-anchor=\"end\">km/h</text>\n";
    }

    // The line, where the scenario gives it: a lane of its gradient under the axis, and its
    // limits as a step line held until the train's rear has left each.
    double laneSpace() const { return plan_.scenario.gradients.empty() ? 0.0 : 30.0; }
    void line() {
        const Scenario& s = plan_.scenario;
        // Tied to laneSpace(), which tests the same list: the lane is drawn just when room has
        // been kept for it between the axis and the beacon labels.
        if (!s.gradients.empty()) {
            svg_ += gradientLane(
                gradientPiecesOnLine(s.gradients, xMin_, xMax_), [this](double x) { return px(x); },
                kLeft, kRight, kBottom + 38, 18.0, "‰");
        }
        if (s.lineLimits.empty()) {
            return;
        }
        svg_ += lineLimitLegend(kRight - 220, 34);
        for (const LineLimit& limit : s.lineLimits) {
            const double from = std::max(xMin_, limit.from);
            // The limit holds until the rear is clear, so a limit from 1000 to 1500 m is drawn to
            // 1620 m for a train of 120 m. The tooltip still gives the 1500 m of the scenario.
            const double to = std::min(xMax_, limit.to + s.train.length);
            // After trimming to the extent, a limit wholly outside it has no length left and is
            // left out.
            if (to > from) {
                svg_ += "<line stroke=\"" + std::string(kLineLimitColour) +
                        "\" stroke-width=\"2\" x1=\"" + number(px(from)) + "\" x2=\"" +
                        number(px(to)) + "\" y1=\"" + number(py(limit.speed)) + "\" y2=\"" +
                        number(py(limit.speed)) + "\"><title>line limit " +
                        wholeNumber(limit.speed) + " km/h from " + wholeNumber(limit.from) +
                        " m to " + wholeNumber(limit.to) + " m, line " +
                        std::to_string(limit.where.line) + "</title></line>\n";
            }
        }
    }

    void signals() {
        for (const Signal& signal : plan_.scenario.signals) {
            if (signal.position < xMin_ || signal.position > xMax_) {
                continue;
            }
            // Chains the first aspect and each change in the order listed, so a signal that starts
            // at 0 and goes to 3 is labelled with its name and "(0→3)".
            std::string aspects = std::to_string(signal.aspect);
            for (const AspectChange& change : signal.changes) {
                aspects += "→" + std::to_string(change.aspect);
            }
            const std::string label = signal.name + " (" + aspects + ")";
            const double x = px(signal.position);
            svg_ += "<line class=\"signal\" x1=\"" + number(x) + "\" x2=\"" + number(x) +
                    "\" y1=\"" + number(kTop - 28) + "\" y2=\"" + number(kBottom) +
                    "\"/>\n<text class=\"label\" font-weight=\"bold\" x=\"" + number(x + 3) +
                    "\" y=\"" + number(kTop - 30) + "\"><title>signal " + escaped(signal.name) +
                    ": the aspects it shows over the run</title>" + escaped(label) + "</text>\n";
        }
    }

    // Converts the points to pixels and lets LinePoints thin them into path data. faint goes
    // together with the kFaintScale transform, which allRuns() puts into attrs. No path is written
    // when the line comes out empty.
    void line(const std::vector<std::pair<double, double>>& points, const std::string& attrs,
              bool faint = false) {
        svg::LinePoints thinner(detail_, faint);
        for (const auto& [x, v] : points) {
            thinner.add(px(x), py(v));
        }
        const std::string text = thinner.take();
        if (!text.empty()) {
            svg_ += "<path " + attrs + " d=\"" + text + "\"/>\n";
        }
    }

    // Runs with the same profile (axes that changed nothing in them) are drawn once, as
    // strong as that many of the faint lines drawn over each other (but where every line is
    // drawn in full).
    void allRuns() {
        // Parallel lists: times[d] is how many runs share the profile of drawn[d]. The pointers go
        // into results_, which is not changed while they are in use.
        std::vector<const RunResult*> drawn;
        std::vector<int> times;
        for (const RunResult& result : results_) {
            // Profiles must match exactly, value for value; runs that differ in a single sample
            // are drawn separately.
            const auto same = std::find_if(drawn.begin(), drawn.end(), [&](const RunResult* r) {
                return r->profile == result.profile;
            });
            if (same == drawn.end() || detail_ == svg::LineDetail::EveryPoint) {
                drawn.push_back(&result);
                times.push_back(1);
            } else {
                ++times[static_cast<std::size_t>(same - drawn.begin())];
            }
        }
        for (std::size_t d = 0; d < drawn.size(); ++d) {
            std::vector<std::pair<double, double>> points;
            const std::vector<float>& profile = drawn[d]->profile;
            // The profile is a flat list of position and speed in turn. The test on i + 1 keeps a
            // last position without a speed from being read as a pair.
            for (std::size_t i = 0; i + 1 < profile.size(); i += 2) {
                points.emplace_back(profile[i], profile[i + 1]);
            }
            std::string attrs =
                "class=\"run\" transform=\"" + std::string(svg::LinePoints::kFaintScale) + "\"";
            // A single run keeps the opacity of the style sheet. For three equal runs 0.55 * 0.55
            // * 0.55 = 0.166 shows through, so the one line gets an opacity of 0.834.
            if (times[d] > 1) {
                // Multiplied out rather than by std::pow, which builds round differently.
                double through = 1.0;  // the white that shows through that many faint lines
                for (int t = 0; t < times[d]; ++t) {
                    through *= 1.0 - kRunOpacity;
                }
                const double opacity = 1.0 - through;
                attrs += " style=\"stroke-opacity:" + svg::fixed(opacity, 3) + "\"";
            }
            line(points, attrs, true);
        }
    }

    void worstRuns() {
        for (std::size_t w = 0; w < worst_.size(); ++w) {
            const char* colour = kWorstColours[w % std::size(kWorstColours)];
            // The dashed permitted speed goes first, so that the run's own solid line lies over it
            // where the two meet.
            line(worst_[w].permitted, std::string("fill=\"none\" stroke=\"") + colour +
                                          "\" stroke-width=\"1.3\" stroke-dasharray=\"6 4\"");
            line(worst_[w].speed,
                 std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2\"");
        }
    }

    // A worst run's line, each stretch a path of its own.
    void line(const ColumnLine& points, const std::string& attrs) {
        // One thinner serves all stretches: take() is called at the end of each, and the next
        // stretch starts a new path. Gaps between stretches are thus not bridged by a line.
        svg::LinePoints thinner(detail_);
        points.replay([&](double x, double v) { thinner.add(px(x), py(v)); },
                      [&]() {
                          const std::string text = thinner.take();
                          if (!text.empty()) {
                              svg_ += "<path " + attrs + " d=\"" + text + "\"/>\n";
                          }
                      });
    }

    void findings() {
        int number_ = 0;
        std::vector<double> placed;  // where markers stand, so that the next one moves on
        for (const Finding& f : report_.findings) {
            // Counted before the test below, so a finding without a marker still uses up its
            // number and the markers agree with the legend.
            ++number_;
            if (std::isnan(f.position) || f.position < xMin_ || f.position > xMax_) {
                continue;
            }
            double x = px(f.position);
            // Markers have a radius of 8, so 17 px between centres keeps them apart. Three
            // findings at 665 stand at 665, 682 and 699. The search starts over after each step,
            // as the new place may be taken too, and it ends because the list of markers is
            // finite.
            while (std::any_of(placed.begin(), placed.end(),
                               [x](double other) { return std::fabs(other - x) < 17.0; })) {
                x += 17.0;
            }
            placed.push_back(x);
            svg_ +=
                "<g><title>" +
                escaped(std::to_string(number_) + ". " + severityName(f.severity) + ": " + f.what) +
                "</title><circle cx=\"" + number(x) + "\" cy=\"" + number(kTop - 12) +
                "\" r=\"8\" fill=\"" + severityColour(f.severity) + "\"/><text x=\"" + number(x) +
                "\" y=\"" + number(kTop - 8) +
                "\" font-size=\"10px\" fill=\"white\" text-anchor=\"middle\">" +
                std::to_string(number_) + "</text></g>\n";
        }
    }

    // Each beacon's label in the first row where it does not run into another; beacons at
    // one point go into rows of their own, one under the other.
    std::vector<std::string> layBeaconLabels() {
        // Covers every beacon, even those outside the extent, so that labels and rows_ share the
        // index of the scenario's beacon list. beacons() relies on that when it skips some.
        std::vector<std::string> labels;
        std::vector<double> xs;
        for (const Beacon& beacon : plan_.scenario.beacons) {
            std::string label = beaconLabel(plan_.scenario, beacon);
            // A pattern beacon's label is preceded by its optional value and a colon.
            if (isPatternBeacon(beacon)) {
                label.insert(0, std::to_string(beacon.optional) + ": ");
            }
            labels.push_back(label);
            xs.push_back(px(beacon.position));
        }
        rows_ = svg::labelRows(xs, labels, kCharWidth);
        // Rows count from 0, so the number of rows is the highest one plus 1: rows 0, 1 and 0 take
        // two rows of height. Without beacons there is nothing to take a maximum of.
        beaconRows_ = rows_.empty()
                          ? 0.0
                          : static_cast<double>(*std::max_element(rows_.begin(), rows_.end()) + 1);
        return labels;
    }

    void beacons(const std::vector<std::string>& labels) {
        const auto& beacons = plan_.scenario.beacons;
        for (std::size_t b = 0; b < beacons.size(); ++b) {
            const double position = beacons[b].position;
            if (position < xMin_ || position > xMax_) {
                continue;
            }
            const double x = px(position);
            // The same sum as the start of beaconsEnd in draw(); the two must change together or
            // the labels would run into the legend. Without a gradient lane, the first row stands
            // at 560 + 55 = 615.
            const double y = kBottom + kBeaconLabelsTop + laneSpace() +
                             static_cast<double>(rows_[b]) * kLabelRow;
            svg_ += "<path class=\"beacon\" d=\"M" + number(x) + " " + number(kBottom - 1) +
                    " l-5 -9 h10 z\"/>\n<line stroke=\"#c3fae8\" x1=\"" + number(x) + "\" x2=\"" +
                    number(x) + "\" y1=\"" + number(kBottom + 20) + "\" y2=\"" + number(y - 9) +
                    "\"/>\n<text class=\"label\" x=\"" + number(x) + "\" y=\"" + number(y) +
                    "\"><title>beacon at " + wholeNumber(position) + " m, line " +
                    std::to_string(beacons[b].where.line) + "</title>" + escaped(labels[b]) +
                    "</text>\n";
        }
    }

    // One more than legend() writes, which leaves a line's height free at the bottom and must keep
    // in step with the entries there.
    std::size_t legendLines() const { return worst_.size() + report_.findings.size() + 1; }

    // Writes a line for each worst run and then one for each finding, 22 px apart, the spacing
    // that draw() reckons with for the height.
    void legend(double top) {
        double y = top;
        for (std::size_t w = 0; w < worst_.size(); ++w) {
            // The same index and table as in worstRuns(), so that the entry has the colour of its
            // line. worst_[w] must belong to worstRuns[w].
            const char* colour = kWorstColours[w % std::size(kWorstColours)];
            svg_ += "<line x1=\"" + number(kLeft) + "\" x2=\"" + number(kLeft + 28) + "\" y1=\"" +
                    number(y - 4) + "\" y2=\"" + number(y - 4) + "\" stroke=\"" + colour +
                    "\" stroke-width=\"2\"/>\n<text class=\"legend\" x=\"" + number(kLeft + 36) +
                    "\" y=\"" + number(y) + "\">" +
                    escaped(describeRun(plan_.grid, report_.worstRuns[w])) + "</text>\n";
            y += 22;
        }
        int number_ = 0;
        for (const Finding& f : report_.findings) {
            ++number_;
            std::string line = std::to_string(number_) + ". " + severityName(f.severity) + " " +
                               f.rule + ": " + f.what;
            // Cut before escaping, so that an escaped character cannot be split. The result, dots
            // included, is 172 + 3 = 175 long, so a line of exactly 175 is left whole.
            if (line.size() > 175) {
                line = line.substr(0, 172) + "...";
            }
            svg_ += "<text class=\"legend\" x=\"" + number(kLeft) + "\" y=\"" + number(y) +
                    "\" style=\"fill:" + severityColour(f.severity) + "\">" + escaped(line) +
                    "</text>\n";
            y += 22;
        }
    }

    const CheckPlan& plan_;
    const CheckReport& report_;
    const std::vector<RunResult>& results_;
    const std::vector<EnvelopeLines>& worst_;
    svg::LineDetail detail_;
    // Placeholders until the constructor's body has worked out the extent and the speed axis.
    double xMin_ = 0, xMax_ = 1, yMax_ = 10, yStep_ = 10;
    // The label row of each beacon, by its index in the scenario; empty until layBeaconLabels()
    // has run.
    std::vector<std::size_t> rows_;
    double beaconRows_ = 0;
    std::string svg_;
};

}  // namespace

// worst may be empty, which leaves out the coloured lines and their legend entries. Otherwise it
// must follow report.worstRuns from its start and not be longer.
std::string drawEnvelopeChart(const CheckPlan& plan, const CheckReport& report,
                              const std::vector<RunResult>& results,
                              const std::vector<EnvelopeLines>& worst, svg::LineDetail detail) {
    return Envelope(plan, report, results, worst, detail).draw();
}

}  // namespace velkor::sim
