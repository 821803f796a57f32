/*
 * Keeps the first output failure in a variable shared by both functions, so a tool can write
 * freely and ask once at the end.
 */
#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace velkor {

namespace {

std::string firstFailure;

void noteFailure() {
    if (firstFailure.empty()) {
        firstFailure = errno != 0 ? std::strerror(errno) : "the output failed";
    }
}

}  // namespace

void writeStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        noteFailure();
    }
}

std::string finishStandardOutput() {
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout;
    // ferror stays set after a failed write, so this also catches writes made directly to stdout
    // whose result was not checked.
    const bool fileFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (streamFailed || fileFailed) {
        noteFailure();
    }
    return firstFailure;
}

}  // namespace velkor
