// Progress of a sweep on standard error, for sweeps that take more than a second: a bar
// with the runs done, their total and the time left on a terminal, else a line at each
// tenth. Standard output holds only the result.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace velkor::sim {

class SweepProgress {
public:
    using Clock = std::chrono::steady_clock;

    SweepProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

    // After each run; now is for the tests, which walk the clock themselves.
    void update(std::size_t done, std::size_t total, Clock::time_point now = Clock::now());
    // Clears the bar once the sweep is over.
    void finish();

    // "about 1 min 20 s left"
    static std::string timeLeftText(double seconds);

private:
    std::FILE* out_;
    bool terminal_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    bool shown_ = false;
    std::size_t tenthsTold_ = 0;
};

}  // namespace velkor::sim
