// velkor-replay [--help] [--version] PLUGIN SCRIPT: replays a call script against a build of
// the plug-in and prints the transcript.
//
// The library is copied, as Velkor with its own extension, into a fresh temporary folder
// together with the settings files the script names; the process works in that folder,
// so the library finds "./ATS.ini" and the file beside itself as a host's train would.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>

#include "common/interrupt_cleanup.h"
#endif

#include "common/call_script.h"
#include "common/exit_codes.h"
#include "common/plugin_library.h"
#include "common/project_version.h"
#include "common/read_file.h"
#include "common/standard_output.h"
#include "common/transcript.h"
#include "replay/library_file.h"
#include "replay/windows_dll_runner.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

// The exit codes told here are those of kExitDone, kExitNotWritten and kExitBadInput, so a change
// to what main returns in some case needs a change here too.
constexpr const char* kHelp =
    "velkor-replay: replays the host calls of a call script against a build of the Velkor\n"
    "plug-in and prints what it answered.\n"
    "Usage: velkor-replay [OPTIONS] PLUGIN SCRIPT\n"
    "\n"
    "Positionals:\n"
    "  PLUGIN       the plug-in library to load, such as build/default/Velkor.so\n"
    "  SCRIPT       the call script; - reads it from the standard input\n"
    "\n"
    "Options:\n"
    "  -h,--help    Print this help message and exit\n"
    "  --version    Print the tool's name and version and exit\n"
    "  --windows-replay EXE  On Linux, the velkor-replay.exe that replays a Windows DLL\n"
    "\n"
    "Exit codes:\n"
    "  0  the transcript is printed\n"
    "  1  the transcript could not be written, or no temporary folder could be set up\n"
    "  2  bad input: the command line, a script that cannot be read or has a bad line,\n"
    "     a library that is missing, cannot be loaded or lacks an entry point\n";

// Prints to the standard error, which keeps the standard output for the transcript alone, and
// hands the status back so that a caller can report and return in one statement.
int fail(int status, const std::string& message) {
    std::cerr << "velkor-replay: " << message << "\n";
    return status;
}

int badInput(const std::string& message) {
    return fail(kExitBadInput, message);
}

struct Arguments {
    std::optional<int> exit;  // set when the tool stops here: --help, --version or a mistake
    std::string plugin;
    std::string script;
};

// The command line: the options, then PLUGIN and SCRIPT; "--" ends the options.
Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> positionals;
    // Turned off by the first "--"; from then on even a name that begins with a dash, such as
    // "-x.calls", is taken as a positional.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            std::cout << kHelp;
            // The status is stored rather than the process ended, so that main can still find out
            // whether the help text reached the standard output.
            arguments.exit = kExitDone;
            return arguments;
        } else if (options && argument == "--version") {
            std::cout << "velkor-replay " << kProjectVersion << "\n";
            arguments.exit = kExitDone;
            // The size test lets a lone "-" fall through to the positionals, where it names the
            // standard input as SCRIPT; "-x" has two characters and is refused as an option.
            return arguments;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            arguments.exit =
                badInput("unknown option " + argument + "; velkor-replay --help lists the options");
            return arguments;
        } else {
            positionals.push_back(argument);
        }
    }
    // With three positionals the message names positionals[2], the first one too many; with none
    // or one that element does not exist, and the conditional does not touch it.
    if (positionals.size() != 2) {
        arguments.exit = badInput(
            std::string(positionals.size() < 2 ? "give both the plug-in library and the script"
                                               : "unexpected argument " + positionals[2]) +
            " (velkor-replay [OPTIONS] PLUGIN SCRIPT); velkor-replay --help lists the options");
        return arguments;
    }
    arguments.plugin = positionals[0];
    arguments.script = positionals[1];
    return arguments;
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
        // True only when this call made the folder. When the name is already a folder the result
        // is false with no error set, so process 4321 goes on from velkor-replay-4321-0 to
        // velkor-replay-4321-1 and never takes over a folder with something in it.
        if (fs::create_directory(folder, error)) {
            return folder;
        }
        // A real error, such as a temporary folder that cannot be written to, would meet every
        // further name too, so the loop ends at once.
        if (error) {
            return {};
        }
    }
    // After 1000 taken names the error is still clear, and the caller judges by the error alone:
    // without this it would go on with an empty path.
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

bool writeSettingsFile(const fs::path& path, const std::vector<std::string>& lines) {
    // Binary mode keeps the line ends as written below; in text mode Windows would turn each
    // "\r\n" into "\r\r\n". An empty list of lines still makes an empty file.
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) {
        file << line << "\r\n";
    }
    // Closing writes out what is still buffered, so a disk that fills up at this last moment is
    // seen by the test of fail() below.
    file.close();
    return !file.fail();
}

// The temporary folder, removed with what it holds when the replay ends, however it ends:
// on POSIX an interrupt or a crash of the library removes it and every file in it, the
// library's own too (common/interrupt_cleanup.h).
class RunFolder {
public:
    RunFolder() = default;
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            // The process has to leave the folder before removing it, since Windows does not
            // delete a folder that is some process's current one. Errors are ignored because a
            // destructor has nobody to tell.
            fs::current_path(path_.parent_path(), ignored);
            fs::remove_all(path_, ignored);
        }
#if !defined(_WIN32)
        // Comes after the removal, so an interrupt that arrives while files are being deleted
        // still finds the folder noted.
        cleanup::forget(note_);
#endif
    }

    void make(std::error_code& error) {
#if !defined(_WIN32)
        // Lives to the end of make, so that no interrupt falls between the making of the folder
        // and the note of it, which would leave the folder behind.
        cleanup::HoldInterrupts hold;
#endif
        // On failure this is the empty path, and the destructor then removes nothing.
        path_ = makeRunFolder(error);
#if !defined(_WIN32)
        if (!error) {
            note_ = cleanup::noteFolder(path_.c_str(), true);
        }
#endif
    }

    const fs::path& path() const {
        return path_;
    }

private:
    fs::path path_;
    int note_ = -1;
};

// A byte that no call script holds: a control character other than tab, line feed and
// carriage return. Its offset, or npos.
std::size_t binaryByte(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte of UTF-8 text such as 0xC3 would be -61, below 0x20, and
        // count as a control character; as unsigned char it is 195 and passes.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

// Leaves by return and not by std::exit, which would skip the destructors of locals and leave the
// temporary folder in place. The script is read and parsed before the library is looked at, and
// both before a folder is made.
int main(int argc, char** argv) {
#if defined(_WIN32)
    // Keeps the C library from turning each "\n" into "\r\n", so the transcript has the same line
    // ends on Windows as elsewhere.
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // An interrupt, or a crash of the library, removes the temporary folder.
    cleanup::removeOnInterrupt(true);
#endif
    // --windows-replay EXE is taken out first: it only matters when PLUGIN is a Windows DLL.
    const replay::WindowsReplayOptions windowsReplay = replay::takeWindowsReplayOptions(argc, argv);
    // Has to follow the taking out above, or --windows-replay would be refused as unknown. Given
    // without its value it is still there, and is refused here.
    const Arguments arguments = readArguments(argc, argv);
    if (arguments.exit) {
        const std::string failure = finishStandardOutput();
        return failure.empty()
                   ? *arguments.exit
                   : fail(kExitNotWritten, "cannot write the standard output: " + failure);
    }
    // Resolved while the user's own working folder is current; a relative path would mean another
    // place after the change of folder further down.
    const fs::path pluginPath = fs::absolute(arguments.plugin);

    const FileText scriptFile = readWholeFile(arguments.script);
    if (!scriptFile.read) {
        return badInput("cannot read the script " + inputName(arguments.script) + ": " +
                        scriptFile.reason);
    }
    // Catches a library given as the script: an ELF file begins with 0x7f, so the message says
    // byte 0x7f at offset 0 instead of a parse error on garbage.
    if (const std::size_t at = binaryByte(scriptFile.text); at != std::string::npos) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(scriptFile.text[at]));
        return badInput(inputName(arguments.script) +
                        " is no call script: it holds binary data (byte " + byte + " at offset " +
                        std::to_string(at) + "), not lines of text");
    }
    const script::ParseResult parsed = script::parseCallScript(scriptFile.text);
    if (!parsed.error.empty()) {
        return badInput(inputName(arguments.script) + ": " + parsed.error);
    }
    std::error_code error;
    if (!fs::is_regular_file(pluginPath, error)) {
        return badInput("no plug-in library at " + pluginPath.string());
    }
    if (const std::string refusal = replay::refuseLibraryFile(pluginPath); !refusal.empty()) {
        return badInput(pluginPath.string() + " cannot be loaded: " + refusal);
    }
    // The condition asks whether there is a status, not whether it is zero: a replay that ended
    // with 0 also stops here, and only an empty result goes on to load the library in this
    // process.
    if (const auto status = replay::replayWindowsDll(pluginPath, scriptFile.text, windowsReplay)) {
        const std::string failure = finishStandardOutput();
        // Only a success is turned into a write failure; any other status already has its own
        // message and is passed on.
        if (*status == kExitDone && !failure.empty()) {
            return fail(kExitNotWritten, "cannot write the transcript: " + failure);
        }
        return *status;
    }

    RunFolder run;
    run.make(error);
    if (error) {
        return fail(kExitNotWritten, "cannot make a temporary folder: " + error.message());
    }
    const fs::path library = run.path() / (std::string("Velkor") + host::libraryExtension());
    const fs::path moduleIni = run.path() / "Velkor.ini";
    const fs::path cwdIni = run.path() / "ATS.ini";
    fs::copy_file(pluginPath, library, error);
    if (error) {
        return badInput("cannot copy " + pluginPath.string() + ": " + error.message());
    }
    // Each file is written only when the script names it, so a script without one leaves the
    // library to find no such file.
    if ((parsed.script.moduleIni && !writeSettingsFile(moduleIni, *parsed.script.moduleIni)) ||
        (parsed.script.cwdIni && !writeSettingsFile(cwdIni, *parsed.script.cwdIni))) {
        return fail(kExitNotWritten, "cannot write the settings files in " + run.path().string());
    }
    // Must come before the library is opened, because "./ATS.ini" is resolved against the current
    // folder.
    fs::current_path(run.path(), error);
    if (error) {
        return fail(kExitNotWritten,
                    "cannot work in " + run.path().string() + ": " + error.message());
    }

    std::vector<std::string> transcript;
    {
        // The block destroys plugin before the settings files are read back and before run deletes
        // the folder with the library's copy in it; Windows does not delete a DLL that is still
        // loaded.
        host::PluginLibrary plugin;
        if (!plugin.open(library.string())) {
            // Names the path the user gave, not the temporary copy that was opened.
            return badInput(pluginPath.string() + " " + plugin.error());
        }
        transcript = script::replayCalls(plugin.entryPoints(), parsed.script);
    }
    // Read after the calls, so these lines tell of the files as the library left them.
    for (const std::string& line : script::settingsFileLines("module-ini", moduleIni.string())) {
        transcript.push_back(line);
    }
    for (const std::string& line : script::settingsFileLines("cwd-ini", cwdIni.string())) {
        transcript.push_back(line);
    }
    // Nothing is printed until the whole replay is over, so a library that cannot be opened leaves
    // the standard output empty.
    std::string out;
    for (const std::string& line : transcript) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    const std::string failure = finishStandardOutput();
    if (!failure.empty()) {
        return fail(kExitNotWritten, "cannot write the transcript: " + failure);
    }
    return kExitDone;
}
