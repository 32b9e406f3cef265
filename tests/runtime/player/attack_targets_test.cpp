/*
 * Checks how a player's attack goes from a list of candidates to one chosen index.
 * markAttackNearList sets a near mark on candidates around a point, and findAttackTarget then
 * skips those without a mark or a box and takes the lowest score. The other tests cover the checks
 * around that choice: who may be fought or grabbed, whether the line to a target is clear, which
 * fight move comes next, and how level data becomes boxes and prop targets. Candidates are named
 * by their position in the list, so its order decides ties and who falls past the mark limit.
 */
#include "runtime/player/attack_targets.hpp"

#include "assets/table.hpp"
#include "tests/runtime/player/attack_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// The view direction is +Z, so in these tests a positive z lies ahead of the player and a negative
// z behind.
constexpr float kForward[3] = {0, 0, 1};

// The variants differ from the entity they are built from in at most one field, so a wrong result
// points at that field.
TEST(AttackTargets, FiltersSeparatePropsSidesAndStates) {
    const AttackEntity player = playerAttackEntity();
    AttackEntity friendly = ts::hostileCharacter();
    friendly.flags = 0;
    AttackEntity arrested = ts::hostileCharacter();
    arrested.state = 323;
    AttackEntity knockedDown = ts::hostileCharacter();
    // State 19 here and prop kind 19 below are separate numbers in separate fields; they share
    // nothing but the value.
    knockedDown.state = 19;
    AttackEntity shielded = ts::propEntity(155);
    shielded.shielded = 1;
    AttackEntity switchedOff = ts::propEntity(19);
    AttackEntity switchedOn = ts::propEntity(19);
    switchedOn.kindSwitch = 1;
    AttackEntity noBox = ts::hostileCharacter();
    // This changes the entity's attackFlags. It is not the candidate's hasBox field, which the
    // search tests switch off on their own.
    noBox.attackFlags = 0x201;
    AttackEntity guarded = ts::hostileCharacter();
    guarded.targetMode = 2;
    // Copied after targetMode was set, so opened differs from guarded in targetSwitch alone.
    AttackEntity opened = guarded;
    opened.targetSwitch = 1;
    struct Case {
        const char* what;
        AttackEntity target;
        std::array<bool, 4> passes;  // filters 9, 11, 12, 9 | 0x20
    };
    // The columns show what tells the filters apart. A hostile character fails the second filter
    // while a plain prop passes it, and a friendly character passes just the third. The
    // knocked-down character passes filter 9 but fails 9 | 0x20, so the extra bit is what turns it
    // away.
    const std::vector<Case> cases = {
        {"kind-155 prop", ts::propEntity(155), {true, true, true, true}},
        {"kind-214 prop", ts::propEntity(214), {true, true, true, true}},
        {"kind-100 prop", ts::propEntity(100), {true, true, true, true}},
        {"kind-90 prop", ts::propEntity(90), {false, false, false, false}},
        {"kind 19 switched off", switchedOff, {false, false, false, false}},
        {"kind 19 switched on", switchedOn, {true, true, true, true}},
        {"shielded prop", shielded, {false, false, false, false}},
        {"hostile character", ts::hostileCharacter(), {true, false, true, true}},
        {"friendly character", friendly, {false, false, true, false}},
        {"character being arrested", arrested, {false, false, false, false}},
        {"knocked-down character", knockedDown, {true, false, true, false}},
        {"not attackable", noBox, {false, false, false, false}},
        {"target mode 2 closed", guarded, {false, false, false, false}},
        {"target mode 2 open", opened, {true, false, true, true}},
    };
    // The order must match the columns of passes, because both arrays are read with the same index
    // f.
    const std::array<std::uint32_t, 4> filters{kFilterEnemies, kFilterProps, kFilterAnything, kFilterEnemies | 0x20};
    for (const Case& c : cases) {
        for (std::size_t f = 0; f < filters.size(); ++f) {
            EXPECT_EQ(attackCandidatePasses(c.target, player, filters[f]), c.passes[f]) << c.what << " filter " << filters[f];
        }
    }
}

TEST(AttackTargets, ScorePrefersCloseAheadAndWeighted) {
    // (1.25 - cos 0) x distance x 2 x weight, worked by hand.
    const std::array<float, 3> from{0, 1, 0};
    // The target is 2 ahead and the hostile weight is 0.4: (1.25 - 1) x 2 x 2 x 0.4 = 0.4. A lower
    // score is better, so a small weight favours a target.
    EXPECT_FLOAT_EQ(attackScore(3, 45, attackWeight(ts::hostileCharacter()), from, kForward, {0, 1, 2}), 0.4f);
    // With 0.25 x 1.5 x 2 = 0.75 the prop's weight must be 1. It is nearer than the character
    // above and still scores worse.
    EXPECT_FLOAT_EQ(attackScore(3, 45, attackWeight(ts::propEntity(155)), from, kForward, {0, 1, 1.5f}), 0.75f);
    // Beyond the range, or outside the half angle, never wins.
    EXPECT_EQ(attackScore(1, 45, 1, from, kForward, {0, 1, 1.5f}), kNoScore);
    // The distance is about 1.5, well inside the range of 3, so the angle of about 86 degrees
    // against a limit of 45 is what rejects it.
    EXPECT_EQ(attackScore(3, 45, 1, from, kForward, {1.5f, 1, 0.1f}), kNoScore);
    // 60 degrees off: cos 0.5 gives (1.25 - 0.5) x 2 x 2.
    const float s = std::sqrt(3.0f);
    // The offset (sqrt 3, 0, 1) has length 2. The half angle is raised to 90 here because 60
    // degrees would fall outside 45 and give kNoScore.
    EXPECT_NEAR(attackScore(3, 90, 1, from, kForward, {s, 1, 1}), 3.0f, 1e-5f);
}

// Weights scale the score, so 0.25 for the player entity is the strongest preference among these
// cases and 1 means no preference. Being knocked down, marked or shielded takes the 0.4 bonus away
// from a hostile character.
TEST(AttackTargets, WeightsAndSearchAngles) {
    AttackEntity knockedDown = ts::hostileCharacter();
    knockedDown.state = 19;
    AttackEntity marked = ts::hostileCharacter();
    // Added with |= so that the flags which make the fixture hostile stay set; a plain assignment
    // would test a different entity.
    marked.flags |= kMarkFlag;
    AttackEntity characterLike = ts::propEntity(155);
    // Assigned outright, unlike the mark above, so this prop carries no other flag when its weight
    // of 0.3 is checked.
    characterLike.flags = kCharacterLikeFlag;
    AttackEntity shielded = ts::hostileCharacter();
    shielded.shielded = 1;
    EXPECT_FLOAT_EQ(attackWeight(ts::hostileCharacter()), 0.4f);
    EXPECT_FLOAT_EQ(attackWeight(knockedDown), 1.0f);
    EXPECT_FLOAT_EQ(attackWeight(marked), 1.0f);
    EXPECT_FLOAT_EQ(attackWeight(characterLike), 0.3f);
    EXPECT_FLOAT_EQ(attackWeight(playerAttackEntity()), 0.25f);
    EXPECT_FLOAT_EQ(attackWeight(shielded), 1.0f);
    EXPECT_FLOAT_EQ(attackWeight(ts::propEntity(100)), 0.4f);
    // The last argument asks for an all-round search. It widens the half angle to 180 for a
    // hostile character, while the prop below keeps its 45 with the same argument.
    EXPECT_FLOAT_EQ(attackSearchAngle(ts::hostileCharacter(), 45, true), 180);
    EXPECT_FLOAT_EQ(attackSearchAngle(ts::hostileCharacter(), 45, false), 45);
    EXPECT_FLOAT_EQ(attackSearchAngle(ts::propEntity(155), 45, true), 45);
}

TEST(AttackTargets, AllRoundFindsHostileBehind) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    std::vector<AttackCandidate> candidates{ts::candidateAt(0, 0, -2, ts::hostileCharacter())};
    // The target is directly behind, 180 degrees off, yet it is found with a half angle of 45.
    // This short overload therefore searches all round for hostile characters.
    EXPECT_EQ(findAttackTarget(3, 45, player, kForward, candidates), std::optional<std::size_t>(0));
    // The same range, angle and candidate, but with both trailing settings at 0, so the half angle
    // of 45 applies and the target behind is out of reach.
    AttackSearch plain{3, 45, kFilterEnemies, 0, 0};
    EXPECT_FALSE(findAttackTarget(plain, playerAttackEntity(), player, kForward, candidates));
    // A prop behind is not hostile, so all-round does not reach it.
    candidates = {ts::candidateAt(0, 0, -1.5f, ts::propEntity(155))};
    EXPECT_FALSE(findAttackTarget(3, 45, player, kForward, candidates));
}

// The candidates are removed one after another, and each search shows which one is next in line.
TEST(AttackTargets, SearchTakesLowestScoreAndSkipsUnmarked) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    std::vector<AttackCandidate> candidates{ts::candidateAt(0, 0, 2.5f, ts::propEntity(155), "far"),
                                            ts::candidateAt(0, 0, 1.5f, ts::propEntity(155), "near"),
                                            ts::candidateAt(0, 0, 1.5f, ts::propEntity(155), "same")};
    // By the score formula "near" and "same" tie at 0.25 x 1.5 x 2 = 0.75, against 1.25 for "far".
    // Index 1 wins the tie, so an equal score does not replace the candidate found earlier.
    EXPECT_EQ(findAttackTarget(3, 45, player, kForward, candidates), std::optional<std::size_t>(1));
    // Clearing the mark makes the search pass over the candidate. Since it was found a moment ago,
    // candidateAt must hand out candidates that are already marked.
    candidates[1].near = 0;
    EXPECT_EQ(findAttackTarget(3, 45, player, kForward, candidates), std::optional<std::size_t>(2));
    candidates[2].hasBox = 0;
    EXPECT_EQ(findAttackTarget(3, 45, player, kForward, candidates), std::optional<std::size_t>(0));
    // "far" is the last usable candidate by now. With both trailing settings at 1 this prop is
    // rejected, although the search just above accepted it.
    AttackSearch charactersOnly{3, 45, kFilterEnemies, 1, 1};
    EXPECT_FALSE(findAttackTarget(charactersOnly, playerAttackEntity(), player, kForward, candidates));
}

// The limit counts in list order: the first 100 candidates that qualify are marked, and later ones
// get nothing even when they stand just as close.
TEST(AttackTargets, NearListMarksAtMostOneHundred) {
    std::vector<AttackCandidate> candidates;
    // These 101 candidates stand at the query point itself, so distance cannot be the reason why
    // the last one stays unmarked.
    for (int i = 0; i < 101; ++i) candidates.push_back(ts::candidateAt(0, 0, 1, ts::propEntity(155)));
    candidates.push_back(ts::candidateAt(0, 0, 5.4f, ts::propEntity(155)));  // box reaches z 5.94 - 5 = 0.94... within
    candidates.push_back(ts::candidateAt(0, 0, 6.5f, ts::propEntity(155)));  // near edge at 6.5 + 0.08 - 0.52 - 5 = 1.06
    candidates.push_back(ts::candidateAt(0, 0, 1, ts::propEntity(155)));
    candidates.back().hasBox = 0;
    // Marking also has to clear old marks, because candidates from candidateAt start out marked
    // and the ones past the limit are expected to read 0 afterwards.
    markAttackNearList(candidates, {0, 0, 1.0f});
    for (int i = 0; i < 100; ++i) EXPECT_EQ(candidates[static_cast<std::size_t>(i)].near, 1) << i;
    EXPECT_EQ(candidates[100].near, 0);  // the 101st
    EXPECT_EQ(candidates[101].near, 0);
    EXPECT_EQ(candidates[102].near, 0);
    EXPECT_EQ(candidates[103].near, 0);
    // Without the crowd the candidate whose widened box holds the point is marked, the farther one not.
    std::vector<AttackCandidate> two{candidates[101], candidates[102]};
    // A second pass over a short list tells the two reasons apart: index 101 was left out by the
    // limit, index 102 by its distance, since its near edge at 1.06 lies past the point's z of 1.
    markAttackNearList(two, {0, 0, 1.0f});
    EXPECT_EQ(two[0].near, 1);
    EXPECT_EQ(two[1].near, 0);
}

TEST(AttackTargets, NearListUsesTheWorldBoundsOfTurnedBoxes) {
    // A long box turned a quarter turn about Y: its length lies along X in the world.
    const std::array<float, 16> turned{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1};
    AttackCandidate candidate = ts::candidateAt(0, 0, 0, ts::propEntity(155));
    // The half extents (0.5, 1, 3) become (3, 1, 0.5) in the world after the turn, centred on x =
    // 10. Using the unturned extents would swap the limits along X and Z.
    candidate.body = attackBody(turned, {0, 0, 0}, {0.5f, 1, 3});
    struct Case {
        std::array<float, 3> point;
        bool near;
    };
    // Each pair straddles one face of the world box widened by 5: x ends at 10 + 3 + 5 = 18, z at
    // 0.5 + 5 = 5.5 and y at 1 + 5 = 6.
    for (const Case c : {Case{{17.9f, 0, 0}, true}, Case{{18.1f, 0, 0}, false}, Case{{10, 0, 5.4f}, true},
                         Case{{10, 0, 5.6f}, false}, Case{{10, 5.9f, 0}, true}, Case{{10, 6.1f, 0}, false}}) {
        // A fresh list per point, so a mark from one case cannot carry over into the next.
        std::vector<AttackCandidate> list{candidate};
        markAttackNearList(list, c.point);
        EXPECT_EQ(list[0].near != 0, c.near) << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
}

// The moves come from the first sheet: columns 1 and 2 are the two real values, column 3 the clip
// and column 6 the ability number.
TEST(AttackTargets, FightMovesFromTableAndTheirChoice) {
    ts::TableSheetSpec moves;
    moves.types = {1, 1, 1, 1, 1, 1, 1};
    moves.rows = {{0, ts::TableCell::real(1.5f), ts::TableCell::real(-2), 300, 0, 0, 5},
                  {0, ts::TableCell::real(0), ts::TableCell::real(0), 301, 0, 0, 9}};
    ts::TableSheetSpec other;
    other.types = {1};
    other.rows = {{0}};
    // The row of the second sheet adds no move, so two rows give exactly two entries.
    const std::vector<FightMove> read = fightMoves(vorel::assets::parseTable(ts::writeTable({moves, other})));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FLOAT_EQ(read[0].column1Value, 1.5f);
    EXPECT_FLOAT_EQ(read[0].column2Value, -2.0f);
    EXPECT_EQ(read[0].clip, 300);
    EXPECT_EQ(read[1].ability, 9);
    // The same moves in a table with a single sheet give an empty list, so the second sheet has to
    // be present even though no move is read from it.
    EXPECT_TRUE(fightMoves(vorel::assets::parseTable(ts::writeTable({moves}))).empty());

    // Each move's ability number becomes one bit: 5 is bit 5 of byte 0, or 0x20, and 9 = 8 + 1 is
    // bit 1 of byte 1, or 0x02.
    const std::array<std::uint8_t, 8> abilities = fightMoveAbilities(read);
    EXPECT_EQ(abilities[0], 0x20);
    EXPECT_EQ(abilities[1], 0x02);
    GameRandom random(7);
    // -1 means that no move was made before, so the first choice is free and the check against a
    // repeat starts with the second.
    int last = -1;
    for (int i = 0; i < 6; ++i) {
        const auto move = chooseFightMove(last, abilities, read, random);
        ASSERT_TRUE(move);
        // With two usable moves, avoiding the last one forces them to alternate whatever the
        // random numbers are.
        if (last >= 0) {
            EXPECT_NE(static_cast<int>(*move), last);
        }
        last = static_cast<int>(*move);
    }
    // With the second move's ability missing, the first repeats; with none, nothing.
    std::array<std::uint8_t, 8> onlyFirst{};
    onlyFirst[0] = 0x20;
    EXPECT_EQ(chooseFightMove(0, onlyFirst, read, random), std::optional<std::size_t>(0));
    EXPECT_EQ(chooseFightMove(1, onlyFirst, read, random), std::optional<std::size_t>(0));
    // An empty ability set leaves no usable move, and the result is an empty optional, not a
    // fallback to the last move.
    EXPECT_FALSE(chooseFightMove(0, {}, read, random));
}

TEST(AttackTargets, FightTargetNeedsSharedAbilityLevelGroundAndClearLine) {
    AttackEntity target = ts::hostileCharacter();
    // Bit 1 of byte 1 is ability 9. The target and the attacker must have a bit in common, so the
    // same value goes into both sets.
    target.abilities[1] = 0x02;
    std::array<std::uint8_t, 8> abilities{};
    abilities[1] = 0x02;
    const AttackEntity player = playerAttackEntity();
    EXPECT_TRUE(fightTargetPasses(target, player, abilities, true));
    EXPECT_FALSE(fightTargetPasses(target, player, abilities, false));
    EXPECT_FALSE(fightTargetPasses(target, player, {}, true));
    AttackEntity high = target;
    // A height of 0.6 is the one difference from the target that passed, and it is enough to fail.
    high.y = 0.6f;
    EXPECT_FALSE(fightTargetPasses(high, player, abilities, true));
    AttackEntity refusing = target;
    refusing.state = 219;
    // 5 x 8 + 3 = 43. The copy still shares ability 9 with the attacker, so the failure comes from
    // the refusal and not from a missing shared ability.
    refusing.abilities[5] = 0x08;  // bit 43
    EXPECT_FALSE(fightTargetPasses(refusing, player, abilities, true));
    EXPECT_TRUE(fightRefused({219, refusing.abilities, 0}));
    // The refusal needs the state as well as the bit: state 218 with the same abilities is not
    // refused.
    EXPECT_FALSE(fightRefused({218, refusing.abilities, 0}));
    AttackEntity busy = target;
    busy.busy = 1;
    EXPECT_FALSE(fightTargetPasses(busy, player, abilities, true));
    EXPECT_FALSE(fightTargetPasses(ts::propEntity(155), player, abilities, true));
}

// The allowed list holds direct neighbours of blocked states, such as 289 beside 290, 304 beside
// 303, and 310 and 312 on either side of the gap between 309 and 313. A range drawn one too wide
// or too narrow therefore shows up.
TEST(AttackTargets, GrabStates) {
    for (std::uint32_t state : {290u, 303u, 308u, 309u, 313u, 318u, 323u, 324u}) EXPECT_FALSE(grabStateAllows(state)) << state;
    for (std::uint32_t state : {1u, 289u, 304u, 310u, 311u, 312u, 319u, 322u, 325u}) EXPECT_TRUE(grabStateAllows(state)) << state;
}

TEST(AttackTargets, LineClearSeesWallsAndOtherCharacters) {
    const AttackBody player = ts::uprightBody(0, 0, 0);
    std::vector<AttackCandidate> candidates{ts::candidateAt(0, 0, 4, ts::hostileCharacter())};
    CollisionWorld empty;
    EXPECT_TRUE(attackLineClear(empty, player, candidates, 0));
    // Index 5 lies past a list of one. The call must accept that and report a clear line without
    // reading the list there.
    EXPECT_TRUE(attackLineClear(empty, player, candidates, 5));

    // A character standing in between blocks; a prop in between does not count.
    candidates.push_back(ts::candidateAt(0, 0, 2, ts::hostileCharacter()));
    EXPECT_FALSE(attackLineClear(empty, player, candidates, 0));
    // Swapping the entity alone keeps the body at z = 2, so the position is unchanged and just the
    // kind of thing standing there differs.
    candidates[1].entity = ts::propEntity(155);
    EXPECT_TRUE(attackLineClear(empty, player, candidates, 0));
    // A character beyond the target does not block.
    candidates[1] = ts::candidateAt(0, 0, 7, ts::hostileCharacter());
    EXPECT_TRUE(attackLineClear(empty, player, candidates, 0));

    // A wall across the line at z = 2, facing the player.
    CollisionWorld walled;
    CollisionWorld::Entry entry;
    // The quad spans x from -3 to 3 and y from -1 to 4, wide and tall enough to cut the line to
    // the target at z = 4.
    entry.item = ts::collisionItem(ts::quad({-3, -1, 2}, {-3, 4, 2}, {3, 4, 2}, {3, -1, 2}));
    entry.layer = 1;
    entry.defaultEnabled = true;
    walled.entries.push_back(entry);
    // The character at z = 7 is still in the list, but the check before showed that it does not
    // block, so the wall is what makes this false.
    const bool clear = attackLineClear(walled, player, candidates, 0);
    EXPECT_FALSE(clear);
}

TEST(AttackTargets, CharacterBoxAndPropTargets) {
    vorel::assets::Level level;
    vorel::assets::LevelBound other;
    other.name = "Trigger";
    other.extent = {9, 9, 9};
    vorel::assets::LevelBound box;
    box.name = "CollisionBound";
    box.centre = {0, 1, 0};
    box.extent = {0.5f, 1, 0.4f};
    // The unrelated bound comes first, so simply taking the first bound would return the wrong
    // box.
    level.bounds = {other, box};
    const CharacterBox found = characterEntityBox(level, true);
    EXPECT_EQ(found.centre, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(found.halfExtents, (std::array<float, 3>{0.5f, 1, 0.4f}));
    EXPECT_TRUE(found.flag);
    // With no matching bound the flag comes back false although true was passed in, and the
    // extents are zero. A caller can tell a missing box by either.
    const CharacterBox none = characterEntityBox(vorel::assets::Level{}, true);
    EXPECT_EQ(none.halfExtents, (std::array<float, 3>{}));
    EXPECT_FALSE(none.flag);

    // The class decides; the model path is always a mesh file and never names the class.
    std::vector<vorel::assets::ObjectCollision> collisions(5);
    collisions[0].name = "wobbly";
    collisions[0].className = "koprops/koprop_wobblydestructible";
    collisions[0].modelPath = "models/crate/crate.bfnmdl";
    collisions[0].enabledByDefault = true;
    collisions[0].halfExtent = {3, 4, 12};
    // This entry and the next two differ from the accepted class in letter case, by one extra
    // character and by a missing ending, so the comparison must be exact and cover the whole name.
    collisions[1].className = "KOprops/koprop_wobblydestructible";
    collisions[2].className = "koprops/koprop_wobblydestructible2";
    collisions[3].className = "koprops/koprop_wobbly";
    collisions[4].modelPath = "koprops/koprop_wobblydestructible";
    const std::vector<AttackTargetObject> targets = attackTargetObjects(collisions);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].name, "wobbly");
    EXPECT_TRUE(targets[0].collisionEnabled);
    // The radius is the length of the half extent: sqrt(9 + 16 + 144) = 13.
    EXPECT_FLOAT_EQ(targets[0].radius, 13.0f);
}

TEST(AttackTargets, AbilityBits) {
    std::array<std::uint8_t, 8> bits{};
    bits[6] = 0x04;  // bit 50
    EXPECT_TRUE(hasAbility(bits, 50));
    EXPECT_FALSE(hasAbility(bits, 51));
    // Eight bytes hold bits 0 to 63. Larger numbers must answer false and not read past the array.
    EXPECT_FALSE(hasAbility(bits, 64));
    EXPECT_FALSE(hasAbility(bits, 255));
    std::array<std::uint8_t, 8> other{};
    // 0x0C holds bits 50 and 51, and sharing bit 50 is enough. 0x08 below leaves just bit 51, so
    // the sets have nothing in common.
    other[6] = 0x0C;
    EXPECT_TRUE(hasAnyAbility(bits, other));
    other[6] = 0x08;
    EXPECT_FALSE(hasAnyAbility(bits, other));
}

}  // namespace
