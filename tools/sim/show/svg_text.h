// Small pieces of SVG text shared by the charts: numbers, escaped text and tick steps.
#pragma once

#include <string>
#include <vector>

namespace velkor::sim::svg {

// A coordinate with one decimal, a whole number, and a number with these decimals.
std::string number(double value);
std::string wholeNumber(double value);
std::string fixed(double value, int decimals);

// Text with the characters that XML reserves escaped.
std::string escaped(const std::string& text);

// A step of 1, 2 or 5 times a power of ten that gives about the wanted number of ticks.
double niceStep(double span, int wanted);

// Rows for labels that start at these x (px, in order) so that none runs into the one before
// it in its row: each takes the first row where it fits. Labels at one x go one under the
// other.
std::vector<std::size_t> labelRows(const std::vector<double>& xs,
                                   const std::vector<std::string>& labels, double charWidth);

// How many points a chart's lines keep: a few per pixel column, or every point given (the
// full line, to compare a chart with).
enum class LineDetail { PixelColumns, EveryPoint };

// The points of a line, to a hundredth of a pixel, with a few points per pixel column
// whatever number of frames it holds: the first and the last that came in it, and where the
// lowest and the highest value were first and last held, in the order they came (the M4
// aggregation, with each extreme at both ends of its stay). Where the line only rises or only
// falls in a column, a point each pixel it moves; where it turns back, each point where it
// turns, up to twelve. A point that lies within kStraight of the straight line from the
// point before it to the one after (with every point left out between) is left out too.
// Rasterised, the line is drawn as the one through every point.
class LinePoints {
public:
    static constexpr const char* kFaintScale = "scale(.1)";
    // faint: a thin, faint line, written in whole tenths of a pixel (for a path drawn with
    // kFaintScale, its stroke's width given in tenths too).
    explicit LinePoints(LineDetail detail, bool faint = false)
        : detail_(detail), step_(faint ? 10 : 1) {}

    void add(double px, double py);
    // The line so far as the path data of an SVG path ("M x y l dx dy dx dy …"), and starts
    // afresh.
    std::string take();

private:
    static constexpr long kUnit = 100;  // the points are written to a hundredth of a pixel
    static constexpr int kMostTurns = 12;
    struct Point {
        long x = 0, y = 0;  // in kUnit per pixel
        bool operator==(const Point&) const = default;
    };
    struct Kept {
        Point point;
        long order = 0;
    };
    void gather(const Kept& kept);
    void closeColumn();
    void put(Point p);
    void write(Point p);

    LineDetail detail_;
    long step_;  // the unit of the points as written, in kUnit

    std::string points_;
    bool started_ = false;    // a column is under way
    bool gathering_ = false;  // its points are gathered into first, extremes and last
    bool turning_ = false;    // the line turned back in it: each turn is kept
    int turns_ = 0;
    long column_ = 0;
    int direction_ = 0;  // of the line in its column: 1 or -1 while it only falls or rises
    long order_ = 0;
    Kept first_, low_, lowEnd_, high_, highEnd_, last_;
    int held_ = 0;  // points written (0, 1) or one pending after them (2)
    Point written_, pending_;
    Point lastWritten_;      // as the text has it
    bool relative_ = false;  // the steps have begun
    // The directions from written_ that pass within kStraight of every point since, as the
    // two that bound them, clockwise (low) and counter-clockwise (high); open while every
    // direction does, shut once none does. Worked out with sums, products, quotients and
    // square roots alone, which every build rounds alike, so a chart is the same to the byte
    // on every build (the page's among them).
    static constexpr double kStraight = 0.05;  // px
    bool within(double dx, double dy) const;
    void narrow(double dx, double dy);
    bool open_ = true;
    bool shut_ = false;
    double lowX_ = 0.0, lowY_ = 0.0, highX_ = 0.0, highY_ = 0.0;
};

}  // namespace velkor::sim::svg
