/*
 * Checks how a save slot is turned into what a level needs at its start: whether the slot is in
 * use, which level and scene to continue in, and the saved state of that level. levelState finds
 * the state inside a level block, objectRecords walks its records, and levelVariables decodes the
 * id-0 record against the level's parameter list. slotStart joins those steps and throws where the
 * readers alone return nothing. Slots and states are built as raw bytes, so the tests also fix the
 * layout, and several cases end a view one byte before a needed field.
 */
#include "save/slot_progress.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/table.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/save_writer.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace vorel::testsupport {
namespace {

assets::Level levelWith(std::vector<assets::LevelParam> params) {
    assets::Level level;
    level.params = std::move(params);
    return level;
}

Bytes f32(float value) {
    Bytes out;
    putF32(out, value);
    return out;
}

Bytes u32(std::uint32_t value) {
    Bytes out;
    putU32(out, value);
    return out;
}

save::LevelStateView stateOf(const Bytes& records) { return {records.data(), records.size(), 0}; }

save::SlotView viewOf(const Bytes& slot) { return {slot.data(), slot.size()}; }

TEST(SlotProgress, InUseCurrentLevelAndUnlockBits) {
    Bytes slot(kSaveSlotBytes, 0);
    slot[6] = 5;
    slot[7] = 0x04;
    setSlotBit(slot, 20960, 2 * 8);
    setSlotBit(slot, 20960, 2 * 0 + 1);
    slot[14567] = 40;  // level 8 collected

    EXPECT_TRUE(save::slotInUse(viewOf(slot)));
    EXPECT_FALSE(save::slotInUse({slot.data(), 7}));
    EXPECT_FALSE(save::slotInUse({nullptr, 21040}));
    Bytes other = slot;
    // 0xFB has every bit except 0x04, so other flags being set must not count as in use.
    other[7] = 0xFB;
    EXPECT_FALSE(save::slotInUse(viewOf(other)));

    EXPECT_EQ(save::slotCurrentLevel(viewOf(slot)), 5);
    EXPECT_EQ(save::slotCurrentLevel({slot.data(), 7}), 5);
    EXPECT_FALSE(save::slotCurrentLevel({slot.data(), 6}));
    EXPECT_FALSE(save::slotCurrentLevel({nullptr, 21040}));

    // Each level has two bits from byte 20960 on, starting at bit 2 * level. Level 8 uses bits 16
    // and 17 in byte 20962, which the 20962-byte view misses. Level 0 has a pair too, though it
    // has no level block.
    EXPECT_EQ(save::levelUnlockBit(viewOf(slot), 8, 0), true);
    EXPECT_EQ(save::levelUnlockBit(viewOf(slot), 8, 1), false);
    EXPECT_EQ(save::levelUnlockBit(viewOf(slot), 0, 1), true);
    EXPECT_FALSE(save::levelUnlockBit(viewOf(slot), 9, 0));
    EXPECT_FALSE(save::levelUnlockBit(viewOf(slot), 2, 2));
    EXPECT_FALSE(save::levelUnlockBit({slot.data(), 20962}, 8, 0));
    EXPECT_FALSE(save::levelUnlockBit({nullptr, 21040}, 0, 0));

    EXPECT_EQ(save::gameComplete(viewOf(slot), 40), true);
    EXPECT_EQ(save::gameComplete(viewOf(slot), 41), false);
    EXPECT_FALSE(save::gameComplete({slot.data(), 14567}, 0));
}

class LevelsTable : public ::testing::Test {
protected:
    const SaveTables tables = sampleSaveTables();
    const assets::Table levels = assets::parseTable(tables.levelsTable());
};

TEST_F(LevelsTable, ScenesAndLevelNumbers) {
    EXPECT_EQ(save::levelIdForScene(levels, "Downtown"), 2u);
    EXPECT_EQ(save::levelIdForScene(levels, "dOWNTOWN"), 2u);
    EXPECT_EQ(save::levelIdForScene(levels, "finale"), 8u);
    EXPECT_EQ(save::levelIdForScene(levels, "precinct"), 1u);
    EXPECT_FALSE(save::levelIdForScene(levels, "hub"));  // row 0 is not a level
    EXPECT_FALSE(save::levelIdForScene(levels, "nowhere"));

    EXPECT_EQ(save::sceneNameOfLevel(levels, 2), "Downtown");
    EXPECT_EQ(save::sceneNameOfLevel(levels, 8), "Finale");
    EXPECT_EQ(save::sceneNameOfLevel(levels, 0), "");
    EXPECT_EQ(save::sceneNameOfLevel(levels, 9), "");

    EXPECT_EQ(save::levelPathOfScene("Downtown"), "levels/levels/downtown/downtown_main.blvl");

    // Tables too small to hold the scene column answer nothing.
    TableSheetSpec narrow = levelsSheet(tables.levels);
    narrow.types.resize(21);
    for (auto& row : narrow.rows) row.resize(21, TableCell(0));
    const assets::Table smallTables[] = {
        assets::Table{},
        assets::parseTable(writeTable({narrow})),
        assets::parseTable(writeTable({levelsSheet({tables.levels.begin(), tables.levels.begin() + 8})})),
    };
    for (const assets::Table& small : smallTables) {
        // Looking up a scene needs the whole table: even the one that lacks just row 8 is refused,
        // although Downtown is in row 2. sceneNameOfLevel asks only for its own row, so Tower in
        // row 7 is still found there.
        EXPECT_FALSE(save::levelIdForScene(small, "Downtown"));
    }
    EXPECT_EQ(save::sceneNameOfLevel(smallTables[0], 2), "");
    EXPECT_EQ(save::sceneNameOfLevel(smallTables[1], 2), "");
    EXPECT_EQ(save::sceneNameOfLevel(smallTables[2], 8), "");  // row 8 is missing
    EXPECT_EQ(save::sceneNameOfLevel(smallTables[2], 7), "Tower");
}

TEST_F(LevelsTable, ContinuePoint) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t current;
        std::uint32_t level;
        std::string scene;
        std::string error;
    };
    // A stored level of 0 continues at level 2. The flag byte is judged by bit 0x04, so 0x05 and
    // 0xFF are in use as well.
    const Case cases[] = {
        {0x04, 0, 2, "Downtown", ""},
        {0x05, 1, 1, "Precinct", ""},
        {0xFF, 8, 8, "Finale", ""},
        {0x04, 9, 0, "", "the slot's current level 9 has no scene in TablesLevels (levels 1 to 8 are known)"},
        {0x00, 3, 0, "", "the save slot is empty, there is nothing to continue"},
    };
    for (const Case& c : cases) {
        Bytes slot(kSaveSlotBytes, 0);
        slot[6] = c.current;
        slot[7] = c.flags;
        // errorText gives an empty string when nothing is thrown. For the two error rows the call
        // throws before the expectations inside the lambda, so their level and scene are not
        // compared.
        EXPECT_EQ(errorText([&] {
                      const save::ContinuePoint point = save::continueStart(viewOf(slot), levels);
                      EXPECT_EQ(point.level, c.level);
                      EXPECT_EQ(point.scene, c.scene);
                      EXPECT_EQ(point.levelPath, save::levelPathOfScene(c.scene));
                  }),
                  c.error)
            << int{c.current};
    }
    const Bytes tiny = {0, 0, 0, 0, 0, 0, 2, 4};
    EXPECT_EQ(save::continueStart(viewOf(tiny), levels).scene, "Downtown");
}

TEST(LevelState, FoundOnlyInAWholePresentBlock) {
    Bytes slot(kSaveSlotBytes, 0);
    const Bytes records = levelStateRecords({{5, {1, 2}}});
    putLevelBlock(slot, 4, records, -300);
    const std::optional<save::LevelStateView> state = save::levelState(viewOf(slot), 4);
    ASSERT_TRUE(state);
    // The state starts 31 bytes into the block, after the length at 26 and the present byte at 30.
    EXPECT_EQ(state->data, slot.data() + levelBlockStart(4) + 31);
    EXPECT_EQ(state->size, records.size());
    EXPECT_EQ(state->storyProgress, -300);

    // The last argument is the present byte; 7 is accepted, so the reader must test it for being
    // non-zero and not for being 1.
    putLevelBlock(slot, 1, records, 0, 7);
    EXPECT_TRUE(save::levelState(viewOf(slot), 1));

    Bytes absent = slot;
    absent[levelBlockStart(4) + 30] = 0;
    Bytes tooLong = slot;
    // A state of 2048 bytes ends at 31 + 2048 = 2079, where the block's last byte, the collected
    // count, sits. A longer one would run into it.
    setU16(tooLong, levelBlockStart(4) + 26, 2049);
    struct Case {
        const char* name;
        save::SlotView view;
        std::uint32_t level;
    };
    const Case cases[] = {
        {"present byte 0", viewOf(absent), 4},
        {"length 2049", viewOf(tooLong), 4},
        {"block cut off", {slot.data(), levelBlockStart(4) + 2079}, 4},
        {"level 0", viewOf(slot), 0},
        {"level 9", viewOf(slot), 9},
        {"null data", {nullptr, 21040}, 4},
    };
    for (const Case& c : cases) EXPECT_FALSE(save::levelState(c.view, c.level)) << c.name;
    // The whole 2080-byte block has to be in the view, even though this state uses just 14 bytes
    // of it.
    EXPECT_TRUE(save::levelState({slot.data(), levelBlockStart(4) + 2080}, 4));
}

TEST(LevelState, ObjectRecordsWalk) {
    // A record is a 32-bit id, a 32-bit size and the data, and the id 0xFFFFFFFF ends the list.
    // Record 0 holds the level variables and is left out of the result; the 5 bytes after the end
    // mark are reported as a count.
    const Bytes valid = levelStateRecords({{0, {9, 9, 9, 9}}, {7, {1, 2, 3}}, {8, {}}}, 5);
    const std::optional<save::ObjectRecords> records = save::objectRecords(stateOf(valid));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->records.size(), 2u);
    EXPECT_EQ(records->records[0].id, 7u);
    EXPECT_EQ(records->records[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(records->records[1].id, 8u);
    EXPECT_TRUE(records->records[1].data.empty());
    EXPECT_EQ(records->trailingBytes, 5u);
    EXPECT_TRUE(save::objectRecords(stateOf(u32(0xFFFFFFFF))));

    Bytes sizePastEnd = levelStateRecords({{7, {1, 2, 3}}});
    sizePastEnd[4] = 200;
    const Bytes malformed[] = {
        Bytes{},
        Bytes{0xFF, 0xFF, 0xFF},
        levelStateRecords({{7, {1, 2}}}, 0, false),   // no end marker
        Bytes{7, 0, 0, 0, 2, 0},                       // header cut off
        Bytes{7, 0, 0, 0, 4, 0, 0, 0, 1, 2},           // data cut off
        Bytes{7, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF},  // next id cut off
        sizePastEnd,
    };
    for (const Bytes& state : malformed) EXPECT_FALSE(save::objectRecords(stateOf(state))) << state.size();
    EXPECT_FALSE(save::objectRecords({nullptr, 8, 0}));
}

TEST(LevelState, SavedVariablesFollowTheParameters) {
    const assets::Level level = levelWith({
        levelParam("Speed", 0),
        levelParam("NotSaved", 0, 0, 0),
        levelParam("Count", 7),
        levelParam("Label", 1),
        levelParam("Spot", 2),
        levelParam("Gone", 4),
        levelParam("Big", 5),
    });
    // Values are packed in parameter order with no gaps. Unsaved and type 4 parameters take no
    // bytes; text and the 12-byte type 2 are stepped over without giving a variable, so the record
    // is 4 + 4 + 4 + 12 + 4 = 28 bytes.
    Bytes data = f32(1.5f);
    putU32(data, 42);
    putText(data, "abc");
    data.insert(data.end(), 12, 0x11);
    putU32(data, 0x80000001u);
    const Bytes records = levelStateRecords({{3, {1}}, {0, data}, {4, {}}});
    const std::optional<std::vector<save::SavedVariable>> variables = save::levelVariables(level, stateOf(records));
    ASSERT_TRUE(variables);
    ASSERT_EQ(variables->size(), 3u);
    EXPECT_EQ((*variables)[0].nameHash, assets::nameHash("Speed"));
    EXPECT_EQ((*variables)[0].value, 1.5f);
    EXPECT_EQ((*variables)[1].nameHash, assets::nameHash("Count"));
    EXPECT_EQ((*variables)[1].value, 42.0f);
    EXPECT_EQ((*variables)[2].value, static_cast<float>(0x80000001u));  // unsigned, not negative

    struct Case {
        const char* name;
        Bytes records;
    };
    // The text here is also the last thing in the record, so the search for its terminator has to
    // stop at the record's end.
    Bytes unterminated = f32(1.5f);
    putU32(unterminated, 42);
    putText(unterminated, "abc", false);
    Bytes extra = data;
    extra.push_back(0);
    const Case mismatches[] = {
        {"a byte too many", levelStateRecords({{0, extra}})},
        {"a byte too few", levelStateRecords({{0, Bytes(data.begin(), data.end() - 1)}})},
        {"text without terminator", levelStateRecords({{0, unterminated}})},
        {"no id-0 record", levelStateRecords({{7, data}})},
        {"records break off", levelStateRecords({{7, {1, 2}}}, 0, false)},
        {"short state", Bytes{0, 0, 0}},
    };
    for (const Case& c : mismatches) EXPECT_FALSE(save::levelVariables(level, stateOf(c.records))) << c.name;
}

TEST(LevelState, LevelsWhoseSavedParametersTakeNoBytes) {
    // The state writer leaves the id-0 record out for these levels; reading must accept that.
    const assets::Level levels[] = {
        levelWith({}),
        levelWith({levelParam("Flag", 0, 0, 0)}),  // not saved
        levelWith({levelParam("Ref", 4), levelParam("Pair", 8)}),
    };
    // With nothing to decode, a missing and an empty id-0 record both give an empty list, but a
    // record with a byte in it still mismatches. The level with one saved float, checked last,
    // needs the record.
    for (const assets::Level& level : levels) {
        const std::optional<std::vector<save::SavedVariable>> none = save::levelVariables(level, stateOf(u32(0xFFFFFFFF)));
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
        EXPECT_TRUE(save::levelVariables(level, stateOf(levelStateRecords({{7, {1}}}, 3))));
        EXPECT_TRUE(save::levelVariables(level, stateOf(levelStateRecords({{0, {}}}))));
        EXPECT_FALSE(save::levelVariables(level, stateOf(levelStateRecords({{0, {1}}}))));
    }
    EXPECT_FALSE(save::levelVariables(levelWith({levelParam("Speed", 0)}), stateOf(u32(0xFFFFFFFF))));
}

class SlotStart : public ::testing::Test {
protected:
    void SetUp() override {
        slot.assign(kSaveSlotBytes, 0);
        slot[6] = 3;
        slot[7] = 0x04;
        // Sets the first bit of the pair for levels 2, 3 and 8; slotStart turns these into a mask
        // with one bit per level.
        for (const std::size_t l : {2u, 3u, 8u}) setSlotBit(slot, 20960, 2 * l);
        slot[14567] = 50;
    }

    Bytes slot;
    const assets::Level level = levelWith({levelParam("Door", 0)});
};

TEST_F(SlotStart, ReadsTheSavedStateOfTheLevel) {
    Bytes state = levelStateRecords({{0, f32(2.5f)}, {7, f32(1.0f)}}, 3);
    ASSERT_EQ(state.size(), 31u);
    putLevelBlock(slot, 3, state, 12);
    const save::SlotStart start = save::slotStart(viewOf(slot), level, 3, 50);
    EXPECT_EQ(start.level, 3u);
    EXPECT_TRUE(start.hasState);
    EXPECT_EQ(start.storyProgress, 12);
    EXPECT_EQ(start.unlockedLevels, (1u << 2) | (1u << 3) | (1u << 8));
    EXPECT_TRUE(start.finalLevelComplete);
    // The level declares one parameter, and slotStart adds TASKS_COMPLETE behind it. The next test
    // shows that nothing is added when there is no state.
    ASSERT_EQ(start.variables.size(), 2u);
    EXPECT_EQ(start.variables[0].nameHash, assets::nameHash("Door"));
    EXPECT_EQ(start.variables[0].value, 2.5f);
    EXPECT_EQ(start.variables[1].nameHash, assets::nameHash("TASKS_COMPLETE"));
    EXPECT_EQ(start.variables[1].value, 1.0f);
    ASSERT_EQ(start.objectRecords.size(), 1u);
    EXPECT_EQ(start.objectRecords[0].id, 7u);
    EXPECT_EQ(start.trailingBytes, 3u);
    EXPECT_EQ(start.currentLevel, 3);
    EXPECT_EQ(start.slotBytes, slot);

    EXPECT_FALSE(save::slotStart(viewOf(slot), level, 3, 51).finalLevelComplete);
}

TEST_F(SlotStart, WithoutSavedState) {
    // The trailing 0 is the present byte, so the valid records and the progress of 12 written here
    // must be ignored.
    putLevelBlock(slot, 3, levelStateRecords({{0, f32(2.5f)}}), 12, 0);
    const save::SlotStart start = save::slotStart(viewOf(slot), level, 3, 50);
    EXPECT_FALSE(start.hasState);
    EXPECT_EQ(start.storyProgress, 0);
    EXPECT_TRUE(start.variables.empty());
    EXPECT_TRUE(start.objectRecords.empty());
    // A scene without a level number has no block to read.
    EXPECT_FALSE(save::slotStart(viewOf(slot), level, 0, 50).hasState);
}

TEST_F(SlotStart, Refusals) {
    Bytes noVariables = slot;
    // Door needs four bytes from an id-0 record, so a state with another record alone cannot
    // satisfy it.
    putLevelBlock(noVariables, 3, levelStateRecords({{7, f32(1.0f)}}, 3));
    Bytes pastLength = slot;
    Bytes broken = levelStateRecords({{0, f32(2.5f)}, {7, f32(1.0f)}});
    // Record 0 takes 12 bytes and the size of the next follows its 4-byte id, so index 16 is its
    // low byte. 60 exceeds the 28 bytes of the state.
    broken[12 + 4] = 60;  // the size of record 7 runs past the state
    putLevelBlock(pastLength, 3, broken);
    struct Case {
        const char* name;
        save::SlotView view;
        std::string error;
    };
    const Case cases[] = {
        {"no id-0 record", viewOf(noVariables), "the saved state of the level does not match its parameter table"},
        {"record past the length", viewOf(pastLength), "the object records of the saved state are malformed"},
        {"20000 bytes", {slot.data(), 20000}, "slot is too short for the level unlock bits"},
        {"null data", {nullptr, 21040}, "slot is too short for the level unlock bits"},
    };
    // 20000 bytes still hold the whole block of level 3, which ends at 4168, but not the unlock
    // bits from 20960 on, so a short slot is refused even where its state could be read.
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { save::slotStart(c.view, level, 3, 0); }), c.error) << c.name;
    }
}

}  // namespace
}  // namespace vorel::testsupport
