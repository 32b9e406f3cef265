/*
 * Checks how studs are dropped, animated, collected and lost, and how objects and level parameters
 * turn into drop requests. A request carries a value in units of ten studs; drop splits it into
 * items placed in the field's slots, update moves them, and collected items are banked in a
 * separate StudField. Slots with state 0 are free, so tests skip them. Random draws come from a
 * seeded generator that the field reaches through a pointer.
 */
#include "runtime/props/stud_drops.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// The field points at the generator beside it. Assigning a new GameRandom to the member reseeds it
// in place and keeps the pointer valid, whereas a copy of the whole struct would still draw from
// the source's generator.
struct Drops {
    GameRandom random{3};
    StudDropField field;
    Drops() { field.random = &random; }

    // Counts occupied slots by kind. A kind with no items has no entry, so an empty drop compares
    // equal to an empty map.
    std::map<int, int> kinds() const {
        std::map<int, int> out;
        for (const DroppedStud& s : field.studs) {
            if (s.state != 0) ++out[s.kind];
        }
        return out;
    }
};

StudDropRequest request(std::uint32_t value) {
    StudDropRequest r;
    r.value = value;
    return r;
}

TEST(StudDrops, ValueSplitsIntoAtMostTenItems) {
    struct Case {
        std::uint32_t value;
        std::map<int, int> kinds;
    };
    // Kinds 0, 1 and 2 are worth 1, 10 and 100 units. 35 splits into three tens and five ones;
    // 2000 would need twenty hundreds and is held to ten items, so part of the value is not
    // thrown.
    const Case cases[] = {
        {35, {{1, 3}, {0, 5}}},
        {350, {{2, 3}, {1, 5}}},
        {2000, {{2, 10}}},
        {1, {{0, 1}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        Drops d;
        EXPECT_EQ(d.field.drop(request(c.value), nullptr, nullptr), 0) << c.value;
        EXPECT_EQ(d.kinds(), c.kinds) << c.value;
    }
}

TEST(StudDrops, SpecialItemComesFirstOnAThirdOfDraws) {
    // The special draw is the first of the request's draws: a multiple of 3 makes it.
    int specials = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        Drops d;
        d.random = GameRandom(seed);
        // A second generator with the same seed predicts the field's first draw without using it
        // up.
        GameRandom copy(seed);
        const bool expected = copy.next() % 3 == 0;
        StudDropRequest r = request(20);
        // Mode 1 lets the request draw for a special item; the returned mode is 2 when it got one
        // and 0 when it did not.
        r.mode = 1;
        const std::uint8_t mode = d.field.drop(r, nullptr, nullptr);
        EXPECT_EQ(mode, expected ? 2 : 0) << seed;
        if (mode == 2) {
            ++specials;
            // The special item is added to the value and replaces none of it: 20 units still give
            // two items of kind 1.
            EXPECT_EQ(d.kinds(), (std::map<int, int>{{kSpecialItem, 1}, {1, 2}})) << seed;
        }
    }
    // Makes sure the seeds reached the special branch often enough for the check inside it to mean
    // something; about 20 of 60 are expected.
    EXPECT_GT(specials, 5);
}

TEST(StudDrops, ZeroDirectionThrowsAroundTheStart) {
    Drops d;
    StudDropRequest r = request(10);
    r.position = {1, 2, 3};
    d.field.drop(r, nullptr, nullptr);
    for (const DroppedStud& s : d.field.studs) {
        if (s.state == 0) continue;
        // Items start half a unit above the requested position, 2 + 0.5 = 2.5. They rise at 0.5
        // and drift sideways by at most 0.05 on each axis.
        EXPECT_EQ(s.position, (DebrisVector{1, 2.5f, 3}));
        EXPECT_EQ(s.velocity[1], 0.5f);
        EXPECT_LE(std::fabs(s.velocity[0]), 0.05f);
        EXPECT_LE(std::fabs(s.velocity[2]), 0.05f);
        EXPECT_EQ(s.countdown, 30);
        // Not lowered: probe y − 20 + 0.56 − 0.05.
        EXPECT_FLOAT_EQ(s.ground, 2.5f - 20 + 0.56f - 0.05f);
    }
}

TEST(StudDrops, OneLandingSoundPerSixtyUpdatesAndCollection) {
    Drops d;
    StudField field({});
    d.field.drop(request(2), nullptr, nullptr);  // two 10-studs, landing in the same update
    std::vector<int> landings;
    for (int u = 0; u < 240; ++u) {
        if (u == 120) d.field.drop(request(1), nullptr, nullptr);
        // The player stands far away at (100, 0, 100), so nothing is collected in this phase and
        // each sound must be a landing.
        const StudDropStep step = d.field.update(1.0f / 30, {100, 0, 100}, std::nullopt, field);
        for (const StudDropSound& sound : step.sounds) {
            ASSERT_EQ(sound.sound, kStudLandingSound);
            EXPECT_GE(sound.pitch, 0.95f);
            landings.push_back(u);
        }
    }
    // The first pair's landings and bounces make one sound; the later drop makes the next.
    ASSERT_EQ(landings.size(), 2u);
    EXPECT_GT(landings[1], 120);

    // A resting stud at hand is collected, flies for a second and is banked.
    DroppedStud& s = d.field.studs[0];
    s.state = 1;
    s.kind = 1;
    s.timer = 5;
    s.countdown = 0;
    s.position = {0, 0, 0};
    const StudDropStep step = d.field.update(1.0f / 30, {0, 1, 0}, DebrisVector{0, 5, 0}, field);
    ASSERT_EQ(step.collected, 1u);
    EXPECT_EQ(step.sounds.at(0).sound, 64);
    EXPECT_EQ(step.sounds.at(0).volume, 0.7f);
    // Pickup is reported at once but banked when the flight ends: 31 updates of 1/30 s just exceed
    // one second. Kind 1 is ten units, hence 100 studs in the total.
    for (int u = 0; u < 31; ++u) d.field.update(1.0f / 30, {0, 1, 0}, DebrisVector{0, 5, 0}, field);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(field.total, 100u);
}

TEST(StudDrops, RestingItemsBlinkBeforeTheyExpire) {
    Drops d;
    DroppedStud& s = d.field.studs[5];
    s.state = 1;
    struct Case {
        float timer;
        bool shown;
    };
    // Counted in thirtieths of a second, the hidden timers are 57 and 3, with bit 2 clear, and 60
    // and 4 are shown, with it set. Three seconds is 90, where the bit is clear too, yet the item
    // shows: blinking has not begun.
    for (const Case c : {Case{3, true}, Case{2.125f, true}, Case{1.9f, false}, Case{2.0f, true}, Case{4.0f / 30, true}, Case{0.1f, false}}) {
        s.timer = c.timer;
        EXPECT_EQ(d.field.drawn(5), c.shown) << c.timer;
    }
    s.state = 0;
    EXPECT_FALSE(d.field.drawn(5));
    EXPECT_THROW(d.field.drawn(20), std::out_of_range);
}

TEST(StudDrops, DeathLoss) {
    struct Case {
        std::uint64_t total;
        std::uint32_t units;
        std::uint64_t remaining;
    };
    // A unit is ten studs and the loss stops at 110 units, so 5000 − 1100 leaves 3900. It is also
    // held to what ten items can carry: 999 has 99 units, nine tens and nine ones, but ten items
    // hold nine tens and a single one, 91, leaving 999 − 910 = 89. Fewer than ten studs make no
    // unit and no request.
    for (const Case c : {Case{999, 91, 89}, Case{5000, 110, 3900}, Case{1100, 110, 0}, Case{5, 0, 5}, Case{109, 10, 9},
                         Case{1099, 109, 9}}) {
        const StudLoss loss = playerDeathStudLoss(c.total, {1, 2, 3});
        EXPECT_EQ(loss.units, c.units) << c.total;
        EXPECT_EQ(loss.remaining, c.remaining) << c.total;
        EXPECT_EQ(loss.request.has_value(), c.units > 0) << c.total;
        if (loss.request) {
            EXPECT_EQ(loss.request->value, c.units);
            EXPECT_EQ(loss.request->mode, 0);
        }
    }
    const StudDropRequest hurt = playerHurtStudRequest({1, 2, 3});
    EXPECT_EQ(hurt.value, 30u);
    EXPECT_EQ(hurt.countdown, 30);
}

TEST(StudDrops, RequestsFromObjects) {
    // A quarter turn about y sends the third column to (1, 0, 0), so forward can be told from an
    // unturned z axis, and the odd position exposes a translation leaking into a direction.
    const DebrisMatrix turned = ts::columnMajor(ts::affine(ts::rotationY(M_PI / 2), {50, 1, -7}));
    StudSpawnSource source;
    // No direction: along the object's third column (its forward axis), from its position.
    std::optional<StudDropRequest> r = genericStateStudRequest(source, turned, 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mode, 1);
    EXPECT_EQ(r->position, (DebrisVector{50, 1, -7}));
    EXPECT_NEAR(r->direction[0], 1, 1e-6);
    EXPECT_NEAR(r->direction[2], 0, 1e-6);
    // A negative value gives no request at all, rather than wrapping to a huge unsigned one.
    EXPECT_FALSE(genericStateStudRequest(source, turned, -5));
    EXPECT_EQ(wobbleHitStudRequest(source, turned, 3)->mode, 0);
    // Fractions are cut off, not rounded; NaN has no integer value and yields no request.
    EXPECT_EQ(builditStudRequest(source, turned, 7.9f)->value, 7u);
    EXPECT_FALSE(builditStudRequest(source, turned, std::numeric_limits<float>::quiet_NaN()));
    // A reward site without the object's axis throws without a direction.
    EXPECT_EQ(studRewardRequest(source, turned, *studRewardSite(150), 4)->direction, (DebrisVector{0, 0, 0}));
    EXPECT_FALSE(studRewardSite(1));

    // A local direction turns with the object only, whatever its position.
    source.direction = 0;
    source.local = 1;
    r = genericStateStudRequest(source, turned, 5);
    EXPECT_NEAR(r->direction[0], 1, 1e-6);
    EXPECT_NEAR(r->direction[2], 0, 1e-6);
    // A spawn point replaces the object's matrix for the builders that use it.
    source.hasSpawnPoint = true;
    source.spawnMatrix = ts::columnMajor(ts::affine(ts::rotationY(0), {9, 9, 9}));
    EXPECT_EQ(genericStateStudRequest(source, turned, 5)->position, (DebrisVector{9, 9, 9}));
    EXPECT_EQ(builditStudRequest(source, turned, 5)->position, (DebrisVector{50, 1, -7}));

    EXPECT_TRUE(runsGenericStudStateMachine(222));
    EXPECT_FALSE(runsGenericStudStateMachine(221));
    EXPECT_TRUE(genericStateChangeDropsStuds(3));
    EXPECT_FALSE(genericStateChangeDropsStuds(1));
}

TEST(StudDrops, HitSequences) {
    HitSequenceStudInput in;
    in.enabled = true;
    in.stageCount = 3;
    in.stages = {{{1, 255}, {2, 3}, {5, 255}, {9, 7}}};
    // The whole part of the hit count must equal the stage's threshold: 3.5 matches 3, while 4
    // does not.
    in.hits = 3.5f;
    in.a = 5;
    in.b = 2;
    StudSpawnSource source;
    const DebrisMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With two stages counted, stage 3 is out of reach: the last stage found is held to 2.
    in.stageCount = 2;
    // The last stage with a value is index 3, held to index 2 by the count. That stage, with value
    // 5, is the one whose threshold is tested.
    std::optional<StudDropRequest> r = hitSequenceStudRequest(source, identity, in);
    EXPECT_FALSE(r);  // stage 2's threshold is 255
    in.stages[2].threshold = 3;
    r = hitSequenceStudRequest(source, identity, in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 5u);  // the last stage with a value, held to the count
    EXPECT_EQ(r->mode, 0);
    EXPECT_NE(r->direction, (DebrisVector{0, 0, 0}));  // a > 2b: along the object's axis
    in.hits = 4;
    EXPECT_FALSE(hitSequenceStudRequest(source, identity, in));
    // The hits go back to a matching count, so the refusal below is due to the state alone. The
    // state is restored in turn before the enabled flag is tested.
    in.hits = 3;
    in.state = 1;
    EXPECT_FALSE(hitSequenceStudRequest(source, identity, in));
    in.state = 0;
    in.enabled = false;
    EXPECT_FALSE(hitSequenceStudRequest(source, identity, in));
}

TEST(StudDrops, SourceAndValueParameters) {
    vorel::assets::Level classLevel;
    classLevel.params = {ts::levelIntParam("SpawnCone", 3), ts::levelFloatParam("SpawnDir", 45.9f),
                         ts::levelIntParam("SpawnLocal", 0), ts::levelParam("SpawnLoc", vorel::assets::kParamReference),
                         ts::levelFloatParam("StudValue", 0)};
    vorel::assets::Level level;
    vorel::assets::LevelObject marker;
    marker.name = "Marker";
    marker.params = {ts::levelVec3Param("initialposition", {4, 5, 6})};
    vorel::assets::LevelObject object;
    // The hash is taken from the lower-case name while the object is called Marker, so finding it
    // must not depend on letter case.
    object.name = "crate";
    // An object reference holds the name hash at byte 4 of its block.
    const std::uint32_t markerHash = vorel::assets::nameHash("marker");
    std::vector<std::uint8_t> reference(8, 0);
    // Writes the hash with its lowest byte first.
    for (int i = 0; i < 4; ++i) reference[4 + i] = static_cast<std::uint8_t>(markerHash >> (8 * i));
    object.params = {ts::levelParam("SpawnLoc", vorel::assets::kParamReference, 0, 2, {reference}),
                     ts::levelFloatParam("StudValue", 3e9f)};
    level.objects = {object, marker};
    const StudSpawnSource source = studSpawnSource(level, level.objects[0], classLevel);
    EXPECT_EQ(source.spread, 3);
    EXPECT_EQ(source.direction, 45);
    EXPECT_TRUE(source.hasSpawnPoint);
    EXPECT_EQ(source.spawnMatrix[12], 4);
    EXPECT_EQ(source.spawnMatrix[14], 6);
    // 3e9 exceeds a signed 32-bit integer and is held to the largest one. The object's own value
    // wins over the class value of 0.
    EXPECT_EQ(studValueParameter(level.objects[0], classLevel, 7), 2147483647);
    EXPECT_EQ(studValueParameter(level.objects[1], classLevel, 7), 0);  // the class value
    vorel::assets::Level bare;
    // With neither an object nor a class value, the caller's fallback is returned. Above, the
    // class's 0 counted as a value and kept the fallback out.
    EXPECT_EQ(studValueParameter(level.objects[1], bare, 7), 7);
}

}  // namespace
