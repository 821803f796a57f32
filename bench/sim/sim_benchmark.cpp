// One simulated hour of a long route at 16 ms frames, with the trace written, as the
// simulator runs it. Goal: at least 10,000 times faster than real time; the counter
// times_real_time says how much faster it ran. The same hour on a line of 7,000 gradient
// sections, with a 200 m train whose brake builds up, must run about as fast: the gradient
// under the train is looked up with cursors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/command/output_file.h"
#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/trace_csv.h"

namespace {

using namespace velkor::sim;

constexpr int kSimulatedSeconds = 3600;

// A 70 km line: a signal every 2 km, a station every 7 km, a speed restriction now and
// then, and a driver who keeps 100 km/h between them; vigilance and door interlock on.
std::string oneHourScenario() {
    std::string text =
        "title = \"One hour on a long line\"\n"
        "[train]\n"
        "power_acceleration = [0.8, 1.5, 2.1, 2.6, 3.0]\n"
        "full_acceleration_up_to = 40\n"
        "brake_deceleration = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]\n"
        "emergency_deceleration = 4.5\n"
        "rolling_resistance = 0.03\n"
        "air_resistance_at_100 = 0.15\n"
        "start_time = 06:00:00\n"
        "[settings]\nEBEnabled = 1\nDIR = 1\n"
        "[run]\nframe_step = 16\nuntil_time = " +
        std::to_string(kSimulatedSeconds) +
        "\n"
        "[driver]\nbraking = 1.0\n"
        "[[driver.speed]]\nfrom = 0\nspeed = 100\n"
        "[[route.beacon]]\nposition = 10\noptional = 5110\n";
    for (int km = 0; km < 70; km += 2) {
        text += "[[route.signal]]\nname = \"S" + std::to_string(km) +
                "\"\nposition = " + std::to_string(km * 1000) + "\naspect = 5\n";
    }
    for (int km = 7; km < 70; km += 7) {
        text += "[[driver.stop]]\nposition = " + std::to_string(km * 1000) +
                "\ndwell = 30\ndoors = true\n";
    }
    for (int km = 10; km < 70; km += 20) {
        const int at = km * 1000;
        text += "[[route.beacon]]\nposition = " + std::to_string(at - 500) +
                "\noptional = -500060\n[[route.beacon]]\nposition = " + std::to_string(at + 800) +
                "\noptional = -1\n";
        text += "[[driver.speed]]\nfrom = " + std::to_string(at - 20) +
                "\nspeed = 50\n[[driver.speed]]\nfrom = " + std::to_string(at + 800) +
                "\nspeed = 100\n";
    }
    return text;
}

// The same line rising and falling every 10 m, and its train 200 m long with a brake that
// builds up over 2 s and traction that fades over 1 s.
std::string oneHourOnAGradedLine() {
    std::string text = oneHourScenario();
    text.replace(text.find("[settings]"), 10,
                 "length = 200\nbrake_build_up = 2\npower_cut_off = 1\n[settings]");
    for (int section = 0; section < 7000; ++section) {
        text += "[[route.gradient]]\nfrom = " + std::to_string(section * 10) +
                "\nper_mille = " + (section % 2 == 0 ? "3" : "-3") + "\n";
    }
    return text;
}

void runOneHour(benchmark::State& state, const std::string& scenario) {
    const ReadResult read = readScenarioText(scenario, "one-hour.toml");
    if (!read.scenario) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    const std::string tracePath =
        (std::filesystem::temp_directory_path() / "velkor-sim-benchmark.csv").string();
    std::size_t frames = 0;
    for (auto _ : state) {
        OutputFile file(tracePath);
        if (!file.open()) {
            state.SkipWithError(file.error().c_str());
            return;
        }
        TraceWriter trace([&file](std::string_view rows) { file.write(rows); });
        trace.open();
        RunOptions options;
        options.onSample = [&trace](const FrameSample& sample) { trace.write(sample); };
        const RunRecord record = runScenario(*read.scenario, options);
        frames = record.samples.size();
        trace.flush();
        if (!file.commit()) {
            state.SkipWithError(file.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(record.summary.endPosition);
    }
    std::filesystem::remove(tracePath);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["times_real_time"] = benchmark::Counter(
        static_cast<double>(kSimulatedSeconds) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void OneSimulatedHourWithTrace(benchmark::State& state) {
    runOneHour(state, oneHourScenario());
}

void OneSimulatedHourOnAGradedLineWithTrace(benchmark::State& state) {
    runOneHour(state, oneHourOnAGradedLine());
}

BENCHMARK(OneSimulatedHourWithTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneSimulatedHourOnAGradedLineWithTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
