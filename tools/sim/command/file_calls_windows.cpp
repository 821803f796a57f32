/*
 * Does the three file calls through the C runtime and the Win32 API. _open sets errno itself; the
 * two Win32 calls report through GetLastError, so their failures pass through setErrno.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "sim/command/file_calls.h"

namespace velkor::sim {

namespace {

// Call it directly after the failed call, before another API call can change the last error.
// OutputSet::commit tries a further name on EEXIST alone.
void setErrno() {
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        default:
            errno = EIO;
            break;
    }
}

}  // namespace

int createNewFile(const std::string& name) {
    // Binary, as on every other system, and not handed to the check's worker processes.
    return ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
}

bool linkFile(const std::string& existing, const std::string& name) {
    // The new name comes first here, the reverse of POSIX link().
    if (CreateHardLinkA(name.c_str(), existing.c_str(), nullptr) == 0) {
        setErrno();
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Without this flag the move fails when the target exists.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        setErrno();
        return false;
    }
    return true;
}

}  // namespace velkor::sim
