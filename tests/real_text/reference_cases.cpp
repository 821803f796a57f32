// What the other builds are held to, made on Linux from glibc's strtod in the "C" locale.
//
//   velkor_real_text_reference --table=FILE
//       one line per text of the table: "LINE LENGTH BITS", the table line, the characters
//       strtod takes and the bits of the double it gives (0 when it takes none)
//   velkor_real_text_reference --table=FILE --scripts=FOLDER --replay=PROGRAM --plugin=LIBRARY
//       for every text that a settings file line can hold: a call script FOLDER/line-N.calls
//       that reads it from ATS.ini as both real settings and runs a few frames with them, and
//       its transcript from this build, FOLDER/line-N.expected. Each transcript is checked
//       first: the settings file created beside the library must hold each real setting as
//       glibc reads the text, or its default where the text is not wholly a number.
//
// Exit status: 0 done, 1 a transcript is not as glibc reads the text, 2 bad usage or input.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/glibc_strtod.h"
#include "support/real_text_table.h"
#include "support/shell_command.h"

namespace fs = std::filesystem;
using namespace velkor::testing;

namespace {

struct Reading {
    std::size_t length = 0;
    double value = 0.0;
};

Reading glibcReading(const std::string& text) {
    Reading reading;
    char* end = nullptr;
    const double value = glibcStrtod(text.c_str(), &end);
    reading.length = static_cast<std::size_t>(end - text.c_str());
    reading.value = reading.length > 0 ? value : 0.0;
    return reading;
}

// A text that reaches the plug-in unchanged from a settings file line, but for the blanks
// around it: printable characters and tabs, no quotes (which profile readers may strip).
bool fitsASettingsLine(const std::string& text) {
    for (const char c : text) {
        if ((c < ' ' || c > '~') && c != '\t') {
            return false;
        }
        if (c == '"' || c == '\'') {
            return false;
        }
    }
    return true;
}

// The value text a settings file reader hands over: blanks and tabs around it dropped, at
// most 255 characters.
std::string valueText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1).substr(0, 255);
}

// The line the created settings file holds for a real setting read from text.
std::string createdLine(const std::string& key, const std::string& text, double fallback) {
    const std::string read = valueText(text);
    const Reading reading = glibcReading(read);
    const bool whole = reading.length > 0 && reading.length == read.size();
    char printed[400];
    std::snprintf(printed, sizeof printed, "%f", whole ? reading.value : fallback);
    return "| " + key + "=" + printed;
}

std::string callScript(const RealTextCase& row) {
    return "# A real value text of the hard-case table (line " + std::to_string(row.line) +
           "): " + quotedText(row.text) +
           "\n"
           "# Read from ATS.ini as both real settings; the settings file beside the library\n"
           "# is created from what was read. The bars show BarFullGauge at work, and the\n"
           "# stop curve towards a signal at stop 400 m ahead shows Pdecelerate.\n"
           "cwd-ini [DATA]\n"
           "cwd-ini Pdecelerate=" +
           row.text + "\ncwd-ini BarFullGauge=" + row.text +
           "\n"
           "Load\n"
           "SetVehicleSpec 8\n"
           "Initialize 0\n"
           "SetReverser 1\n"
           "SetSignal 2\n"
           "SetBeaconData 27 2 0 2120\n"
           "SetBeaconData 27 0 300 1\n"
           "Elapse 70 1000\n"
           "Elapse 70 2000\n"
           "Elapse 30 12000\n";
}

bool holdsLine(const std::string& transcript, const std::string& line) {
    return ("\n" + transcript).find("\n" + line + "\n") != std::string::npos;
}

int writeScripts(const std::vector<RealTextCase>& table, const fs::path& folder,
                 const std::string& replay, const std::string& plugin) {
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("line-", 0) == 0) {
            fs::remove(entry.path());  // from an earlier table
        }
    }
    int failures = 0;
    int written = 0;
    for (const RealTextCase& row : table) {
        if (!fitsASettingsLine(row.text)) {
            continue;
        }
        const std::string name = "line-" + std::to_string(row.line);
        const fs::path script = folder / (name + ".calls");
        std::ofstream(script, std::ios::binary) << callScript(row);
        int status = 0;
        const std::string transcript = runCommand(
            shellQuoted(replay) + " " + shellQuoted(plugin) + " " + shellQuoted(script.string()),
            status);
        if (status != 0) {
            std::fprintf(stderr, "%s: the replay failed (status %d)\n", script.c_str(), status);
            return 2;
        }
        for (const std::string& line : {createdLine("Pdecelerate", row.text, 2.4),
                                        createdLine("BarFullGauge", row.text, 140.0)}) {
            if (!holdsLine(transcript, line)) {
                std::fprintf(stderr, "table line %d, %s: the created settings file lacks \"%s\"\n",
                             row.line, quotedText(row.text).c_str(), line.c_str());
                ++failures;
            }
        }
        std::ofstream(folder / (name + ".expected"), std::ios::binary) << transcript;
        ++written;
    }
    std::printf("%d call scripts and their transcripts in %s, %d not as glibc reads the text\n",
                written, folder.c_str(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string table;
    std::string scripts;
    std::string replay;
    std::string plugin;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (name == "--table") {
            table = value;
        } else if (name == "--scripts") {
            scripts = value;
        } else if (name == "--replay") {
            replay = value;
        } else if (name == "--plugin") {
            plugin = value;
        } else {
            table.clear();
            break;
        }
    }
    if (table.empty() || (!scripts.empty() && (replay.empty() || plugin.empty()))) {
        std::fprintf(
            stderr, "usage: %s --table=FILE [--scripts=FOLDER --replay=PROGRAM --plugin=LIBRARY]\n",
            argv[0]);
        return 2;
    }
    try {
        const std::vector<RealTextCase> rows = readRealTextTable(table);
        if (!scripts.empty()) {
            return writeScripts(rows, scripts, replay, plugin);
        }
        for (const RealTextCase& row : rows) {
            const Reading reading = glibcReading(row.text);
            std::printf("%d %zu %s\n", row.line, reading.length, bitsText(reading.value).c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
