// The panel and sound arrays as a host stand-in hands them to Elapse: every entry holds
// kArraySentinel before the call, so the entries that no longer hold it are the ones the
// plug-in wrote.
#pragma once

#include <cstdint>

namespace velkor::script {

inline constexpr int32_t kArraySentinel = 1515870810;
inline constexpr int kArrayEntries = 256;

}  // namespace velkor::script
