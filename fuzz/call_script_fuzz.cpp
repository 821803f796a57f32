// Any bytes as a call script: the reader either names the line that is wrong, or gives a
// script whose calls, written out again one per line, read back to the same calls, and
// whose settings file lines read back the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/call_script.h"

using namespace velkor;

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "call script reader: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool sameReal(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from 0
}

bool sameCall(const script::Call& a, const script::Call& b) {
    return a.name == b.name && a.number == b.number && sameReal(a.real, b.real) &&
           a.signal == b.signal && a.optional == b.optional;
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

// "line N: ..." with N a line of the text.
void checkError(const std::string& error, std::string_view text) {
    unsigned long line = 0;
    int consumed = 0;
    if (std::sscanf(error.c_str(), "line %lu: %n", &line, &consumed) != 1 || consumed == 0 ||
        error.size() <= static_cast<std::size_t>(consumed)) {
        fail("error without its line", error);
    }
    if (line < 1 || line > lineCount(text)) {
        fail("error names a line the script does not have", error);
    }
}

void appendFileLines(std::string& text, const char* keyword,
                     const std::optional<std::vector<std::string>>& lines) {
    if (lines) {
        for (const std::string& line : *lines) {
            // A CR that ends a line is the line end's, so a line's own text keeps its CR.
            text += std::string(keyword) + " " + line + "\r\n";
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const script::ParseResult first = script::parseCallScript(text);
    if (!first.error.empty()) {
        checkError(first.error, text);
        return 0;
    }
    int previousLine = 0;
    for (const script::Call& call : first.script.calls) {
        if (call.lineNumber <= previousLine ||
            static_cast<std::size_t>(call.lineNumber) > lineCount(text)) {
            fail("call line numbers out of order", script::formatCall(call));
        }
        previousLine = call.lineNumber;
    }

    std::string written;
    appendFileLines(written, "module-ini", first.script.moduleIni);
    appendFileLines(written, "cwd-ini", first.script.cwdIni);
    for (const script::Call& call : first.script.calls) {
        written += script::formatCall(call) + "\n";
    }
    const script::ParseResult second = script::parseCallScript(written);
    if (!second.error.empty()) {
        fail("a written script does not read back", second.error);
    }
    if (second.script.moduleIni != first.script.moduleIni ||
        second.script.cwdIni != first.script.cwdIni) {
        fail("settings file lines changed on the way back", written);
    }
    if (second.script.calls.size() != first.script.calls.size()) {
        fail("number of calls changed on the way back", written);
    }
    for (std::size_t i = 0; i < first.script.calls.size(); ++i) {
        if (!sameCall(first.script.calls[i], second.script.calls[i])) {
            fail("a call changed on the way back", script::formatCall(first.script.calls[i]));
        }
    }
    return 0;
}
