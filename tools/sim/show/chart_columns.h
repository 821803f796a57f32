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
    // EveryPoint keeps every point given, for a chart to compare with.
    explicit ColumnLine(svg::LineDetail detail = svg::LineDetail::PixelColumns) : detail_(detail) {}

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
            const Kept* kept[] = {&column.first, &column.low, &column.high, &column.last};
            sortByOrder(kept);
            for (std::size_t i = 0; i < std::size(kept); ++i) {
                if (i == 0 || kept[i]->order != kept[i - 1]->order) {
                    point(kept[i]->x, kept[i]->value);
                }
            }
        }
        if (any) {
            end();
        }
    }

    // The columns kept, for a test of the bound.
    std::size_t columns() const { return columns_.size(); }
    // At most this many, whatever the run's length.
    static constexpr std::size_t kMostColumns = std::size_t{1} << 14;

private:
    struct Kept {
        double x = 0.0;
        double value = 0.0;
        uint64_t order = 0;
    };
    struct Column {
        int64_t index = 0;    // x over the columns' width, rounded down
        bool starts = false;  // a stretch starts with it
        Kept first, low, high, last;
    };
    static void sortByOrder(const Kept* (&kept)[4]);
    void widen();

    svg::LineDetail detail_;
    // The columns' width in x's units: a power of two, from a small fraction of a metre or
    // a millisecond, doubled as the line outgrows its columns.
    double width_ = 1.0 / 64;
    uint64_t order_ = 0;
    bool gap_ = true;
    std::vector<Column> columns_;
};

}  // namespace velkor::sim
