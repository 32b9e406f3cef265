/*
 * Checks the 42644-byte save image: its checksum, header, options and slots, the readers that pick
 * fields out of a slot's raw bytes, and loading, moving aside and storing on disk. Expected files
 * come from a fixture writer and expected checksums from zlib or a bitwise routine, so the code
 * under test is not its own judge. The offsets follow one layout: a header in bytes 0 to 23, 540
 * option bytes from 24, then 21040-byte slots at 564 and 21604. The checksum covers byte 24 to the
 * end, so a change there leaves it stale until a seal.
 */
#include "save/save_image.hpp"
#include "save/slot_fields.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using save::SaveImage;

// The file's checksum is zlib's CRC-32 without its final inversion.
std::uint32_t zlibJamCrc(const std::uint8_t* data, std::size_t size) {
    // crc32 inverts its register at the end, and the XOR with all ones takes that back. An empty
    // range gives 0 from zlib and so 0xFFFFFFFF here.
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size))) ^ 0xFFFFFFFFu;
}

Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// zlib's CRC-32 of these nine digits is 0xCBF43926, and the bitwise complement of that is the
// 0x340BC6D9 expected here.
TEST(SaveChecksum, MatchesZlibWithoutTheFinalInversion) {
    const Bytes digits = textBytes("123456789");
    EXPECT_EQ(save::checksum(digits.data(), digits.size()), 0x340BC6D9u);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{42620}}) {
        const Bytes bytes = randomBytes(size, static_cast<unsigned>(size) + 7);
        EXPECT_EQ(save::checksum(bytes.data(), bytes.size()), zlibJamCrc(bytes.data(), bytes.size())) << size;
    }
}

TEST(SaveImageHeader, DefaultImageIsSealedZeroes) {
    const SaveImage image;
    ASSERT_EQ(image.bytes().size(), 42644u);
    EXPECT_EQ(image.validate(), save::kSaveValid);
    EXPECT_EQ(image.storedChecksum(), 0x3D167113u);
    EXPECT_EQ(image.storedChecksum(), zlibJamCrc(image.data() + 24, 42620));
    EXPECT_EQ(Bytes(image.data(), image.data() + 4), (Bytes{0x13, 0x71, 0x16, 0x3D}));
    // Size and version share one little-endian word, 0x001EA694: the low half 0xA694 is 42644 and
    // the high half 0x001E is 30.
    EXPECT_EQ(Bytes(image.data() + 4, image.data() + 8), (Bytes{0x94, 0xA6, 0x1E, 0x00}));
    EXPECT_EQ(image.storedSize(), 42644);
    EXPECT_EQ(image.storedVersion(), 30);
    EXPECT_EQ(std::string(image.data() + 8, image.data() + 24), "KOLV_ENGINE_SAVE");
    // The fixture writer lays the same file out on its own.
    EXPECT_EQ(image.bytes(), writeSaveFile(SaveFileSpec{}));
}

// Status 3 stands for a wrong signature and 4 for a bad checksum, size or version. The signature
// is judged first: with both it and the checksum wrong the answer is 3.
TEST(SaveImageHeader, ValidateNamesTheFirstFault) {
    SaveFileSpec spec;
    spec.options = randomBytes(540, 1);
    spec.slots = {randomBytes(kSaveSlotBytes, 2), randomBytes(kSaveSlotBytes, 3)};
    const Bytes valid = writeSaveFile(spec);

    struct Case {
        const char* name;
        std::function<Bytes()> build;
        int status;
    };
    const auto flipped = [&valid](std::size_t at) {
        Bytes bytes = valid;
        bytes[at] ^= 0x40;
        return bytes;
    };
    // Size and version sit in bytes 4 to 7, outside the checksummed range, so the checksum cannot
    // reveal a 42643 or a 29 there and validate has to compare both fields itself.
    const Case cases[] = {
        {"valid", [&] { return valid; }, 0},
        {"byte 24 changed", [&] { return flipped(24); }, 4},
        {"byte 30000 changed", [&] { return flipped(30000); }, 4},
        {"last byte changed", [&] { return flipped(42643); }, 4},
        {"checksum byte changed", [&] { return flipped(2); }, 4},
        {"signature and checksum wrong", [&] { Bytes b = flipped(9); b[30000] ^= 1; return b; }, 3},
        {"lower-case signature", [&] { SaveFileSpec s = spec; s.signature = "kolv_engine_save"; return writeSaveFile(s); }, 3},
        {"size field 42643", [&] { SaveFileSpec s = spec; s.size = 42643; return writeSaveFile(s); }, 4},
        {"version 29", [&] { SaveFileSpec s = spec; s.version = 29; return writeSaveFile(s); }, 4},
        {"checksum of the whole file", [&] { SaveFileSpec s = spec; s.checksum = 0; return writeSaveFile(s); }, 4},
    };
    for (const Case& c : cases) {
        const std::optional<SaveImage> image = SaveImage::fromBytes(c.build());
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->validate(), c.status) << c.name;
    }
}

TEST(SaveImageHeader, SealRepairsEveryHeaderField) {
    SaveFileSpec spec;
    spec.signature = "NOT_A_SAVE_FILE!";
    spec.size = 7;
    spec.version = 3;
    spec.slots[1] = randomBytes(kSaveSlotBytes, 9);
    std::optional<SaveImage> image = SaveImage::fromBytes(writeSaveFile(spec));
    ASSERT_TRUE(image);
    image->data()[30000] ^= 0xFF;
    // Besides the checksum made stale by the line above, seal has to rewrite signature, size and
    // version, since validate checks all four.
    image->seal();
    EXPECT_EQ(image->validate(), 0);
    EXPECT_EQ(image->storedChecksum(), zlibJamCrc(image->data() + 24, 42620));
}

TEST(SaveImageHeader, FromBytesTakesTheFirst42644Bytes) {
    EXPECT_FALSE(SaveImage::fromBytes(Bytes(42643, 0)));
    Bytes longer = writeSaveFile(SaveFileSpec{});
    longer.resize(50000, 0xEE);
    const std::optional<SaveImage> image = SaveImage::fromBytes(longer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->validate(), 0);
    EXPECT_EQ(image->bytes(), Bytes(longer.begin(), longer.begin() + 42644));
}

TEST(SaveImageOptions, ResetWritesTheDefaultsAndClearsTheBlock) {
    SaveFileSpec spec;
    // A block full of 0x77 shows whether the bytes behind the defaults are really cleared; a zero
    // block would hide a reset that skips them.
    spec.options = Bytes(540, 0x77);
    std::optional<SaveImage> image = SaveImage::fromBytes(writeSaveFile(spec));
    ASSERT_TRUE(image);
    image->resetOptions(1);
    image->seal();
    Bytes expected(540, 0);
    // Byte 2 is 0xFF, which reads as no last slot. Byte 4 is the first sound volume, at 10, and
    // bytes 6 and 7 are the music volumes, at 8.
    const Bytes head = {0x8A, 0x01, 0xFF, 0x21, 0x0A, 0x0A, 0x08, 0x08};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(Bytes(image->data() + 24, image->data() + 564), expected);
    EXPECT_FALSE(image->lastSlot());
    EXPECT_EQ(image->validate(), 0);
}

TEST(SaveImageOptions, SlotMembersAndVolumes) {
    SaveImage image;
    // Slots are numbered 0 and 1, so another stored byte, 2 as much as 0xFF, has to come back as
    // an empty optional and not as a slot number.
    struct LastSlot {
        std::uint8_t stored;
        std::optional<std::uint8_t> expected;
    };
    for (const LastSlot c : {LastSlot{0, 0}, LastSlot{1, 1}, LastSlot{2, std::nullopt}, LastSlot{0xFF, std::nullopt}}) {
        image.options()[2] = c.stored;
        EXPECT_EQ(image.lastSlot(), c.expected) << int{c.stored};
    }

    image.setSoundVolume(0, 200);
    image.setSoundVolume(1, 7);
    image.setMusicVolume(1, 11);
    EXPECT_EQ(image.soundVolume(0), 10);
    EXPECT_EQ(image.soundVolume(1), 7);
    EXPECT_EQ(image.musicVolume(1), 10);
    // 24 + 4 + 0 is the first sound volume and 24 + 6 + 1 the second music volume. Reading the raw
    // bytes shows that the clamp to 10 happens when the value is set.
    EXPECT_EQ(image.data()[28], 10);
    EXPECT_EQ(image.data()[31], 10);
    image.volume(6, 0) = 3;
    EXPECT_EQ(image.musicVolume(0), 3);

    image.options()[3] = 0x21;
    image.setOptionBit(1, true);
    EXPECT_EQ(image.options()[3], 0x23);
    image.setOptionBit(0, false);
    EXPECT_EQ(image.options()[3], 0x22);
    image.setOptionBit(8, true);
    image.setOptionBit(-1, true);
    EXPECT_EQ(image.options()[3], 0x22);

    EXPECT_EQ(image.slot(0), image.data() + 564);
    EXPECT_EQ(image.slot(1), image.data() + 21604);
    EXPECT_EQ(image.slotView(1).size, 21040u);

    const std::function<void()> outOfRange[] = {
        [&] { image.soundVolume(2); },        [&] { image.musicVolume(2); },
        [&] { image.setSoundVolume(2, 1); },  [&] { image.setMusicVolume(5, 1); },
        [&] { image.slot(2); },               [&] { image.slotView(2); },
        [&] { std::as_const(image).slot(9); }, [&] { image.volume(4, 2); },
    };
    for (const auto& call : outOfRange) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "save slot index");
        }
    }
    // Here the index is fine, but 539 + 1 = 540 is one past the options block, so the sum has to
    // be checked as well.
    EXPECT_THROW(image.volume(539, 1), std::out_of_range);
}

TEST(SaveImageOptions, LanguageForSystemCode) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {5, 5}, {6, 1}, {7, 12}, {8, 6}, {9, 8}, {10, 9}, {11, 1}, {255, 1},
    };
    for (const auto& [code, language] : cases) EXPECT_EQ(save::languageForSystem(code), language) << int{code};
}

TEST(SlotFields, BlockOffsetsAndCollectedCounts) {
    // Blocks are 2080 bytes apart from level 2 at 8, so level 8 starts at 8 + 6 * 2080 = 12488.
    // Level 1 does not follow that rule: its block sits at 18728. Levels 0 and 9 have none.
    const std::pair<std::uint32_t, std::optional<std::size_t>> offsets[] = {
        {0, std::nullopt}, {1, 18728}, {2, 8}, {3, 2088}, {8, 12488}, {9, std::nullopt}, {0xFFFFFFFF, std::nullopt},
    };
    for (const auto& [level, offset] : offsets) EXPECT_EQ(save::levelBlockOffset(level), offset) << level;

    Bytes slot(kSaveSlotBytes, 0);
    // The collected count is the last byte of a block: 18728 + 2079 = 20807 for level 1 and 8 +
    // 2079 = 2087 for level 2.
    slot[20807] = 11;  // level 1
    slot[2087] = 22;   // level 2
    slot[14567] = 88;  // level 8
    const save::SlotView view{slot.data(), slot.size()};
    EXPECT_EQ(save::levelCollected(view, 1), 11);
    EXPECT_EQ(save::levelCollected(view, 2), 22);
    EXPECT_EQ(save::levelCollected(view, 8), 88);
    EXPECT_FALSE(save::levelCollected(view, 9));
    // A view of 14567 bytes ends just before level 8's count at index 14567; one byte more makes
    // it readable.
    EXPECT_FALSE(save::levelCollected(save::SlotView{slot.data(), 14567}, 8));
    EXPECT_EQ(save::levelCollected(save::SlotView{slot.data(), 14568}, 8), 88);
    EXPECT_FALSE(save::levelCollected(save::SlotView{nullptr, 21040}, 2));
}

TEST(SlotFields, CountersAndBitSets) {
    Bytes slot(kSaveSlotBytes, 0);
    setU16(slot, levelBlockStart(3) + 2 * 12, 0xBEEF);  // category 12 of level 3
    setU16(slot, levelBlockStart(8), 513);                // category 0 of level 8
    setU16(slot, levelBlockStart(3) + 14, 999);           // counter 7 is never read
    // A level owns four flags starting at 4 * (level - 2): level 3 has 4 to 7, of which three are
    // set, and level 8 has 24 to 27, of which one is.
    for (const std::size_t flag : {4u, 6u, 7u, 27u}) setSlotBit(slot, 20986, flag);
    setSlotBit(slot, 20924, 2 * 140 + 1);
    setSlotBit(slot, 20924, 2 * 9);
    setSlotBit(slot, 20920, 20);
    // Ids count from 1, so id 41 uses the pair starting at bit 2 * 40, and its second bit is 81.
    setSlotBit(slot, 20963, 2 * 40 + 1);
    const save::SlotView view{slot.data(), slot.size()};

    EXPECT_EQ(save::categoryCounter(view, 12, 3), 0xBEEF);
    EXPECT_EQ(save::categoryCounter(view, 0, 8), 513);
    EXPECT_EQ(save::categoryCounter(view, 7, 3), 3);  // flags 4..7
    EXPECT_EQ(save::categoryCounter(view, 7, 8), 1);  // flags 24..27
    EXPECT_FALSE(save::categoryCounter(view, 13, 3));
    EXPECT_FALSE(save::categoryCounter(view, 0, 9));
    EXPECT_FALSE(save::categoryCounter(view, 0, 1));
    // Flag 27 lies in byte 20986 + 27 / 8 = 20989, which a view of 20989 bytes does not reach.
    EXPECT_FALSE(save::categoryCounter(save::SlotView{slot.data(), 20989}, 7, 8));
    EXPECT_EQ(save::categoryCounter(save::SlotView{slot.data(), 20990}, 7, 8), 1);

    EXPECT_EQ(save::flagBit(view, 27), true);
    EXPECT_EQ(save::flagBit(view, 5), false);
    EXPECT_FALSE(save::flagBit(view, 28));
    EXPECT_EQ(save::characterBit(view, 140, 1), true);
    EXPECT_EQ(save::characterBit(view, 140, 0), false);
    EXPECT_EQ(save::characterBit(view, 9, 0), true);
    EXPECT_FALSE(save::characterBit(view, 141, 0));
    EXPECT_FALSE(save::characterBit(view, 9, 2));
    EXPECT_EQ(save::extraSetBit(view, 1, 20), true);
    EXPECT_EQ(save::extraSetBit(view, 0, 20), false);
    EXPECT_FALSE(save::extraSetBit(view, 2, 0));
    EXPECT_FALSE(save::extraSetBit(view, 0, 21));
    EXPECT_EQ(save::idSetBit(view, 41, 1), true);
    EXPECT_EQ(save::idSetBit(view, 41, 0), false);
    EXPECT_FALSE(save::idSetBit(view, 0, 0));
    EXPECT_FALSE(save::idSetBit(view, 42, 0));
    EXPECT_FALSE(save::idSetBit(save::SlotView{slot.data(), 20973}, 41, 1));
}

// gtest builds a new fixture object for each test, so no test sees the files of another.
class SaveFiles : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(SaveFiles, LoadReportsWhatItFound) {
    SaveFileSpec spec;
    spec.slots[0] = randomBytes(kSaveSlotBytes, 4);
    const Bytes valid = writeSaveFile(spec);
    Bytes longer = valid;
    longer.resize(50000, 1);
    Bytes badChecksum = valid;
    badChecksum[30000] ^= 1;
    Bytes badSignature = valid;
    badSignature[8] = 'X';

    struct Case {
        const char* name;
        std::optional<Bytes> file;  // none: nothing at the path
        bool exists;
        int status;
        // Whether an image comes back. That depends on the file's length, not its validity: a bad
        // checksum or signature still yields the bytes along with its status.
        bool image;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false, 3, false},
        {"empty", Bytes{}, true, 3, false},
        {"100 bytes", Bytes(100, 0), true, 3, false},
        {"42643 bytes", Bytes(valid.begin(), valid.end() - 1), true, 3, false},
        {"valid", valid, true, 0, true},
        {"50000 bytes", longer, true, 0, true},
        {"bad checksum", badChecksum, true, 4, true},
        {"bad signature", badSignature, true, 3, true},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / (std::string(c.name) + ".dat")).string();
        if (c.file) dir.write(std::string(c.name) + ".dat", *c.file);
        const save::LoadedSave loaded = save::load(path);
        EXPECT_EQ(loaded.exists, c.exists) << c.name;
        EXPECT_EQ(loaded.status, c.status) << c.name;
        ASSERT_EQ(loaded.image.has_value(), c.image) << c.name;
        if (c.image) {
            EXPECT_EQ(loaded.image->bytes(), Bytes(c.file->begin(), c.file->begin() + 42644)) << c.name;
        }
    }
}

TEST_F(SaveFiles, LoadRefusesAPathThatCannotBeRead) {
    const std::string folder = (dir.path() / "a-folder").string();
    std::filesystem::create_directories(folder);
    // Something that exists but cannot be read throws with the system's reason, whereas a path
    // under a folder that does not exist simply counts as a missing file.
    EXPECT_EQ(errorText([&] { save::load(folder); }), "cannot open " + folder + ": Is a directory");
    const std::string under = (dir.path() / "missing-folder" / "savegame.dat").string();
    EXPECT_FALSE(save::load(under).exists);
}

// A file in the save's place that is not a valid save goes aside whole, beside it, under a
// name that says so; an earlier kept copy is never overwritten. A valid save, a missing file
// and a folder stay where they are.
TEST_F(SaveFiles, AnUnreadableSaveIsMovedAsideUnderAFreeName) {
    SaveFileSpec spec;
    spec.slots[1] = randomBytes(kSaveSlotBytes, 9);
    const Bytes valid = writeSaveFile(spec);
    Bytes flipped = valid;
    flipped[30000] ^= 0x10;
    const Bytes cut(valid.begin(), valid.begin() + 20000);
    const Bytes zeroed(42644, 0);
    const std::string path = (dir.path() / "savegame.dat").string();
    const struct {
        const char* name;
        const Bytes& file;
        std::string kept;
    } cases[] = {
        {"one flipped byte", flipped, path + ".unreadable"},
        {"cut short", cut, path + ".unreadable-2"},
        {"zeroed", zeroed, path + ".unreadable-3"},
    };
    // Order matters: each pass finds the names of the earlier passes taken, so the suffix climbs
    // from none to -2 to -3.
    for (const auto& c : cases) {
        dir.write("savegame.dat", c.file);
        EXPECT_EQ(save::setAsideUnreadable(path), c.kept) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    for (const auto& c : cases) EXPECT_EQ(readFileBytes(c.kept), c.file) << c.name;

    EXPECT_FALSE(save::setAsideUnreadable(path));  // nothing there
    dir.write("savegame.dat", valid);
    EXPECT_FALSE(save::setAsideUnreadable(path));
    EXPECT_EQ(readFileBytes(path), valid);
    const std::string folder = (dir.path() / "a-folder").string();
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(save::setAsideUnreadable(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(SaveFiles, StoreSealsMakesFoldersAndRoundTrips) {
    SaveImage image;
    image.resetOptions(3);
    image.slot(1)[100] = 0x5A;  // not sealed: store seals its own copy
    const std::string path = (dir.path() / "deep" / "er" / "savegame.dat").string();
    save::store(path, image);
    const Bytes file = readFileBytes(path);
    ASSERT_EQ(file.size(), 42644u);
    EXPECT_EQ(file[21704], 0x5A);
    // The checksum is stored lowest byte first. The top byte is widened before the shift because a
    // byte of 0x80 or more, promoted to int, would be shifted into the sign bit.
    EXPECT_EQ(bitwiseSaveChecksum(file.data() + 24, 42620), file[0] | file[1] << 8 | file[2] << 16 | std::uint32_t{file[3]} << 24);
    const save::LoadedSave loaded = save::load(path);
    EXPECT_EQ(loaded.status, 0);
    // The local image still carries the checksum from before the edits, so it needs sealing before
    // whole files can be compared.
    image.seal();
    EXPECT_EQ(loaded.image->bytes(), image.bytes());
}

TEST_F(SaveFiles, StoreFailsWhereTheFolderCannotBeMade) {
    const std::string blocker = dir.write("plain-file", Bytes{1});
    EXPECT_THROW(save::store(blocker + "/savegame.dat", SaveImage()), std::runtime_error);
    EXPECT_EQ(readFileBytes(blocker), Bytes{1});
}

}  // namespace
}  // namespace vorel::testsupport
