// Use markers and the ability table: kinds, abilities and icons, the 32 fading slots, the
// turning quads, the ground probe over a collision fixture and the ability table read from a
// written data table.
#include "runtime/interactions/ability_table.hpp"
#include "runtime/interactions/use_markers.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <numbers>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Being listed as a marker kind and having an ability are separate questions. Kinds 165 and 13
// pass the first check yet map to ability -1 further down, so a listed kind can still end up with
// the generic texture.
TEST(UseMarkerRules, KindsAbilitiesAndTextures) {
    EXPECT_TRUE(useMarkerKindListed(165));
    EXPECT_TRUE(useMarkerKindListed(227));
    EXPECT_TRUE(useMarkerKindListed(13));
    EXPECT_FALSE(useMarkerKindListed(14));
    EXPECT_FALSE(useMarkerKindListed(0));
    struct Kind {
        std::uint32_t kind;
        int ability;
    };
    // 123 and 234 sit just outside the lowest and highest mapped kinds here, 124 and 233, and must
    // give -1, the value for a kind without an ability.
    const Kind kinds[] = {{124, 30}, {127, 21}, {130, 28}, {133, 31}, {144, 2}, {145, 2}, {146, 2},
                          {150, 28}, {182, 25}, {186, 56}, {190, 38}, {191, 55}, {195, 25}, {200, 28},
                          {209, 29}, {210, 35}, {233, 30}, {165, -1}, {123, -1}, {234, -1}, {13, -1}};
    for (const Kind& k : kinds) EXPECT_EQ(useMarkerKindAbility(k.kind), k.ability) << k.kind;
    struct Icon {
        int ability;
        int texture;
    };
    // Several abilities share one texture, for example 2 and 25 both give 1, so a texture cannot
    // be mapped back to its ability. The last row holds abilities with no icon of their own, which
    // fall back to 0; -1 is among them, so the result of the kind lookup can be passed on
    // unchecked.
    const Icon icons[] = {{2, 1},  {21, 6}, {25, 1}, {26, 2}, {27, 3}, {28, 4}, {29, 5}, {30, 8},
                          {31, 9}, {35, 7}, {38, 3}, {55, 2}, {56, 2}, {57, 9}, {58, 5}, {60, 8},
                          {3, 0},  {59, 0}, {1, 0},  {61, 0}, {-1, 0}};
    for (const Icon& i : icons) EXPECT_EQ(useMarkerAbilityTexture(i.ability), i.texture) << i.ability;

    // No ability wins over both flags and gives the generic texture 0. With an ability, its own
    // icon appears only when the second argument is false and the third true; the two other
    // combinations tried for ability 2 give 10. Ability 3 passes the flags but has no icon, so it
    // ends at 0 as well.
    EXPECT_EQ(useMarkerTexture(-1, true, false), 0);
    EXPECT_EQ(useMarkerTexture(useMarkerKindAbility(165), false, true), 0);  // use spots: generic
    EXPECT_EQ(useMarkerTexture(2, true, true), 10);
    EXPECT_EQ(useMarkerTexture(2, false, false), 10);
    EXPECT_EQ(useMarkerTexture(2, false, true), 1);
    EXPECT_EQ(useMarkerTexture(3, false, true), 0);
}

// Builds a visible candidate at (x, 0, 0) with no rotation or scale, so distance from the origin
// is simply x and each test can choose who is near through one number.
UseMarkerCandidate candidate(const std::string& name, float x, int texture = 0) {
    UseMarkerCandidate c;
    c.name = name;
    // The translation sits in elements 12 to 14, after the three axes. The ground point repeats
    // it, so the two agree until a test changes one of them.
    c.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    c.ground = {x, 0, 0};
    c.visible = true;
    c.texture = texture;
    return c;
}

constexpr float kOrigin[3] = {0, 0, 0};
// Far enough from all candidates that this point brings none of them near. Passing it as one of
// the two points shows that the other one alone decides.
constexpr float kFar[3] = {1000, 0, 0};

TEST(UseMarkerSlots, ThirtyTwoSlotsForNearVisibleCandidates) {
    UseMarkers markers;
    std::vector<UseMarkerCandidate> candidates;
    // The 33 candidates stand 0 to 16 units away, all well inside the limit of 25, so c32 can only
    // be turned away because the slots have run out.
    for (int i = 0; i < 33; ++i) candidates.push_back(candidate("c" + std::to_string(i), 0.5f * static_cast<float>(i)));
    candidates.push_back(candidate("far", 25.0f));  // exactly 25 away: not near
    UseMarkerCandidate hidden = candidate("hidden", 1);
    hidden.visible = false;
    candidates.push_back(hidden);
    markers.update(candidates, kOrigin, kFar, 0.05f);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(markers.slotted("c" + std::to_string(i))) << i;
    EXPECT_FALSE(markers.slotted("c32"));
    EXPECT_FALSE(markers.slotted("far"));
    EXPECT_FALSE(markers.slotted("hidden"));
    // A slot that was just taken still has alpha 0, yet it already yields a quad: the number of
    // quads follows the used slots, not what can be seen.
    EXPECT_EQ(markers.quads().size(), 32u);

    // Near the second point counts as well; the last one gets a slot once one frees.
    std::vector<UseMarkerCandidate> rest{candidates[32]};
    // The texture is changed before the candidate gets its slot, so finding 7 in the slot proves
    // that it was filled from this later offer.
    rest[0].texture = 7;
    // Twelve updates of 0.05 s are 0.6 s, longer than the hold of 0.1 s and the fade of 0.15 s
    // together, so the 32 markers no longer offered have all gone. c32 then lands in slot 0, the
    // first in the array.
    for (int i = 0; i < 12; ++i) markers.update(rest, kFar, kOrigin, 0.05f);
    EXPECT_TRUE(markers.slotted("c32"));
    EXPECT_FALSE(markers.slotted("c0"));
    EXPECT_EQ(markers.slots[0].name, "c32");
    EXPECT_EQ(markers.slots[0].texture, 7);
    // The clock gains 60 units a second whatever happens to the slots: one update above and twelve
    // here give 60 × 0.05 × 13 = 39.
    EXPECT_FLOAT_EQ(markers.clock, 60.0f * 0.05f * 13.0f);
}

TEST(UseMarkerSlots, TheGroundHookMeasuresOnlyTheCandidatesThatTakeASlot) {
    UseMarkers markers;
    std::vector<UseMarkerCandidate> candidates;
    for (int i = 0; i < 34; ++i) candidates.push_back(candidate("c" + std::to_string(i), 0.5f * static_cast<float>(i)));
    candidates.push_back(candidate("far", 30.0f));
    // Hiding index 3 leaves 33 near visible candidates for 32 slots. It also shifts the later ones
    // down by one, so slot numbers and candidate indices differ from there on.
    candidates[3].visible = false;
    std::vector<std::size_t> asked;
    // The hook records who was asked and returns a point that carries the index in X and a 9 in Y.
    // The candidates' own ground has Y 0, so a 9 in a slot can only have come from the hook.
    const auto ground = [&](std::size_t i) {
        asked.push_back(i);
        return std::array<float, 3>{static_cast<float>(i), 9, 0};
    };
    markers.update(candidates, kOrigin, kFar, 0.05f, ground);
    // The 32 near visible ones in order, skipping the hidden one; not the 33rd, nor the far one.
    std::vector<std::size_t> expected;
    // Indices 0 to 32 without 3 make exactly 32 entries. Index 33 is near and visible too, but no
    // slot is left for it, so it must not be measured.
    for (std::size_t i = 0; i < 33; ++i) {
        if (i != 3) expected.push_back(i);
    }
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(markers.slots[0].ground[1], 9.0f);
    // Candidate 3 was skipped, so slot 3 belongs to candidate 4.
    EXPECT_EQ(markers.slots[3].ground[0], 4.0f);
    // A slotted candidate is not measured again.
    asked.clear();
    // Candidate 33 is offered again without a slot, but none is free, so it causes no call either.
    markers.update(candidates, kOrigin, kFar, 0.05f, ground);
    EXPECT_TRUE(asked.empty());
}

// Follows one slot through its phases: 1 fades in, 2 is fully shown, 3 fades out. Both fades last
// 0.15 s, so one update of 0.05 s moves the alpha by a third.
TEST(UseMarkerSlots, FadeInHoldAndFadeOut) {
    UseMarkers markers;
    const std::vector<UseMarkerCandidate> offered{candidate("lever", 1, 3)};
    const float dt = 0.05f;
    markers.update(offered, kOrigin, kOrigin, dt);
    // The update that hands out the slot does not advance its time, so the fade starts at exactly
    // 0 and the first third appears one update later.
    EXPECT_EQ(markers.alpha("lever"), 0.0f);
    markers.update(offered, kOrigin, kOrigin, dt);
    EXPECT_NEAR(markers.alpha("lever"), 1.0f / 3.0f, 1e-5);
    markers.update(offered, kOrigin, kOrigin, dt);
    EXPECT_NEAR(markers.alpha("lever"), 2.0f / 3.0f, 1e-5);
    markers.update(offered, kOrigin, kOrigin, dt);
    // Three advances come to about 0.15 s, where rounding could fall on either side. The fourth
    // passes the end of the fade clearly, so phase 2 is certain.
    markers.update(offered, kOrigin, kOrigin, dt);
    EXPECT_EQ(markers.slots[0].phase, 2u);
    EXPECT_EQ(markers.alpha("lever"), 1.0f);

    // The texture follows the candidate while the slot lives; the matrix and ground do not.
    UseMarkerCandidate changed = candidate("lever", 5, 9);
    // A hidden candidate still refreshes the texture of a slot it already holds, but it does not
    // renew the hold.
    changed.visible = false;
    markers.update({changed}, kOrigin, kOrigin, dt);
    EXPECT_EQ(markers.slots[0].texture, 9);
    EXPECT_EQ(markers.slots[0].ground[0], 1.0f);
    // Not offered: 0.1 s of hold, then 0.15 s of fading until the alpha reaches 3/255.
    markers.update({}, kOrigin, kOrigin, dt);
    // The hidden update above was the first 0.05 s of the hold, so a single empty update completes
    // the 0.1 s. Phase 3 then starts at full alpha and loses its first third on the next update.
    EXPECT_EQ(markers.slots[0].phase, 3u);
    EXPECT_EQ(markers.alpha("lever"), 1.0f);
    markers.update({}, kOrigin, kOrigin, dt);
    EXPECT_NEAR(markers.alpha("lever"), 2.0f / 3.0f, 1e-5);
    // Offered again while fading: back to fading in from the alpha it reached.
    markers.update(offered, kOrigin, kOrigin, dt);
    // Turning back mirrors the time so that the alpha does not jump. One more step of fading
    // brings the time to 0.10 and the alpha to 1/3; fading in shows that same alpha at 0.15 - 0.10
    // = 0.05.
    EXPECT_EQ(markers.slots[0].phase, 1u);
    EXPECT_NEAR(markers.alpha("lever"), 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(markers.slots[0].time, 0.05f, 1e-6);
    int updates = 0;
    // The limit of 20 ends the loop with a failed expectation below if the slot never clears,
    // instead of hanging the test.
    while (markers.slotted("lever") && updates < 20) {
        markers.update({}, kOrigin, kOrigin, dt);
        ++updates;
    }
    EXPECT_EQ(updates, 5);  // two updates of hold (the fade-in completes meanwhile), three of fading out
    EXPECT_EQ(markers.slots[0].used, false);
    EXPECT_EQ(markers.slots[0].name, "");
    // A name without a slot reads as alpha 0, so callers need not ask for the slot first.
    EXPECT_EQ(markers.alpha("lever"), 0.0f);
}

TEST(UseMarkerSlots, AlphaByPhaseAndTheClearingThreshold) {
    struct Case {
        std::uint32_t phase;
        float time;
        float alpha;
    };
    // Phase 0 shows nothing. Phase 1 is time / 0.15 capped at 1, so 0.075 gives 0.5; phase 2 is 1
    // at whatever time; phase 3 is 1 - time / 0.15 and stops at 0 instead of going negative.
    const Case cases[] = {{0, 0.1f, 0}, {1, 0.075f, 0.5f}, {1, 0.3f, 1}, {2, 5, 1}, {3, 0.075f, 0.5f}, {3, 1, 0}};
    for (const Case& c : cases) {
        UseMarkers::Slot s;
        s.phase = c.phase;
        s.time = c.time;
        EXPECT_NEAR(s.value(), c.alpha, 1e-6) << c.phase << " " << c.time;
    }
    // A fading slot is cleared once truncate(alpha × 255) is 3 or less.
    UseMarkers::Slot keep;
    keep.used = true;
    keep.phase = 3;
    // Solves the fade-out formula for an alpha of 4.5/255, which truncates to 4 and keeps the
    // slot. The copy below uses 3.9, which truncates to 3 and is cleared; rounding to nearest
    // would have kept it.
    keep.time = 0.15f * (1.0f - 4.5f / 255.0f);
    // A step of zero seconds leaves the time as set, so only the threshold can decide the outcome.
    UseMarkers::step(keep, 0.0f);
    EXPECT_TRUE(keep.used);
    UseMarkers::Slot drop = keep;
    drop.time = 0.15f * (1.0f - 3.9f / 255.0f);
    UseMarkers::step(drop, 0.0f);
    EXPECT_FALSE(drop.used);
}

// Fills a slot by hand, without update, to test the geometry alone. Slot 3 is used while those
// before it are empty, so its quad must still come out as the only one.
TEST(UseMarkerQuads, CornersTurnWithTheClock) {
    UseMarkers markers;
    UseMarkers::Slot& s = markers.slots[3];
    s.used = true;
    s.phase = 2;
    s.texture = 4;
    // The translation of 9 must not show up in the corners: the matrix supplies only the axes,
    // while the position comes from the ground point.
    s.matrix = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};  // X scaled by 2
    s.ground = {1, 2, 3};
    struct Corner {
        float x, y, z, u, v;
    };
    const auto check = [&](const std::array<Corner, 4>& expected) {
        const std::vector<UseMarkerQuad> quads = markers.quads();
        // ASSERT_EQ returns from the lambda only, which is enough to keep quads[0] from being read
        // when there is none.
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].texture, 4);
        EXPECT_EQ(quads[0].alpha, 1.0f);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(quads[0].corners[i].x, expected[i].x, 1e-5) << i;
            EXPECT_NEAR(quads[0].corners[i].y, expected[i].y, 1e-5) << i;
            EXPECT_NEAR(quads[0].corners[i].z, expected[i].z, 1e-5) << i;
            EXPECT_EQ(quads[0].corners[i].u, expected[i].u) << i;
            EXPECT_EQ(quads[0].corners[i].v, expected[i].v) << i;
        }
    };
    // Clock 0: A = X = (2, 0, 0), B = Z = (0, 0, 1), lifted 0.1 along Y.
    check({{{-1, 2.1f, 2, 1, 0}, {3, 2.1f, 2, 0, 0}, {3, 2.1f, 4, 0, 1}, {-1, 2.1f, 4, 1, 1}}});
    // A quarter turn (clock 240 π/2): A = -Z, B = X.
    markers.clock = 240.0f * std::numbers::pi_v<float> / 2.0f;
    // The angle is clock / 240 radians, so at 60 clock units a second a full turn takes about 25
    // s. The corners are ground - A - B, + A - B, + A + B and - A + B in both checks: the first is
    // now (1 - 2, 3 + 1) = (-1, 4) in X and Z. The texture coordinates stay with their corner, so
    // the image turns along.
    check({{{-1, 2.1f, 4, 1, 0}, {-1, 2.1f, 2, 0, 0}, {3, 2.1f, 2, 0, 1}, {3, 2.1f, 4, 1, 1}}});
}

// A level 4 by 4 floor around the origin at height y. Surface and layer are parameters because the
// probe filters on both.
vorel::runtime::CollisionWorld::Entry floorEntry(float y, std::uint8_t surface, std::uint32_t layer) {
    vorel::runtime::CollisionWorld::Entry entry;
    entry.item = ts::collisionItem(ts::quad({-2, y, -2}, {-2, y, 2}, {2, y, 2}, {2, y, -2}, surface));
    entry.layer = layer;
    entry.defaultEnabled = true;
    return entry;
}

TEST(UseMarkerGround, ProbesFiveUnitsDownTheObjectsUpAxis) {
    CollisionWorld world;
    // The floors to be ignored all lie above the valid one and within reach, so a filter that
    // fails shows up as a ground height of 2.5, 2 or 1.5 instead of 0.
    world.entries.push_back(floorEntry(2.5f, 0, 0x10));  // an excluded group
    world.entries.push_back(floorEntry(2.0f, 4, 1));     // a skipped surface
    world.entries.push_back(floorEntry(1.5f, 24, 1));    // a skipped surface
    world.entries.push_back(floorEntry(0.0f, 0, 1));
    const std::array<float, 16> at = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 3, 0.25f, 1};
    const float local[3] = {0, 1, 0};
    // The local point is moved by the matrix first: 3 + 1 puts the start at Y 4, and five units
    // down reach -1, past the floor at 0.
    EXPECT_EQ(useMarkerGround(world, at, local), (std::array<float, 3>{0.5f, 0, 0.25f}));
    const std::array<float, 16> high = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 5.5f, 0.25f, 1};
    // From 6.5 the probe ends at 1.5, short of the floor at 0. Without a hit the result is the
    // start point itself, so a marker always has a position.
    EXPECT_EQ(useMarkerGround(world, high, local), (std::array<float, 3>{0.5f, 6.5f, 0.25f}));  // out of reach
    const float origin[3] = {0, 0, 0};
    const std::array<float, 16> outside = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 1, 0, 1};
    // X 10 is beyond the floor's edge at 2, so this miss also returns the start point.
    EXPECT_EQ(useMarkerGround(world, outside, origin), (std::array<float, 3>{10, 1, 0}));
}

// Makes a sheet with one column for each byte, so a column number equals the byte offset in the
// row. The width has to match the length of the rows.
ts::TableSheetSpec bytesSheet(std::size_t width, const std::vector<std::vector<std::uint8_t>>& rows) {
    ts::TableSheetSpec sheet;
    sheet.types.assign(width, 3);
    for (const auto& row : rows) {
        std::vector<ts::TableCell> cells;
        for (const std::uint8_t b : row) cells.emplace_back(static_cast<int>(b));
        sheet.rows.push_back(cells);
    }
    return sheet;
}

// A character row: 15 leading bytes, then the mask little-endian.
std::vector<std::uint8_t> characterRow(std::uint64_t mask) {
    // The filler is not zero, so a mask read from the wrong offset would pick up set bits and fail
    // the comparison.
    std::vector<std::uint8_t> row(15, 0xEE);
    for (int i = 0; i < 8; ++i) row.push_back(static_cast<std::uint8_t>(mask >> (8 * i)));
    return row;
}

TEST(AbilityTableTest, MasksAndLockedAbilitiesFromTheTable) {
    // Bits 0 and 63 are the two ends of the mask; bit 63 is lost if any step of reading or testing
    // it works in 32 bits.
    const std::uint64_t first = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 2) | 1;
    const std::uint64_t second = std::uint64_t{1} << 30;
    // Only the seventh byte of a row in the second sheet matters. The first row has 9 everywhere
    // else and stays unlocked, while 200 counts as locked just as 1 does.
    const vorel::assets::Table table = vorel::assets::parseTable(ts::writeTable(std::vector<ts::TableSheetSpec>{
        bytesSheet(23, {characterRow(first), characterRow(second)}),
        bytesSheet(7, {{9, 9, 9, 9, 9, 9, 0}, {0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 200}})}));
    AbilityTable abilities;
    abilities.load(table);
    EXPECT_EQ(abilities.characters, (std::vector<std::uint64_t>{first, second}));
    EXPECT_EQ(abilities.locked, (std::vector<bool>{false, true, true}));
    struct Case {
        std::uint32_t character;
        int ability;
        bool has;
    };
    // Abilities 64 and -1 lie outside the mask, and shifting by them would be undefined, so they
    // must be answered with false beforehand. Character 2 is past the last row and has nothing
    // either.
    const Case cases[] = {{0, 0, true},  {0, 2, true},   {0, 63, true}, {0, 1, false}, {1, 30, true},
                          {1, 2, false}, {0, 64, false}, {0, -1, false}, {2, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(abilities.characterHas(c.character, c.ability), c.has) << c.character << " " << c.ability;
    // Indices before the first and after the last row count as not locked, so -1 from a kind
    // without an ability is a valid question.
    EXPECT_FALSE(abilities.startsLocked(-1));
    EXPECT_FALSE(abilities.startsLocked(0));
    EXPECT_TRUE(abilities.startsLocked(2));
    EXPECT_FALSE(abilities.startsLocked(3));

    // Rows too short for their field, or a missing second sheet, give nothing.
    std::vector<std::uint8_t> shortRow = characterRow(first);
    // Leaves 22 bytes, one less than the 15 + 8 the mask needs. The second sheet below is likewise
    // one byte short of its seventh.
    shortRow.pop_back();
    const vorel::assets::Table narrow = vorel::assets::parseTable(ts::writeTable(std::vector<ts::TableSheetSpec>{
        bytesSheet(22, {shortRow}), bytesSheet(6, {{1, 1, 1, 1, 1, 1}})}));
    // Loads into the object that already holds two characters, so the empty result also shows that
    // load discards the earlier contents.
    abilities.load(narrow);
    EXPECT_TRUE(abilities.characters.empty());
    EXPECT_TRUE(abilities.locked.empty());
    abilities.load(vorel::assets::Table{});
    EXPECT_TRUE(abilities.characters.empty());
    EXPECT_FALSE(abilities.characterHas(0, 0));
}

}  // namespace
