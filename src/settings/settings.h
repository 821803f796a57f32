// The plug-in's ten settings, one process-wide record. The comment line above each is what
// a train author reads above its key in the packaged settings file (tools/release).
//
// Entry points read each setting where they use it. A settings reload may run on another
// thread while a frame runs, so every numeric setting is published as a whole: a reader
// sees the old value or the new one, never a mix of the two.
#pragma once

#include <atomic>
#include <cstdint>

namespace velkor {

template <typename T>
class Published {
public:
    constexpr explicit Published(T initial) noexcept : value_(initial) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
    void publish(T next) noexcept { value_.store(next, std::memory_order_relaxed); }

private:
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> value_;
};

struct Settings {
    // pattern protection: 0 off, 1 brakes with the service brake, 2 with the emergency brake
    Published<int32_t> PEnabled{1};
    // km/h, the highest permitted speed of the pattern
    Published<int32_t> PMaxspeed{120};
    // km/h per s, the deceleration the braking curves assume
    Published<double> Pdecelerate{2.4};
    // m, the stop curve ends this far short of its target
    Published<int32_t> Margin{10};
    // km/h that fills a bar gauge of the panel
    Published<double> BarFullGauge{140.0};
    // the panel value of a full bar gauge
    Published<int32_t> BarFullNumber{60};
    // door interlock: 1 no power while the doors are open, 0 off
    Published<int32_t> DIR{0};
    // vigilance device: 1 on, 0 off
    Published<int32_t> EBEnabled{0};
    // warning-pattern mode: 1 on, 0 off; taken at each reset
    Published<int32_t> WarningPattern{0};
    // the plug-in's version: written, never read
    const char* const Version = "ver.3.10";
};

extern Settings settings;

// Puts every setting back to its default, as at library load.
void restoreDefaultSettings() noexcept;

}  // namespace velkor
