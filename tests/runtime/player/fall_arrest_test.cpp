/*
 * Checks the zones that catch falling characters. fallArrestBounds picks the zones out of a level
 * by name and returns their indices, pointInFallArrestBound tests a position against one zone, and
 * an EngagedTable keeps the characters being watched with their ground state and mark. Its
 * fallArrestUpdate joins these with a caller's lookup of positions and reports new catches. The
 * mark stays in the table, so a second update does not report the same character again.
 */
#include "runtime/player/fall_arrest.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;

vorel::assets::LevelBound bound(const std::string& name, std::uint8_t shape, std::array<float, 3> centre,
                                std::array<float, 3> extent) {
    vorel::assets::LevelBound b;
    b.name = name;
    b.shape = shape;
    b.centre = centre;
    b.extent = extent;
    return b;
}

TEST(FallArrest, BoundsByTheirFirstTenLetters) {
    vorel::assets::Level level;
    // Letter case is ignored and anything may follow the ten letters. The second name is one
    // letter short and the fourth has a letter in front, so indices 1 and 3 are left out; shape
    // plays no part in the choice.
    level.bounds = {bound("fallarrestZone", 3, {}, {1, 1, 1}), bound("FallArres", 3, {}, {1, 1, 1}),
                    bound("FALLARREST", 3, {}, {1, 1, 1}), bound("xFallArrest", 3, {}, {1, 1, 1}),
                    bound("FallArrest_2", 2, {}, {1, 1, 1})};
    EXPECT_EQ(fallArrestBounds(level), (std::vector<std::uint64_t>{0, 2, 4}));
}

TEST(FallArrest, StrictShapeTests) {
    struct Case {
        const char* what;
        vorel::assets::LevelBound b;
        std::array<float, 3> point;
        bool inside;
    };
    // The extent is read by shape: for a sphere (2) the first number is the radius, for a box (3)
    // the numbers are half sizes per axis, and for a cylinder (4 and 6) they are radius and half
    // height. The point 1.4, 1.4 is about 1.98 from the axis, just inside radius 2. Points exactly
    // on the surface count as outside.
    const std::vector<Case> cases = {
        {"sphere inside", bound("f", 2, {1, 1, 1}, {2, 0, 0}), {2.9f, 1, 1}, true},
        {"sphere surface", bound("f", 2, {1, 1, 1}, {2, 0, 0}), {3, 1, 1}, false},
        {"box inside", bound("f", 3, {0, 0, 0}, {1, 2, 3}), {0.9f, -1.9f, 2.9f}, true},
        {"box face", bound("f", 3, {0, 0, 0}, {1, 2, 3}), {0.5f, 2, 0}, false},
        {"box corner region", bound("f", 3, {0, 0, 0}, {1, 1, 1}), {0.9f, 0.9f, 0.9f}, true},
        {"cylinder inside", bound("f", 4, {0, 0, 0}, {2, 1, 0}), {1.4f, 0.9f, 1.4f}, true},
        {"cylinder above", bound("f", 6, {0, 0, 0}, {2, 1, 0}), {0, 1, 0}, false},
        {"cylinder rim", bound("f", 4, {0, 0, 0}, {2, 1, 0}), {2, 0, 0}, false},
        {"other shape", bound("f", 5, {0, 0, 0}, {9, 9, 9}), {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInFallArrestBound(c.b, true, c.point), c.inside) << c.what;
        // The flag says whether the bound is enabled; when false, even a point inside is refused.
        EXPECT_FALSE(pointInFallArrestBound(c.b, false, c.point)) << c.what;
    }
}

TEST(FallArrest, CatchesFallingEngagedCharactersOnce) {
    vorel::assets::Level level;
    // The first box also contains the character but has the wrong name. It makes the right answer
    // index 1, which shows that hits refer to the level's list and not to the filtered one.
    level.bounds = {bound("Other", 3, {0, 0, 0}, {9, 9, 9}), bound("FallArrestPit", 3, {0, 0, 0}, {5, 5, 5})};
    const std::vector<std::uint64_t> bounds = fallArrestBounds(level);
    std::vector<std::uint8_t> enabled{1, 1};
    EngagedTable table;
    EXPECT_TRUE(table.engage("thug", true).engaged);
    std::map<std::string, std::array<float, 3>> positions{{"thug", {0, 1, 0}}};
    // Supplies eligibility and position; whether the character is on the ground comes from the
    // table. An unknown name gives an empty result.
    const auto facts = [&](const std::string& name) -> std::optional<FallArrestCharacter> {
        const auto it = positions.find(name);
        if (it == positions.end()) return std::nullopt;
        FallArrestCharacter c;
        c.eligible = 1;
        c.position = it->second;
        return c;
    };
    // Standing inside: not caught.
    EXPECT_TRUE(table.fallArrestUpdate(level, bounds, enabled, facts).empty());
    // An engaged character starts on the ground, so it has to be marked as falling before a zone
    // can catch it.
    table.setOnGround("thug", false);
    EXPECT_FALSE(table.onGround("thug"));
    const std::vector<FallArrestHit> hits = table.fallArrestUpdate(level, bounds, enabled, facts);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].name, "thug");
    EXPECT_EQ(hits[0].bound, 1u);
    EXPECT_EQ(table.mark("thug"), kFallArrestCaught);
    EXPECT_TRUE(table.fallArrestUpdate(level, bounds, enabled, facts).empty());

    // A disabled bound, or one past the flags, catches nobody; nor is the secondary side watched.
    EngagedTable other;
    other.engage("thug", true);
    other.engage("ally", false);
    other.setOnGround("thug", false);
    other.setOnGround("ally", false);
    positions["ally"] = {0, 1, 0};
    // The flags are indexed by the level's bounds, so {1, 0} turns off the zone at index 1, and
    // {1} has no entry for it, which counts as off.
    EXPECT_TRUE(other.fallArrestUpdate(level, bounds, {1, 0}, facts).empty());
    EXPECT_TRUE(other.fallArrestUpdate(level, bounds, {1}, facts).empty());
    // Both characters fall at the same spot, so a single hit shows that the secondary one was
    // skipped.
    EXPECT_EQ(other.fallArrestUpdate(level, bounds, enabled, facts).size(), 1u);
    EXPECT_EQ(other.mark("ally"), 0);
}

TEST(FallArrest, OnlySixPrimaryEngagementsAreWatched) {
    EngagedTable table;
    for (int i = 0; i < 6; ++i) {
        const EngageResult result = table.engage("c" + std::to_string(i), true);
        EXPECT_TRUE(result.engaged);
        EXPECT_TRUE(result.answered);
    }
    const EngageResult seventh = table.engage("c6", true);
    EXPECT_TRUE(seventh.full);
    EXPECT_TRUE(seventh.answered);
    EXPECT_FALSE(seventh.engaged);
    EXPECT_EQ(table.count(true), 6u);
    // The secondary side accepts c6 while the primary side is full, so the limit of six does not
    // cover both together.
    EXPECT_TRUE(table.engage("c6", false).engaged);
    // A character is held once over both sides: c0 is primary already, so asking for the secondary
    // side is refused and left unanswered.
    const EngageResult again = table.engage("c0", false);
    EXPECT_TRUE(again.alreadyEngaged);
    EXPECT_FALSE(again.answered);
    // The four bytes stay in order for the callers that read them as one word.
    static_assert(sizeof(EngageResult) == 4);
    EXPECT_EQ(offsetof(EngageResult, full), 2u);

    // This call and the next differ in the last flag alone, and c0 is released when it is true.
    EXPECT_FALSE(table.release("c0", true, true, false));
    EXPECT_TRUE(table.release("c0", true, true, true));
    EXPECT_FALSE(table.release("c0", true, false, false));
    EXPECT_EQ(table.count(true), 5u);
    EXPECT_TRUE(table.engage("c7", true).engaged);
    // The newcomer takes the slot that c0 freed at the front; the others are not moved up.
    EXPECT_EQ(table.primary[0], "c7");

    // Of a longer list only the first six characters are examined.
    vorel::assets::Level level;
    level.bounds = {bound("FallArrest", 2, {0, 0, 0}, {10, 0, 0})};
    std::vector<FallArrestCharacter> characters(7);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        characters[i].name = "c" + std::to_string(i);
        characters[i].eligible = 1;
    }
    // All seven sit at the centre of the sphere, so the seventh is missed because of its place in
    // the list. Marks are written back into the characters passed in.
    EXPECT_EQ(fallArrestUpdate(level, {0}, {1}, characters).size(), 6u);
    EXPECT_EQ(characters[6].mark, 0);
}

TEST(FallArrest, SoundIsEntryTwenty) {
    CharacterSounds sounds;
    // Neighbouring entries get different ids, so reading one place too far would return 78. Both
    // forms of the call, with the whole struct or just its ids, must agree.
    sounds.ids[20] = 77;
    sounds.ids[21] = 78;
    EXPECT_EQ(fallArrestSoundId(sounds), 77);
    EXPECT_EQ(fallArrestSoundId(sounds.ids), 77);
}

}  // namespace
