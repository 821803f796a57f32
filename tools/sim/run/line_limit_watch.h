// Watches the line's limits as the train goes: tells when its front comes under one and when
// its rear has left it.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/scenario/scenario.h"

namespace velkor::sim {

class LineLimitWatch {
public:
    LineLimitWatch(const std::vector<LineLimit>& limits, double length);

    // Calls changed(limit, under) for each limit the train came under or left since the last
    // frame, its front now here.
    template <typename Changed>
    void pass(double front, Changed&& changed) {
        for (std::size_t i = 0; i < limits_.size(); ++i) {
            const bool under = holds(limits_[i], front);
            if (under != under_[i]) {
                under_[i] = under;
                changed(i, under);
            }
        }
    }

private:
    bool holds(const LineLimit& limit, double front) const;

    const std::vector<LineLimit>& limits_;
    double length_;
    std::vector<bool> under_;
};

}  // namespace velkor::sim
