// What the entry points cost the host: a long run of calls against Velkor.so, loaded as a
// host loads it, with no heap allocation, no file operation, no lock and no other system
// call inside any entry point. The library's loading, which reads and writes its settings
// files, lies outside the entry points and is not counted.
//
// The runs: every conformance script, each with its settings files, and long generated
// runs of every call with arguments from everyday values to the int32 and float extremes,
// under settings that switch every device on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "call_counter.h"
#include "common/call_script.h"
#include "common/plugin_library.h"
#include "common/transcript.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

// The entry points of the loaded library.
EntryPoints loaded;

struct Window {
    Window() { velkorCountingBegin(); }
    ~Window() { velkorCountingEnd(); }
};

// The entry point Member of the loaded library, called inside a counting window.
template <auto Member, typename Result, typename... Arguments>
Result counted(Arguments... arguments) {
    Window window;
    return (loaded.*Member)(arguments...);
}

// A function of the entry point's own type that calls it in a counting window.
template <auto Member, typename Result, typename... Arguments>
constexpr auto countingCall(Result (*)(Arguments...)) {
    return &counted<Member, Result, Arguments...>;
}

EntryPoints countingEntryPoints() {
    EntryPoints e;
#define VELKOR_COUNTED(name) e.name = countingCall<&EntryPoints::name>(e.name);
    VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_COUNTED)
#undef VELKOR_COUNTED
    return e;
}

struct CallRun {
    std::string name;
    script::CallScript script;
};

void PrintTo(const CallRun& run, std::ostream* out) {
    *out << run.name;
}

void writeLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    writeFile(path, text);
}

// A long run of every call, with arguments drawn from what a route gives and from the
// edges of each type, the same on every run.
script::CallScript generatedRun(std::vector<std::string> settingsLines, unsigned seed) {
    script::CallScript run;
    run.moduleIni = std::move(settingsLines);
    std::mt19937 random(seed);
    const auto pick = [&](auto const& values) { return values[random() % values.size()]; };
    const std::vector<int32_t> integers = {0,
                                           1,
                                           2,
                                           3,
                                           8,
                                           9,
                                           255,
                                           256,
                                           -1,
                                           1000,
                                           3120,
                                           2075,
                                           -600040,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()};
    const std::vector<float> reals = {0.0f,
                                      5.0f,
                                      14.0f,
                                      30.0f,
                                      60.0f,
                                      119.0f,
                                      130.0f,
                                      -30.0f,
                                      700.0f,
                                      std::nanf(""),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::max()};
    const std::vector<int32_t> optionals = {0,
                                            1,
                                            2,
                                            -1,
                                            3120,
                                            2075,
                                            1045,
                                            255999,
                                            -600040,
                                            -1000000,
                                            std::numeric_limits<int32_t>::min()};
    int32_t time = 0;
    for (int i = 0; i < 100000; ++i) {
        script::Call call{static_cast<script::CallName>(random() % 16)};
        call.number = pick(integers);
        call.real = pick(reals);
        call.signal = pick(integers);
        call.optional = pick(optionals);
        if (call.name == script::CallName::Elapse) {
            time += random() % 8 == 0 ? pick(integers) : 16;
            call.number = time;
        } else if (call.name == script::CallName::SetBeaconData && random() % 2 == 0) {
            call.number = 27;
        }
        run.calls.push_back(call);
    }
    return run;
}

std::vector<CallRun> runs() {
    std::vector<CallRun> all;
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(VELKOR_CONFORMANCE_DIR)) {
        if (entry.path().extension() == ".calls") {
            scripts.push_back(entry.path());
        }
    }
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& path : scripts) {
        script::ParseResult parsed = script::parseCallScript(readFile(path));
        if (parsed.error.empty()) {
            all.push_back({path.stem().string(), std::move(parsed.script)});
        }
    }
    all.push_back({"generated_defaults", generatedRun({}, 1)});
    all.push_back(
        {"generated_every_device_on",
         generatedRun({"[DATA]", "PEnabled=1", "EBEnabled=1", "DIR=1", "WarningPattern=1"}, 2)});
    all.push_back(
        {"generated_emergency_mode",
         generatedRun({"[DATA]", "PEnabled=2", "EBEnabled=1", "Pdecelerate=0", "Margin=-50"}, 3)});
    return all;
}

class ZeroCost : public ::testing::TestWithParam<CallRun> {};

TEST_P(ZeroCost, NothingInsideAnEntryPoint) {
    const CallRun& run = GetParam();
    TempFolder folder;
    const fs::path library = folder / "Velkor.so";
    fs::copy_file(VELKOR_PLUGIN_PATH, library);
    if (run.script.moduleIni) {
        writeLines(folder / "Velkor.ini", *run.script.moduleIni);
    }
    if (run.script.cwdIni) {
        writeLines(folder / "ATS.ini", *run.script.cwdIni);
    }
    host::PluginLibrary plugin;
    {
        const WorkingDirectory loadingIn(folder.path());  // where it finds "./ATS.ini"
        ASSERT_TRUE(plugin.open(library.string())) << plugin.error();
    }
    loaded = plugin.entryPoints();

    velkorResetCounts();
    const std::vector<std::string> transcript =
        script::replayCalls(countingEntryPoints(), run.script);
    const VelkorCallCounts counts = velkorCounts();
    const auto frames = std::count_if(
        run.script.calls.begin(), run.script.calls.end(),
        [](const script::Call& call) { return call.name == script::CallName::Elapse; });
    EXPECT_GE(transcript.size(), static_cast<std::size_t>(frames));  // every frame ran
    EXPECT_EQ(counts.allocations, 0u) << "first counted: " << counts.first;
    EXPECT_EQ(counts.fileOperations, 0u) << "first counted: " << counts.first;
    EXPECT_EQ(counts.locks, 0u) << "first counted: " << counts.first;
    EXPECT_EQ(counts.systemCalls, 0u) << "first counted: " << counts.first;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ZeroCost, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<CallRun>& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// The counter sees what it is meant to see, so a count of zero above means something.
TEST(CallCounter, CountsAllocationsFilesAndLocksInsideTheWindowOnly) {
    velkorResetCounts();
    void* outside = std::malloc(16);
    std::free(outside);
    EXPECT_EQ(velkorCounts().allocations, 0u);

    {
        Window w;
        // Through a pointer the compiler cannot see through, so the calls stay.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void (*volatile release)(void*) = std::free;
        release(allocate(16));
        if (std::FILE* file = std::fopen("/dev/null", "rb")) {
            std::fclose(file);
        }
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
        ::getpid();
    }
    const VelkorCallCounts counts = velkorCounts();
    EXPECT_GE(counts.allocations, 2u);
    EXPECT_GE(counts.fileOperations, 2u);
    EXPECT_GE(counts.locks, 1u);
    EXPECT_GE(counts.systemCalls, 1u);
}

}  // namespace
}  // namespace velkor::testing
