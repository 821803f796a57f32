// Loading the library never fails on account of the order in which its files' static
// objects are made: the library-load step runs from a static object and must find the
// settings code ready, whichever file the linker put first. Each library is loaded in a
// child process, so a crash while loading fails the test instead of ending it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

struct Build {
    const char* name;
    const char* path;
};

void PrintTo(const Build& build, std::ostream* out) {
    *out << build.name;
}

class LibraryLoad : public ::testing::TestWithParam<Build> {};

TEST_P(LibraryLoad, MakesTheSettingsFileBesideItself) {
    TempFolder folder;
    const fs::path library = folder / "Velkor.so";
    fs::copy_file(GetParam().path, library);
    const ChildResult result = runInChild({}, [&] {
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return std::string("cannot load: ") + ::dlerror();
        }
        return std::string(::dlsym(handle, "Elapse") == nullptr ? "no Elapse" : "");
    });
    EXPECT_TRUE(result.ran) << result.failures;
    EXPECT_EQ(result.failures, "");
    EXPECT_EQ(readFile(folder / "Velkor.ini").rfind("[DATA]\r\nPEnabled=1\r\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LibraryLoad,
    ::testing::Values(Build{"as_shipped", VELKOR_PLUGIN_PATH},
                      Build{"load_step_linked_first", VELKOR_REVERSED_PLUGIN_PATH}),
    [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::testing
