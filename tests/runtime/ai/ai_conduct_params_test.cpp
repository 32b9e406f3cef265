/*
 * Checks how the settings of a computer-controlled character are put together from level
 * parameters and from raw table rows. Class and object parameters are first turned into a settings
 * record, with a default for whatever is absent or has the wrong type. Combat facts are then read
 * from single bits and bytes of a characters row and the weapons row it points to, and applying
 * those facts to the record can change the combat behaviour. The helpers build the smallest level
 * objects and tables that the readers accept, so a test can vary one byte at a time.
 */
#include "runtime/ai/ai_conduct_params.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/table.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel;
using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// A class level declaring the given parameters (object values allowed) and a bare object.
AiConductParams paramsOf(std::vector<assets::LevelParam> classParams, std::vector<assets::LevelParam> own = {}) {
    // The class level carries the declarations and the object carries its own values; the reader
    // needs both, because the class decides which object values count.
    assets::Level classLevel;
    classLevel.params = std::move(classParams);
    assets::LevelObject object;
    object.params = std::move(own);
    return aiConductParamsOf(object, classLevel);
}

assets::LevelParam rangeParam(const std::string& name, std::int32_t low, std::int32_t high) {
    ts::Bytes block;
    for (const std::int32_t v : {low, high}) {
        // Writes the integer as four bytes, lowest first. It goes through unsigned so that the
        // shifts are well defined for negative numbers too; 300 becomes 2C 01 00 00.
        for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
    }
    return ts::levelParam(name, 2, 0, 2, {block});
}

TEST(AiConductParams, DefaultsWithoutParameters) {
    const AiConductParams p = paramsOf({});
    EXPECT_EQ(p.viewDistance, 18);
    EXPECT_FLOAT_EQ(p.meleeFireDistance, 2.2f);
    EXPECT_FLOAT_EQ(p.fireDistance, 15.0f);
    EXPECT_FLOAT_EQ(p.runSpeed, 0.23f);
    EXPECT_EQ(p.returnToSpawnPoint, 1);
    EXPECT_EQ(p.idleReturn.waitTime, 15);
    EXPECT_EQ(p.characterEnum, 192);
    EXPECT_EQ(p.combatBehaviour, 3);
    EXPECT_EQ(p.meleeFireDelayBase, 60);
    EXPECT_EQ(p.meleeFireDelaySpread, 30);
    EXPECT_EQ(p.rangedFireDelayBase, 60);
    EXPECT_EQ(p.rangedFireDelaySpread, 30);
    EXPECT_EQ(p.targetDelay, 10);
    EXPECT_EQ(p.hasPatrolPath, 0);
    // With neither a patrol path nor the friendly and mill-about pair, the requested start state
    // is 0.
    EXPECT_EQ(aiStartRequest(p), 0);
}

TEST(AiConductParams, TypesMasksAndRanges) {
    // Floats truncate through 32 bits before the field's own mask; other types keep defaults.
    EXPECT_EQ(paramsOf({ts::levelFloatParam("AIViewDistance", 12.9f)}).viewDistance, 12);
    EXPECT_EQ(paramsOf({ts::levelTextParam("AIViewDistance", "40")}).viewDistance, 18);
    // The field holds 16 bits, so 70000 wraps to 70000 - 65536 = 4464 instead of being clamped.
    EXPECT_EQ(paramsOf({ts::levelIntParam("AIViewDistance", 70000)}).viewDistance, static_cast<std::int16_t>(70000 - 65536));
    // 11 is binary 1011 and comes out as 3, so the bit worth 8 is dropped.
    EXPECT_EQ(paramsOf({ts::levelIntParam("AIDontTarget", 11)}).dontTarget, 3);
    EXPECT_EQ(paramsOf({ts::levelIntParam("CharacterEnum", 0x1FF)}).characterEnum, 0xFF);
    // Three bits are kept: 13 is binary 1101, which leaves 101, or 5.
    EXPECT_EQ(paramsOf({ts::levelIntParam("AICombatBehaviour", 13)}).combatBehaviour, 5);
    // The float is truncated before it is used as a switch, so 0.5 turns the default of 1 off.
    EXPECT_EQ(paramsOf({ts::levelFloatParam("ReturnToSpawnPoint", 0.5f)}).returnToSpawnPoint, 0);
    // Any bit set counts as yes here. Keeping just the lowest bit of 6 would have given 0.
    EXPECT_EQ(paramsOf({ts::levelIntParam("AIBadGuy", 6)}).badGuy, 1);
    // A NaN has no integer value; it reads as 0 and does not fall back to the default of 18.
    EXPECT_EQ(paramsOf({ts::levelFloatParam("AIViewDistance", std::nanf(""))}).viewDistance, 0);
    // The parameter is a factor on the default speed: 2.0 * 0.23 = 0.46. The same number given as
    // an integer has the wrong type and is ignored.
    EXPECT_FLOAT_EQ(paramsOf({ts::levelFloatParam("AIRunSpeed", 2.0f)}).runSpeed, 0.46f);
    EXPECT_FLOAT_EQ(paramsOf({ts::levelIntParam("AIRunSpeed", 2)}).runSpeed, 0.23f);
    // Truncation goes toward zero, so -4.7 becomes -4 and not -5.
    EXPECT_EQ(paramsOf({ts::levelFloatParam("Wait_Time", -4.7f)}).idleReturn.waitTime, -4);
    EXPECT_EQ(paramsOf({ts::levelTextParam("AISleepAnim", "anims/goon/sleep")}).idleReturn.sleepClip, "anims/goon/sleep");
    // An object value counts where the class allows it.
    EXPECT_EQ(paramsOf({ts::levelIntParam("AITargetDelay", 4)}, {ts::levelIntParam("AITargetDelay", 7)}).targetDelay, 7);

    struct Case {
        std::int32_t low, high;
        std::uint8_t base, spread;
    };
    // The base is the low byte of the first number and the spread the low byte of the difference:
    // 40 - 70 = -30 gives 226, and 300 gives 44. Equal ends give a spread of 1, but that is
    // settled before the cut to a byte, so a difference of 256 still ends as 0.
    const Case cases[] = {{70, 40, 70, 226}, {25, 25, 25, 1}, {10, 50, 10, 40}, {300, 301, 44, 1}, {0, 256, 0, 0}};
    for (const Case& c : cases) {
        // The ranged delay gets the same two numbers swapped, so a mix-up of the two parameters
        // shows up in the bases.
        const AiConductParams p = paramsOf({rangeParam("AIMeleeFireDelay", c.low, c.high), rangeParam("AIRangedFireDelay", c.high, c.low)});
        EXPECT_EQ(p.meleeFireDelayBase, c.base) << c.low << " " << c.high;
        EXPECT_EQ(p.meleeFireDelaySpread, c.spread) << c.low << " " << c.high;
        EXPECT_EQ(p.rangedFireDelayBase, static_cast<std::uint8_t>(c.high));
    }
    // A block shorter than two integers leaves the defaults.
    const AiConductParams shortRange = paramsOf({ts::levelParam("AIMeleeFireDelay", 2, 0, 2, {ts::Bytes(7, 1)})});
    EXPECT_EQ(shortRange.meleeFireDelayBase, 60);
    EXPECT_EQ(shortRange.meleeFireDelaySpread, 30);
}

TEST(AiConductParams, PatrolPathAndStartRequest) {
    // A reference parameter that names nothing counts as no path.
    const AiConductParams unset = paramsOf({ts::levelParam("AIPatrolPath", assets::kParamReference)});
    EXPECT_EQ(unset.hasPatrolPath, 0);
    EXPECT_EQ(aiStartRequest(unset), 0);
    const AiConductParams patrol = paramsOf({ts::levelReferenceParam("AIPatrolPath", "PatrolNode01")});
    // The path is stored as a hash of the name, and the level's upper-case letters match the
    // lower-case spelling.
    EXPECT_EQ(patrol.patrolPath, assets::nameHash("patrolnode01"));
    EXPECT_EQ(aiStartRequest(patrol), 14);
    // State 9 needs both switches; milling about without being friendly starts in state 0.
    EXPECT_EQ(aiStartRequest(paramsOf({ts::levelIntParam("AIFriendly", 1), ts::levelIntParam("AIMillAbout", 1)})), 9);
    EXPECT_EQ(aiStartRequest(paramsOf({ts::levelIntParam("AIMillAbout", 1)})), 0);
}

// A characters row of `width` bytes with the given bytes set.
ts::Bytes characterRow(std::size_t width, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    ts::Bytes row(width, 0);
    // The indices are not checked, so each must be below the row's width.
    for (const auto& [at, value] : bytes) row[at] = value;
    return row;
}

// A weapons table of `rows` 24-byte rows, row `at` holding `r` at bytes 22-23.
assets::Table weaponsWith(std::size_t rows, std::size_t at, std::uint16_t r) {
    std::vector<ts::Bytes> all(rows, ts::Bytes(24, 0));
    // The number is stored low byte first across bytes 22 and 23. As above, `at` must be a valid
    // row.
    all[at][22] = static_cast<std::uint8_t>(r);
    all[at][23] = static_cast<std::uint8_t>(r >> 8);
    return assets::parseTable(ts::writeRawRowTable(all));
}

TEST(AiConductParams, CombatFactsFromRawRows) {
    struct Case {
        const char* what;
        ts::Bytes row;
        assets::Table weapons;
        AiCombatFacts expect;
    };
    const std::uint8_t rangedFlag = 0x10, meleeFlag = 0x08;
    // Expected facts are melee, ranged, wind-up, extra. Melee needs its flag and a non-zero byte
    // 23. Ranged needs its flag and byte 24 naming a weapon row from 1 to 127 that exists. The
    // weapon's number r then picks a bit counted from byte 15: r 9 is byte 15 + 1, bit 1, and r 63
    // is byte 15 + 7 = 22, bit 7, which is also the extra fact. r 0 needs no bit, and r 64 is out
    // of range. A row of 24 bytes has no byte 24 and yields nothing.
    const Case cases[] = {
        {"24-byte row", characterRow(24, {{17, 0xFF}, {21, 0xFF}, {22, 0xFF}, {23, 1}}), weaponsWith(4, 1, 0), {}},
        {"melee with a weapon byte", characterRow(25, {{17, meleeFlag}, {23, 3}}), weaponsWith(4, 1, 0), {1, 0, 0, 0}},
        {"melee flag without weapon byte", characterRow(25, {{17, meleeFlag}}), weaponsWith(4, 1, 0), {}},
        {"wind-up and extra", characterRow(25, {{21, 0x40}, {22, 0x80}}), weaponsWith(4, 1, 0), {0, 0, 1, 1}},
        {"r 0", characterRow(25, {{17, rangedFlag}, {24, 1}}), weaponsWith(4, 1, 0), {0, 1, 0, 0}},
        {"no ranged flag", characterRow(25, {{24, 1}}), weaponsWith(4, 1, 0), {}},
        {"weapon index 0", characterRow(25, {{17, rangedFlag}, {24, 0}}), weaponsWith(4, 0, 0), {}},
        {"weapon index beyond the rows", characterRow(25, {{17, rangedFlag}, {24, 4}}), weaponsWith(4, 1, 0), {}},
        {"weapon index 200 (negative byte)", characterRow(25, {{17, rangedFlag}, {24, 200}}), weaponsWith(201, 200, 0), {}},
        {"r 9 with bit 1 of byte 16", characterRow(25, {{17, rangedFlag}, {24, 2}, {16, 0x02}}), weaponsWith(4, 2, 9), {0, 1, 0, 0}},
        {"r 9 without bit 1 of byte 16", characterRow(25, {{17, rangedFlag}, {24, 2}, {16, 0xFD}}), weaponsWith(4, 2, 9), {}},
        {"r 63 reads bit 7 of byte 22", characterRow(25, {{17, rangedFlag}, {24, 2}, {22, 0x80}}), weaponsWith(4, 2, 63), {0, 1, 0, 1}},
        {"r 64", characterRow(25, {{17, rangedFlag}, {24, 2}, {15, 0xFF}}), weaponsWith(4, 2, 64), {}},
        {"short weapon rows", characterRow(25, {{17, rangedFlag}, {24, 1}}),
         assets::parseTable(ts::writeRawRowTable(std::vector<ts::Bytes>(4, ts::Bytes(23, 0)))), {}},
        {"no weapons table", characterRow(25, {{17, rangedFlag}, {24, 1}}), assets::Table{}, {}},
    };
    for (const Case& c : cases) {
        // The row under test is row 1, behind a row filled with 0xEE. Reading the wrong row would
        // pick up set bits and fail.
        const assets::Table characters = assets::parseTable(ts::writeRawRowTable({ts::Bytes(c.row.size(), 0xEE), c.row}));
        const AiCombatFacts f = aiCombatFacts(characters, c.weapons, 1);
        EXPECT_EQ(f.melee, c.expect.melee) << c.what;
        EXPECT_EQ(f.ranged, c.expect.ranged) << c.what;
        EXPECT_EQ(f.windUp, c.expect.windUp) << c.what;
        EXPECT_EQ(f.extraFact, c.expect.extraFact) << c.what;
    }
    // An enum beyond the rows, or no characters table at all: nothing.
    const assets::Table characters = assets::parseTable(ts::writeRawRowTable({characterRow(25, {{17, meleeFlag}, {23, 1}})}));
    // The table has one row, so index 1 is past its end, while the same row at index 0 gives the
    // melee fact.
    EXPECT_EQ(aiCombatFacts(characters, weaponsWith(2, 1, 0), 1).melee, 0);
    EXPECT_EQ(aiCombatFacts(characters, weaponsWith(2, 1, 0), 0).melee, 1);
    EXPECT_EQ(aiCombatFacts({}, weaponsWith(2, 1, 0), 0).melee, 0);
}

TEST(AiConductParams, CombatBehaviourResolution) {
    struct Case {
        std::uint8_t read;
        bool melee, ranged;
        std::uint8_t expect;
    };
    // Behaviour 0 is settled by the facts: both keep 0, ranged alone gives 1, melee alone 2,
    // neither 3. Behaviour 1 without ranged and 2 without melee fall back to 3, while 3, 4 and 7
    // stay as read. A 9 with ranged ends as 1, the same as its low three bits would.
    const Case cases[] = {
        {0, false, false, 3}, {0, true, false, 2}, {0, false, true, 1}, {0, true, true, 0},
        {1, false, false, 3}, {1, true, false, 3}, {1, false, true, 1}, {2, true, true, 2},
        {2, false, true, 3}, {3, true, true, 3}, {4, false, false, 4}, {4, true, true, 4},
        {7, true, true, 7}, {9, false, true, 1},
    };
    for (const Case& c : cases) {
        AiConductParams p;
        p.combatBehaviour = c.read;
        const AiCombatFacts facts{static_cast<std::uint8_t>(c.melee), static_cast<std::uint8_t>(c.ranged), 1, 0};
        // The resolved behaviour is both returned and written into the record, and the wind-up
        // fact is copied along with it.
        EXPECT_EQ(applyAiCombatFacts(p, facts), c.expect) << int(c.read) << c.melee << c.ranged;
        EXPECT_EQ(p.combatBehaviour, c.expect);
        EXPECT_EQ(p.windUp, 1);
        // The plain function on three values must agree with the version that updates the record.
        EXPECT_EQ(aiCombatBehaviour(c.read, c.melee, c.ranged), c.expect);
    }
}

}  // namespace
