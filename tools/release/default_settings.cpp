// velkor-default-settings FILE: writes the settings file the plug-in creates where none is,
// every setting at its default, with each key's comment line above it (";", which the
// plug-in and Windows' profile calls pass over), in the created file's own line ends.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/read_file.h"
#include "release/setting_comments.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

using namespace velkor;

namespace {

// Null when the key has no row. The match is exact, so case and spaces count; main uses this both
// to check that the record is complete and to find each line's comment.
const char* commentOf(std::string_view key) {
    for (const SettingComment& row : kSettingComments) {
        if (key == row.key) {
            return row.comment;
        }
    }
    return nullptr;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "velkor-default-settings: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: velkor-default-settings FILE");
    }
    const std::string path = argv[1];
    // The settings code writes to this side file, and FILE itself is opened only once the whole
    // text is ready, so an earlier failure leaves an existing FILE as it was.
    const std::string created = path + ".created";
    std::error_code ignored;
    std::filesystem::remove(created, ignored);
    restoreDefaultSettings();
    createSettingsFile(created);
    const FileText file = readWholeFile(created);
    // Removed before the result is looked at, so the side file goes on the failure path too.
    std::filesystem::remove(created, ignored);
    if (!file.read) {
        return fail("cannot read the file the plug-in's code created: " + file.reason);
    }
    std::string text;
    std::string_view rest = file.text;
    // Each known key is checked up front, because the loop below copies a line without a comment
    // silently.
    for (const SettingKey& key : kSettingKeys) {
        if (commentOf(key.key) == nullptr) {
            return fail(std::string("the setting ") + key.key + " has no comment in the record");
        }
    }
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        std::string_view end = newline == std::string_view::npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            end = "\r\n";
        }
        // A line without "=" is copied unchanged. For "key=5" the lookup gets "key", and a comment
        // found goes above the line with the same line end.
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            if (const char* comment = commentOf(line.substr(0, equals))) {
                text.append("; ").append(comment).append(end);
            }
        }
        text.append(line).append(end);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // Closing counts as part of the write, since buffered bytes may reach the disk only then and
    // fail there.
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        return fail("cannot write " + path);
    }
    return 0;
}
