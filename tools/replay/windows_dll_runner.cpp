#include "replay/windows_dll_runner.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/exit_codes.h"
#include "replay/pe_file.h"
#include "replay/program_run.h"
#include "replay/wine_loader.h"
#include "replay/wine_prefix.h"

namespace fs = std::filesystem;

namespace velkor::replay {

namespace {

constexpr const char* kOption = "--windows-replay";
constexpr const char* kReplayExe = "velkor-replay.exe";
// Inside each prefix's drive C:, where the DLL and the script are put for a run, so that
// the Windows program is given short plain paths whatever the user's paths hold.
constexpr const char* kRunsFolder = "velkor-replay";

int fail(const std::string& message) {
    std::cerr << "velkor-replay: " << message << "\n";
    return kExitBadInput;
}

std::string presetName(int bits) {
    return "win" + std::to_string(bits);
}

std::string buildAdvice(int bits) {
    const std::string preset = presetName(bits);
    return "the " + preset + " preset builds it (cmake --preset " + preset +
           " && cmake --build --preset " + preset + " makes build/" + preset + "/" + kReplayExe +
           ")";
}

// The folder of this program's own file.
fs::path ownFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

bool isProgramOfWidth(const fs::path& path, int bits) {
    std::error_code error;
    return fs::is_regular_file(path, error) && bitsOf(readPeFile(path).machine) == bits;
}

struct Found {
    fs::path path;
    std::string missing;  // when not found: what is missing, and where it comes from
};

// The velkor-replay.exe of the DLL's width: the one given with the option; else the one
// beside the DLL (a build folder holds both), beside this program (an install), or in the
// build folder of the width beside this program's (build/win32 beside build/default).
Found findReplayExe(int bits, const WindowsReplayOptions& options, const fs::path& dll) {
    const std::string width = std::to_string(bits) + "-bit";
    if (options.replayExe) {
        const fs::path& given = *options.replayExe;
        std::error_code error;
        if (!fs::is_regular_file(given, error)) {
            return {{},
                    "no " + std::string(kReplayExe) + " at " + given.string() + " (given with " +
                        kOption + "); " + buildAdvice(bits)};
        }
        if (!isProgramOfWidth(given, bits)) {
            const PeFile pe = readPeFile(given);
            const std::string what = pe.machine == PeMachine::NotPe
                                         ? "no Windows program"
                                         : "a Windows program for " + machineName(pe.machineCode);
            return {{},
                    given.string() + " (given with " + kOption + ") is " + what + ", and a " +
                        width + " DLL needs the " + width + " " + kReplayExe + "; " +
                        buildAdvice(bits)};
        }
        // Absolute: Wine starts it from the folder of the run.
        return {fs::absolute(given), {}};
    }
    std::vector<fs::path> candidates{dll.parent_path() / kReplayExe};
    if (const fs::path own = ownFolder(); !own.empty()) {
        candidates.push_back(own / kReplayExe);
        candidates.push_back(own / presetName(bits) / kReplayExe);
        candidates.push_back((own / ".." / presetName(bits) / kReplayExe).lexically_normal());
    }
    std::string looked;
    for (const fs::path& candidate : candidates) {
        if (isProgramOfWidth(candidate, bits)) {
            return {candidate, {}};
        }
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    }
    return {{},
            "no " + width + " " + kReplayExe + " to run it (looked for " + looked + "); " +
                buildAdvice(bits) + ", or name one with " + kOption + " EXE"};
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A Windows program's messages as this program prints them: Linux line ends, and the path
// that the Windows program was given for the DLL replaced by the user's path.
std::string linuxMessages(std::string text, const std::string& windowsDll,
                          const std::string& userDll) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, windowsDll.size(), windowsDll) == 0) {
            result += userDll;
            i += windowsDll.size() - 1;
        } else if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            result += text[i];
        }
    }
    return result;
}

// A folder of this run's own in the prefix's drive C:, removed with its files at the end.
struct StagingFolder {
    fs::path path;
    std::string windowsPath;  // the same folder as the Windows program sees it
    ~StagingFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
};

bool makeStagingFolder(const fs::path& prefix, StagingFolder& folder, std::error_code& error) {
    const fs::path runs = prefix / "drive_c" / kRunsFolder;
    if (!makeFolders(runs, error)) {
        return false;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (fs::create_directory(runs / name, error)) {
            folder.path = runs / name;
            folder.windowsPath = std::string("C:\\") + kRunsFolder + "\\" + name;
            return true;
        }
        if (error) {
            return false;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

}  // namespace

std::optional<int> replayWindowsDll(const fs::path& pluginPath, const std::string& scriptText,
                                    const WindowsReplayOptions& options) {
    const PeFile pe = readPeFile(pluginPath);
    if (pe.machine == PeMachine::NotPe) {
        return std::nullopt;
    }
    const int bits = bitsOf(pe.machine);
    if (bits == 0) {
        return fail(pluginPath.string() + " is a Windows DLL for " + machineName(pe.machineCode) +
                    ": only DLLs for i386 (32-bit) and x86-64 (64-bit) run under Wine here");
    }
    const std::string cannot = "cannot replay against " + pluginPath.string() + ", a " +
                               std::to_string(bits) + "-bit Windows DLL, under Wine: ";

    const Found replayExe = findReplayExe(bits, options, pluginPath);
    if (replayExe.path.empty()) {
        return fail(cannot + replayExe.missing);
    }
    const fs::path cache = velkorCacheFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    if (cache.empty()) {
        return fail(cannot + "neither XDG_CACHE_HOME nor HOME names a folder for its Wine prefix");
    }
    std::error_code error;
    if (bits == 32) {
        if (!makeFolders(cache, error)) {
            return fail(cannot + "cannot make the folder " + cache.string() + ": " +
                        error.message());
        }
        if (const std::string why = whyNo32BitPrograms(cache); !why.empty()) {
            return fail(cannot + why +
                        ", and 32-bit Wine is one: replay it on a machine whose kernel runs "
                        "32-bit programs, or replay the 64-bit DLL");
        }
    }
    const char* searchPath = std::getenv("PATH");
    const WineLoader wine = findWineLoader(bits, searchPath != nullptr ? searchPath : "");
    if (wine.program.empty()) {
        return fail(cannot + wine.missing);
    }
    const fs::path prefix = winePrefixFolder(cache, bits);
    if (const std::string why = makeWinePrefix(wine.program, prefix, bits); !why.empty()) {
        return fail(cannot + why);
    }

    StagingFolder staging;
    if (!makeStagingFolder(prefix, staging, error)) {
        return fail(cannot + "cannot make a folder in " + prefix.string() + ": " + error.message());
    }
    const std::string windowsDll = staging.windowsPath + "\\Velkor.dll";
    const std::string windowsScript = staging.windowsPath + "\\script.calls";
    fs::copy_file(pluginPath, staging.path / "Velkor.dll", error);
    if (error) {
        return fail("cannot copy " + pluginPath.string() + ": " + error.message());
    }
    {
        std::ofstream script(staging.path / "script.calls", std::ios::binary);
        script << scriptText;
        if (!script.flush()) {
            return fail(cannot + "cannot write into " + staging.path.string());
        }
    }
    const fs::path output = staging.path / "output";
    const fs::path messages = staging.path / "messages";
    const ProgramRun run =
        runProgram({{wine.program.string(), replayExe.path.string(), windowsDll, windowsScript},
                    wineEnvironment(prefix, bits),
                    staging.path,
                    output,
                    messages});
    if (run.status < 0) {
        return fail(cannot + wine.program.string() + " could not start: " + run.error);
    }
    const std::string said = linuxMessages(readFile(messages), windowsDll, pluginPath.string());
    if (run.status == kExitDone || run.status == kExitNotWritten || run.status == kExitBadInput) {
        // The Windows program's own answer: on success the transcript, else its message,
        // each as the Linux library's replay gives it. The caller checks that the
        // transcript reached the standard output.
        if (run.status == kExitDone) {
            const std::string transcript = readFile(output);
            std::fwrite(transcript.data(), 1, transcript.size(), stdout);
        }
        std::cerr << said;
        return run.status;
    }
    return fail(replayExe.path.string() + " under Wine (" + wine.program.string() +
                ") ended with status " + std::to_string(run.status) + " replaying against " +
                pluginPath.string() + (said.empty() ? "" : ":\n" + said));
}

}  // namespace velkor::replay
