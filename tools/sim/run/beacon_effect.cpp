/*
 * Turns the verdict on a beacon into fixed wording; the returned pointers are string literals, so
 * callers must not free them.
 */
#include "sim/run/beacon_effect.h"

namespace velkor::sim {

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
    // Reached just for a value outside the cases above; with no default label, a compiler can warn
    // when a new enumerator lacks its case.
    return "";
}

}  // namespace velkor::sim
