// A chart's line gathered as the run goes, in memory that does not grow with the run: the
// first, lowest, highest and last point of each narrow column of x, the columns made twice
// as wide, pairwise, whenever there are too many of them. However long the run, a line keeps
// several columns per pixel of any chart up to velkor-sim's width, and so draws as the line
// through every frame does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/show/svg_text.h"

namespace velkor::sim {

class ColumnLine {
public:
    // At most this many columns by default, whatever the run's length.
    static constexpr std::size_t kMostColumns = std::size_t{1} << 14;

    // EveryPoint keeps every point given, for a chart to compare with. The columns start at
    // origin, width wide: by default a small fraction of a metre or a millisecond (a power of
    // two), for a line whose stretch is not known before the run; a chart of a known stretch
    // gives a few columns per pixel of it.
    explicit ColumnLine(svg::LineDetail detail = svg::LineDetail::PixelColumns, double origin = 0.0,
                        double width = 1.0 / 64)
        : detail_(detail), origin_(origin), width_(width) {}

    // A point of the line; a NaN value is a gap, which ends the stretch drawn so far.
    void add(double x, double value);
    // A gap: the next point starts a stretch of its own.
    void gap() { gap_ = true; }

    // Each stretch's points in the order they came: point(x, value) for each, then end()
    // after each stretch.
    template <typename Point, typename End>
    void replay(Point point, End end) const {
        bool any = false;
        for (const Column& column : columns_) {
            if (column.starts && any) {
                end();
            }
            any = true;
            const double start = origin_ + static_cast<double>(column.index) * width_;
            const int order[] = {kFirst, column.lowFirst ? kLow : kHigh,
                                 column.lowFirst ? kHigh : kLow, kLast};
            for (std::size_t i = 0; i < std::size(order); ++i) {
                const Kept& kept = column.kept[order[i]];
                const Kept* before = i == 0 ? nullptr : &column.kept[order[i - 1]];
                if (before == nullptr || kept.offset != before->offset ||
                    kept.value != before->value) {
                    point(start + kept.offset, static_cast<double>(kept.value));
                }
            }
        }
        if (any) {
            end();
        }
    }

    // The columns kept, for a test of the bound.
    std::size_t columns() const { return columns_.size(); }

private:
    enum { kFirst, kLow, kHigh, kLast };
    struct Kept {
        float offset = 0.0F;  // x from the column's start
        float value = 0.0F;
    };
    struct Column {
        int64_t index = 0;     // x over the columns' width, rounded down
        bool starts = false;   // a stretch starts with it
        bool lowFirst = true;  // its lowest point came before its highest
        Kept kept[4];
    };
    void widen();

    svg::LineDetail detail_;
    double origin_;
    double width_;  // doubled as the line outgrows its columns
    bool gap_ = true;
    std::vector<Column> columns_;
};

}  // namespace velkor::sim
