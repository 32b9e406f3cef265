/*
 * Writes small save files and checks the summary made for each slot, or the message of the
 * failure. The save supplies the use flag, play time, completion and level; the archive's levels
 * table turns the level into a location key, and the language number decides the decimal sign. An
 * unused slot or a level without a location gives empty values, while an unreadable save or an
 * absent table is an error.
 */
#include "frontend/slot_summaries.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace vorel::frontend {
namespace {

using testing::FrontData;
using testsupport::errorText;
using testsupport::kFixtureLocationKey;
using testsupport::saveSlot;
using testsupport::SaveFileSpec;
using testsupport::TempDir;

// The file name is fixed, so a second call with the same directory replaces the first file. Each
// level case below has a directory of its own.
std::string saveFile(const TempDir& dir, const testsupport::Bytes& slot0, const testsupport::Bytes& slot1) {
    SaveFileSpec spec;
    spec.slots = {slot0, slot1};
    return dir.write("savegame.dat", testsupport::writeSaveFile(spec));
}

TEST(SlotSummaries, OnlyUsedSlotsAreSummarised) {
    TempDir dir;
    FrontData data;
    // 453 tenths of a percent, level byte 0 (level 1), 1 h 2 min 3 s of play.
    const std::string path = saveFile(dir, saveSlot(false, 900, 200, 2), saveSlot(true, 3723 * 30, 453, 0));
    const std::vector<SlotSummary> english = slotSummariesFromSave(path, data.archive(), 1);
    ASSERT_EQ(english.size(), 2u);
    // Slot 0 also carries a time, a completion and a level, so the empty results show that the use
    // flag decides.
    EXPECT_FALSE(english[0].inUse);
    EXPECT_EQ(english[0].playTime, "");
    EXPECT_EQ(english[0].percent, "");
    EXPECT_EQ(english[0].locationKey, 0u);
    EXPECT_TRUE(english[1].inUse);
    // Play time is stored in thirtieths of a second: 3723 s = 3600 + 120 + 3.
    EXPECT_EQ(english[1].playTime, "1:02:03");
    EXPECT_EQ(english[1].percent, "45.3%");
    EXPECT_EQ(english[1].locationKey, kFixtureLocationKey);

    // Language 1 writes a point; each of these writes a comma, 0 and 9 included.
    for (int language : {4, 2, 9, 0}) {
        EXPECT_EQ(slotSummariesFromSave(path, data.archive(), language)[1].percent, "45,3%") << language;
    }
}

TEST(SlotSummaries, LevelsWithoutALocationGiveKeyZero) {
    // Level 1 has a key; level 2 an empty cell; 9 lies beyond the table; -3 is negative.
    const std::pair<std::int8_t, std::uint32_t> cases[] = {{1, kFixtureLocationKey}, {0, kFixtureLocationKey},
                                                           {2, 0}, {9, 0}, {-3, 0}};
    FrontData data;
    for (const auto& [level, key] : cases) {
        TempDir dir;
        const std::string path = saveFile(dir, saveSlot(true, 10, 1000, level), saveSlot(false, 0, 0, 0));
        const std::vector<SlotSummary> summaries = slotSummariesFromSave(path, data.archive(), 1);
        EXPECT_TRUE(summaries[0].inUse) << int(level);
        EXPECT_EQ(summaries[0].locationKey, key) << int(level);
        // 1000 tenths are written without a decimal. Ten thirtieths are less than a second, and a
        // time under an hour has no hours field.
        EXPECT_EQ(summaries[0].percent, "100%");
        EXPECT_EQ(summaries[0].playTime, "00:00");
    }
}

TEST(SlotSummaries, MissingOrBrokenFilesFail) {
    TempDir dir;
    FrontData data;
    const std::string missing = (dir.path() / "none.dat").string();
    EXPECT_EQ(errorText([&] { slotSummariesFromSave(missing, data.archive(), 1); }), "save file not found: " + missing);

    SaveFileSpec bad;
    bad.checksum = 0x12345678;
    const std::string broken = dir.write("broken.dat", testsupport::writeSaveFile(bad));
    EXPECT_EQ(errorText([&] { slotSummariesFromSave(broken, data.archive(), 1); }), "not a valid save file: " + broken);
    // A file that is too short gives the same message as a wrong checksum; only a missing file has
    // its own.
    const std::string shortFile = dir.write("short.dat", testsupport::Bytes(100, 0));
    EXPECT_EQ(errorText([&] { slotSummariesFromSave(shortFile, data.archive(), 1); }),
              "not a valid save file: " + shortFile);

    // This save is valid, so the failure comes from the archive alone. A level beyond the table
    // gives key 0, but the lack of the whole table stops the call.
    const std::string good = saveFile(dir, saveSlot(true, 1, 1, 1), saveSlot(true, 1, 1, 1));
    FrontData noTable(testsupport::frontEndFixture().without("tables/tableslevels.bxls"));
    EXPECT_EQ(errorText([&] { slotSummariesFromSave(good, noTable.archive(), 1); }),
              "TablesLevels missing in the archive");
}

}  // namespace
}  // namespace vorel::frontend
