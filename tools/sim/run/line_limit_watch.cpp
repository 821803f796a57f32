/*
 * Decides whether any part of the train is still under a limit; the limits are referenced and must
 * outlive the watch.
 */
#include "sim/run/line_limit_watch.h"

namespace velkor::sim {

LineLimitWatch::LineLimitWatch(const std::vector<LineLimit>& limits, double length)
    : limits_(limits), length_(length), under_(limits.size(), false) {}

bool LineLimitWatch::holds(const LineLimit& limit, double front) const {
    return front >= limit.from && front - length_ < limit.to;
}

}  // namespace velkor::sim
