// velkor-replay PLUGIN SCRIPT: replays a call script against a build of the plug-in and
// prints the transcript.
//
// The library is copied, as Velkor with its own extension, into a fresh temporary folder
// together with the settings files the script names; the process works in that folder,
// so the library finds "./ATS.ini" and the file beside itself as a host's train would.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "common/call_script.h"
#include "common/plugin_library.h"
#include "common/transcript.h"
#include "replay/windows_dll_runner.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

constexpr int kBadInput = 2;

int fail(const std::string& message) {
    std::cerr << "velkor-replay: " << message << "\n";
    return kBadInput;
}

long processId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// A new, empty folder of this process's own.
fs::path makeRunFolder(std::error_code& error) {
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        return {};
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fs::path folder =
            base / ("velkor-replay-" + std::to_string(processId()) + "-" + std::to_string(attempt));
        if (fs::create_directory(folder, error)) {
            return folder;
        }
        if (error) {
            return {};
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

bool writeSettingsFile(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) {
        file << line << "\r\n";
    }
    file.close();
    return !file.fail();
}

struct RunFolder {
    fs::path path;
    ~RunFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            fs::current_path(path.parent_path(), ignored);
            fs::remove_all(path, ignored);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const replay::WindowsReplayOptions windowsReplay = replay::takeWindowsReplayOptions(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: velkor-replay [--windows-replay EXE] PLUGIN SCRIPT\n"
                     "Replays the host calls of SCRIPT against the plug-in library PLUGIN and "
                     "prints what it answered.\n"
                     "On Linux a Windows DLL is replayed under Wine by the velkor-replay.exe of "
                     "its width, found beside the DLL or this program, or given as EXE.\n";
        return kBadInput;
    }
    const fs::path pluginPath = fs::absolute(argv[1]);
    const fs::path scriptPath = argv[2];

    std::ifstream scriptFile(scriptPath, std::ios::binary);
    if (!scriptFile) {
        return fail("cannot read the script " + scriptPath.string());
    }
    const std::string scriptText((std::istreambuf_iterator<char>(scriptFile)),
                                 std::istreambuf_iterator<char>());
    const script::ParseResult parsed = script::parseCallScript(scriptText);
    if (!parsed.error.empty()) {
        return fail(scriptPath.string() + ": " + parsed.error);
    }
    std::error_code error;
    if (!fs::is_regular_file(pluginPath, error)) {
        return fail("no plug-in library at " + pluginPath.string());
    }
    if (const auto status = replay::replayWindowsDll(pluginPath, scriptText, windowsReplay)) {
        return *status;
    }

    RunFolder run;
    run.path = makeRunFolder(error);
    if (error) {
        return fail("cannot make a temporary folder: " + error.message());
    }
    const fs::path library = run.path / (std::string("Velkor") + host::libraryExtension());
    const fs::path moduleIni = run.path / "Velkor.ini";
    const fs::path cwdIni = run.path / "ATS.ini";
    fs::copy_file(pluginPath, library, error);
    if (error) {
        return fail("cannot copy " + pluginPath.string() + ": " + error.message());
    }
    if ((parsed.script.moduleIni && !writeSettingsFile(moduleIni, *parsed.script.moduleIni)) ||
        (parsed.script.cwdIni && !writeSettingsFile(cwdIni, *parsed.script.cwdIni))) {
        return fail("cannot write the settings files in " + run.path.string());
    }
    fs::current_path(run.path, error);
    if (error) {
        return fail("cannot work in " + run.path.string() + ": " + error.message());
    }

    std::vector<std::string> transcript;
    {
        host::PluginLibrary plugin;
        if (!plugin.open(library.string())) {
            return fail(pluginPath.string() + " " + plugin.error());
        }
        transcript = script::replayCalls(plugin.entryPoints(), parsed.script);
    }
    for (const std::string& line : script::settingsFileLines("module-ini", moduleIni.string())) {
        transcript.push_back(line);
    }
    for (const std::string& line : script::settingsFileLines("cwd-ini", cwdIni.string())) {
        transcript.push_back(line);
    }
    std::string out;
    for (const std::string& line : transcript) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
