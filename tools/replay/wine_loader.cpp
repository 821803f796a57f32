/*
 * Finds a Wine loader for a given width by looking through the PATH folders, and tests whether the
 * kernel runs 32-bit programs at all. findWineLoader tries an ordered set of file names for the
 * width and, when none is an executable file, composes a message with the install command that
 * fits. whyNo32BitPrograms writes a tiny program, runs it through runProgram and judges by its
 * exit status. Both report trouble as text, and an empty text from the probe means that no
 * obstacle was shown.
 */
#include "replay/wine_loader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "replay/program_run.h"

namespace fs = std::filesystem;

namespace velkor::replay {

namespace {

constexpr const char* kInstallWine64 = "apt-get install wine64";
constexpr const char* kInstallWine32 =
    "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386";

// Relative and empty entries are dropped, so the result does not depend on the current folder:
// "/usr/bin::bin:/opt" gives /usr/bin and /opt.
std::vector<fs::path> absoluteFolders(std::string_view searchPath) {
    std::vector<fs::path> folders;
    while (true) {
        const std::size_t colon = searchPath.find(':');
        const fs::path folder(searchPath.substr(0, colon));
        if (folder.is_absolute()) {
            folders.push_back(folder);
        }
        if (colon == std::string_view::npos) {
            return folders;
        }
        searchPath.remove_prefix(colon + 1);
    }
}

bool isProgram(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// For /usr/bin and wine64 this is /usr/lib/wine/wine64. The ".." is resolved in the text alone,
// without following symbolic links.
fs::path debianLoader(const fs::path& folder, const char* name) {
    return (folder / ".." / "lib" / "wine" / name).lexically_normal();
}

// The first folder's program that the rule gives, or an empty path.
template <typename Rule>
fs::path firstFound(const std::vector<fs::path>& folders, Rule rule) {
    // Folders are the outer loop, so an earlier PATH folder wins with any of its candidates over a
    // later folder.
    for (const fs::path& folder : folders) {
        for (const fs::path& candidate : rule(folder)) {
            if (isProgram(candidate)) {
                return candidate;
            }
        }
    }
    return {};
}

// The plain name "wine" is tried in a second pass, so a wine64 in the last folder still beats a
// wine in the first.
fs::path find64(const std::vector<fs::path>& folders) {
    fs::path found = firstFound(folders, [](const fs::path& folder) {
        return std::vector<fs::path>{folder / "wine64", debianLoader(folder, "wine64")};
    });
    if (found.empty()) {
        found = firstFound(
            folders, [](const fs::path& folder) { return std::vector<fs::path>{folder / "wine"}; });
    }
    return found;
}

fs::path find32(const std::vector<fs::path>& folders) {
    fs::path found = firstFound(folders, [](const fs::path& folder) {
        return std::vector<fs::path>{debianLoader(folder, "wine")};
    });
    if (found.empty()) {
        // Where Debian's 64-bit loader stands beside a folder, its "wine" is the front end
        // that falls back to 64-bit Wine, which runs no 32-bit program.
        found = firstFound(folders, [](const fs::path& folder) {
            // The test is made for each folder separately: a wine64 in /usr/lib/wine rules out
            // /usr/bin/wine, but not a wine in /opt/wine/bin.
            return isProgram(debianLoader(folder, "wine64"))
                       ? std::vector<fs::path>{}
                       : std::vector<fs::path>{folder / "wine"};
        });
    }
    return found;
}

}  // namespace

WineLoader findWineLoader(int bits, std::string_view searchPath) {
    const std::vector<fs::path> folders = absoluteFolders(searchPath);
    WineLoader loader;
    loader.program = bits == 32 ? find32(folders) : find64(folders);
    if (!loader.program.empty()) {
        return loader;
    }
    const std::string looked =
        "no wine64 or wine program on the PATH or in the lib/wine folder beside a PATH folder";
    if (bits != 32) {
        loader.missing =
            "Wine is not installed (" + looked + "); install it (as root): " + kInstallWine64;
    } else if (!find64(folders).empty()) {
        loader.missing = std::string(
                             "32-bit Wine is not installed, only 64-bit Wine; install it "
                             "(as root): ") +
                         kInstallWine32;
    } else {
        loader.missing = "Wine is not installed (" + looked +
                         "); install 32-bit Wine (as root): " + kInstallWine32;
    }
    return loader;
}

std::string whyNo32BitPrograms(const fs::path& workFolder) {
    const char* forced = std::getenv("VELKOR_NO_32BIT");
    // An empty value or "0" counts as not set, and the real probe decides.
    if (forced != nullptr && *forced != '\0' && std::string(forced) != "0") {
        return "VELKOR_NO_32BIT=" + std::string(forced) +
               " is set: this machine is taken to run no 32-bit programs";
    }
    // ELF header: 32-bit, little-endian, executable, i386, entry 0x08048054, one program
    // header. Program header: the whole file loaded at 0x08048000, readable and executable.
    // Code: mov eax, 1 (exit); mov ebx, 42; int 0x80.
    static constexpr unsigned char kProbe[] = {
        0x7f, 'E',  'L',  'F',  0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x54, 0x80, 0x04, 0x08,
        0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00,
        0x20, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x04, 0x08, 0x00, 0x80, 0x04, 0x08, 0x60, 0x00,
        0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
        0xb8, 0x01, 0x00, 0x00, 0x00, 0xbb, 0x2a, 0x00, 0x00, 0x00, 0xcd, 0x80};
    static_assert(sizeof kProbe == 96);
    constexpr int kProbeStatus = 42;

    // The process number keeps runs at the same time from sharing a probe file. The folder must
    // exist already, since opening a file creates none.
    const fs::path probe = workFolder / ("32-bit-probe-" + std::to_string(::getpid()));
    {
        // The inner block closes the file before it is run: buffered bytes reach the disk, and
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(kProbe), sizeof kProbe);
        if (!file.good()) {
            return {};
        }
    }
    std::error_code error;
    // A newly written file has no execute permission, and without it the start would fail for a
    // reason that says nothing about the kernel.
    fs::permissions(probe, fs::perms::owner_all, error);
    const ProgramRun run = runProgram({{probe.string()}, {}, {}, "/dev/null", "/dev/null"});
    fs::remove(probe, error);
    if (run.status == kProbeStatus) {
        return {};
    }
    // ENOEXEC means that the kernel does not accept the program's format. Any other failure to
    // start proves nothing about 32-bit support, so no obstacle is reported.
    if (run.status < 0 && run.errorNumber != ENOEXEC) {
        return {};  // not started for another reason (a folder that forbids programs, say)
    }
    // Two cases remain: a refused format, or a probe that started but did not end with 42, such as
    // 139 after signal 11.
    const std::string how = run.status < 0 ? "could not start: " + run.error
                                           : "ended with status " + std::to_string(run.status);
    return "this machine's kernel runs no 32-bit programs (a minimal 32-bit x86 program " + how +
           ")";
}

}  // namespace velkor::replay
