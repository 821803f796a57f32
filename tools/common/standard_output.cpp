#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace velkor {

std::string finishStandardOutput() {
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout;
    const bool fileFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!streamFailed && !fileFailed) {
        return {};
    }
    return errno != 0 ? std::strerror(errno) : "the output failed";
}

}  // namespace velkor
