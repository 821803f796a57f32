// The end of a tool's output on the standard output: everything written out, and the
// reason when it could not be (a closed pipe, a full disk behind a redirection).
#pragma once

#include <string>

namespace velkor {

// Flushes the standard output (both C's and C++'s streams). Empty when all was written,
// else why not.
std::string finishStandardOutput();

}  // namespace velkor
