/*
 * Checks how a level's state is packed into records, written into its block of a save slot and
 * read back at the next start. Saved parameters go into record 0, followed by earlier saved
 * records merged with live ones, an end marker and trailing bytes. Story progress is worked out
 * separately and stored beside that data. The first tests compare exact bytes and limits, while
 * the round trips run packing, writing and reading in that order on one slot.
 */
#include "save/level_state.hpp"

#include "assets/path_name_hash.hpp"
#include "save/slot_progress.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/save_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace vorel::testsupport {
namespace {

constexpr std::uint16_t kSaved = 0x02;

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

// A lookup over fixed values by parameter name.
std::function<std::optional<float>(std::uint32_t)> lookupOf(std::map<std::string, float> values) {
    std::map<std::uint32_t, float> byHash;
    for (const auto& [name, value] : values) byHash[assets::nameHash(name)] = value;
    return [byHash](std::uint32_t hash) -> std::optional<float> {
        const auto it = byHash.find(hash);
        if (it == byHash.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LevelStateData, RecordsInTheirOrder) {
    // With nothing to save, the data is still four bytes: the end marker alone.
    EXPECT_EQ(save::levelStateData(levelWith({}), {}), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    save::LevelStateInput input;
    input.lookup = lookupOf({{"Door", 2.5f}, {"TASKS_COMPLETE", 1.0f}});
    input.savedRecords = {{7, {9, 9, 9, 9}}};
    // The 4-byte saved record 7 does not keep its old bytes: it takes the current TASKS_COMPLETE
    // value, although the level has no such parameter.
    EXPECT_EQ(save::levelStateData(levelWith({levelParam("Door", 0)}), input),
              levelStateRecords({{0, f32(2.5f)}, {7, f32(1.0f)}}));

    save::LevelStateInput merged;
    // Saved records keep their order. The first live record 12 replaces the saved 12 in place.
    // Live records left over follow at the end in their own order, so the second 12 is added as a
    // separate record and not merged. Record 5 has 3 bytes, so it is not taken for a task value.
    merged.savedRecords = {{12, {1, 2}}, {5, {1, 2, 3}}, {6, {4, 4, 4, 4}}};
    merged.liveRecords = {{13, {7}}, {12, {8, 8, 8}}, {12, {0}}};
    merged.trailingBytes = 2;
    // No lookup: the task value of a 4-byte saved record is 0.
    EXPECT_EQ(save::levelStateData(levelWith({}), merged),
              levelStateRecords({{12, {8, 8, 8}}, {5, {1, 2, 3}}, {6, {0, 0, 0, 0}}, {13, {7}}, {12, {0}}}, 2));
}

TEST(LevelStateData, ValuesByType) {
    // The saved values are joined in parameter order inside record 0, with no names or types
    // between them. Text stops at its first zero byte and is stored with a terminator, so "ab\0cd"
    // becomes "ab" and an empty text a single 0. Type 2 is padded or cut to exactly 12 bytes. Type
    // 4 adds nothing even when flagged as saved, and neither does a parameter without the flag.
    const assets::Level level = levelWith({
        levelParam("F", 0, std::bit_cast<std::uint32_t>(0.25f)),
        levelParam("I", 7, 0xFFFFFFFFu),
        levelParam("T", 1, 0, kSaved, {textBytes(std::string("ab\0cd", 5))}),
        levelParam("Empty", 1),
        levelParam("V", 2, 0, kSaved, {Bytes{1, 2, 3}}),
        levelParam("Long", 2, 0, kSaved, {Bytes(20, 5)}),
        levelParam("R", 4, 1, kSaved, {Bytes(8, 1)}),
        levelParam("Unsaved", 0, 0, 0),
    });
    // Without a lookup the parameters give their own values: 0xFFFFFFFF read unsigned is
    // 4294967296 as a float, which clamps to the largest integer.
    Bytes expected = f32(0.25f);
    putU32(expected, 0x7FFFFFFF);
    putText(expected, "ab");
    putU8(expected, 0);
    putBytes(expected, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    putBytes(expected, Bytes(12, 5));
    EXPECT_EQ(save::levelStateData(level, {}), levelStateRecords({{0, expected}}));

    struct Case {
        float live;
        std::uint32_t stored;
    };
    // Live floats are cut towards zero, so -3.7 becomes -3, and NaN becomes 0. Values outside the
    // 32-bit range go to the nearest end, since converting them directly is undefined in C++.
    // 2147483520 is the largest float below 2^31 and must pass unchanged.
    const Case cases[] = {
        {-3.7f, 0xFFFFFFFDu},
        {5.9f, 5},
        {std::nanf(""), 0},
        {2147483648.0f, 0x7FFFFFFFu},
        {3e9f, 0x7FFFFFFFu},
        {-2147483648.0f, 0x80000000u},
        {-1e30f, 0x80000000u},
        {2147483520.0f, 2147483520u},
    };
    for (const Case& c : cases) {
        save::LevelStateInput input;
        input.lookup = lookupOf({{"N", c.live}});
        Bytes value;
        putU32(value, c.stored);
        EXPECT_EQ(save::levelStateData(levelWith({levelParam("N", 7)}), input), levelStateRecords({{0, value}})) << c.live;
        // Story progress has to convert exactly as a stored integer does, so both are held to the
        // same cases.
        EXPECT_EQ(save::storyProgressOf(levelWith({levelParam("StoryProgress", 5)}), [&] {
                      save::LevelStateInput story;
                      story.lookup = lookupOf({{"StoryProgress", c.live}});
                      return story;
                  }()),
                  static_cast<std::int32_t>(c.stored))
            << c.live;
    }
}

TEST(LevelStateData, RefusesWhatDoesNotFit) {
    save::LevelStateInput fits;
    fits.trailingBytes = 2044;  // with the end marker exactly 2048
    EXPECT_EQ(save::levelStateData(levelWith({}), fits)->size(), 2048u);

    struct Case {
        const char* name;
        assets::Level level;
        save::LevelStateInput input;
    };
    save::LevelStateInput oneOver;
    oneOver.trailingBytes = 2045;
    save::LevelStateInput wild;
    // A size this large has to be refused before anything is allocated, and the sum must not be
    // narrowed on the way.
    wild.trailingBytes = std::uint64_t{1} << 62;
    save::LevelStateInput bigLive;
    bigLive.liveRecords = {{3, Bytes(256, 1)}};
    save::LevelStateInput bigSaved;
    bigSaved.savedRecords = {{3, Bytes(256, 1)}};
    save::LevelStateInput bigReplacement;
    bigReplacement.savedRecords = {{3, {1}}};
    // The saved record is small, so the limit has to be applied to the live data that replaces it.
    bigReplacement.liveRecords = {{3, Bytes(300, 1)}};
    save::LevelStateInput manyRecords;
    // Each record fits by itself and the data adds up to 2000 bytes; it is the record headers and
    // the end marker that push the sum past 2048.
    for (std::uint32_t id = 1; id <= 10; ++id) manyRecords.liveRecords.push_back({id, Bytes(200, 2)});
    const Case cases[] = {
        {"2049 bytes", levelWith({}), oneOver},
        {"2^62 trailing bytes", levelWith({}), wild},
        {"live record of 256 bytes", levelWith({}), bigLive},
        {"saved record of 256 bytes", levelWith({}), bigSaved},
        {"replacement of 300 bytes", levelWith({}), bigReplacement},
        {"variables of 256 bytes", levelWith({levelParam("T", 1, 0, kSaved, {Bytes(255, 'a')})}), {}},
        {"ten records of 200 bytes", levelWith({}), manyRecords},
    };
    for (const Case& c : cases) EXPECT_FALSE(save::levelStateData(c.level, c.input)) << c.name;

    save::LevelStateInput largest;
    largest.liveRecords = {{3, Bytes(255, 1)}};
    // Both sit exactly at the limit of 255 bytes: 254 letters plus the terminator, and a live
    // record of 255.
    EXPECT_TRUE(save::levelStateData(levelWith({levelParam("T", 1, 0, kSaved, {Bytes(254, 'a')})}), largest));
}

TEST(LevelStateData, StoryProgress) {
    EXPECT_FALSE(save::storyProgressOf(levelWith({levelParam("Other", 0)}), {}));
    EXPECT_EQ(save::storyProgressOf(levelWith({levelParam("StoryProgress", 0, std::bit_cast<std::uint32_t>(7.9f))}), {}), 7);
    // The first parameter with the name decides. A text gives 0, and the search does not go on to
    // the integer 4 behind it.
    EXPECT_EQ(save::storyProgressOf(levelWith({levelParam("StoryProgress", 1), levelParam("StoryProgress", 7, 4)}), {}), 0);
    EXPECT_EQ(save::storyProgressOf(levelWith({levelParam("StoryProgress", 7, 4, 0)}), {}), 4);  // saved flag not needed
}

TEST(WriteLevelState, FillsTheBlockAndNothingElse) {
    // A non-zero fill shows up stray writes: a byte changed outside the block's fields no longer
    // matches the expected slot.
    Bytes slot(kSaveSlotBytes, 0x66);
    const std::size_t block = levelBlockStart(5);
    const Bytes longData(300, 0x11);
    ASSERT_TRUE(save::writeLevelState(slot, 5, longData, -2));
    const Bytes shortData = {1, 2, 3};
    // The shorter second write has to clear what the 300-byte one left behind, and no story value
    // means that the stored one stays.
    ASSERT_TRUE(save::writeLevelState(slot, 5, shortData, std::nullopt));

    Bytes expected(kSaveSlotBytes, 0x66);
    // Within a block, the data length is at 26, the story at 28, a byte set to 1 at 30, and 2048
    // bytes of data start at 31.
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(block + 31),
              expected.begin() + static_cast<std::ptrdiff_t>(block + 31 + 2048), 0);
    std::copy(shortData.begin(), shortData.end(), expected.begin() + static_cast<std::ptrdiff_t>(block + 31));
    setU16(expected, block + 26, 3);
    setU16(expected, block + 28, 0xFFFE);  // the first write's story stays
    expected[block + 30] = 1;
    EXPECT_EQ(slot, expected);

    // The story field has 16 bits, so 0x12345 is stored as 0x2345, low byte first.
    ASSERT_TRUE(save::writeLevelState(slot, 1, shortData, 0x12345));
    EXPECT_EQ(slot[18728 + 28], 0x45);
    EXPECT_EQ(slot[18728 + 29], 0x23);

    // Levels 1 to 8 are accepted. Refusals must leave the slot as it was, so the checks have to
    // come before the first write.
    const Bytes before = slot;
    EXPECT_FALSE(save::writeLevelState(slot, 0, shortData, 1));
    EXPECT_FALSE(save::writeLevelState(slot, 9, shortData, 1));
    EXPECT_FALSE(save::writeLevelState(slot, 5, Bytes(2049, 1), 1));
    EXPECT_EQ(slot, before);
    // This slot ends exactly where the data area of level 8 does (31 + 2048 = 2079) and is still
    // refused, so room for the data alone is not enough.
    Bytes cut(levelBlockStart(8) + 2079, 0);
    EXPECT_FALSE(save::writeLevelState(cut, 8, shortData, 1));
    EXPECT_TRUE(save::writeLevelState(slot, 8, Bytes(2048, 1), 1));
}

// What the save component does on a save request, then what the next start of the level reads.
save::SlotStart saveAndRestart(const assets::Level& level, const save::LevelStateInput& input, std::uint32_t number) {
    Bytes slot(kSaveSlotBytes, 0);
    slot[7] = 0x04;
    const std::optional<Bytes> data = save::levelStateData(level, input);
    EXPECT_TRUE(data);
    EXPECT_TRUE(save::writeLevelState(slot, number, *data, save::storyProgressOf(level, input)));
    return save::slotStart({slot.data(), slot.size()}, level, number, 0);
}

TEST(LevelStateRoundTrip, ALevelWithoutSavedParametersStartsAgain) {
    // Neither level produces a record 0: the first has no parameters, and the second has one
    // without the saved flag and one of type 4, which stores nothing. Reading must not mistake the
    // first object record for saved variables.
    const assets::Level levels[] = {
        levelWith({}),
        levelWith({levelParam("StoryProgress", 7, 3, 0), levelParam("Ref", 4, 0, kSaved)}),
    };
    for (const assets::Level& level : levels) {
        save::LevelStateInput input;
        input.lookup = lookupOf({{"TASKS_COMPLETE", 3.0f}});
        input.savedRecords = {{21, {0, 0, 0, 0}}, {22, {5}}};
        input.trailingBytes = 3;
        const save::SlotStart start = saveAndRestart(level, input, 6);
        EXPECT_TRUE(start.hasState);
        // The one variable comes from record 21: its four bytes were replaced by the task value
        // 3.0 on saving, and reading reports that as TASKS_COMPLETE. The record is still listed
        // among the object records too.
        ASSERT_EQ(start.variables.size(), 1u);
        EXPECT_EQ(start.variables[0].nameHash, assets::nameHash("TASKS_COMPLETE"));
        EXPECT_EQ(start.variables[0].value, 3.0f);
        ASSERT_EQ(start.objectRecords.size(), 2u);
        EXPECT_EQ(start.objectRecords[1].data, Bytes{5});
        EXPECT_EQ(start.trailingBytes, 3u);

        // And with nothing at all to save.
        EXPECT_TRUE(saveAndRestart(level, {}, 2).hasState);
    }
}

TEST(LevelStateRoundTrip, SavedVariablesComeBack) {
    const assets::Level level = levelWith({
        levelParam("StoryProgress", 7, 0),
        levelParam("Speed", 0),
        levelParam("Name", 1, 0, kSaved, {textBytes("rooftop")}),
        levelParam("Spot", 2, 0, kSaved, {Bytes(12, 3)}),
        levelParam("Count", 5),
    });
    save::LevelStateInput input;
    input.lookup = lookupOf({{"StoryProgress", 4.0f}, {"Speed", -1.25f}, {"Count", 17.0f}});
    input.liveRecords = {{40, {1, 2, 3}}};
    const save::SlotStart start = saveAndRestart(level, input, 1);
    EXPECT_EQ(start.storyProgress, 4);
    // Five parameters are saved, but the text and the 12-byte value are not reported as variables.
    // They still have to be stepped over by their exact width, or Count, which follows them, would
    // be read from the wrong place.
    ASSERT_EQ(start.variables.size(), 3u);
    const float expected[] = {4.0f, -1.25f, 17.0f};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(start.variables[i].value, expected[i]) << i;
    ASSERT_EQ(start.objectRecords.size(), 1u);
    EXPECT_EQ(start.objectRecords[0].id, 40u);
}

}  // namespace
}  // namespace vorel::testsupport
