/*
 * Exercises the path from a live slot buffer to the save file: the texts and small fields shown
 * for a slot, commitSlot, and SaveRequestWriter on top of both. A request stamps the summary into
 * the caller's slot, commits that slot to an image and writes the file; storeOptions replaces the
 * options block alone. Caller buffers may change even when no file is written, whereas the
 * writer's image and store count move on after a successful write. The Writer fixture supplies a
 * sealed base image, an in-use slot and an options block that differs from the base.
 */
#include "save/save_writer.hpp"

#include "assets/table.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

namespace vorel::testsupport {
namespace {

save::SlotView viewOf(const Bytes& slot) { return {slot.data(), slot.size()}; }

std::uint64_t readU64(const Bytes& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

std::uint32_t readLe32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// An independent check with zlib. The length comes first so that the reads behind it stay inside
// the buffer; the size and version fields are not looked at.
bool fileValid(const Bytes& file) {
    return file.size() == 42644 && std::string(file.begin() + 8, file.begin() + 24) == "KOLV_ENGINE_SAVE" &&
           readLe32(file, 0) == (static_cast<std::uint32_t>(crc32(0L, file.data() + 24, 42620)) ^ 0xFFFFFFFFu);
}

TEST(SlotTexts, PlayTime) {
    struct Case {
        std::uint32_t ticks;
        const char* text;
    };
    // A second is 30 ticks and an hour 108000, so 5610 ticks are 187 seconds, 03:07. Hours appear
    // from the first full hour, and from 108000000 ticks, 1000 hours, the text stays at 999:59:59.
    const Case cases[] = {
        {0, "00:00"}, {29, "00:00"}, {30, "00:01"}, {5610, "03:07"}, {107999, "59:59"},
        {108000, "1:00:00"}, {108000 * 12 + 1800 * 5 + 30 * 9, "12:05:09"},
        {107999999, "999:59:59"}, {108000000, "999:59:59"}, {0xFFFFFFFFu, "999:59:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(save::formatPlayTime(c.ticks), c.text) << c.ticks;
    EXPECT_FALSE(save::playTime(107999999).capped);
    EXPECT_EQ(save::playTime(107999999).hours, 999u);
    const save::PlayTime capped = save::playTime(108000000);
    EXPECT_TRUE(capped.capped);
    // Only the text stops at 999; the struct reports 1000 hours together with the flag.
    EXPECT_EQ(capped.hours, 1000u);
}

TEST(SlotTexts, Percent) {
    struct Case {
        std::uint16_t permille;
        std::uint8_t language;
        const char* text;
    };
    // Permille prints with one decimal, which is dropped at exactly 1000. The value 1 gives 0.0
    // and not 0.1, so an integer split into 1 / 10 and 1 % 10 would break these rows. Language 1
    // uses a point, 0 and 2 a comma.
    const Case cases[] = {
        {0, 1, "0.0%"}, {1, 1, "0.0%"}, {1, 2, "0,0%"}, {2, 1, "0.2%"}, {999, 2, "99,9%"}, {505, 1, "50.5%"},
        {1000, 1, "100%"}, {1000, 3, "100%"}, {1005, 1, "100.5%"}, {65535, 0, "6553,5%"},
    };
    for (const Case& c : cases) EXPECT_EQ(save::formatPercent(c.permille, c.language), c.text) << c.permille;
}

TEST(SlotTexts, Location) {
    // Level 0 is shown as level 1; the other values, the negative one included, pass through and
    // are left for the table lookup to refuse.
    EXPECT_EQ(save::locationLevel(0), 1);
    EXPECT_EQ(save::locationLevel(5), 5);
    EXPECT_EQ(save::locationLevel(-3), -3);

    const SaveTables tables = sampleSaveTables();
    const assets::Table levels = assets::parseTable(tables.levelsTable());
    EXPECT_EQ(save::locationTextHash(levels, 3), tables.levels[3].locationKey);
    EXPECT_EQ(save::locationTextHash(levels, 0), tables.levels[0].locationKey);
    EXPECT_FALSE(save::locationTextHash(levels, -1));
    EXPECT_FALSE(save::locationTextHash(levels, 9));
    EXPECT_FALSE(save::locationTextHash(assets::Table{}, 1));
    TableSheetSpec narrow = levelsSheet(tables.levels);
    narrow.types.resize(11);
    for (auto& row : narrow.rows) row.resize(11, TableCell(0));
    EXPECT_FALSE(save::locationTextHash(assets::parseTable(writeTable({narrow})), 1));
    TableSheetSpec unstored = levelsSheet(tables.levels);
    unstored.types[11] = 10;  // an optional word the sheet does not store
    EXPECT_FALSE(save::locationTextHash(assets::parseTable(writeTable({unstored})), 1));
}

TEST(SlotSummary, SmallFields) {
    Bytes slot(kSaveSlotBytes, 0);
    slot[21003] = 0xE3;
    // Bits 2 to 4 hold the type, and 0xE3 has them clear. After 4 the byte still reads 0xE3; 3
    // gives 0xE3 | 3 << 2 = 0xEF, and 0x0E is cut to 6.
    save::setSlotStudType(slot.data(), 4);
    EXPECT_EQ(slot[21003], 0xE3);
    save::setSlotStudType(slot.data(), 3);
    EXPECT_EQ(slot[21003], 0xEF);
    EXPECT_EQ(save::slotStudType(viewOf(slot)), 3u);
    save::setSlotStudType(slot.data(), 0x0E);  // the low three bits
    EXPECT_EQ(save::slotStudType(viewOf(slot)), 6u);
    EXPECT_EQ(save::slotStudType({slot.data(), 21003}), 0u);

    setU32(slot, 0, 0xFFFFFFFE);
    // The counter wraps from 0xFFFFFFFF to 0 instead of stopping.
    save::addPlayTick(slot.data());
    EXPECT_EQ(save::playTicks(viewOf(slot)), 0xFFFFFFFFu);
    save::addPlayTick(slot.data());
    EXPECT_EQ(save::playTicks(viewOf(slot)), 0u);
    setU32(slot, 0, 77);
    EXPECT_EQ(save::playTicks({slot.data(), 4}), 77u);
    EXPECT_EQ(save::playTicks({slot.data(), 3}), 0u);

    save::setSlotPermille(slot.data(), 0x0304);
    EXPECT_EQ(slot[4], 0x04);
    EXPECT_EQ(slot[5], 0x03);
    slot[6] = 7;
    // 0x04 in byte 7 marks the slot as used. The 7-byte view below ends before it, so that row
    // still reads its level but reports the slot as not in use.
    slot[7] = 0x04;
    const std::optional<save::SlotRowValues> row = save::slotRow(viewOf(slot));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->inUse);
    EXPECT_EQ(row->playTicks, 77u);
    EXPECT_EQ(row->permille, 0x0304);
    EXPECT_EQ(row->currentLevel, 7);
    const std::optional<save::SlotRowValues> seven = save::slotRow({slot.data(), 7});
    ASSERT_TRUE(seven);
    EXPECT_FALSE(seven->inUse);
    EXPECT_EQ(seven->currentLevel, 7);
    EXPECT_FALSE(save::slotRow({slot.data(), 6}));
    EXPECT_FALSE(save::slotRow({nullptr, 21040}));

    const save::SlotSummaryInput input{0x0102030405060708ull, 0xA0B0C0D0u, 5};
    EXPECT_FALSE(save::writeSlotSummary(slot.data(), 21039, input, 9));
    ASSERT_TRUE(save::writeSlotSummary(slot.data(), slot.size(), input, 999));
    EXPECT_EQ(readU64(slot, 20808), 0x0102030405060708ull);
    EXPECT_EQ(readLe32(slot, 20880), 0xA0B0C0D0u);
    EXPECT_EQ(slot[21003], 0xE3 | (5 << 2));
    EXPECT_EQ(slot[4] | slot[5] << 8, 999);
}

TEST(CommitSlot, CopiesSealsAndMarksTheSlot) {
    Bytes slot(kSaveSlotBytes, 0x42);
    save::SaveImage image;
    image.resetOptions(1);
    const save::SaveImage before = image;
    EXPECT_FALSE(save::commitSlot(image, -1, slot));
    EXPECT_FALSE(save::commitSlot(image, 2, slot));
    EXPECT_FALSE(save::commitSlot(image, 0, Bytes(21039, 0)));
    // None of the refused commits may touch the image, not even its checksum or last-slot byte.
    EXPECT_EQ(image.bytes(), before.bytes());
    ASSERT_TRUE(save::commitSlot(image, 1, slot));
    EXPECT_EQ(Bytes(image.slot(1), image.slot(1) + kSaveSlotBytes), slot);
    // 24 + 2 is the last-slot byte. It has to be set before commitSlot seals, as validate must
    // pass without a separate seal.
    EXPECT_EQ(image.data()[26], 1);
    EXPECT_EQ(image.validate(), 0);
}

class Writer : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir.path() / "saves" / "savegame.dat").string();
        base.resetOptions(1);
        base.seal();
        slot.assign(kSaveSlotBytes, 0);
        slot[7] = 0x04;
        slot[2087] = 12;  // level 2 collected
        slot[21003] = 0x20;
        // Requests write the last slot into the caller's options, so the tests use a copy. The 3
        // in byte 5 tells it apart from the base block.
        options.assign(base.options(), base.options() + 540);
        options[5] = 3;
    }

    TempDir dir;
    std::string path;
    save::SaveImage base;
    Bytes slot;
    Bytes options;
    const save::SlotSummaryInput input{1234, 56, 2};
};

TEST_F(Writer, DefaultWriterSavesNothing) {
    save::SaveRequestWriter writer;
    EXPECT_EQ(writer.path(), "");
    EXPECT_EQ(writer.stores(), 0u);
    EXPECT_EQ(writer.slot(), 0u);
    EXPECT_FALSE(writer.totals());
    EXPECT_EQ(writer.image().validate(), 0);
    EXPECT_FALSE(writer.storeOptions(options.data()));
    // Without a path the request still stamps the summary into the caller's slot, although no file
    // is written and it returns false.
    EXPECT_FALSE(writer.request(slot, input, options.data()));
    EXPECT_EQ(readU64(slot, 20808), 1234u);
    EXPECT_EQ(readLe32(slot, 20880), 56u);
    EXPECT_EQ(save::slotStudType(viewOf(slot)), 2u);
    EXPECT_EQ(options[2], 0xFF);  // nothing committed, so no last slot
    EXPECT_EQ(writer.stores(), 0u);
}

TEST_F(Writer, RequestCommitsTheSlotWithOptions) {
    save::CompletionTotals totals;
    totals.levelTotals = {24, 0, 0, 0, 0, 0, 0};
    save::SaveRequestWriter writer(path, base, 1, totals);
    ASSERT_TRUE(writer.request(slot, input, options.data()));
    // 12 of 24 + 388 bit slots + nothing in the categories.
    const std::uint16_t permille = static_cast<std::uint16_t>(12 * 1000 / (24 + 388));
    // 12000 / 412 is 29.1, stored as 29, low byte first, at byte 4.
    EXPECT_EQ(slot[4] | slot[5] << 8, permille);
    EXPECT_EQ(options[2], 1);
    EXPECT_EQ(writer.stores(), 1u);

    const Bytes file = readFileBytes(path);
    EXPECT_TRUE(fileValid(file));
    EXPECT_EQ(file[26], 1);
    EXPECT_EQ(file[24 + 5], 3);
    EXPECT_EQ(Bytes(file.begin() + 21604, file.begin() + 21604 + 21040), slot);
    // Slot 0 must come through from the base image unchanged, since one file holds both slots.
    EXPECT_EQ(Bytes(file.begin() + 564, file.begin() + 564 + 21040), Bytes(base.slot(0), base.slot(0) + 21040));
    EXPECT_EQ(writer.image().bytes(), file);

    // Without option bytes the file keeps its own block; the commit still names the slot.
    Bytes again = slot;
    ASSERT_TRUE(writer.request(again, {99, 1, 4}, nullptr));
    EXPECT_EQ(writer.stores(), 2u);
    const Bytes second = readFileBytes(path);
    EXPECT_EQ(Bytes(second.begin() + 24, second.begin() + 564), Bytes(file.begin() + 24, file.begin() + 564));
    EXPECT_EQ(readU64(second, 21604 + 20808), 99u);
}

TEST_F(Writer, RequestRefusals) {
    save::SaveRequestWriter writer(path, base, 0, std::nullopt);
    Bytes shortSlot(21039, 0x11);
    EXPECT_FALSE(writer.request(shortSlot, input, options.data()));
    // A slot of the wrong length is refused before anything is stamped into it, unlike a request
    // without a path.
    EXPECT_EQ(shortSlot, Bytes(21039, 0x11));

    save::SaveRequestWriter badSlot(path, base, 2, std::nullopt);
    EXPECT_FALSE(badSlot.request(slot, input, options.data()));
    EXPECT_EQ(options[2], 0xFF);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(badSlot.stores(), 0u);
}

TEST_F(Writer, ANeverUsedSlotIsNotStampedComplete) {
    save::CompletionTotals totals;
    totals.discountedCharacters = {30, 31};
    save::SaveRequestWriter writer("", base, 0, totals);
    Bytes empty(kSaveSlotBytes, 0);
    // The 777 shows that the request writes 0 itself and does not merely leave a clear field
    // alone. The slot lacks the in-use bit in byte 7.
    setU16(empty, 4, 777);
    EXPECT_FALSE(writer.request(empty, input, nullptr));
    EXPECT_EQ(empty[4] | empty[5] << 8, 0);
}

TEST_F(Writer, FailedWritesLeaveTheWriterAsItWas) {
    const std::string blocker = dir.write("blocker", Bytes{1});
    save::SaveRequestWriter writer(blocker + "/savegame.dat", base, 0, std::nullopt);
    EXPECT_THROW(writer.request(slot, input, options.data()), std::runtime_error);
    EXPECT_EQ(writer.stores(), 0u);
    EXPECT_EQ(writer.image().bytes(), base.bytes());
    EXPECT_EQ(readU64(slot, 20808), 1234u);  // the caller's bytes keep the summary
    // The slot number went into the options before the write failed, so this byte has moved from
    // 0xFF to 0.
    EXPECT_EQ(options[2], 0);

    EXPECT_THROW(writer.storeOptions(options.data()), std::runtime_error);
    EXPECT_EQ(writer.stores(), 0u);
    EXPECT_EQ(writer.image().bytes(), base.bytes());
}

// A run that found no valid save at its target writes a fresh image there; the file it
// replaces may hold the other slot's progress and the options, so both kinds of write keep it
// aside first and say where. A file the writer wrote itself is replaced as usual.
TEST_F(Writer, AFileThatIsNotAValidSaveIsKeptAsideByTheFirstWrite) {
    SaveFileSpec spec;
    spec.slots[1][7] = 0x04;
    spec.slots[1][500] = 0x77;
    Bytes broken = writeSaveFile(spec);
    // Changed after the file was built, so signature and length hold and the checksum alone fails.
    broken[21604 + 500] ^= 0x01;  // one flipped byte: the checksum no longer holds
    const struct {
        const char* name;
        bool options;  // storeOptions, else a slot request
    } cases[] = {{"slot request", false}, {"options", true}};
    for (const auto& c : cases) {
        // Each case gets its own folder, so both can expect the plain .unreadable name and count
        // files on their own.
        const std::string target = (dir.path() / c.name / "savegame.dat").string();
        dir.write(std::string(c.name) + "/savegame.dat", broken);
        save::SaveRequestWriter writer(target, base, 0, std::nullopt);
        EXPECT_FALSE(writer.takeSetAside()) << c.name;
        Bytes live = slot;
        ASSERT_TRUE(c.options ? writer.storeOptions(options.data()) : writer.request(live, input, options.data())) << c.name;
        // takeSetAside hands the path out once; asked again, it has nothing to give.
        EXPECT_EQ(writer.takeSetAside(), target + ".unreadable") << c.name;
        EXPECT_FALSE(writer.takeSetAside()) << c.name;
        EXPECT_EQ(readFileBytes(target + ".unreadable"), broken) << c.name;
        EXPECT_TRUE(fileValid(readFileBytes(target))) << c.name;

        // The target now holds the writer's own valid file, so nothing is moved, and the two files
        // counted are the save and the first kept copy.
        ASSERT_TRUE(c.options ? writer.storeOptions(options.data()) : writer.request(live, input, options.data())) << c.name;
        EXPECT_FALSE(writer.takeSetAside()) << c.name;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path() / c.name)) ++files;
        EXPECT_EQ(files, 2u) << c.name;
    }
}

TEST_F(Writer, StoreOptionsWritesTheBlock) {
    save::SaveRequestWriter writer(path, base, 0, std::nullopt);
    options[3] = 0x23;
    ASSERT_TRUE(writer.storeOptions(options.data()));
    ASSERT_TRUE(writer.storeOptions(options.data()));
    EXPECT_EQ(writer.stores(), 2u);
    const Bytes file = readFileBytes(path);
    EXPECT_TRUE(fileValid(file));
    EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 564), options);
    EXPECT_EQ(Bytes(file.begin() + 564, file.end()), Bytes(base.data() + 564, base.data() + 42644));
    EXPECT_FALSE(writer.storeOptions(nullptr));
}

}  // namespace
}  // namespace vorel::testsupport
