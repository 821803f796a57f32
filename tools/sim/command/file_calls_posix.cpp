/*
 * Maps the three file calls straight onto POSIX ones, so errno is simply what the system left
 * there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "sim/command/file_calls.h"

namespace velkor::sim {

int createNewFile(const std::string& name) {
    // O_EXCL turns a taken name into EEXIST, on which OutputFile::open tries its next name.
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool linkFile(const std::string& existing, const std::string& name) {
    return ::link(existing.c_str(), name.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace velkor::sim
