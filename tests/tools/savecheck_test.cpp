/*
 * Runs the save checker as a child process on save files and table archives made in a temporary
 * folder, and compares its exit code and text exactly. checkTables() supplies one set of table
 * values that goes both into the archive the program reads and into expectedLine(), which counts a
 * slot again on its own. Slots come from zero bytes, a new game or completeSlot(), sometimes with
 * a few fields changed. The byte and bit positions in completeSlot() and expectedLine() must
 * agree, or a complete slot no longer reaches 1000 per mille.
 */
#include "tests/support/archive_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kUsage = "vorel-savecheck: usage: vorel-savecheck [--romfs DIR] savegame.dat\n";

// Tables whose new game unlocks more than they discount: characters 9..60 start unlocked with
// both bits, 61..70 are discounted, and no category-7 total exceeds the four flag bits.
SaveTables checkTables() {
    // The sample tables supply what is not overwritten here. Each character row is reset before
    // three of its fields are set, so no sample value can add an unplanned discount.
    SaveTables tables = sampleSaveTables();
    for (std::size_t c = 0; c < 141; ++c) {
        CharactersTableRow& row = tables.characters[c];
        row = CharactersTableRow{};
        row.startState = c >= 9 && c <= 60 ? 0 : 2;
        // Ten characters, 61 to 70, are discounted, which makes a slot of zero bytes count as 0 -
        // 10 and so print as empty.
        row.column4 = c >= 61 && c <= 70 ? 1 : 0;
        row.plus33 = 1;
    }
    // Has to follow the loop, which would reset the row and lose the link.
    tables.characters[10].linked = 75;  // a link into a character that is not discounted
    // Gives 0 1 2 3 4 0 1 for the seven levels; a total above 4 would run into the next level's
    // four flag bits.
    for (std::size_t l = 0; l < 7; ++l) tables.categoryTotals[7][l] = static_cast<std::uint8_t>(l % 5);
    return tables;
}

// Counts set bits from first to last, both included, with the lowest bit of a byte first. For base
// 20924 and n = 18 it looks at byte 20926, bit 2.
std::uint32_t bitsSet(const Bytes& slot, std::size_t base, std::size_t first, std::size_t last) {
    std::uint32_t count = 0;
    for (std::size_t n = first; n <= last; ++n) count += (slot[base + n / 8] >> (n % 8)) & 1;
    return count;
}

// The line the checker should print for a slot, counted here from the slot bytes and the
// tables' values.
std::string expectedLine(std::size_t index, const Bytes& slot, const SaveTables& tables) {
    // Signed on purpose: the discount below can take the count under zero, and that sign decides
    // between counts and the empty line.
    std::int64_t collected = 0;
    // The fixed part of the total is the number of bits counted after the loop: 21 + 21 + 264 + 82
    // = 388. Changing one of those ranges means changing this number.
    std::int64_t total = 388;
    // Levels run from 2 to 8 while the category columns run from 0 to 6, hence level - 2
    // throughout.
    for (std::uint32_t level = 2; level <= 8; ++level) {
        const std::size_t block = levelBlockStart(level);
        collected += slot[block + 2079];
        total += tables.levels[level].total;
        for (std::size_t c = 0; c < 13; ++c) {
            // Category 7 is held as four bits a level, so level 2 has bits 0 to 3 and level 8 bits
            // 24 to 27. The other categories are 16-bit counters with the low byte first: bytes 2
            // and 1 give 2 + 256 = 258.
            collected += c == 7 ? bitsSet(slot, 20986, 4 * (level - 2), 4 * (level - 2) + 3)
                                : slot[block + 2 * c] | slot[block + 2 * c + 1] << 8;
            total += tables.categoryTotals[c][level - 2];
        }
    }
    // Bits 18 to 281 are 2 * 9 up to 2 * 140 + 1, two for each character from 9 to 140, the same
    // characters the discount loop visits.
    collected += bitsSet(slot, 20917, 0, 20) + bitsSet(slot, 20920, 0, 20) + bitsSet(slot, 20924, 18, 281) +
                 bitsSet(slot, 20963, 0, 81);
    std::int64_t discounted = 0;
    for (std::size_t c = 9; c < 141; ++c) discounted += tables.characters[c].column4 == 1 ? 1 : 0;
    // The discount comes off both sides, so a complete slot still divides to exactly 1.
    collected -= discounted;
    total -= discounted;
    const std::string prefix = "slot " + std::to_string(index) + ": ";
    if (collected < 0) return prefix + "empty (the game's formula wraps below zero here)\n";
    // Integer division rounds down and the result is capped at 1000. With 1 of 8 collected it is
    // 125, printed as 125 per mille and 12.5%.
    const std::int64_t permille = std::min<std::int64_t>(1000, collected * 1000 / total);
    return prefix + std::to_string(collected) + "/" + std::to_string(total) + " collected, " +
           std::to_string(permille) + " per mille, " + std::to_string(permille / 10) + "." +
           std::to_string(permille % 10) + "%\n";
}

// Everything a slot can collect, each counter at its total.
Bytes completeSlot(const SaveTables& tables) {
    Bytes slot(kSaveSlotBytes, 0);
    for (std::uint32_t level = 2; level <= 8; ++level) {
        const std::size_t block = levelBlockStart(level);
        slot[block + 2079] = tables.levels[level].total;
        for (std::size_t c = 0; c < 13; ++c) {
            if (c == 7) {
                // Sets flags from the level's lowest bit upwards, as many as its total, so a total
                // of 3 on level 2 sets bits 0, 1 and 2.
                for (std::size_t f = 0; f < tables.categoryTotals[7][level - 2]; ++f) {
                    setSlotBit(slot, 20986, 4 * (level - 2) + f);
                }
            } else {
                setU16(slot, block + 2 * c, tables.categoryTotals[c][level - 2]);
            }
        }
    }
    for (std::size_t n = 0; n <= 20; ++n) {
        setSlotBit(slot, 20917, n);
        setSlotBit(slot, 20920, n);
    }
    // Starts at 18 because expectedLine() does not count the bits below it.
    for (std::size_t n = 18; n <= 281; ++n) setSlotBit(slot, 20924, n);
    for (std::size_t n = 0; n <= 81; ++n) setSlotBit(slot, 20963, n);
    return slot;
}

class SaveCheck : public ::testing::Test {
protected:
    // Writes the table archive anew for each test, from the same tables object the expected lines
    // are computed with.
    void SetUp() override {
        ArchiveWriter writer;
        addSaveTables(writer, tables);
        romfs = (dir.path() / "romfs").string();
        writer.writeTo(romfs);
    }

    std::string saveFile(const std::string& name, const Bytes& bytes) const { return dir.write(name, bytes); }
    ProgramResult check(const std::string& save) const { return runProgram(VOREL_SAVECHECK, {"--romfs", romfs, save}); }

    TempDir dir;
    const SaveTables tables = checkTables();
    std::string romfs;
};

TEST_F(SaveCheck, CommandLineFaults) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An option takes the next argument as its value, so "--romfs somewhere" leaves no save file
    // and gives the usage. An empty string alone also gives the usage, but after a first path it
    // is reported as an unexpected argument.
    const Case cases[] = {
        {{}, kUsage},
        {{"--romfs", "somewhere"}, kUsage},
        {{""}, kUsage},
        {{"--romfs"}, "vorel-savecheck: missing value: ''\n"},
        {{"a.dat", "--romfs"}, "vorel-savecheck: missing value: ''\n"},
        {{"--romfs", "", "a.dat"}, "vorel-savecheck: empty value: ''\n"},
        {{"-x"}, "vorel-savecheck: unknown option: '-x'\n"},
        {{"a.dat", "--romfsx"}, "vorel-savecheck: unknown option: '--romfsx'\n"},
        {{"a", "b"}, "vorel-savecheck: unexpected argument: b\n"},
        {{"a", ""}, "vorel-savecheck: unexpected argument: \n"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = runProgram(VOREL_SAVECHECK, c.args);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(SaveCheck, DataAndFileFaults) {
    const std::string missing = (dir.path() / "missing.dat").string();
    Bytes flipped = writeSaveFile(SaveFileSpec{});
    // Flips a single bit and leaves the length as it was, so this tells damaged content (status 4)
    // from a file that is too short (status 3).
    flipped[30000] ^= 0x01;
    SaveFileSpec oldVersion;
    oldVersion.version = 29;
    ArchiveWriter noTables;
    // With the levels table alone in this archive, the run must fail on the characters table.
    noTables.add("tables/tableslevels.bxls", tables.levelsTable());
    const std::string bare = (dir.path() / "bare").string();
    noTables.writeTo(bare);
    // A good save file, so the last two cases can fail on the archive alone.
    const std::string valid = saveFile("valid.dat", writeSaveFile(SaveFileSpec{}));

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--romfs", romfs, missing}, "vorel-savecheck: no such file: " + missing + "\n"},
        {{"--romfs", romfs, saveFile("short.dat", Bytes(100, 0))}, "vorel-savecheck: not a valid save image (status 3)\n"},
        {{"--romfs", romfs, saveFile("flipped.dat", flipped)}, "vorel-savecheck: not a valid save image (status 4)\n"},
        {{"--romfs", romfs, saveFile("old.dat", writeSaveFile(oldVersion))},
         "vorel-savecheck: not a valid save image (status 4)\n"},
        {{"--romfs", romfs, dir.path().string()}, "vorel-savecheck: cannot open " + dir.path().string() + ": Is a directory\n"},
        {{"--romfs", bare, valid}, "vorel-savecheck: not in archive: tables/tablescharacters.bxls\n"},
        {{"--romfs", (dir.path() / "none").string(), valid},
         "vorel-savecheck: cannot open archive: " + (dir.path() / "none" / "kolv_vale3ds.qar").string() + "\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = runProgram(VOREL_SAVECHECK, c.args);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(SaveCheck, DefaultDataFolder) {
    const std::string valid = saveFile("valid.dat", writeSaveFile(SaveFileSpec{}));
    const std::string cwdRomfs = (std::filesystem::current_path() / "artifacts/romfs/romfs").string();
    // The default folder is relative to the working folder, which the started program inherits. If
    // data exists there the program could succeed, so the test is skipped before it runs.
    if (std::filesystem::exists(cwdRomfs)) GTEST_SKIP() << "a data folder lies in the working folder";
    const ProgramResult result = runProgram(VOREL_SAVECHECK, {valid});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vorel-savecheck: cannot open archive: artifacts/romfs/romfs/kolv_vale3ds.qar\n");
}

// Slot 1 is compared with a literal as well as with expectedLine(), so a mistake shared by the
// helper and the program would still show.
TEST_F(SaveCheck, NewGameAndEmptySlot) {
    SaveFileSpec spec;
    spec.slots[0] = newGameSlotBytes(tables);
    const ProgramResult result = check(saveFile("new.dat", writeSaveFile(spec)));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string first = expectedLine(0, spec.slots[0], tables);
    EXPECT_EQ(first.find("empty"), std::string::npos);  // the case must print counts
    EXPECT_EQ(result.out, first + "slot 1: empty (the game's formula wraps below zero here)\n");
    EXPECT_EQ(result.out, first + expectedLine(1, spec.slots[1], tables));
}

TEST_F(SaveCheck, CompleteAndPartlyPlayedSlots) {
    SaveFileSpec spec;
    spec.slots[0] = completeSlot(tables);
    spec.slots[1] = newGameSlotBytes(tables);
    // Each change touches another kind of storage: a single byte, a 16-bit counter, a level flag
    // (bit 4 * 4 + 1 = 17) and a bit from one of the fixed ranges.
    spec.slots[1][levelBlockStart(4) + 2079] = 9;
    setU16(spec.slots[1], levelBlockStart(6) + 2 * 3, 2);
    setSlotBit(spec.slots[1], 20986, 4 * (6 - 2) + 1);
    setSlotBit(spec.slots[1], 20963, 17);
    const ProgramResult result = check(saveFile("mixed.dat", writeSaveFile(spec)));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string complete = expectedLine(0, spec.slots[0], tables);
    // Checks the helper first: if completeSlot() missed something, the two sides could agree on a
    // lower figure.
    EXPECT_NE(complete.find("1000 per mille, 100.0%"), std::string::npos) << complete;
    EXPECT_EQ(result.out, complete + expectedLine(1, spec.slots[1], tables));
}

// With no discounts the count stays at 0 instead of dropping below it, so the line shows 0 of the
// total and not "empty". The option is given after the save path here, an order the program must
// accept too.
TEST(SaveCheckWithoutDiscounts, AnAllZeroSlotCountsNothing) {
    TempDir dir;
    SaveTables tables = checkTables();
    for (CharactersTableRow& row : tables.characters) row.column4 = 0;
    ArchiveWriter writer;
    addSaveTables(writer, tables);
    writer.writeTo(dir.path().string());
    const std::string save = dir.write("zero.dat", writeSaveFile(SaveFileSpec{}));
    const ProgramResult result = runProgram(VOREL_SAVECHECK, {save, "--romfs", dir.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string line = expectedLine(0, Bytes(kSaveSlotBytes, 0), tables);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(line.rfind("slot 0: 0/", 0), 0u) << line;
    EXPECT_EQ(result.out, line + expectedLine(1, Bytes(kSaveSlotBytes, 0), tables));
}

}  // namespace
}  // namespace vorel::testsupport
