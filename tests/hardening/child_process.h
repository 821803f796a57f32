// Runs part of a test in a forked child, where it may give up root's privileges or lower
// a resource limit without touching the test process.
#pragma once

#include <functional>
#include <string>

namespace velkor::testing {

struct ChildResult {
    bool ran = false;        // the child ran the body to its end
    std::string failures;    // what the body reported; empty when all held
    std::string setupError;  // why the child could not be set up as asked
};

struct ChildSetup {
    bool unprivileged = false;  // run as the user "nobody" when started as root
    long fileSizeLimit = -1;    // bytes a file may grow to (RLIMIT_FSIZE); -1: no limit
};

// body returns a description of every expectation that failed, or nothing.
ChildResult runInChild(const ChildSetup& setup, const std::function<std::string()>& body);

}  // namespace velkor::testing
