#include "sim/check/result_codec.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velkor::sim {

namespace {

// The first bytes of every result, which also tell its layout apart from a later one.
constexpr char kMagic[4] = {'V', 'K', 'R', '1'};

// Plain values as their bytes, in this machine's order: the bytes never leave it.
class Writer {
public:
    template <typename T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(bool value) { put(static_cast<uint8_t>(value ? 1 : 0)); }
    void put(const std::string& text) {
        put(static_cast<uint64_t>(text.size()));
        bytes_ += text;
    }
    template <typename T>
    void putAll(const std::vector<T>& values) {
        put(static_cast<uint64_t>(values.size()));
        for (const T& value : values) {
            put(value);
        }
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes_.size() - at_ < sizeof value) {
            return false;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool get(bool& value) {
        uint8_t byte = 0;
        if (!get(byte) || byte > 1) {
            return false;
        }
        value = byte == 1;
        return true;
    }
    bool get(std::string& text) {
        uint64_t size = 0;
        if (!get(size) || size > bytes_.size() - at_) {
            return false;
        }
        text.assign(bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    // A count of items of at least itemSize bytes each, no more than the bytes left hold.
    bool count(uint64_t& n, std::size_t itemSize) {
        return get(n) && n <= (bytes_.size() - at_) / itemSize;
    }
    template <typename T>
    bool getAll(std::vector<T>& values) {
        uint64_t n = 0;
        if (!count(n, sizeof(T))) {
            return false;
        }
        values.resize(n);
        for (T& value : values) {
            if (!get(value)) {
                return false;
            }
        }
        return true;
    }
    bool done() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encodeRunResult(const RunResult& r) {
    Writer w;
    for (char c : kMagic) {
        w.put(c);
    }
    w.put(static_cast<uint64_t>(r.index));
    w.put(r.failure);
    w.put(static_cast<uint64_t>(r.signals.size()));
    for (const SignalOutcome& s : r.signals) {
        w.put(s.passedAtStop);
        w.put(s.protectionOn);
        w.put(s.overrun);
        w.put(s.shortestStand);
        w.put(s.emergencyBrake);
        w.put(s.serviceBrake);
        w.put(s.staleLimit);
        w.put(s.stalePosition);
        w.put(s.staleAspect);
    }
    w.put(static_cast<uint64_t>(r.restrictions.size()));
    for (const RestrictionOutcome& o : r.restrictions) {
        w.put(o.excessOn);
        w.put(o.positionOn);
        w.put(o.excessOff);
        w.put(o.positionOff);
        w.put(o.emergencyBrake);
        w.put(o.serviceBrake);
    }
    std::vector<uint64_t> atStand(r.beaconsAtStand.begin(), r.beaconsAtStand.end());
    w.putAll(atStand);
    w.put(static_cast<int32_t>(r.emergencyBrakes));
    w.put(static_cast<int32_t>(r.serviceBrakes));
    w.put(static_cast<int32_t>(r.vigilanceTrips));
    w.put(r.protectionCameOn);
    w.put(r.topSpeed);
    w.put(r.endPosition);
    w.put(r.endTime);
    w.put(r.outputDigest);
    w.putAll(r.profile);
    return w.take();
}

std::optional<RunResult> decodeRunResult(std::string_view bytes) {
    Reader in(bytes);
    for (char expected : kMagic) {
        char c = 0;
        if (!in.get(c) || c != expected) {
            return std::nullopt;
        }
    }
    RunResult r;
    uint64_t index = 0;
    uint64_t n = 0;
    bool good = in.get(index) && in.get(r.failure);
    r.index = static_cast<std::size_t>(index);
    good = good && in.count(n, 1);
    for (uint64_t i = 0; good && i < n; ++i) {
        SignalOutcome s;
        good = in.get(s.passedAtStop) && in.get(s.protectionOn) && in.get(s.overrun) &&
               in.get(s.shortestStand) && in.get(s.emergencyBrake) && in.get(s.serviceBrake) &&
               in.get(s.staleLimit) && in.get(s.stalePosition) && in.get(s.staleAspect);
        r.signals.push_back(s);
    }
    good = good && in.count(n, 1);
    for (uint64_t i = 0; good && i < n; ++i) {
        RestrictionOutcome o;
        good = in.get(o.excessOn) && in.get(o.positionOn) && in.get(o.excessOff) &&
               in.get(o.positionOff) && in.get(o.emergencyBrake) && in.get(o.serviceBrake);
        r.restrictions.push_back(o);
    }
    std::vector<uint64_t> atStand;
    int32_t emergency = 0;
    int32_t service = 0;
    int32_t trips = 0;
    good = good && in.getAll(atStand) && in.get(emergency) && in.get(service) && in.get(trips) &&
           in.get(r.protectionCameOn) && in.get(r.topSpeed) && in.get(r.endPosition) &&
           in.get(r.endTime) && in.get(r.outputDigest) && in.getAll(r.profile) && in.done();
    if (!good) {
        return std::nullopt;
    }
    r.beaconsAtStand.assign(atStand.begin(), atStand.end());
    r.emergencyBrakes = emergency;
    r.serviceBrakes = service;
    r.vigilanceTrips = trips;
    return r;
}

}  // namespace velkor::sim
