/*
 * Makes the Wine prefix for one program width on first use and builds the environment Wine runs in
 * it with. velkorCacheFolder and winePrefixFolder only work out paths; makeWinePrefix does the
 * work on disk. It takes a lock file beside the prefix, looks for a mark file inside it, and
 * without the mark runs wineboot under wineEnvironment. The mark is written last, so a setup that
 * was cut short leaves none and the next call runs wineboot again.
 */
#include "replay/wine_prefix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>

#include "replay/program_run.h"

namespace fs = std::filesystem;

namespace velkor::replay {

namespace {

// Written into a prefix once wineboot has made it completely.
constexpr const char* kMadeMark = "velkor-prefix-made";

// An exclusive lock on a file, held for the object's life.
class FileLock {
public:
    // O_CLOEXEC matters here: a flock lock lasts while any copy of the descriptor is open, so a
    // program started under the lock could otherwise hold it beyond this object's life.
    explicit FileLock(const fs::path& path)
        : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        // A signal can interrupt the wait for another holder; only that case tries again.
        while (descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // A copy would close the same descriptor a second time, and the first close would already give
    // up the lock.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// The last line that holds more than spaces and carriage returns, without those at its end:
// "failed \r\n\r\n" gives "failed". A file that cannot be opened gives an empty text.
std::string lastLine(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

}  // namespace

fs::path velkorCacheFolder(const char* xdgCacheHome, const char* home) {
    // An empty XDG_CACHE_HOME is no absolute path either, so it falls through to HOME like one
    // that is not set.
    if (xdgCacheHome != nullptr && fs::path(xdgCacheHome).is_absolute()) {
        return fs::path(xdgCacheHome) / "velkor";
    }
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".cache" / "velkor";
    }
    return {};
}

fs::path winePrefixFolder(const fs::path& cacheFolder, int bits) {
    return cacheFolder / (bits == 32 ? "wine32" : "wine64");
}

std::vector<std::string> wineEnvironment(const fs::path& prefix, int bits) {
    std::vector<std::string> environment = currentEnvironment();
    setVariable(environment, "WINEPREFIX", prefix.string());
    setVariable(environment, "WINEARCH", bits == 32 ? "win32" : "win64");
    setVariable(environment, "WINEDEBUG", "-all");
    // No Mono or Gecko installer, and no menu entries or file types written into the
    // user's own desktop settings.
    setVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    // Console programs need no display; without one Wine opens no window either.
    removeVariable(environment, "DISPLAY");
    removeVariable(environment, "WAYLAND_DISPLAY");
    return environment;
}

bool makeFolders(const fs::path& folder, std::error_code& error) {
    error.clear();
    if (fs::is_directory(folder, error)) {
        return true;
    }
    // Parents come first. The recursion ends at a folder that exists, at the root, whose parent is
    // itself, or at a relative path's first name, whose parent is empty.
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !makeFolders(parent, error)) {
        return false;
    }
    // Another process may make the folder between the test above and this call, so EEXIST is no
    // failure.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // The is_directory test may have left a "not found" in error, which must not reach the caller
    // along with true.
    error.clear();
    return true;
}

std::string makeWinePrefix(const fs::path& wineLoader, const fs::path& prefix, int bits) {
    const fs::path cache = prefix.parent_path();
    std::error_code error;
    if (!makeFolders(cache, error)) {
        return "cannot make the folder " + cache.string() + ": " + error.message();
    }
    const std::string name = prefix.filename().string();
    // The lock lies beside the prefix because the prefix may not exist yet, and each width has its
    // own, such as wine32.lock. It is held until the function returns.
    const FileLock lock(cache / (name + ".lock"));
    if (!lock.held()) {
        return "cannot lock " + (cache / (name + ".lock")).string() + ": " +
               std::error_code(errno, std::generic_category()).message();
    }
    // Looked for under the lock: a process that waited while another made the prefix finds the
    // mark here and does nothing more.
    if (fs::exists(prefix / kMadeMark, error)) {
        return {};
    }
    if (!makeFolders(prefix, error)) {
        return "cannot make the folder " + prefix.string() + ": " + error.message();
    }
    std::cerr << "velkor-replay: making the " << bits << "-bit Wine prefix " << prefix.string()
              << " (first use, this takes a while)\n";
    const fs::path log = cache / (name + "-setup.log");
    const ProgramRun run = runProgram({{wineLoader.string(), "wineboot", "--init"},
                                       wineEnvironment(prefix, bits),
                                       prefix,
                                       log,
                                       log});
    if (run.status != 0) {
        // A negative status means the program never started, and run.error says why; a positive
        // one is how wineboot ended.
        const std::string how = run.status < 0 ? "could not start: " + run.error
                                               : "ended with status " + std::to_string(run.status);
        const std::string said = lastLine(log);
        return "Wine could not make its prefix " + prefix.string() + " (" + wineLoader.string() +
               " wineboot " + how + (said.empty() ? "" : ": " + said) + "; Wine's output is in " +
               log.string() + ")";
    }
    // The log goes only after success; the failure message above names it as the place to look.
    fs::remove(log, error);
    std::ofstream mark(prefix / kMadeMark);
    mark << "made by velkor-replay with " << wineLoader.string() << "\n";
    return {};
}

}  // namespace velkor::replay
