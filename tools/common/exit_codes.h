// The exit codes the tools share. Each tool's --help and docs say which of them it uses
// and what they mean for it.
#pragma once

namespace velkor {

inline constexpr int kExitDone = 0;
// An output could not be written: a file, or the standard output.
inline constexpr int kExitNotWritten = 1;
// Bad input: the command line, or a file the tool reads.
inline constexpr int kExitBadInput = 2;

}  // namespace velkor
