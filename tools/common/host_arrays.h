// The panel and sound arrays as a host stand-in hands them to Elapse: every entry holds
// kArraySentinel before the call, so the entries that no longer hold it are the ones the
// plug-in wrote.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor::script {

inline constexpr int32_t kArraySentinel = 1515870810;
inline constexpr int kArrayEntries = 256;

// Entries first to first + count - 1 of an array.
struct EntryRange {
    int32_t first = 0;
    int32_t count = 0;
};

// The entries of each array that the plug-in can write, as ranges in increasing order, for
// a host stand-in that knows them (one linked with the plug-in's code): the arrays hold the
// sentinel everywhere from the start, and before each Elapse only these entries need it
// again.
struct WritableEntries {
    std::vector<EntryRange> panel;
    std::vector<EntryRange> sound;
    // Puts the sentinel into just these entries, entry by entry as the compiler lays the
    // stores out (a loop over the ranges costs the frame about 125 instructions more).
    void (*refill)(int32_t* panel, int32_t* sound) = nullptr;
};

}  // namespace velkor::script
