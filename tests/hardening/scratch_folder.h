// A fresh folder of the test's own, removed with everything in it afterwards, and the
// file operations the fault tests need on it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::testing {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// Every entry below folder, as paths relative to it, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

}  // namespace velkor::testing
