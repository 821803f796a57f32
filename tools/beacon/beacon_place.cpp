/*
 * Works out how far before a point a beacon must lie and writes the answer as a sentence followed
 * by scenario lines to paste. Input is checked first, then the braking distance for the kind is
 * combined with the approach warning into one whole-metre lead, which gives the position and, for
 * a restriction, the metres in its code.
 */
#include "beacon/beacon_place.h"

#include <cmath>
#include <cstdint>

#include "beacon/beacon_text.h"
#include "common/placement_distances.h"
#include "common/value_limits.h"
#include "pattern/beacon_codes.h"

namespace velkor::beacon_tool {

namespace {

std::string whole(double metres) {
    return std::to_string(static_cast<long long>(std::llround(metres)));
}

std::string kmh(double speed) {
    return formatBeaconDistance(static_cast<float>(speed)) + " km/h";
}

}  // namespace

PlaceAnswer placeBeacon(const PlaceRequest& r) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(r.pdecelerate > 0.0)) {
        return {"", "Pdecelerate must be above 0: with no deceleration there is no braking curve"};
    }
    if (r.approach < 0.0 || r.target < 0.0 || r.margin < 0.0) {
        return {"", "speeds and the margin cannot be negative"};
    }
    if (r.approach > kHighestSpeed || r.target > kHighestSpeed) {
        return {"", "a speed above " + kmh(kHighestSpeed) + " is faster than any train"};
    }
    if (r.brakeBuildUp < 0.0 || r.brakeBuildUp > kSlowestResponse) {
        return {"", "a brake build-up outside 0 to " + whole(kSlowestResponse) +
                        " s is no train's brake"};
    }
    // The point may be negative, so its size is tested; the margin is already known not to be.
    // Infinite values end here too, before whole() has to round them.
    if (std::fabs(r.point) > kFarthest || r.margin > kFarthest) {
        return {"",
                "a position or margin beyond " + whole(kFarthest / 1000.0) + " km is on no route"};
    }
    const bool stop = r.kind == PlacedKind::StopTarget;
    // The check's own distances, the brake build-up's included.
    const double curve =
        stop ? stopTargetDistance(r.approach, r.target, r.pdecelerate, r.margin, r.brakeBuildUp)
             : restrictionDistance(r.approach, r.target, r.pdecelerate, r.brakeBuildUp);
    // No warning distance is reported when the train need not slow down.
    const double warning = r.approach > r.target ? warningDistance(r.approach) : 0.0;
    // Whole metres, never short of what the curve and the warning need.
    const double before = beaconLead(curve, r.approach, r.target);
    // Names what the curve already contains, so the reader does not add it again, such as "Margin
    // 10 m and the brake build-up's 34 m".
    std::string included = stop ? "Margin " + whole(r.margin) + " m" : "";
    if (r.brakeBuildUp > 0.0) {
        included += (included.empty() ? "" : " and ") + std::string("the brake build-up's ") +
                    whole(std::ceil(buildUpDistance(r.approach, r.brakeBuildUp))) + " m";
    }
    // A point at 1200 m with a lead of 850 m puts the beacon at 350 m; a lead longer than the
    // point's position gives a negative one.
    const double position = r.point - before;
    const std::string point = formatBeaconDistance(static_cast<float>(r.point)) + " m";
    std::string text =
        std::string(stop ? "stop target" : "restriction") + " from " + kmh(r.approach) +
        " down to " + kmh(r.target) + ": the curve needs " + whole(std::ceil(curve)) +
        " m before " + (stop ? "the stop point" : "the restriction's point") +
        (included.empty() ? "" : " (" + included + " included)") + ", the approach warning " +
        whole(std::ceil(warning)) + " m more: place the beacon " + whole(before) + " m before " +
        point + " or further\n";
    text += "\n[[route.beacon]]    # " +
            std::string(stop ? "stop target" : "restriction to " + kmh(r.target)) + ", " +
            whole(before) + " m before " + point + "\n";
    text += "position = " + formatBeaconDistance(static_cast<float>(position)) + "\n";
    if (stop) {
        text += "optional = " + std::to_string(kStopTargetCode) + "\n";
        // A named signal is written as both signal and target, with no distance line. Without a
        // name, signal 0 and the lead as distance describe the stop point.
        if (r.signal) {
            text += "signal = \"" + *r.signal + "\"\ntarget = \"" + *r.signal + "\"\n";
        } else {
            text += "signal = 0\ndistance = " + whole(before) + "\n";
        }
        return {text, {}};
    }
    // The code holds the speed as an integer, so 45.5 is refused rather than cut to 45. The text
    // built so far is dropped.
    if (r.target != std::floor(r.target)) {
        return {"", "a restriction's speed is whole km/h"};
    }
    const BeaconEncoding code =
        encodeRestriction(static_cast<int32_t>(before), static_cast<int32_t>(r.target));
    if (!code.formed()) {
        return {"", code.refusal};
    }
    text += "optional = " + std::to_string(code.code) + "\n";
    return {text, {}};
}

}  // namespace velkor::beacon_tool
