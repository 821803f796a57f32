/*
 * Collects output in a temporary file and renames it over the target at the end. A failed write is
 * remembered and not reported until commit, so callers may write in many pieces without testing
 * each one. open has to come first, and a file that is never committed loses its temporary in the
 * destructor.
 */
#include "sim/output_file.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace velkor::sim {

// The process id keeps two processes that write the same target off each other's temporary.
OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      temporary_(path_ + ".tmp-" + std::to_string(static_cast<long>(getpid()))) {}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(temporary_.c_str());
    }
}

bool OutputFile::open() {
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void OutputFile::write(std::string_view text) {
    // After the first failure nothing more is written, so error_ keeps the first reason.
    if (file_ != nullptr && !failed_ &&
        std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
        error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
}

bool OutputFile::commit() {
    if (file_ == nullptr) {
        if (error_.empty()) {
            error_ = "cannot write " + path_ + ": it was never opened";
        }
        return false;
    }
    const bool flushed = std::fflush(file_) == 0;
    if (!failed_ && !flushed) {
        failed_ = true;
        error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
    // The stream is closed by now, so the destructor's discard must find null and not close it
    // again.
    file_ = nullptr;
    if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        failed_ = true;
        error_ = "cannot put " + path_ + " in place: " + std::strerror(errno);
    }
    if (failed_) {
        std::remove(temporary_.c_str());
        return false;
    }
    return true;
}

bool writeOutputFile(const std::string& path, std::string_view text, std::string& error) {
    OutputFile file(path);
    if (!file.open()) {
        error = file.error();
        return false;
    }
    file.write(text);
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

}  // namespace velkor::sim
