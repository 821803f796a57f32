/*
 * Sums the gradients into a running height at each section's start, so that the mean under a train
 * is a height difference divided by its length. Look-ups go through move(), which sets a cursor to
 * the section holding the position. The sections must come in increasing order of start, as the
 * cursors step on that order.
 */
#include "sim/run/gradient_profile.h"

#include <algorithm>

namespace velkor::sim {

GradientProfile::GradientProfile(const std::vector<GradientSection>& sections) {
    from_.reserve(sections.size());
    perMille_.reserve(sections.size());
    height_.reserve(sections.size());
    double rise = 0.0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) {
            // 5 ‰ from 0 and -10 ‰ from 1000 give heights 0 and 5000 ‰ × m.
            rise += sections[i - 1].perMille * (sections[i].from - sections[i - 1].from);
        }
        from_.push_back(sections[i].from);
        perMille_.push_back(sections[i].perMille);
        height_.push_back(rise);
    }
}

void GradientProfile::move(Cursor& cursor, double position) const {
    while (cursor.passed < from_.size() && from_[cursor.passed] <= position) {
        ++cursor.passed;
    }
    // Runs when the position lies behind the last look-up, so going back costs steps but gives the
    // same answer.
    while (cursor.passed > 0 && from_[cursor.passed - 1] > position) {
        --cursor.passed;
    }
}

double GradientProfile::height(Cursor& cursor, double position) const {
    move(cursor, position);
    if (cursor.passed == 0) {
        return 0.0;
    }
    const std::size_t i = cursor.passed - 1;
    return height_[i] + perMille_[i] * (position - from_[i]);
}

double GradientProfile::at(double position) {
    move(front_, position);
    return front_.passed == 0 ? 0.0 : perMille_[front_.passed - 1];
}

double GradientProfile::under(double front, double length) {
    if (length <= 0.0) {
        return at(front);
    }
    // The rear trails by a train's length, so it has its own cursor. With 5 ‰ up to 1000 and -10 ‰
    // beyond, 200 m of train with its front at 1100 gives (4000 - 4500) / 200 = -2.5 ‰.
    return (height(front_, front) - height(rear_, front - length)) / length;
}

double GradientProfile::steepestFall(double from, double to, double length) const {
    // The mean under the train changes linearly between the points where its front or its
    // rear crosses the start of a section: the steepest lies at one of them or at an end.
    const auto meanAt = [this, length](double front) {
        Cursor a;
        if (length <= 0.0) {
            move(a, front);
            return a.passed == 0 ? 0.0 : perMille_[a.passed - 1];
        }
        Cursor b;
        return (height(a, front) - height(b, front - length)) / length;
    };
    double steepest = std::min({0.0, meanAt(from), meanAt(to)});
    for (double start : from_) {
        // The front crosses at start, the rear when the front is at start + length.
        for (double front : {start, start + std::max(length, 0.0)}) {
            if (front > from && front < to) {
                steepest = std::min(steepest, meanAt(front));
            }
        }
    }
    return steepest;
}

}  // namespace velkor::sim
