// Any bytes in "./ATS.ini" and in the settings file beside the library. Loading never
// fails, and every setting ends as the file says or as it was: an independent reading of
// the file below tells which. A file the plug-in writes, new or over any old content,
// reads back to exactly the settings that were written (a real value as its text of six
// decimals gives it), and no temporary file stays.
//
// Input: the text of ATS.ini, a form feed, the text of the file beside the library; the
// last bytes choose which files exist and the settings in memory (FuzzedDataProvider
// takes numbers from the end).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/glibc_strtod.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

// The nine loadable settings as plain values.
struct Values {
    int32_t integers[std::size(kSettingKeys)] = {};
    double reals[std::size(kSettingKeys)] = {};
};

Values current() {
    Values values;
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        const SettingKey& key = kSettingKeys[row];
        if (key.kind == SettingKind::Integer) {
            values.integers[row] = settings.*key.integer;
        } else if (key.kind == SettingKind::Real) {
            values.reals[row] = settings.*key.real;
        }
    }
    return values;
}

void publish(const Values& values) {
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        const SettingKey& key = kSettingKeys[row];
        if (key.kind == SettingKind::Integer) {
            (settings.*key.integer).publish(values.integers[row]);
        } else if (key.kind == SettingKind::Real) {
            (settings.*key.real).publish(values.reals[row]);
        }
    }
}

Values consumeValues(FuzzedDataProvider& in) {
    Values values;
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        values.integers[row] = in.ConsumeIntegral<int32_t>();
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        std::memcpy(&values.reals[row], &bits, sizeof bits);
    }
    return values;
}

// The same number: bit for bit, except that any NaN matches any NaN.
bool sameReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

[[noreturn]] void fail(const char* what, const char* key) {
    std::fprintf(stderr, "settings file: %s (%s)\n", what, key);
    std::abort();
}

void expectValues(const Values& expected, const char* when) {
    const Values actual = current();
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        const SettingKey& key = kSettingKeys[row];
        if ((key.kind == SettingKind::Integer && actual.integers[row] != expected.integers[row]) ||
            (key.kind == SettingKind::Real && !sameReal(actual.reals[row], expected.reals[row]))) {
            std::fprintf(stderr, "%s\n", when);
            fail("setting is neither as it was nor as the file says", key.key);
        }
    }
}

// --- An independent reading of a settings file, as the profile calls read one. ---

constexpr std::size_t kLineLimit = 1023;  // characters of a line that are looked at
constexpr std::size_t kValueLimit = 255;  // characters of a value text

std::string trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) {
        ++first;
    }
    return text.substr(first);
}

bool sameName(const std::string& name, const char* wanted) {
    if (name.size() != std::strlen(wanted)) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(name[i])) !=
            lower(static_cast<unsigned char>(wanted[i]))) {
            return false;
        }
    }
    return true;
}

// The value text of key in section DATA, or nothing when the section or key is missing.
std::optional<std::string> valueText(const std::string& file, const char* key) {
    bool inSection = false;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find('\n', at);
        if (end == std::string::npos) {
            end = file.size();
        }
        std::string line = file.substr(at, std::min(end - at, kLineLimit));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line = trimmed(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            inSection = sameName(
                trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                kSettingsSection);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || !inSection ||
            !sameName(trimmed(line.substr(0, equals)), key)) {
            continue;
        }
        std::string value = trimmed(line.substr(equals + 1)).substr(0, kValueLimit);
        return value.substr(0, value.find('\0'));
    }
    return std::nullopt;
}

// An integer text: an optional sign and the digits after it, in 32-bit arithmetic.
int32_t integerOf(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        i = 1;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The settings after reading file over before.
Values afterReading(const Values& before, const std::string& file) {
    Values after = before;
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        const SettingKey& key = kSettingKeys[row];
        if (!key.loaded) {
            continue;
        }
        const std::optional<std::string> text = valueText(file, key.key);
        if (!text) {
            continue;
        }
        if (key.kind == SettingKind::Integer) {
            after.integers[row] = integerOf(*text);
        } else if (!text->empty()) {
            char* end = nullptr;
            const double value = testing::glibcStrtod(text->c_str(), &end);
            if (*end == '\0') {
                after.reals[row] = value;
            }
        }
    }
    return after;
}

// The settings as a file holds them once written: a real value goes through its text of
// six decimals ("%f"), of which a reader takes the first 255 characters.
Values asWritten(const Values& values) {
    Values text = values;
    for (std::size_t row = 0; row < std::size(kSettingKeys); ++row) {
        if (kSettingKeys[row].kind == SettingKind::Real) {
            char printed[512];
            std::snprintf(printed, sizeof printed, "%f", values.reals[row]);
            printed[kValueLimit] = '\0';
            text.reals[row] = std::strtod(printed, nullptr);
        }
    }
    return text;
}

// --- Files ---

fs::path scratch;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void removeFiles() {
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        if (entry.is_regular_file()) {
            fs::remove(entry.path());
        }
    }
}

// Only the files the run made itself, and no temporary file beside them.
void expectOnlyFiles(std::initializer_list<fs::path> allowed) {
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        if (entry.is_directory()) {
            continue;
        }
        bool known = false;
        for (const fs::path& path : allowed) {
            known = known || entry.path() == path;
        }
        if (!known) {
            fail("a file stayed behind", entry.path().c_str());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory file system where there is one: each write is flushed to its disk.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    scratch = base / ("velkor-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "lib");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const uint8_t choices = in.ConsumeIntegral<uint8_t>();
    const bool haveDefaultFile = choices & 1;
    const bool haveModuleFile = choices & 2;
    const bool startFromDefaults = (choices & 4) == 0;
    const bool writeOverModuleText = choices & 8;
    const Values start = consumeValues(in);
    const Values written = consumeValues(in);
    const Values other = consumeValues(in);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::size_t split = text.find('\f');
    const std::string defaultText = text.substr(0, split);
    const std::string moduleText =
        split == std::string::npos ? std::string() : text.substr(split + 1);

    removeFiles();
    const fs::path defaultFile = scratch / "ATS.ini";
    const fs::path library = scratch / "lib" / "Velkor.so";
    const fs::path moduleFile = scratch / "lib" / "Velkor.ini";
    const fs::path otherFile = scratch / "lib" / "Other.ini";

    // While the library loads.
    restoreDefaultSettings();
    if (!startFromDefaults) {
        publish(start);
    }
    const Values beforeLoad = current();
    if (haveDefaultFile) {
        writeFile(defaultFile, defaultText);
    }
    // The library-load step reads "./ATS.ini" in the current directory.
    const fs::path workingDirectory = fs::current_path();
    fs::current_path(scratch);
    runLibraryLoadStep();
    fs::current_path(workingDirectory);
    expectValues(haveDefaultFile ? afterReading(beforeLoad, defaultText) : beforeLoad,
                 "after the library-load step");

    // The file beside the library: read when it is there, else made from memory.
    const Values beforeModule = current();
    if (haveModuleFile) {
        writeFile(moduleFile, moduleText);
    }
    runModuleFileStep(library.string());
    if (haveModuleFile) {
        expectValues(afterReading(beforeModule, moduleText), "after reading the module file");
        if (readFile(moduleFile) != moduleText) {
            fail("a file that was read has changed", moduleFile.c_str());
        }
    } else {
        expectValues(beforeModule, "after making the module file");
        publish(other);
        if (!loadSettingsFile(moduleFile.string())) {
            fail("the made file is not there", moduleFile.c_str());
        }
        expectValues(asWritten(beforeModule), "reading back the made file");
    }

    // Every key written over whatever the file held reads back as written.
    if (writeOverModuleText) {
        writeFile(otherFile, moduleText);
        publish(written);
        transferSettings(otherFile.string(), kTransferSave);
        publish(other);
        loadSettingsFile(otherFile.string());
        expectValues(asWritten(written), "reading back keys written over old content");
    }

    expectOnlyFiles({defaultFile, moduleFile, otherFile});
    return 0;
}
