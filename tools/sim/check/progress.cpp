/*
 * Reports how far a sweep has got and estimates the time left from the average time per finished
 * run. Each update either redraws one bar in place on a terminal or, elsewhere, prints a line when
 * a new tenth is reached; finish then wipes a bar that was drawn.
 */
#include "sim/check/progress.h"

#include <cmath>

namespace velkor::sim {

namespace {

constexpr double kQuietSeconds = 1.0;  // shorter sweeps show nothing
constexpr double kRedrawSeconds = 0.1;
constexpr int kBarWidth = 30;

}  // namespace

std::string SweepProgress::timeLeftText(double seconds) {
    // Rounding comes before the split, so 59.6 s reads as 1 min 0 s, not 60 s.
    const long whole = std::lround(seconds);
    if (whole >= 60) {
        return "about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) +
               " s left";
    }
    return "about " + std::to_string(whole) + " s left";
}

void SweepProgress::update(std::size_t done, std::size_t total, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (total == 0 || elapsed < kQuietSeconds) {
        return;
    }
    // 40 of 200 runs in 10 s gives 0.25 s x 160 = 40 s.
    const double left =
        done == 0 ? 0.0 : elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    const std::string counts = std::to_string(done) + " of " + std::to_string(total) + " runs";
    if (terminal_) {
        // The last update skips the redraw limit, so the bar can end full.
        if (shown_ && done < total &&
            std::chrono::duration<double>(now - lastDrawn_).count() < kRedrawSeconds) {
            return;
        }
        // Needs done <= total, or the count of dashes below goes negative. 7 of 20 fills 10 of 30.
        const auto filled = static_cast<int>(kBarWidth * done / total);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar += std::string(static_cast<std::size_t>(kBarWidth - filled), '-');
        std::fprintf(out_, "\r[%s] %s, %s   ", bar.c_str(), counts.c_str(),
                     timeLeftText(left).c_str());
        std::fflush(out_);
        shown_ = true;
        lastDrawn_ = now;
        return;
    }
    // Rounds down: 13 of 40 is tenth 3. A jump over several tenths prints one line.
    const std::size_t tenths = done * 10 / total;
    if (tenths > tenthsTold_) {
        tenthsTold_ = tenths;
        std::fprintf(out_, "velkor-sim check: %s (%zu %%), %s\n", counts.c_str(),
                     done * 100 / total, timeLeftText(left).c_str());
        std::fflush(out_);
    }
}

void SweepProgress::finish() {
    if (terminal_ && shown_) {
        std::fprintf(out_, "\r%*s\r", kBarWidth + 60, "");
        std::fflush(out_);
    }
}

}  // namespace velkor::sim
