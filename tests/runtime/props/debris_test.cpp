/*
 * Checks debris pieces from colour packing and spawning through flight, landing, rest and pickup,
 * mostly against numbers worked out by hand. Field supplies a DebrisField with a random source;
 * burst or setRecord fills its records, and update then carries them from flying to resting to
 * free. Pickup is checked apart from the field: updateDebrisPickup works on a plain record array
 * and moves resting pieces on to banking or towards the player. In the tests, super objects are
 * loaded and then listed as free before a piece is taken from them.
 */
#include "runtime/props/debris.hpp"

#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Red sits in the lowest byte, then green, then blue, with alpha FF on top. So 12.9, 0.5 and
// 200.99 become 0C, 00 and C8, giving FFC8000C. Out of range parts wrap instead of clamping: 256
// gives 00, 257 gives 01 and -1 gives FF. NaN and the infinities give 0.
TEST(DebrisColour, PacksIntegerPartsWithOpaqueAlpha) {
    struct Case {
        float r, g, b;
        std::uint32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {255, 0, 255, 0xFFFF00FFu},           // the "no second colour" marker, red low
        {255, 255, 255, 0xFFFFFFFFu},
        {12.9f, 0.5f, 200.99f, 0xFFC8000Cu},  // integer parts, not rounding
        {256, 257, -1, 0xFFFF0100u},          // low byte of the integer part
        {nan, inf, -inf, 0xFF000000u},        // nothing undefined reaches a conversion
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debrisColourOf({c.r, c.g, c.b}), c.expected) << c.r << ' ' << c.g << ' ' << c.b;
    }
}

// The field keeps a pointer to the random source beside it, so a Field has to stay where it was
// built: a copy would still draw from the original's generator.
struct Field {
    GameRandom random{42};
    DebrisField field;
    Field() { field.random = &random; }

    int flying() const {
        int n = 0;
        for (const DebrisRecord& r : field.records) n += r.state == kDebrisFlying;
        return n;
    }
};

DebrisBurst burstAt(DebrisVector position, std::int32_t amount) {
    DebrisBurst b;
    b.position = position;
    b.amount = amount;
    return b;
}

TEST(DebrisField, BurstsLandWhereTheGroundIs) {
    Field f;
    // The return value counts super pieces only, so a plain burst returns 0 although it puts
    // pieces in the air.
    EXPECT_EQ(f.field.burst(burstAt({0, 0, 0}, 12), nullptr, nullptr), 0);
    EXPECT_EQ(f.flying(), 10);  // at most 10 pieces
    // Start 0.5, no ground hit: 0.5 − 10 − 20 + 0.56 − 0.05. Pieces whose time runs out
    // before they settle are freed in the air; every piece that comes to rest lies there.
    int rested = 0;
    // 400 steps of a thirtieth are over 13 seconds, time enough for pieces to settle or run out.
    for (int i = 0; i < 400; ++i) {
        f.field.update(1.0f / 30, {0, 0, 0});
        for (DebrisRecord& r : f.field.records) {
            if (r.kind != kBurstDebrisKind) continue;
            EXPECT_FLOAT_EQ(r.ground, -28.99f);
            if (r.state != kDebrisResting) continue;
            EXPECT_FLOAT_EQ(r.position[1], -28.99f);
            ++rested;
            // Freed by hand so that a resting piece is counted once and not again on the next
            // step.
            r.state = kDebrisFree;
        }
    }
    EXPECT_GT(rested, 0);
}

// The second argument of burst is the wall query and the third the ground query; the same hit at
// height 3 is passed to one and then the other. A wall hit takes plane 0 and advances the ring,
// but leaves the ground at its no-hit value. A ground hit stores no plane and sets the ground to
// 3.56.
TEST(DebrisField, WallQueryComesBeforeGroundQuery) {
    const DebrisLineQuery hitting = [](const DebrisVector& from, const DebrisVector&) {
        return std::optional<DebrisLineHit>{{{from[0], 3, from[2]}, {1, 0, 0}}};
    };
    {
        Field f;
        f.field.burst(burstAt({0, 0, 0}, 1), hitting, nullptr);
        EXPECT_EQ(f.field.records[0].plane, 0);
        EXPECT_EQ(f.field.ring.next, 1u);
        EXPECT_FLOAT_EQ(f.field.records[0].ground, 0.5f - 30 + 0.56f - 0.05f);
    }
    {
        Field f;
        f.field.burst(burstAt({0, 0, 0}, 1), nullptr, hitting);
        EXPECT_EQ(f.field.records[0].plane, kNoSlot);
        EXPECT_EQ(f.field.ring.next, 0u);
        EXPECT_FLOAT_EQ(f.field.records[0].ground, 3 + 0.56f);  // the ground ahead
    }
}

TEST(DebrisField, Colours) {
    struct Case {
        const char* what;
        std::uint32_t colour2;
        float ratio;
        int expectSecond;  // pieces of the ten in the second colour; -1: some, at random
    };
    // A ratio above zero splits the burst by order: 0.5 of ten pieces gives the first five colour
    // and the last five colour2. A ratio of 0 picks at random for each piece. The marker for no
    // second colour is matched on its low 24 bits, so 00FF00FF counts as well as FFFF00FF.
    const Case cases[] = {
        {"half and half", 0xFF00FF00u, 0.5f, 5},
        {"no second colour", 0xFFFF00FFu, 0.5f, 0},
        {"no second colour, any alpha", 0x00FF00FFu, 0, 0},
        {"random pick", 0xFF00FF00u, 0, -1},
    };
    for (const Case& c : cases) {
        Field f;
        DebrisBurst b = burstAt({0, 0, 0}, 10);
        b.colour = 0xFF0000FFu;
        b.colour2 = c.colour2;
        b.ratio = c.ratio;
        f.field.burst(b, nullptr, nullptr);
        int second = 0;
        for (int i = 0; i < 10; ++i) {
            const std::uint32_t colour = f.field.records[i].colour;
            EXPECT_TRUE(colour == b.colour || colour == b.colour2) << c.what;
            second += colour == b.colour2;
            if (c.expectSecond == 5) {
                EXPECT_EQ(colour, i < 5 ? b.colour : b.colour2) << c.what << ' ' << i;
            }
        }
        if (c.expectSecond >= 0) {
            EXPECT_EQ(second, c.expectSecond) << c.what;
        } else {
            EXPECT_GT(second, 0) << c.what;
            EXPECT_LT(second, 10) << c.what;
        }
    }
}

TEST(DebrisField, SuperBlocksHandOutTheirValue) {
    // Both arguments select the block: 67 finds nothing with 0 but a block of 44 with 300.
    EXPECT_EQ(superDebrisBlock(0, 85)->count, 6);
    EXPECT_FALSE(superDebrisBlock(0, 67));
    EXPECT_EQ(superDebrisBlock(300, 67)->count, 44);
    EXPECT_EQ(superDebrisBlock(0, 214)->direction, 999);

    struct Case {
        int kindAObjects;
        int expected;
    };
    // The burst asks for 9, more than either limit, so the smaller of the block's count (6) and
    // the loaded objects decides: 20 objects give 6 pieces, 3 objects give 3.
    for (const Case c : {Case{20, 6}, Case{3, 3}}) {
        Field f;
        std::array<std::optional<std::uint16_t>, kDebrisObjects> values{};
        for (int i = 0; i < c.kindAObjects; ++i) values[i] = 1;
        f.field.loadSuperObjects(values);
        f.field.listFreeSuperObjects();
        DebrisBurst b = burstAt({0, 0, 0}, 9);
        b.super = superDebrisBlock(0, 85);
        EXPECT_EQ(f.field.burst(b, nullptr, nullptr), c.expected);
        int supers = 0;
        for (const DebrisRecord& r : f.field.records) {
            // Bit 2 of the flags marks a super piece; plain pieces of the same burst are passed
            // over.
            if (r.state != kDebrisFlying || !(r.flags & 2)) continue;
            ++supers;
            EXPECT_EQ(r.value, 1);
            EXPECT_EQ(r.superKind, kSuperDebrisKind);
            EXPECT_FLOAT_EQ(r.timer, 8);  // 255 / 30 in whole numbers
            EXPECT_NE(f.field.objectOf(r), nullptr);
        }
        EXPECT_EQ(supers, c.expected);
    }
}

TEST(DebrisField, LocalSpawnDirectionTurnsWithTheObjectOnly) {
    Field f;
    std::array<std::optional<std::uint16_t>, kDebrisObjects> values{};
    values[0] = 1;
    f.field.loadSuperObjects(values);
    f.field.listFreeSuperObjects();
    DebrisSuperBlock block;
    block.count = 1;
    // No spread, so the direction can be compared exactly instead of within a random range.
    block.spread = 0;
    block.direction = 0;  // straight ahead in the object's frame
    block.local = 1;
    // The object faces +x (a quarter turn about y) and stands far from the origin; its
    // position must not bend the direction.
    block.matrix = ts::columnMajor(ts::affine(ts::rotationY(M_PI / 2), {100, 0, 40}));
    DebrisRecord record;
    // Straight ahead is +z in the object's frame, which the quarter turn carries to +x at speed
    // 0.1. Were the position applied too, (100, 0, 40) would swamp it. The upward 0.5 is not
    // affected by the turn.
    ASSERT_TRUE(f.field.takeSuper(block, record));
    EXPECT_NEAR(record.velocity[0], 0.1f, 1e-6);
    EXPECT_NEAR(record.velocity[2], 0, 1e-6);
    EXPECT_EQ(record.velocity[1], 0.5f);
    // takeSuper counts down the block it is given, so a block cannot be reused without setting its
    // count again.
    EXPECT_EQ(block.count, 0);
}

// The input points 5.71° from +z; the result is the sine and cosine of 5.625°, a 64th of a turn. A
// purely vertical input has no heading and gives no direction.
TEST(DebrisField, StudDropDirectionQuantises) {
    const std::optional<DebrisVector> d = studDropDirection({0.1f, 0, 1}, 1);
    ASSERT_TRUE(d);
    EXPECT_NEAR((*d)[0], 0.0980171f, 1e-6);
    EXPECT_EQ((*d)[1], 0);
    EXPECT_NEAR((*d)[2], 0.9951847f, 1e-6);
    EXPECT_FALSE(studDropDirection({0, 5, 0}, 1));
}

TEST(DebrisField, FallingStraightDownRestsWhereItLands) {
    Field f;
    DebrisRecord r;
    r.kind = kBurstDebrisKind;
    r.state = kDebrisFlying;
    r.position = {1, 3, 1};
    r.velocity = {0, -0.2f, 0};
    r.ground = 0;
    // Long enough that the piece lands well before its time runs out.
    r.timer = 20;
    r.slot = 4;
    f.field.setRecord(0, r);
    // setRecord also claims the object named by the record's slot.
    EXPECT_TRUE(f.field.objects[4].inUse);
    for (int i = 0; i < 30; ++i) f.field.update(1.0f / 30, {0, 0, 0});
    EXPECT_EQ(f.field.records[0].state, kDebrisResting);
    // Compared exactly: the piece is put on the ground height itself, not left slightly below it.
    EXPECT_EQ(f.field.records[0].position, (DebrisVector{1, 0, 1}));
    EXPECT_THROW(f.field.setRecord(24, r), std::out_of_range);
    EXPECT_THROW(f.field.freeRecord(24), std::out_of_range);
}

TEST(DebrisField, RestingPiecesBlinkInTheirLastSecond) {
    Field f;
    DebrisRecord r;
    r.kind = kBurstDebrisKind;
    r.state = kDebrisResting;
    r.colour = 0xC0FFFFFFu;
    r.slot = 0;
    r.timer = 1.2f;
    f.field.setRecord(0, r);
    std::string shown;
    // Resting pieces with time left below a second show while whole(timer × 30) has bit 2 set.
    for (int i = 0; i < 36; ++i) {
        f.field.update(1.0f / 30, {0, 0, 0});
        // Stop before reading the object of a freed piece, whose alpha no longer says anything
        // about blinking.
        if (f.field.records[0].state == kDebrisFree) break;
        shown += f.field.objects[0].alpha == 0xC0 ? '#' : '.';
    }
    ASSERT_GE(shown.size(), 30u);
    // The first six updates bring the timer from 1.2 down to about 1.0, where the piece is still
    // shown. Later, at whole(timer × 30) = 27, binary 11011, bit 2 is clear and it is hidden.
    EXPECT_EQ(shown.substr(0, 6), "######");
    EXPECT_NE(shown.find('.'), std::string::npos);
    EXPECT_FALSE(f.field.objects[0].inUse);  // released at the end
}

// The part of the velocity along the normal is turned round: -2 becomes 2 while z keeps 1. A piece
// already moving away is left alone, or it would be sent back into the wall.
TEST(DebrisField, ReflectionKeepsSpeed) {
    DebrisVector v{-2, 0, 1};
    debrisReflectAtPlane({0.5f, 0, 0}, v, {1, 0, 0, 0});  // the wall x = 0, facing +x
    EXPECT_FLOAT_EQ(v[0], 2);
    EXPECT_FLOAT_EQ(v[2], 1);
    DebrisVector away{1, 0, 0};
    debrisReflectAtPlane({0.5f, 0, 0}, away, {1, 0, 0, 0});
    EXPECT_EQ(away, (DebrisVector{1, 0, 0}));
}

TEST(DebrisField, PickupOrder) {
    const std::vector<PickupSortKey> keys{{1, 6, 3}, {0, 6, 0}, {1, 6, 1}, {2, 6, 5}, {0, 0, 0}, {1, 0, 9},
                                          {4, 6, 0}, {3, 6, 0}, {1, 6, std::numeric_limits<float>::quiet_NaN()},
                                          {0, 6, -1}, {2, 0, 2}, {1, 6, 1}};
    // Sorted by the first key, then the second, then the third, with NaN last and equal keys in
    // index order (2 before 11). Records 6 and 7, whose first keys are 4 and 3, are left out.
    EXPECT_EQ(choosePickupRecords(keys, keys.size()), (std::vector<std::size_t>{4, 9, 1, 5, 2, 11, 0, 8, 10, 3}));
    // The number limits how many keys are looked at, not the length of the result: only the first
    // three are sorted, so 4 and 9 do not appear.
    EXPECT_EQ(choosePickupRecords(keys, 3), (std::vector<std::size_t>{1, 2, 0}));
}

TEST(DebrisPickup, CollectsAndBanks) {
    std::array<DebrisRecord, kDebrisRecords> records{};
    DebrisRecord& near = records[0];
    near.kind = kBurstDebrisKind;
    near.state = kDebrisResting;
    near.flags = 0x6;  // super and collectable
    near.superKind = kSuperDebrisKind;
    near.slot = 2;
    near.value = 255;
    // Just inside the reach of 1.5, while the far piece at 10 is outside it.
    near.position = {1.49f, 0, 0};
    DebrisRecord& far = records[1];
    far = near;
    far.slot = 3;
    far.position = {10, 0, 0};

    DebrisPickupInput in;
    in.dt = 0.25f;
    in.superColour = 0xFF00FFFFu;
    std::uint32_t total = 4199999990u;
    DebrisPickupStep step = updateDebrisPickup(records, 2, in, total);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_EQ(step.sounds[0].volume, 0.7f);
    EXPECT_EQ(step.collectedSuper, 1u);
    EXPECT_EQ(near.state, kDebrisBanking);
    EXPECT_EQ(near.colour, 0xFF00FFFFu);
    EXPECT_FLOAT_EQ(near.timer, 0.75f);  // counted down at once
    EXPECT_EQ(far.state, kDebrisResting);
    EXPECT_EQ(far.countdown, 30);  // min(30, (10 − 1.5) / 0.23)

    // Three more quarters of a second use up the remaining 0.75. step is overwritten each time, so
    // the checks below see only the update that banks the piece: 4199999990 + 255 = 4200000245,
    // which still fits in 32 bits.
    for (int i = 0; i < 3; ++i) step = updateDebrisPickup(records, 2, in, total);
    ASSERT_EQ(step.banked.size(), 1u);
    EXPECT_EQ(step.banked[0].record, 0u);
    EXPECT_EQ(step.banked[0].total, 4200000245u);
    EXPECT_EQ(step.banked[0].counterKind, 14u);
    EXPECT_EQ(step.points, 10u);
    EXPECT_EQ(step.freed, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(total, 4200000245u);
    EXPECT_EQ(near.state, kDebrisFree);

    // The far piece is looked at again once its countdown runs out, 30 updates after it was
    // set: three have passed above.
    in.magnet = true;
    int updates = 0;
    // The bound of 40 ends the loop with a failed count if the piece is never drawn in.
    while (far.state == kDebrisResting && updates < 40) {
        updateDebrisPickup(records, 2, in, total);
        ++updates;
    }
    EXPECT_EQ(updates, 27);
    EXPECT_EQ(far.state, kDebrisToPlayer);
}

}  // namespace
