// A small test runner for the Windows test programs. GoogleTest cannot be built with this
// cross-compiler's Windows thread model, so these programs carry their own: named test
// functions, CHECK and CHECK_EQ that report a failure and go on, REQUIRE that ends the test,
// a context shown with every failure, and a closing line "N passed, N failed".
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velkor::check {

struct TestCase {
    const char* name;
    void (*run)();
};

// Thrown by REQUIRE: the rest of the test would make no sense.
struct TestAbandoned {};

inline int& failuresInTest() {
    static int failures = 0;
    return failures;
}

inline std::vector<std::string>& contexts() {
    static std::vector<std::string> stack;
    return stack;
}

// While it lives, failures also name what the test is doing.
class Context {
public:
    explicit Context(std::string text) { contexts().push_back(std::move(text)); }
    ~Context() { contexts().pop_back(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

template <typename T>
std::string describe(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

inline std::string describe(const std::filesystem::path& path) {
    return path.string();
}

template <typename T>
std::string describe(const std::vector<T>& values) {
    std::string text = "{";
    for (const T& value : values) {
        text += (text.size() > 1 ? ", " : " ") + describe(value);
    }
    return text + " }";
}

template <typename T>
std::string describe(const std::set<T>& values) {
    return describe(std::vector<T>(values.begin(), values.end()));
}

template <typename T>
std::string describe(const std::optional<T>& value) {
    return value ? describe(*value) : std::string("(nothing)");
}

inline void fail(const char* file, int line, const std::string& message) {
    ++failuresInTest();
    std::printf("%s:%d: failure\n  %s\n", file, line, message.c_str());
    for (const std::string& context : contexts()) {
        std::printf("  while: %s\n", context.c_str());
    }
}

// Runs every test whose name contains `only` (all of them when it is empty).
inline int runTests(const std::vector<TestCase>& tests, const std::string& only = "") {
    int passed = 0;
    int failed = 0;
    for (const TestCase& test : tests) {
        if (std::string(test.name).find(only) == std::string::npos) {
            continue;
        }
        std::printf("[ RUN  ] %s\n", test.name);
        std::fflush(stdout);
        failuresInTest() = 0;
        try {
            test.run();
        } catch (const TestAbandoned&) {
        } catch (const std::exception& error) {
            fail(__FILE__, __LINE__, std::string("exception: ") + error.what());
        }
        const bool ok = failuresInTest() == 0;
        std::printf("[ %s ] %s\n", ok ? " OK " : "FAIL", test.name);
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace velkor::check

// CHECK(condition), CHECK(condition, "text" << value ...) and likewise for the others.
#define VELKOR_CHECK_FAILED(what, action, ...)                            \
    do {                                                                  \
        std::ostringstream velkorCheckText;                               \
        velkorCheckText << what __VA_OPT__(<< ": " << __VA_ARGS__);       \
        ::velkor::check::fail(__FILE__, __LINE__, velkorCheckText.str()); \
        action;                                                           \
    } while (false)

#define CHECK(condition, ...)                                                   \
    do {                                                                        \
        if (!(condition)) {                                                     \
            VELKOR_CHECK_FAILED(#condition, (void)0 __VA_OPT__(, __VA_ARGS__)); \
        }                                                                       \
    } while (false)

#define REQUIRE(condition, ...)                                                                 \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            VELKOR_CHECK_FAILED(                                                                \
                #condition, throw ::velkor::check::TestAbandoned {} __VA_OPT__(, __VA_ARGS__)); \
        }                                                                                       \
    } while (false)

#define CHECK_EQ(actual, expected, ...)                                                      \
    do {                                                                                     \
        const auto& velkorActual = (actual);                                                 \
        const auto& velkorExpected = (expected);                                             \
        if (!(velkorActual == velkorExpected)) {                                             \
            VELKOR_CHECK_FAILED(#actual << " is " << ::velkor::check::describe(velkorActual) \
                                        << ", expected "                                     \
                                        << ::velkor::check::describe(velkorExpected),        \
                                (void)0 __VA_OPT__(, __VA_ARGS__));                          \
        }                                                                                    \
    } while (false)
