#include "sim/show/chart_columns.h"

#include <algorithm>
#include <cmath>

namespace velkor::sim {

void ColumnLine::sortByOrder(const Kept* (&kept)[4]) {
    std::sort(std::begin(kept), std::end(kept),
              [](const Kept* a, const Kept* b) { return a->order < b->order; });
}

void ColumnLine::add(double x, double value) {
    if (std::isnan(value)) {
        gap_ = true;
        return;
    }
    const Kept kept{x, value, order_++};
    const int64_t index = detail_ == svg::LineDetail::EveryPoint
                              ? static_cast<int64_t>(kept.order)
                              : static_cast<int64_t>(std::floor(x / width_));
    if (!gap_ && !columns_.empty() && columns_.back().index == index) {
        Column& column = columns_.back();
        if (value < column.low.value) {
            column.low = kept;
        }
        if (value > column.high.value) {
            column.high = kept;
        }
        column.last = kept;
        return;
    }
    columns_.push_back({index, gap_, kept, kept, kept, kept});
    gap_ = false;
    if (detail_ == svg::LineDetail::PixelColumns && columns_.size() >= kMostColumns) {
        widen();
    }
}

// The columns twice as wide, each pair that follows one another within a stretch merged,
// until a quarter of the room is free again (a line that goes back and forth over a column's
// edge merges less at a time).
void ColumnLine::widen() {
    for (int doubling = 0; doubling < 16 && columns_.size() > kMostColumns * 3 / 4; ++doubling) {
        width_ *= 2;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            Column column = columns_[i];
            // Rounded down, for negative x too.
            column.index = column.index >= 0 ? column.index / 2 : -((-column.index + 1) / 2);
            if (kept > 0 && !column.starts && columns_[kept - 1].index == column.index) {
                Column& into = columns_[kept - 1];
                if (column.low.value < into.low.value) {
                    into.low = column.low;
                }
                if (column.high.value > into.high.value) {
                    into.high = column.high;
                }
                into.last = column.last;
                continue;
            }
            columns_[kept++] = column;
        }
        columns_.resize(kept);
    }
}

}  // namespace velkor::sim
