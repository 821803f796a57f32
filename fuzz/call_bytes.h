// The byte form of a run of host calls that the entry-point fuzz target reads: an
// operation byte, then its arguments, each led by a marker byte that picks a value of a
// table, a small number, or the raw bytes that follow. Every byte sequence is a run of
// calls; bytes missing at the end read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/call_script.h"

namespace velkor::fuzz {

// An operation is one of the host's calls, or a settings reload publishing one value
// between two calls.
struct Operation {
    bool publishSetting;
    script::CallName call;  // when not publishSetting
};
inline constexpr int kCallCount = static_cast<int>(script::CallName::SetBeaconData) + 1;

// Marker bytes. Below kSmallLimit a marker is itself a small integer (marker - kSmallBias);
// kRawMarker is followed by the value's own bytes, little-endian.
inline constexpr uint8_t kSmallLimit = 0x80;
inline constexpr int32_t kSmallBias = 0x40;
inline constexpr uint8_t kRawMarker = 0xFF;
// Elapse time: a marker below kTimeStepLimit advances the previous frame's time by
// marker * kTimeStepMs.
inline constexpr uint8_t kTimeStepLimit = 0xF0;
inline constexpr int32_t kTimeStepMs = 16;

class CallReader {
public:
    CallReader(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    bool atEnd() const noexcept { return position_ >= size_; }
    Operation operation() noexcept;
    int32_t integer() noexcept;
    float real() noexcept;
    double wideReal() noexcept;
    int32_t time(int32_t previous) noexcept;
    uint8_t byte() noexcept;
    // The arguments of a call to name, in the order of its argument shape; an Elapse's
    // time counts from previousTime.
    script::Call call(script::CallName name, int32_t previousTime) noexcept;

private:
    void raw(void* value, std::size_t size) noexcept;

    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Writers of the same form, each argument in its raw form, for making seed inputs.
void appendCall(std::string& out, const script::Call& call);
void appendPublishSetting(std::string& out);
void appendInteger(std::string& out, int32_t value);
void appendReal(std::string& out, float value);
void appendWideReal(std::string& out, double value);
void appendByte(std::string& out, uint8_t value);

}  // namespace velkor::fuzz
