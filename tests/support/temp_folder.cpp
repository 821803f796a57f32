/*
 * Ties temporary folders and working directory changes to object lifetime, and reads and writes
 * files in binary mode so that their bytes arrive unchanged.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace velkor::testing {

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velkor-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error_code a failed removal is not thrown; an exception leaving a destructor would
    // end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator's order is unspecified, so sorting is what lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

WorkingDirectory::WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) {
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that appears only then still reaches the check.
    file.close();
    ASSERT_FALSE(file.fail()) << "cannot write " << path;
}

}  // namespace velkor::testing
