// Any bytes as a real value text: the project's conversion takes exactly as many
// characters as glibc's strtod in the "C" locale and gives exactly the same bits, NaN
// payloads included; a text counts as wholly a number exactly when strtod takes all of it.
// (The one value that glibc misses is held to its nearest double: see glibc_strtod.h.)
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/real_text.h"
#include "support/glibc_strtod.h"

using namespace velkor;

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "real text: %s for the %zu bytes:\n", what, text.size());
    for (const char c : text) {
        std::fprintf(stderr, "%02X", static_cast<unsigned char>(c));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // strtod stops at the first NUL byte; so does every number, which holds none.
    char* end = nullptr;
    const double expected = testing::glibcStrtod(text.c_str(), &end);
    const auto expectedLength = static_cast<std::size_t>(end - text.c_str());

    double actual = 0.0;
    const std::size_t actualLength = readRealPrefix(text, actual);
    if (actualLength != expectedLength) {
        fail("a different number of characters taken", text);
    }
    if (expectedLength > 0 &&
        std::bit_cast<uint64_t>(actual) != std::bit_cast<uint64_t>(expected)) {
        fail("different bits", text);
    }

    double whole = 0.0;
    const bool wholeNumber = textToReal(text, whole);
    if (wholeNumber != (expectedLength > 0 && expectedLength == text.size())) {
        fail("taken as wholly a number or not, unlike strtod", text);
    }
    if (wholeNumber && std::bit_cast<uint64_t>(whole) != std::bit_cast<uint64_t>(expected)) {
        fail("a whole number with different bits", text);
    }
    return 0;
}
