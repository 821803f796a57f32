/*
 * Turns fuzz bytes into host calls and writes calls back as bytes, so seed inputs can be built
 * from known calls. The reader takes an operation byte, then draws each argument through one
 * shared read position, so arguments must be read in exactly the order they were written. The
 * append functions use only the raw form, which reproduces a value bit for bit, while the reader
 * also accepts the shorter table and small-number forms.
 */
#include "call_bytes.h"

#include <cstring>
#include <limits>

#include "common/host_arrays.h"

namespace velkor::fuzz {

namespace {

template <typename T, std::size_t N>
constexpr std::size_t countOf(const T (&)[N]) {
    return N;
}

// Values at the edges of what each argument can mean: int32 extremes, aspect and notch
// limits, the coded ranges of a beacon's optional value, and times around the wrap.
constexpr int32_t kIntegers[] = {
    std::numeric_limits<int32_t>::min(),
    std::numeric_limits<int32_t>::min() + 1,
    std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::max() - 1,
    -1000000,
    -600040,
    -1001,
    -1000,
    -2,
    255,
    256,
    1000,
    1001,
    2075,
    3120,
    255999,
    256000,
    60000,
    65000,
    script::kArraySentinel,
};

constexpr float kInf = std::numeric_limits<float>::infinity();
// Neighbours such as 9.99 and 10 or 119.9 and 120 put a value on either side of a limit.
constexpr float kReals[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    kInf,
    -kInf,
    0.0f,
    -0.0f,
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    1.0f,
    5.0f,
    9.99f,
    10.0f,
    14.99f,
    15.0f,
    24.99f,
    25.0f,
    30.0f,
    -30.0f,
    45.0f,
    60.0f,
    75.0f,
    100.0f,
    119.9f,
    120.0f,
    130.0f,
    140.0f,
    700.0f,
    1e9f,
};

constexpr double kWideInf = std::numeric_limits<double>::infinity();
constexpr double kWideReals[] = {
    std::numeric_limits<double>::quiet_NaN(),
    kWideInf,
    -kWideInf,
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::max(),
    -1.0,
    1e-300,
    2.4,
    140.0,
    1e300,
};

}  // namespace

// At the end the position stays put, so a cut-off input still yields complete calls. A missing
// marker reads as 0, which gives -64 from integer(), NaN from real() and the previous time from
// time().
uint8_t CallReader::byte() noexcept {
    return atEnd() ? 0 : data_[position_++];
}

// The buffer holds 8 bytes, enough for a double; size must not exceed that. Copying with memcpy
// keeps NaN payloads and the sign of zero.
void CallReader::raw(void* value, std::size_t size) noexcept {
    unsigned char bytes[8] = {};
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = byte();
    }
    std::memcpy(value, bytes, size);
}

Operation CallReader::operation() noexcept {
    // The one code past the last call stands for a settings reload, and the modulo leaves no byte
    // invalid.
    const int code = byte() % (kCallCount + 1);
    if (code == kCallCount) {
        // Load only fills the field here; publishSetting tells the caller to ignore it.
        return {true, script::CallName::Load};
    }
    return {false, static_cast<script::CallName>(code)};
}

int32_t CallReader::integer() noexcept {
    const uint8_t marker = byte();
    // Markers 0x00 to 0x7F give -64 to 63.
    if (marker < kSmallLimit) {
        return static_cast<int32_t>(marker) - kSmallBias;
    }
    if (marker == kRawMarker) {
        int32_t value;
        raw(&value, sizeof value);
        return value;
    }
    // Marker 0x8D, for example, picks entry 13, which is 2075.
    return kIntegers[(marker - kSmallLimit) % countOf(kIntegers)];
}

float CallReader::real() noexcept {
    const uint8_t marker = byte();
    if (marker == kRawMarker) {
        float value;
        raw(&value, sizeof value);
        return value;
    }
    return kReals[marker % countOf(kReals)];
}

double CallReader::wideReal() noexcept {
    const uint8_t marker = byte();
    if (marker == kRawMarker) {
        double value;
        raw(&value, sizeof value);
        return value;
    }
    return kWideReals[marker % countOf(kWideReals)];
}

int32_t CallReader::time(int32_t previous) noexcept {
    const uint8_t marker = byte();
    if (marker < kTimeStepLimit) {
        // Added as unsigned because signed overflow is undefined: from 2147483647, marker 1 adds
        // 16 ms and wraps to -2147483633.
        return static_cast<int32_t>(static_cast<uint32_t>(previous) +
                                    static_cast<uint32_t>(marker) * kTimeStepMs);
    }
    if (marker == kRawMarker) {
        int32_t value;
        raw(&value, sizeof value);
        return value;
    }
    return kIntegers[marker % countOf(kIntegers)];
}

script::Call CallReader::call(script::CallName name, int32_t previousTime) noexcept {
    script::Call call{name};
    // The order of reads in each case must match the writes in appendCall, or seeds decode to
    // other calls.
    switch (script::argumentShape(name)) {
        case script::ArgumentShape::None:
            break;
        case script::ArgumentShape::OneInt:
            call.number = integer();
            break;
        case script::ArgumentShape::SpeedAndTime:
            call.real = real();
            call.number = time(previousTime);
            break;
        case script::ArgumentShape::Beacon:
            call.number = integer();
            call.signal = integer();
            call.real = real();
            call.optional = integer();
            break;
    }
    return call;
}

namespace {

void appendRaw(std::string& out, const void* value, std::size_t size) {
    out.push_back(static_cast<char>(kRawMarker));
    out.append(static_cast<const char*>(value), size);
}

}  // namespace

void appendCall(std::string& out, const script::Call& call) {
    out.push_back(static_cast<char>(call.name));
    switch (script::argumentShape(call.name)) {
        case script::ArgumentShape::None:
            break;
        case script::ArgumentShape::OneInt:
            appendInteger(out, call.number);
            break;
        case script::ArgumentShape::SpeedAndTime:
            appendReal(out, call.real);
            // Written as a plain raw integer, which time() reads back as an absolute time because
            // it knows the same raw marker.
            appendInteger(out, call.number);
            break;
        case script::ArgumentShape::Beacon:
            appendInteger(out, call.number);
            appendInteger(out, call.signal);
            appendReal(out, call.real);
            appendInteger(out, call.optional);
            break;
    }
}

void appendPublishSetting(std::string& out) {
    // Equals the extra code in operation(), so it survives the modulo there.
    out.push_back(static_cast<char>(kCallCount));
}

void appendInteger(std::string& out, int32_t value) {
    appendRaw(out, &value, sizeof value);
}

void appendReal(std::string& out, float value) {
    appendRaw(out, &value, sizeof value);
}

void appendWideReal(std::string& out, double value) {
    appendRaw(out, &value, sizeof value);
}

// Writes no marker, so it pairs with byte() and not with the argument readers.
void appendByte(std::string& out, uint8_t value) {
    out.push_back(static_cast<char>(value));
}

}  // namespace velkor::fuzz
