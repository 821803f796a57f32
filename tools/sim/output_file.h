// Output files are written completely or not at all: the text goes into a temporary file
// beside the target, which replaces the target only once everything is written.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velkor::sim {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file when the output was not committed.
    ~OutputFile();

    // Creates the temporary file. False, with the reason in error(), when it cannot.
    bool open();
    void write(std::string_view text);
    // Writes out everything, and puts the file in place. False, with error(), when any
    // write failed; the target is then left as it was.
    bool commit();

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    void discard();

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

// The whole text at once, as OutputFile writes it. False, with the reason, on failure.
bool writeOutputFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace velkor::sim
