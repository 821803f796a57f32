/*
 * Splits a millisecond count into clock fields by integer division, so that the tenths are cut
 * off, not rounded: 3723456 gives 01:02:03.4.
 */
#include "sim/clock_text.h"

#include <cstdio>

namespace velkor::sim {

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

}  // namespace velkor::sim
