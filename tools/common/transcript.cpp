/*
 * Plays a script's calls one after another and turns the answers into text lines, then does the
 * same for settings files, so that two runs can be compared as text. replayCalls keeps one pair of
 * arrays for the whole script, which perform resets and the plug-in fills at each Elapse.
 */
#include "common/transcript.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/perform_call.h"

namespace velkor::script {

namespace {

void appendWritten(std::string& line, const int32_t* entries) {
    // A panel whose entry 3 alone was set to 7 adds " 3=7"; untouched entries add nothing.
    for (int i = 0; i < kArrayEntries; ++i) {
        if (entries[i] != kArraySentinel) {
            line += ' ';
            line += std::to_string(i);
            line += '=';
            line += std::to_string(entries[i]);
        }
    }
}

}  // namespace

std::string formatElapseLine(const HandleCommand& command, const int32_t* panel,
                             const int32_t* sound) {
    std::string line = "E " + std::to_string(command.brake) + " " + std::to_string(command.power) +
                       " " + std::to_string(command.reverser) + " " +
                       std::to_string(command.constantSpeed) + " | P";
    appendWritten(line, panel);
    line += " | S";
    appendWritten(line, sound);
    return line;
}

std::vector<std::string> replayCalls(const EntryPoints& plugin, const CallScript& script) {
    std::vector<std::string> lines;
    // Left unset here: the arrays are read only for a Command answer, and perform has filled them
    // by then.
    int32_t panel[kArrayEntries];
    int32_t sound[kArrayEntries];
    for (const Call& call : script.calls) {
        const CallAnswer answer = perform(plugin, call, panel, sound);
        switch (answer.kind) {
            case CallAnswer::Kind::Nothing:
                break;
            case CallAnswer::Kind::Version:
                lines.push_back("version " + std::to_string(answer.version));
                break;
            case CallAnswer::Kind::Command:
                lines.push_back(formatElapseLine(answer.command, panel, sound));
                break;
        }
    }
    return lines;
}

std::vector<std::string> settingsFileLines(const std::string& name, const std::string& path) {
    std::error_code error;
    // With the error code nothing is thrown; a path that cannot be examined, or is a folder, also
    // counts as absent.
    if (!std::filesystem::is_regular_file(path, error)) {
        return {name + " absent"};
    }
    // Binary mode leaves line ends as they are on every platform; the loop below strips the
    // carriage returns itself.
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<std::string> lines{name};
    std::size_t position = 0;
    // "a\r\n\nb\n" gives "| a", "| " and "| b": empty lines are kept, but the final line end
    // starts no further line.
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(position, end - position);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back("| " + line);
        position = end + 1;
    }
    return lines;
}

}  // namespace velkor::script
