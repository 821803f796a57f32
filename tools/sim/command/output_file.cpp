#include "sim/command/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/interrupt_cleanup.h"
#include "sim/command/file_calls.h"

namespace velkor::sim {

namespace fs = std::filesystem;

namespace {

// A name beside path that no file has yet: path, the word, the process and a count.
// Made by hard link or exclusive creation, so an existing file (or a link planted under
// the name) is never written through.
std::string besideName(const std::string& path, const char* word, int attempt) {
    std::string name = path + "." + word + "-" + std::to_string(static_cast<long>(getpid()));
    if (attempt > 0) {
        name += '-';
        name += std::to_string(attempt);
    }
    return name;
}

constexpr const char* kUnchanged = "; no output file was changed";

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::failWith(const std::string& what) {
    if (!failed_) {
        failed_ = true;
        error_ = what + ": " + std::strerror(errno);
    }
}

void OutputFile::discard() {
    // Closed, removed and given up in one step: an interrupt meanwhile finds the note with the
    // file as it was (on Windows it closes the file's descriptor itself).
    cleanup::HoldInterrupts hold;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
    cleanup::forget(note_);
    note_ = -1;
}

bool OutputFile::open() {
    std::error_code ignored;
    const fs::file_status status = fs::status(path_, ignored);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        // A device or a pipe (/dev/null, a shell's process substitution) cannot be replaced,
        // and is never renamed over: it is written as the run goes.
        direct_ = true;
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) {
            failWith("cannot write " + path_);
            return false;
        }
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = besideName(path_, "tmp", attempt);
        // Made and noted in one step, so that an interrupt removes it whenever it comes.
        cleanup::HoldInterrupts hold;
        const int fd = createNewFile(name);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd >= 0) {
            note_ = cleanup::noteFile(name.c_str(), fd);
        }
        if (fd < 0) {
            failWith("cannot write " + path_);
            return false;
        }
        temporary_ = name;
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            failWith("cannot write " + path_);
            ::close(fd);
            discard();
            return false;
        }
        return true;
    }
    errno = EEXIST;
    failWith("cannot write " + path_);
    return false;
}

void OutputFile::write(std::string_view text) {
    if (file_ != nullptr && !failed_ &&
        std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failWith("cannot write " + path_);
    }
}

bool OutputFile::finish() {
    if (file_ == nullptr) {
        if (error_.empty()) {
            error_ = "cannot write " + path_ + ": it was never opened";
        }
        failed_ = true;
        return false;
    }
    if (std::fflush(file_) != 0) {
        failWith("cannot write " + path_);
    }
    if (std::fclose(file_) != 0) {
        failWith("cannot write " + path_);
    }
    file_ = nullptr;
    finished_ = !failed_;
    return finished_;
}

bool OutputFile::putInPlace() {
    if (!finished_ || direct_) {
        return finished_;
    }
    if (!replaceFile(temporary_, path_)) {
        failWith("cannot put " + path_ + " in place");
        return false;
    }
    temporary_.clear();
    cleanup::forget(note_);
    note_ = -1;
    return true;
}

OutputFile& OutputSet::add(const std::string& path) {
    files_.push_back(std::make_unique<OutputFile>(path));
    return *files_.back();
}

void OutputSet::discardAll() {
    for (const auto& file : files_) {
        file->discard();
    }
}

bool OutputSet::open() {
    for (const auto& file : files_) {
        if (!file->isOpen() && !file->open()) {
            error_ = file->error() + kUnchanged;
            discardAll();
            return false;
        }
    }
    return true;
}

bool OutputSet::commit() {
    // An interrupt waits until the set is in place, or every old file given back.
    cleanup::HoldInterrupts hold;
    for (const auto& file : files_) {
        if (!file->finish()) {
            error_ = file->error() + kUnchanged;
            discardAll();
            return false;
        }
    }
    // The old files are kept under a second name until every new one is in place.
    struct Replaced {
        std::string path;
        std::string oldFile;  // empty: there was none, or it could not be kept
        bool existed = false;
    };
    std::vector<Replaced> replaced;
    bool allInPlace = true;
    for (const auto& file : files_) {
        if (file->direct()) {
            continue;  // written as the run went
        }
        Replaced entry{file->path(), {}, false};
        std::error_code error;
        entry.existed = fs::exists(fs::symlink_status(entry.path, error));
        for (int attempt = 0; entry.existed && attempt < 100; ++attempt) {
            const std::string name = besideName(entry.path, "old", attempt);
            if (linkFile(entry.path, name)) {
                entry.oldFile = name;
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        if (!file->putInPlace()) {
            error_ = file->error();
            if (!entry.oldFile.empty()) {
                std::remove(entry.oldFile.c_str());
            }
            allInPlace = false;
            break;
        }
        replaced.push_back(entry);
    }
    std::string lost;
    for (const Replaced& entry : replaced) {
        if (allInPlace) {
            if (!entry.oldFile.empty()) {
                std::remove(entry.oldFile.c_str());
            }
        } else if (!entry.oldFile.empty()) {
            replaceFile(entry.oldFile, entry.path);
        } else if (!entry.existed) {
            std::remove(entry.path.c_str());
        } else {
            lost += (lost.empty() ? "" : ", ") + entry.path;
        }
    }
    if (!allInPlace) {
        error_ += lost.empty() ? std::string(kUnchanged)
                               : "; " + lost + " could not be given back its old file";
        discardAll();
    }
    return allInPlace;
}

}  // namespace velkor::sim
