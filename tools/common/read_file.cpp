#include "common/read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

namespace velkor {

namespace {

#if defined(_WIN32)
void readStream(std::FILE* file, FileText& result) {
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        result.text.append(chunk, got);
    }
    if (std::ferror(file)) {
        result.reason = std::strerror(errno);
        return;
    }
    result.read = true;
}
#else
// The input waited for in poll(2), where even a thread sanitizer hands an interrupt to its
// handler at once, then read with read(2).
void readStream(std::FILE* file, FileText& result) {
    char chunk[1 << 16];
    pollfd input{::fileno(file), POLLIN, 0};
    for (;;) {
        if (::poll(&input, 1, -1) < 0 && errno == EINTR) {
            continue;
        }
        const ssize_t got = ::read(input.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.reason = std::strerror(errno);
            return;
        }
        if (got == 0) {
            break;
        }
        result.text.append(chunk, static_cast<std::size_t>(got));
    }
    result.read = true;
}
#endif

}  // namespace

FileText readWholeFile(const std::string& path) {
    FileText result;
    if (path == "-") {
        readStream(stdin, result);
        return result;
    }
    // Said in words of its own: a folder opens on some systems and fails only at the read.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        result.reason = "is a folder, not a file";
        return result;
    }
    // Cleared because standard C does not require fopen to set errno, and an old value would give
    // a false reason.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return result;
    }
    readStream(file, result);
    std::fclose(file);
    return result;
}

std::string inputName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

}  // namespace velkor
