// A tool's output on the standard output: written out at once where the order against the
// standard error matters, and checked at the end, with the reason when it could not be
// written (a closed pipe, a full disk behind a redirection).
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// Writes the text and flushes it, so that it comes before what follows on the standard
// error. A failure is kept for finishStandardOutput().
void writeStandardOutput(std::string_view text);

// Flushes the standard output (both C's and C++'s streams). Empty when everything was
// written, else the reason of the first failure.
std::string finishStandardOutput();

}  // namespace velkor
