// The code table of type-27 optional values: it covers every value once, decodes each
// boundary as the coding says, and every code that can be formed decodes to what formed it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pattern/beacon_codes.h"

namespace velkor {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(BeaconCodeTable, CoversEveryOptionalValueExactlyOnceInAscendingOrder) {
    // Held in 64 bits because the step past the last row gives 2147483648, which an int32_t cannot
    // hold.
    int64_t next = kMin;
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        EXPECT_EQ(range.lowest, next) << range.name;
        EXPECT_LE(range.lowest, range.highest) << range.name;
        next = static_cast<int64_t>(range.highest) + 1;
    }
    // The last row has to end exactly at kMax; a table that stopped early would pass the loop and
    // fail here.
    EXPECT_EQ(next, static_cast<int64_t>(kMax) + 1);
}

TEST(BeaconCodeTable, EveryRowDecodesItsOwnEndsAndNotItsNeighbours) {
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        // Rows are compared by address, so the decoder has to return a pointer into
        // kBeaconCodeRanges itself. The loop variable must stay a reference, since a copy would
        // have another address.
        EXPECT_EQ(decodeBeaconCode(range.lowest).range, &range) << range.lowest;
        EXPECT_EQ(decodeBeaconCode(range.highest).range, &range) << range.highest;
        // The first row has no lower neighbour, and kMin - 1 would overflow a signed integer,
        // which is undefined. The guard on kMax below does the same at the other end.
        if (range.lowest != kMin) {
            EXPECT_NE(decodeBeaconCode(range.lowest - 1).range, &range) << range.lowest - 1;
        }
        if (range.highest != kMax) {
            EXPECT_NE(decodeBeaconCode(range.highest + 1).range, &range) << range.highest + 1;
        }
        EXPECT_NE(std::string(range.effect), "") << range.name;
    }
}

// One expected decoding. Fields that a kind does not use are expected to be 0, so leftovers from
// the arithmetic also fail. A restriction splits its magnitude by 1000: -45060 gives 45 m and 60
// km/h, and kMin, with magnitude 2147483648, gives 2147483 m and 648 km/h. That magnitude does not
// fit an int32_t, which is why both kMin and kMin + 1 are in the table.
struct DecodeCase {
    int32_t optional;
    BeaconKind kind;
    int32_t aspect;
    int32_t speed;
    int32_t metresAhead;
};

// Each value next to a boundary of the coding, with what the coding makes of it.
constexpr DecodeCase kDecodeCases[] = {
    {kMin, BeaconKind::RestrictionTarget, 0, 648, 2147483},
    {kMin + 1, BeaconKind::RestrictionTarget, 0, 647, 2147483},
    {-2147483000, BeaconKind::RestrictionTarget, 0, 0, 2147483},
    {-45060, BeaconKind::RestrictionTarget, 0, 60, 45},
    {-1000, BeaconKind::RestrictionTarget, 0, 0, 1},
    {-999, BeaconKind::RestrictionTarget, 0, 999, 0},
    {-2, BeaconKind::RestrictionTarget, 0, 2, 0},
    {-1, BeaconKind::ClearRestriction, 0, 0, 0},
    {0, BeaconKind::SwitchOff, 0, 0, 0},
    {1, BeaconKind::StopTarget, 0, 0, 0},
    {2, BeaconKind::ImmediateZone, 0, 0, 0},
    {3, BeaconKind::Ignored, 0, 0, 0},
    {999, BeaconKind::Ignored, 0, 0, 0},
    {1000, BeaconKind::Ignored, 0, 0, 0},
    {1001, BeaconKind::AspectEntry, 1, 1, 0},
    {1999, BeaconKind::AspectEntry, 1, 999, 0},
    {2000, BeaconKind::AspectEntry, 2, 0, 0},
    {3045, BeaconKind::AspectEntry, 3, 45, 0},
    {255000, BeaconKind::AspectEntry, 255, 0, 0},
    {255999, BeaconKind::AspectEntry, 255, 999, 0},
    {256000, BeaconKind::Ignored, 0, 0, 0},
    {kMax, BeaconKind::Ignored, 0, 0, 0},
};

TEST(BeaconCodeTable, DecodesEveryBoundaryAsTheCodingSays) {
    for (const DecodeCase& c : kDecodeCases) {
        const BeaconCode code = decodeBeaconCode(c.optional);
        EXPECT_EQ(code.range->kind, c.kind) << c.optional;
        EXPECT_EQ(code.aspect, c.aspect) << c.optional;
        EXPECT_EQ(code.speed, c.speed) << c.optional;
        EXPECT_EQ(code.metresAhead, c.metresAhead) << c.optional;
    }
}

TEST(BeaconCodeTable, OnlyStopTargetsImmediateZonesAndRestrictionsWaitForMovement) {
    for (const BeaconCodeRange& range : kBeaconCodeRanges) {
        // The expected flag is worked out from the kind, not from the row, so rows that share a
        // kind must agree on it.
        const bool moving = range.kind == BeaconKind::StopTarget ||
                            range.kind == BeaconKind::ImmediateZone ||
                            range.kind == BeaconKind::RestrictionTarget;
        EXPECT_EQ(range.onlyWhileMoving, moving) << range.name;
    }
}

TEST(EncodeAspectEntry, FormsEveryAspectAndSpeedThatCanBeCodedAndRefusesTheRest) {
    // Both loops start one step below the codable values and end one step above them, so each
    // limit is tried from both sides.
    for (int32_t aspect = -1; aspect <= 256; ++aspect) {
        for (int32_t speed = -1; speed <= 1000; ++speed) {
            const BeaconEncoding encoding = encodeAspectEntry(aspect, speed);
            // Aspect 1 with speed 0 would form 1000, which decodes as ignored, so it is refused
            // although both numbers are in range on their own.
            const bool codable = aspect >= 1 && aspect <= 255 && speed >= 0 && speed <= 999 &&
                                 !(aspect == 1 && speed == 0);
            // A fatal check ends the test at the first bad pair; the loops visit 258,516 pairs,
            // and one mistake could otherwise print thousands of failures.
            ASSERT_EQ(encoding.formed(), codable) << aspect << " " << speed;
            if (!codable) {
                ASSERT_NE(std::string(encoding.refusal), "") << aspect << " " << speed;
                continue;
            }
            ASSERT_EQ(encoding.code, 1000 * aspect + speed);
            const BeaconCode decoded = decodeBeaconCode(encoding.code);
            ASSERT_EQ(decoded.range->kind, BeaconKind::AspectEntry) << encoding.code;
            ASSERT_EQ(decoded.aspect, aspect) << encoding.code;
            ASSERT_EQ(decoded.speed, speed) << encoding.code;
        }
    }
}

TEST(EncodeAspectEntry, ReachesEveryAspectEntryCode) {
    // The opposite direction to the test above: it starts from the codes, so a code that no aspect
    // and speed could form would show up here.
    for (int32_t optional = 1001; optional <= 255999; ++optional) {
        const BeaconCode decoded = decodeBeaconCode(optional);
        ASSERT_EQ(decoded.range->kind, BeaconKind::AspectEntry) << optional;
        const BeaconEncoding encoding = encodeAspectEntry(decoded.aspect, decoded.speed);
        ASSERT_TRUE(encoding.formed()) << optional;
        ASSERT_EQ(encoding.code, optional);
    }
}

// Checks one pair whether or not it can be coded, so callers may pass values outside the limits. A
// fatal check in here leaves only this function; the caller's loops go on to the next pair.
void expectRestrictionRoundTrip(int32_t metres, int32_t speed) {
    const BeaconEncoding encoding = encodeRestriction(metres, speed);
    // Widened before multiplying: 2147484 m already gives 2147484000, beyond the largest int32_t.
    const int64_t magnitude = static_cast<int64_t>(metres) * 1000 + speed;
    // Magnitudes 0 and 1 are left out because their codes, 0 and -1, mean switch-off and clear
    // restriction. The upper limit is 2147483648, and kMin is widened before it is negated because
    // its negative does not fit 32 bits.
    const bool codable = metres >= 0 && speed >= 0 && speed <= 999 && magnitude >= 2 &&
                         magnitude <= -static_cast<int64_t>(kMin);
    ASSERT_EQ(encoding.formed(), codable) << metres << " " << speed;
    if (!codable) {
        ASSERT_NE(std::string(encoding.refusal), "") << metres << " " << speed;
        return;
    }
    ASSERT_EQ(static_cast<int64_t>(encoding.code), -magnitude);
    const BeaconCode decoded = decodeBeaconCode(encoding.code);
    ASSERT_EQ(decoded.range->kind, BeaconKind::RestrictionTarget) << encoding.code;
    ASSERT_EQ(decoded.metresAhead, metres) << encoding.code;
    ASSERT_EQ(decoded.speed, speed) << encoding.code;
}

TEST(EncodeRestriction, RoundTripsADenseRangeOfDistancesAndEverySpeed) {
    for (int32_t metres = -1; metres <= 3000; ++metres) {
        for (int32_t speed = -1; speed <= 1000; ++speed) {
            expectRestrictionRoundTrip(metres, speed);
        }
    }
}

TEST(EncodeRestriction, RoundTripsUpToTheLowestValueABeaconHolds) {
    // The limit falls inside this range: 2147483 m can be coded with speeds up to 648 km/h, and
    // 2147484 m with none.
    for (int32_t metres = 2147470; metres <= 2147484; ++metres) {
        for (int32_t speed = 0; speed <= 999; ++speed) {
            expectRestrictionRoundTrip(metres, speed);
        }
    }
    // The largest distance gives a product far outside 32 bits; it must be refused and not wrap
    // round to a code that looks valid.
    expectRestrictionRoundTrip(kMax, 0);
}

TEST(EncodeRestriction, ReachesEveryRestrictionCodeNearBothEnds) {
    // Goes down to the code of 3000 m and 999 km/h, the far corner of the dense range above.
    for (int64_t optional = -2; optional >= -3000999; --optional) {
        const BeaconCode decoded = decodeBeaconCode(static_cast<int32_t>(optional));
        const BeaconEncoding encoding = encodeRestriction(decoded.metresAhead, decoded.speed);
        ASSERT_TRUE(encoding.formed()) << optional;
        ASSERT_EQ(encoding.code, optional);
    }
    // The second stretch starts at the lowest int32_t, where a decoder that negated the value in
    // 32 bits would overflow.
    for (int64_t optional = kMin; optional <= kMin + 100000; ++optional) {
        const BeaconCode decoded = decodeBeaconCode(static_cast<int32_t>(optional));
        const BeaconEncoding encoding = encodeRestriction(decoded.metresAhead, decoded.speed);
        ASSERT_TRUE(encoding.formed()) << optional;
        ASSERT_EQ(encoding.code, optional);
    }
}

// One pair that cannot be coded, with a fragment of the reason; the rest of the wording is free to
// change.
struct RefusalCase {
    bool restriction;  // else an aspect entry
    int32_t first;     // aspect, or metres
    int32_t speed;
    const char* reasonPart;
};

// The rows sit just past a limit where there is one: 2147483 m with 649 km/h has magnitude
// 2147483649, one more than a beacon can hold. A restriction of 0 m with 0 or 1 km/h would collide
// with the switch-off or the clear code, and the reason has to name that code.
constexpr RefusalCase kRefusals[] = {
    {false, 1, 0, "aspect 1 cannot be made a stop aspect"},
    {false, 0, 50, "aspect 0"},
    {false, 256, 10, "0 to 255"},
    {false, 3, 1000, "999 km/h"},
    {false, -3, 40, "negative"},
    {false, 3, -40, "negative"},
    {true, 45, 1000, "999 km/h"},
    {true, 2147483, 649, "-2147483648"},
    {true, 2147484, 0, "-2147483648"},
    {true, 0, 0, "switch-off"},
    {true, 0, 1, "clear"},
    {true, -45, 60, "negative"},
    {true, 45, -60, "negative"},
};

TEST(BeaconEncoding, RefusalsSayWhy) {
    for (const RefusalCase& c : kRefusals) {
        const BeaconEncoding encoding = c.restriction ? encodeRestriction(c.first, c.speed)
                                                      : encodeAspectEntry(c.first, c.speed);
        ASSERT_FALSE(encoding.formed()) << c.first << " " << c.speed;
        EXPECT_NE(std::string(encoding.refusal).find(c.reasonPart), std::string::npos)
            << encoding.refusal;
    }
}

// Ties the named constants to the table, so changing one without the other fails here.
TEST(BeaconEncoding, FixedCodesAreTheirKinds) {
    EXPECT_EQ(decodeBeaconCode(kSwitchOffCode).range->kind, BeaconKind::SwitchOff);
    EXPECT_EQ(decodeBeaconCode(kStopTargetCode).range->kind, BeaconKind::StopTarget);
    EXPECT_EQ(decodeBeaconCode(kImmediateZoneCode).range->kind, BeaconKind::ImmediateZone);
    EXPECT_EQ(decodeBeaconCode(kClearRestrictionCode).range->kind, BeaconKind::ClearRestriction);
}

}  // namespace
}  // namespace velkor
