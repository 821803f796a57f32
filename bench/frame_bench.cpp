// What a frame costs the host, in the states that matter: both devices off, on and idle,
// and on with everything live at once (a stop curve, a restriction, the approach warning,
// the service brake and the vigilance timer), for Elapse alone and for a whole frame of
// handler calls plus Elapse. Each is measured beside a baseline frame that only takes the
// host's values in and forms the handle command, in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "plugin/frame_driver.h"
#include "plugin/host_interface.h"
#include "settings/settings.h"

using namespace velkor;

namespace {

constexpr int32_t kFrameMs = 16;
// A scenario's targets are laid again after this many frames, before the train reaches
// them, and the driver acts, so that every measured frame looks the same.
constexpr int kFramesPerLap = 512;

struct Scenario {
    int32_t patternMode;
    int32_t vigilance;
    float speed;   // km/h
    bool targets;  // stop target, restriction and immediate zone ahead
};

constexpr Scenario kOff{0, 0, 60.0f, false};
constexpr Scenario kIdle{1, 1, 60.0f, false};
// 130 km/h is above the highest pattern speed, so the service brake holds and the
// approach warning sounds while both curves are computed.
constexpr Scenario kBusy{1, 1, 130.0f, true};

void beacon(int32_t optional, float distance, int32_t signal = 0) {
    BeaconData data{};
    data.type = 27;
    data.signal = signal;
    data.distance = distance;
    data.optional = optional;
    SetBeaconData(data);
}

void layTargets() {
    beacon(1, 700.0f);      // stop target 700 m ahead, at a stop aspect
    beacon(-600040, 0.0f);  // restriction to 40 km/h, 600 m ahead
    beacon(2, 5000.0f);     // immediate zone
}

// Sets the scenario up and returns the host time of its last frame.
int32_t start(const Scenario& scenario) {
    settings.PEnabled.publish(scenario.patternMode);
    settings.EBEnabled.publish(scenario.vigilance);
    VehicleSpec spec{};
    spec.brakeNotches = 8;
    SetVehicleSpec(spec);
    Initialize(0);
    DoorClose();
    SetSignal(3);
    SetPower(3);
    beacon(3120, 0.0f);  // aspect 3: 120 km/h
    beacon(2075, 0.0f);  // aspect 2: 75 km/h
    std::array<int32_t, 256> panel{};
    std::array<int32_t, 256> sound{};
    VehicleState state{};
    state.speed = scenario.speed;
    state.time = 1000;
    Elapse(state, panel.data(), sound.data());
    return state.time;
}

void lap(const Scenario& scenario) {
    HornBlow(0);
    if (scenario.targets) {
        layTargets();
    }
}

// Runs the scenario's frames, each the handler calls of beforeElapse, then Elapse.
template <typename Handlers>
void runFrames(benchmark::State& bench, const Scenario& scenario, Handlers beforeElapse) {
    VehicleState state{};
    state.speed = scenario.speed;
    state.time = start(scenario);
    std::array<int32_t, 256> panel{};
    std::array<int32_t, 256> sound{};
    int frame = 0;
    for (auto _ : bench) {
        if (frame++ % kFramesPerLap == 0) {
            lap(scenario);
        }
        beforeElapse();
        state.time += kFrameMs;
        benchmark::DoNotOptimize(Elapse(state, panel.data(), sound.data()));
        benchmark::ClobberMemory();
    }
}

void elapseOnly(benchmark::State& bench, const Scenario& scenario) {
    runFrames(bench, scenario, [] {});
}

// The handlers a busy frame may see before its Elapse: every handle, a key, a signal and
// a beacon.
void wholeFrame(benchmark::State& bench, const Scenario& scenario) {
    runFrames(bench, scenario, [] {
        SetPower(3);
        SetBrake(2);
        SetReverser(1);
        KeyDown(2);
        KeyUp(2);
        SetSignal(3);
        beacon(3120, 0.0f);
    });
}

void baseline(benchmark::State& bench, const Scenario& scenario) {
    VehicleState state{};
    state.speed = scenario.speed;
    state.time = start(scenario);
    for (auto _ : bench) {
        state.time += kFrameMs;
        benchmark::DoNotOptimize(startFrame(state));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_CAPTURE(baseline, handle_command_only, kBusy);
BENCHMARK_CAPTURE(elapseOnly, protection_off, kOff);
BENCHMARK_CAPTURE(elapseOnly, on_idle, kIdle);
BENCHMARK_CAPTURE(elapseOnly, on_all_live, kBusy);
BENCHMARK_CAPTURE(wholeFrame, protection_off, kOff);
BENCHMARK_CAPTURE(wholeFrame, on_idle, kIdle);
BENCHMARK_CAPTURE(wholeFrame, on_all_live, kBusy);

BENCHMARK_MAIN();
