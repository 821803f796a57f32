#include "sim/show/chart_columns.h"

#include <cmath>

namespace velkor::sim {

void ColumnLine::add(double x, double value) {
    if (std::isnan(value)) {
        gap_ = true;
        return;
    }
    const auto index = static_cast<int64_t>(std::floor((x - origin_) / width_));
    const Kept kept{static_cast<float>(x - origin_ - static_cast<double>(index) * width_),
                    static_cast<float>(value)};
    if (!gap_ && detail_ == svg::LineDetail::PixelColumns && !columns_.empty() &&
        columns_.back().index == index) {
        Column& column = columns_.back();
        if (kept.value < column.kept[kLow].value) {
            column.kept[kLow] = kept;
            column.lowFirst = false;
        }
        if (kept.value > column.kept[kHigh].value) {
            column.kept[kHigh] = kept;
            column.lowFirst = true;
        }
        column.kept[kLast] = kept;
        return;
    }
    columns_.push_back({index, gap_, true, {kept, kept, kept, kept}});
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
        const double narrow = width_;
        width_ *= 2;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            Column column = columns_[i];
            // Rounded down, for negative x too; the offsets from the wider column's start.
            const int64_t index = column.index >= 0 ? column.index / 2 : -((-column.index + 1) / 2);
            const auto shift =
                static_cast<float>(static_cast<double>(column.index - 2 * index) * narrow);
            column.index = index;
            for (Kept& point : column.kept) {
                point.offset += shift;
            }
            if (kept > 0 && !column.starts && columns_[kept - 1].index == column.index) {
                Column& into = columns_[kept - 1];
                const bool lowLater = column.kept[kLow].value < into.kept[kLow].value;
                const bool highLater = column.kept[kHigh].value > into.kept[kHigh].value;
                if (lowLater) {
                    into.kept[kLow] = column.kept[kLow];
                }
                if (highLater) {
                    into.kept[kHigh] = column.kept[kHigh];
                }
                if (lowLater != highLater) {
                    into.lowFirst = highLater;
                } else if (lowLater) {
                    into.lowFirst = column.lowFirst;
                }
                into.kept[kLast] = column.kept[kLast];
                continue;
            }
            columns_[kept++] = column;
        }
        columns_.resize(kept);
    }
}

}  // namespace velkor::sim
