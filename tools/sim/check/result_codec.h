// A run's result as bytes and back, exactly: how a result crosses from a worker process (or
// a web page's worker) to the one that writes the report, framed by its length. Every number reads
// back to the same bits, so the report cannot depend on where a run ran.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/check/run_result.h"

namespace velkor::sim {

std::string encodeRunResult(const RunResult& result);

// Nothing when the bytes are not a whole run result this program wrote.
std::optional<RunResult> decodeRunResult(std::string_view bytes);

// Results one after another, down a pipe or joined in one buffer: each one's length first,
// in four bytes, the least significant first.
void appendFramed(std::string& bytes, std::string_view result);

// How many bytes the first framed result takes, its length included, once bytes hold its
// length; nothing before.
std::optional<std::size_t> framedLength(std::string_view bytes);

// The first framed result of bytes, taken off their front; nothing, with bytes left as they
// were, while they do not hold a whole one.
std::optional<std::string_view> takeFramed(std::string_view& bytes);

}  // namespace velkor::sim
