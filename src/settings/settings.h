// The plug-in's ten settings, one process-wide record.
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
    Published<int32_t> PEnabled{1};         // 0 off, 1 service brake, 2 emergency brake
    Published<int32_t> PMaxspeed{120};      // km/h, highest pattern speed
    Published<double> Pdecelerate{2.4};     // km/h per s, deceleration of the curves
    Published<int32_t> Margin{10};          // m, stop curve ends this far before the target
    Published<double> BarFullGauge{140.0};  // km/h that fills a bar gauge
    Published<int32_t> BarFullNumber{60};   // panel value of a full bar gauge
    Published<int32_t> DIR{0};              // door interlock of power
    Published<int32_t> EBEnabled{0};        // vigilance device
    Published<int32_t> WarningPattern{0};   // warning-pattern mode, latched at each reset
    const char* const Version = "ver.3.10";
};

extern Settings settings;

// Puts every setting back to its default, as at library load.
void restoreDefaultSettings() noexcept;

}  // namespace velkor
