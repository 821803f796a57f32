// Replaying against a Windows build from Linux. A plug-in library whose PE header says it
// is a Windows DLL for 32-bit or 64-bit x86 is replayed by the velkor-replay.exe of its
// width under Wine, in a Wine prefix of the tool's own; the transcript, the messages and
// the exit code are those that the same replay gives against a Linux library.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velkor::replay {

struct WindowsReplayOptions {
    std::optional<std::filesystem::path> replayExe;  // --windows-replay EXE, else looked for
};

// Takes --windows-replay EXE (or --windows-replay=EXE) out of the command line and leaves
// the other arguments in their order. The option without its value stays where it is. A
// Windows build takes the option too and has no use for it: it loads a DLL itself.
WindowsReplayOptions takeWindowsReplayOptions(int& argc, char** argv);

#if defined(_WIN32)
inline std::optional<int> replayWindowsDll(const std::filesystem::path&, const std::string&,
                                           const WindowsReplayOptions&) {
    return std::nullopt;
}
#else
// When the library at pluginPath is a Windows DLL: replays scriptText (a script already
// read and found good) against it under Wine, prints what the replay prints, and returns
// the exit code. Otherwise returns nothing, and the caller loads the library itself.
std::optional<int> replayWindowsDll(const std::filesystem::path& pluginPath,
                                    const std::string& scriptText,
                                    const WindowsReplayOptions& options);
#endif

}  // namespace velkor::replay
