// What the commands of velkor-sim share: how an option's value is taken and how a
// failure is told.
#pragma once

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace velkor::sim {

// The name before every message: the tool's, and the command's when one was given.
inline constexpr const char* kToolName = "velkor-sim";

// Tells the failure on the standard error in one line, under the command's name
// ("velkor-sim check"), and gives its status.
inline int fail(const std::string& command, int status, const std::string& message) {
    std::cerr << command << ": " << message << "\n";
    return status;
}

// The option's value when it was given on the command line.
inline std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace velkor::sim
