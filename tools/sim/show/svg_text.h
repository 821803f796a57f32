// Small pieces of SVG text shared by the charts: numbers, escaped text and tick steps.
#pragma once

#include <string>
#include <vector>

namespace velkor::sim::svg {

// A coordinate with one decimal, and a whole number.
std::string number(double value);
std::string wholeNumber(double value);

// Text with the characters that XML reserves escaped.
std::string escaped(const std::string& text);

// A step of 1, 2 or 5 times a power of ten that gives about the wanted number of ticks.
double niceStep(double span, int wanted);

// Rows for labels that start at these x (px, in order) so that none runs into the one before
// it in its row: each takes the first row where it fits. Labels at one x go one under the
// other.
std::vector<std::size_t> labelRows(const std::vector<double>& xs,
                                   const std::vector<std::string>& labels, double charWidth);

// A polyline of points "x,y x,y …" thinned to the lowest, highest and last value of each
// half-pixel column, so long runs stay small and keep their shape.
class ColumnThinner {
public:
    void add(double px, double py);
    // The points so far, and starts afresh.
    std::string take();

private:
    void flush();

    std::string points_;
    long column_ = -1;
    double low_ = 0, high_ = 0, last_ = 0;
};

}  // namespace velkor::sim::svg
