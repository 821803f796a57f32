/*
 * Takes the option out of argv in place, in both its spellings; when it is given more than once,
 * the last value wins.
 */
#include <string>
#include <string_view>

#include "replay/windows_dll_runner.h"

namespace velkor::replay {

WindowsReplayOptions takeWindowsReplayOptions(int& argc, char** argv) {
    constexpr std::string_view kOption = "--windows-replay";
    WindowsReplayOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == kOption && i + 1 < argc) {
            options.replayExe = argv[++i];
        } else if (argument.size() > kOption.size() &&
                   argument.substr(0, kOption.size()) == kOption &&
                   argument[kOption.size()] == '=') {
            options.replayExe = std::string(argument.substr(kOption.size() + 1));
        } else {
            // kept never passes i, so no argument is overwritten before it is read: in "prog
            // --windows-replay x.exe a b", a moves from 3 to 1 and b from 4 to 2.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}

}  // namespace velkor::replay
