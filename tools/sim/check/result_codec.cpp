#include "sim/check/result_codec.h"

#include <nlohmann/json.hpp>

namespace velkor::sim {

namespace {

using Json = nlohmann::json;

// JSON has no NaN: a measure the run did not give is null.
Json measure(double value) {
    return std::isnan(value) ? Json(nullptr) : Json(value);
}

double measureOf(const Json& value) {
    return value.is_null() ? kNothing : value.get<double>();
}

}  // namespace

std::string encodeRunResult(const RunResult& r) {
    Json signals = Json::array();
    for (const SignalOutcome& s : r.signals) {
        signals.push_back({s.passedAtStop, s.protectionOn, measure(s.overrun),
                           measure(s.shortestStand), s.emergencyBrake, s.serviceBrake,
                           measure(s.staleLimit), measure(s.stalePosition), s.staleAspect});
    }
    Json restrictions = Json::array();
    for (const RestrictionOutcome& o : r.restrictions) {
        restrictions.push_back({measure(o.excessOn), measure(o.positionOn), measure(o.excessOff),
                                measure(o.positionOff), o.emergencyBrake, o.serviceBrake});
    }
    const Json json = {
        {"index", r.index},
        {"failure", r.failure},
        {"signals", signals},
        {"restrictions", restrictions},
        {"beacons_at_stand", r.beaconsAtStand},
        {"emergency_brakes", r.emergencyBrakes},
        {"service_brakes", r.serviceBrakes},
        {"vigilance_trips", r.vigilanceTrips},
        {"protection_came_on", r.protectionCameOn},
        {"top_speed", r.topSpeed},
        {"end_position", r.endPosition},
        {"end_time", r.endTime},
        {"output_digest", r.outputDigest},
        {"profile", r.profile},
    };
    return json.dump();
}

std::optional<RunResult> decodeRunResult(std::string_view text) {
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    try {
        RunResult r;
        r.index = json.at("index").get<std::size_t>();
        r.failure = json.at("failure").get<std::string>();
        for (const Json& s : json.at("signals")) {
            r.signals.push_back({s.at(0).get<bool>(), s.at(1).get<bool>(), measureOf(s.at(2)),
                                 measureOf(s.at(3)), s.at(4).get<bool>(), s.at(5).get<bool>(),
                                 measureOf(s.at(6)), measureOf(s.at(7)), s.at(8).get<int32_t>()});
        }
        for (const Json& o : json.at("restrictions")) {
            r.restrictions.push_back({measureOf(o.at(0)), measureOf(o.at(1)), measureOf(o.at(2)),
                                      measureOf(o.at(3)), o.at(4).get<bool>(),
                                      o.at(5).get<bool>()});
        }
        r.beaconsAtStand = json.at("beacons_at_stand").get<std::vector<std::size_t>>();
        r.emergencyBrakes = json.at("emergency_brakes").get<int>();
        r.serviceBrakes = json.at("service_brakes").get<int>();
        r.vigilanceTrips = json.at("vigilance_trips").get<int>();
        r.protectionCameOn = json.at("protection_came_on").get<bool>();
        r.topSpeed = json.at("top_speed").get<double>();
        r.endPosition = json.at("end_position").get<double>();
        r.endTime = json.at("end_time").get<int32_t>();
        r.outputDigest = json.at("output_digest").get<uint64_t>();
        r.profile = json.at("profile").get<std::vector<float>>();
        return r;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace velkor::sim
