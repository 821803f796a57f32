// The call scripts of a folder, for the tests that replay each of them as a case of its own.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace velkor::testing {

// The names of the folder's NAME.calls files, without the extension, sorted.
inline std::vector<std::string> callScriptNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".calls") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A script's name as a test's name: letters and digits, everything else "_".
inline std::string testNameOfScript(std::string name) {
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace velkor::testing
