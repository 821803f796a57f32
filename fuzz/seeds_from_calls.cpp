// velkor-fuzz-seeds OUT_FOLDER SCRIPT...: turns call scripts into inputs of the entry-point
// fuzz target, one file per script, named after it. The settings files a script names are
// read the way the library reads them at load, and the resulting settings lead the input.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "call_bytes.h"
#include "common/call_script.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

// Puts the lines through the real settings reader by way of a scratch file, so a key the lines
// don't mention keeps the value it had before.
void loadLines(const std::vector<std::string>& lines, const fs::path& scratch) {
    {
        // The inner block closes the stream, so the whole text is written out before the reader
        // opens the file.
        std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) {
            file << line << "\r\n";
        }
    }
    loadSettingsFile(scratch.string());
}

void appendSettings(std::string& out) {
    // Each setting goes out as its row number and value. Text rows are skipped but still counted,
    // so the byte remains the index into kSettingKeys.
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        const SettingKey& key = kSettingKeys[row];
        if (key.kind == SettingKind::Text) {
            continue;
        }
        fuzz::appendPublishSetting(out);
        fuzz::appendByte(out, static_cast<uint8_t>(row));
        if (key.kind == SettingKind::Integer) {
            fuzz::appendInteger(out, settings.*key.integer);
        } else {
            fuzz::appendWideReal(out, settings.*key.real);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velkor-fuzz-seeds OUT_FOLDER SCRIPT...\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path scratch = out / "settings.ini.scratch";
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        const script::ParseResult parsed = script::parseCallScript(text);
        if (!parsed.error.empty()) {
            std::cerr << argv[i] << ": " << parsed.error << "\n";
            return 2;
        }
        // The settings are global, so without this reset one script's values would leak into the
        // next script's seed. The cwdIni lines load first and the moduleIni lines over them, so a
        // key that both set ends with the moduleIni value.
        restoreDefaultSettings();
        if (parsed.script.cwdIni) {
            loadLines(*parsed.script.cwdIni, scratch);
        }
        if (parsed.script.moduleIni) {
            loadLines(*parsed.script.moduleIni, scratch);
        }
        std::string input;
        appendSettings(input);
        for (const script::Call& call : parsed.script.calls) {
            fuzz::appendCall(input, call);
        }
        // The stem drops folder and extension: a/stop.txt and b/stop.txt both write
        // OUT_FOLDER/stop, and the later one wins.
        std::ofstream seed(out / fs::path(argv[i]).stem(), std::ios::binary | std::ios::trunc);
        seed << input;
    }
    // With an error code, a failed removal doesn't throw once the seeds are written.
    std::error_code ignored;
    fs::remove(scratch, ignored);
    return 0;
}
