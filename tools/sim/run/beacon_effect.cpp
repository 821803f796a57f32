#include "sim/run/beacon_effect.h"

#include "pattern/beacon_codes.h"
#include "plugin/train_state.h"

namespace velkor::sim {

BeaconEffect beaconEffect(const BeaconData& data, const StateSnapshot& before) {
    if (data.type != kPatternBeaconType) {
        return BeaconEffect::OtherType;
    }
    if (before.enabledMode == 0) {
        return BeaconEffect::ProtectionOff;
    }
    const BeaconCode code = decodeBeaconCode(data.optional);
    if (code.range->kind == BeaconKind::Ignored) {
        return BeaconEffect::IgnoredCode;
    }
    if (code.range->onlyWhileMoving && before.trainSpeed == 0.0) {
        return BeaconEffect::AtStand;
    }
    if (code.range->kind == BeaconKind::StopTarget && !isAspectIndex(data.signal)) {
        return BeaconEffect::SignalOutOfRange;
    }
    return BeaconEffect::Acted;
}

const char* beaconEffectReason(BeaconEffect effect) {
    switch (effect) {
        case BeaconEffect::Acted:
            return "";
        case BeaconEffect::OtherType:
            return "not type 27: the protection reads type 27 only";
        case BeaconEffect::ProtectionOff:
            return "PEnabled is 0: the protection reads no beacon";
        case BeaconEffect::IgnoredCode:
            return "the plug-in ignores this optional value";
        case BeaconEffect::AtStand:
            return "passed at a stand: this kind acts only while the train moves";
        case BeaconEffect::SignalOutOfRange:
            return "its signal field lies outside 0 to 255, so the stop target is ignored";
    }
    return "";
}

}  // namespace velkor::sim
