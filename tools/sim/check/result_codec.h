// A run's result as bytes and back, exactly: how a result crosses from a worker process (or
// a web page's worker) to the one that writes the report. Every number reads back to the
// same bits, so the report cannot depend on where a run ran.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/check/run_result.h"

namespace velkor::sim {

std::string encodeRunResult(const RunResult& result);

// Nothing when the bytes are not a whole run result this program wrote.
std::optional<RunResult> decodeRunResult(std::string_view bytes);

}  // namespace velkor::sim
