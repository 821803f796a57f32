/*
 * Turns a run's result into bytes and back, and frames such byte strings so that several can
 * follow one another in a stream. Writer and Reader offer the same calls, and one set of field
 * templates drives both, so the order written is the order read. Reading stops at the first field
 * that does not fit, and a result is accepted only if its bytes are used up exactly. The frame's
 * length has a fixed byte order, while the payload keeps the machine's own.
 */
#include "sim/check/result_codec.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velkor::sim {

namespace {

// The first bytes of every result, which also tell its layout apart from a later one.
constexpr char kMagic[4] = {'V', 'K', 'R', '1'};

// Plain values as their bytes, in this build's order and sizes: the bytes go only to a
// process of the same build.
class Writer {
public:
    Writer() { bytes_.append(kMagic, sizeof kMagic); }

    template <typename T>
    bool operator()(const T& value) {
        // Only types whose bytes are their whole value may be copied like this; a type holding a
        // pointer to its data, such as a vector, has to go through items().
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
        return true;
    }
    // Chosen over the template for strings; the length goes first so that the reader knows where
    // the text ends.
    bool operator()(const std::string& text) {
        (*this)(text.size());
        bytes_ += text;
        return true;
    }
    template <typename T, typename Fields>
    bool items(const std::vector<T>& values, Fields fields) {
        (*this)(values.size());
        for (const T& value : values) {
            fields(*this, value);
        }
        return true;
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads what Writer wrote, in the same order. Once a read fails, good_ stays false and later reads
// fail too. While good_ is true, at_ does not pass the end of the bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {
        good_ = bytes_.size() >= sizeof kMagic &&
                std::memcmp(bytes_.data(), kMagic, sizeof kMagic) == 0;
        at_ = sizeof kMagic;
    }

    template <typename T>
    bool operator()(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        // good_ must be tested first: with input shorter than the magic, at_ is already past the
        // end and the unsigned subtraction would wrap.
        if (!good_ || bytes_.size() - at_ < sizeof value) {
            return good_ = false;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    // Read as a number first, because copying a byte other than 0 or 1 into a bool is undefined
    // behaviour.
    bool operator()(bool& value) {
        uint8_t byte = 0;
        if (!(*this)(byte) || byte > 1) {
            return good_ = false;
        }
        value = byte == 1;
        return true;
    }
    bool operator()(std::string& text) {
        std::size_t size = 0;
        if (!(*this)(size) || size > bytes_.size() - at_) {
            return good_ = false;
        }
        text.assign(bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    template <typename T, typename Fields>
    bool items(std::vector<T>& values, Fields fields) {
        std::size_t n = 0;
        // Each item takes a byte at least, so a count beyond the bytes left is no count.
        if (!(*this)(n) || n > bytes_.size() - at_) {
            return good_ = false;
        }
        // The check above bounds this allocation by the size of the input.
        values.resize(n);
        for (T& value : values) {
            if (!fields(*this, value)) {
                return good_ = false;
            }
        }
        return true;
    }
    // Bytes left over mean the layouts differ, even if every field could be read.
    bool whole() const { return good_ && at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool good_ = false;
};

// Every field of a result, once, for both ways.
template <typename Io, typename Outcome>
bool signalFields(Io& io, Outcome& s) {
    return io(s.passedAtStop) && io(s.protectionOn) && io(s.overrun) && io(s.shortestStand) &&
           io(s.emergencyBrake) && io(s.serviceBrake) && io(s.staleLimit) && io(s.stalePosition) &&
           io(s.staleAspect);
}

// Serves restrictions and line limits alike. && runs from left to right, which fixes the field
// order and ends a read at its first failure.
template <typename Io, typename Outcome>
bool restrictionFields(Io& io, Outcome& o) {
    return io(o.excessOn) && io(o.positionOn) && io(o.excessOff) && io(o.positionOff) &&
           io(o.emergencyBrake) && io(o.serviceBrake);
}

template <typename Io, typename Value>
bool plain(Io& io, Value& value) {
    return io(value);
}

template <typename Io, typename Result>
bool resultFields(Io& io, Result& r) {
    return io(r.index) && io(r.failure) &&
           io.items(r.signals, [](Io& i, auto& s) { return signalFields(i, s); }) &&
           io.items(r.restrictions, [](Io& i, auto& o) { return restrictionFields(i, o); }) &&
           io.items(r.lineLimits, [](Io& i, auto& o) { return restrictionFields(i, o); }) &&
           io.items(r.beaconsAtStand, [](Io& i, auto& b) { return plain(i, b); }) &&
           io(r.emergencyBrakes) && io(r.serviceBrakes) && io(r.vigilanceTrips) &&
           io(r.protectionCameOn) && io(r.topSpeed) && io(r.endPosition) && io(r.endTime) &&
           io(r.outputDigest) && io.items(r.profile, [](Io& i, auto& p) { return plain(i, p); });
}

}  // namespace

std::string encodeRunResult(const RunResult& result) {
    Writer writer;
    resultFields(writer, result);
    return writer.take();
}

std::optional<RunResult> decodeRunResult(std::string_view bytes) {
    Reader reader(bytes);
    RunResult result;
    // A partly filled result is dropped, not returned.
    if (!resultFields(reader, result) || !reader.whole()) {
        return std::nullopt;
    }
    return result;
}

namespace {

constexpr std::size_t kLengthBytes = 4;

}  // namespace

// The length is written lowest byte first: 300 becomes 2C 01 00 00. It has 32 bits, so a result
// must be shorter than 4 GiB.
void appendFramed(std::string& bytes, std::string_view result) {
    const auto length = static_cast<uint32_t>(result.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    bytes += result;
}

// Gives the size of the whole frame, header included: 304 for a result of 300 bytes. Nothing is
// returned until the four length bytes are there.
std::optional<std::size_t> framedLength(std::string_view bytes) {
    if (bytes.size() < kLengthBytes) {
        return std::nullopt;
    }
    uint32_t length = 0;
    for (std::size_t i = kLengthBytes; i-- > 0;) {
        // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite
        // the higher bits.
        length = length << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return kLengthBytes + length;
}

// An incomplete frame leaves bytes unchanged, so the caller can try again with more input. The
// returned view points into the caller's buffer and is valid only as long as that is.
std::optional<std::string_view> takeFramed(std::string_view& bytes) {
    const std::optional<std::size_t> whole = framedLength(bytes);
    if (!whole || *whole > bytes.size()) {
        return std::nullopt;
    }
    const std::string_view result = bytes.substr(kLengthBytes, *whole - kLengthBytes);
    bytes.remove_prefix(*whole);
    return result;
}

}  // namespace velkor::sim
