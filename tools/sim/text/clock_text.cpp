/*
 * Turns milliseconds into clock and duration texts by whole-number division, so parts below the
 * last unit shown are cut off, not rounded.
 */
#include "sim/text/clock_text.h"

#include <cstdio>

namespace velkor::sim {

// For example, 3723450 gives 01:02:03.4: 1 hour, 62 % 60 minutes, 3723 % 60 seconds and 450 / 100
// tenths.
std::string clockText(int32_t time, bool tenths) {
    char text[32];
    if (tenths) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", time / 3600000, time / 60000 % 60,
                      time / 1000 % 60, time % 1000 / 100);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", time / 3600000, time / 60000 % 60,
                      time / 1000 % 60);
    }
    return text;
}

std::string durationText(int32_t ms) {
    const int32_t seconds = ms / 1000;
    char text[48];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d h %02d min %02d s", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%d min %02d s", seconds / 60, seconds % 60);
    }
    return text;
}

}  // namespace velkor::sim
