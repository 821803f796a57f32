// Output files are written completely or not at all: the text goes into a temporary file
// beside the target, which replaces the target only once everything is written. A run's
// outputs go together as a set: all of them are put in place, or none. A target that is a
// device or a pipe (/dev/null) is written directly instead, and never replaced. An
// interrupt removes every temporary (common/interrupt_cleanup.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::sim {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file when the output was not put in place.
    ~OutputFile();

    // Creates the temporary file, a new one of this process's own. False, with the reason
    // in error(), when it cannot.
    bool open();
    void write(std::string_view text);
    // Writes out everything and closes the temporary. False, with error(), when any write
    // failed.
    bool finish();
    // Puts the finished temporary in place of the target in one step. False, with error(),
    // when it cannot; the target is then as it was.
    bool putInPlace();
    // Removes the temporary.
    void discard();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // The target is a device or a pipe, written directly: there is nothing to replace.
    bool direct() const { return direct_; }
    // Opened and not yet finished.
    bool isOpen() const { return file_ != nullptr; }

private:
    void failWith(const std::string& what);

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;
    bool finished_ = false;
    bool failed_ = false;
    std::string error_;
    int note_ = -1;  // the temporary, for an interrupt to remove
};

// The outputs of one run: each is written to its temporary, and commit() puts them all in
// place only when all are complete; when one cannot be put in place, those already put are
// given back their old files, so that a failed run leaves the old files as they were.
class OutputSet {
public:
    // The file for an output; it stays valid as long as the set.
    OutputFile& add(const std::string& path);
    // Creates every temporary not made yet, so that outputs may be added after a first
    // open(). False, with error(), when one cannot be made; none is left.
    bool open();
    bool commit();
    const std::string& error() const { return error_; }
    const std::vector<std::unique_ptr<OutputFile>>& files() const { return files_; }

private:
    void discardAll();

    std::vector<std::unique_ptr<OutputFile>> files_;
    std::string error_;
};

}  // namespace velkor::sim
