/*
 * Tests opening VASK archives, looking entries up through a CSV name index, reading entries back,
 * and decoding RefPack chunks. Files are built as raw bytes where a fault or an exact layout is
 * wanted, and through ArchiveWriter where a valid archive is enough; both land in a temporary
 * directory and are opened by path. Names resolve only after loadNames has run, while entries()
 * gives access by table position without an index. Error cases compare the complete message, so
 * rewording an error or reordering the reader's checks shows up here. The RefPack tests call the
 * decoder directly, without an archive around it.
 */
#include "assets/archive.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <optional>
#include <stdexcept>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

using vorel::testsupport::errorText;

// Builds the header by hand so that a test can put any value in its words. Four magic bytes and
// four 32-bit words make 20 bytes, so a table that follows directly has tableOffset 20, and each
// of its entries adds 12 bytes: key, data offset, packed size word.
Bytes header(std::uint32_t count, std::uint32_t second, std::uint32_t tableOffset) {
    Bytes out;
    putText(out, "VASK", false);
    putU32(out, 0);
    putU32(out, count);
    putU32(out, second);
    putU32(out, tableOffset);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST(VaskArchive, HeaderFaults) {
    TempDir dir;
    const Bytes empty = header(0, 0, 20);
    // One byte short of a whole header, so the header read itself runs out of range before the
    // magic can be judged.
    const Bytes nineteen(empty.begin(), empty.begin() + 19);
    Bytes notVask = empty;
    notVask[0] = 'X';
    // No table bytes follow, so this header also breaks the table range. The expected count error
    // therefore fixes the order: the entry count is checked before the table is looked for.
    Bytes tooMany = header(kVaskMaxEntries + 1, 0, 20);
    Bytes secondAndTooMany = header(kVaskMaxEntries + 1, 1, 20);
    // Two complete table entries share the key 0x1234. Everything else about them is acceptable,
    // with zero offset and zero size, so only the repeated key can make the constructor throw.
    Bytes duplicate = header(2, 0, 20);
    for (int i = 0; i < 2; ++i) {
        putU32(duplicate, 0x1234);
        putU32(duplicate, 0);
        putU32(duplicate, 0);
    }
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"nineteen bytes", nineteen, "range outside archive"},
        {"bad magic", notVask, "not a VASK archive"},
        {"second table", header(1, 5, 20), "second VASK table not supported"},
        {"second table wins over count", secondAndTooMany, "second VASK table not supported"},
        {"too many", tooMany, "too many VASK entries"},
        {"table past the end", header(1, 0, 20), "range outside archive"},
        {"table offset past the end", header(0, 0, 21), "range outside archive"},
        {"duplicate key", duplicate, "duplicate VASK name CRC"},
    };
    // Each fault must surface in the constructor, before an entry is read. The messages carry no
    // path here; only the failure to open the file does.
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.what) + ".qar", c.bytes);
        EXPECT_EQ(errorText([&] { VaskArchive a(path); }), c.error) << c.what;
    }
    EXPECT_EQ(errorText([&] { VaskArchive a((dir.path() / "missing.qar").string()); }),
              "cannot open archive: " + (dir.path() / "missing.qar").string());
}

TEST(VaskArchive, TwentyBytesWithNoEntriesIsAnEmptyArchive) {
    TempDir dir;
    VaskArchive archive(dir.write("a.qar", header(0, 0, 20)));
    EXPECT_TRUE(archive.entries().empty());
    // The size is compared as well, because a file of exactly the header's length is the smallest
    // one that opens. The table offset 20 equals the file size, which is in range for a table of
    // zero entries, while 21 is refused in HeaderFaults.
    EXPECT_EQ(archive.fileSize(), 20u);
}

TEST(VaskArchive, TheLargestEntryCountOpens) {
    TempDir dir;
    Bytes bytes = header(kVaskMaxEntries, 0, 20);
    // Each entry takes 12 bytes; reserving them up front avoids repeated reallocation while the
    // table grows.
    bytes.reserve(bytes.size() + 12 * kVaskMaxEntries);
    for (std::uint32_t i = 0; i < kVaskMaxEntries; ++i) {
        // The loop counter serves as the key, so all keys differ and the duplicate check cannot
        // fire. This is the accepting side of the limit whose refusing side, one entry more, is in
        // HeaderFaults.
        putU32(bytes, i);
        putU32(bytes, 0);
        putU32(bytes, 0);
    }
    VaskArchive archive(dir.write("a.qar", bytes));
    EXPECT_EQ(archive.entries().size(), kVaskMaxEntries);
}

// ---------------------------------------------------------------------------------------------
// Name index

TEST(VaskArchive, NamesFindEntriesCaseInsensitivelyThroughTheIndexOnly) {
    TempDir dir;
    ArchiveWriter writer;
    writer.add("tables/Levels.bxls", {1, 2, 3});
    writer.add(ArchiveItem{"", nameHash("unlisted.bin"), {9}});  // in the table, not in the index
    const auto [qar, csv] = writer.writeTo(dir.path().string());
    VaskArchive archive(qar);
    EXPECT_EQ(archive.find("tables/levels.bxls"), nullptr);  // no index loaded yet
    archive.loadNames(csv);
    // The writer was given "tables/Levels.bxls" and the query is in capitals, so both sides have
    // to be folded to one case. names() below shows that the stored form is lower case.
    const VaskEntry* entry = archive.find("TABLES/LEVELS.BXLS");
    ASSERT_NE(entry, nullptr);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(archive.read(*entry), (Bytes{1, 2, 3}));
    // The key of this entry is the hash of this very name, so a lookup that fell back to hashing
    // the query would find it. Returning null shows that only names from the index count.
    EXPECT_EQ(archive.find("unlisted.bin"), nullptr);
    EXPECT_EQ(archive.find("tables\\levels.bxls"), nullptr);  // no separator conversion
    EXPECT_EQ(archive.names(), std::vector<std::string>{"tables/levels.bxls"});
    // Reading by name: the same lookup, with a missing entry either refused by name or absent.
    EXPECT_EQ(archive.readRequired("Tables/levels.BXLS"), (Bytes{1, 2, 3}));
    EXPECT_EQ(archive.readIfPresent("tables/levels.bxls"), std::optional<Bytes>(Bytes{1, 2, 3}));
    EXPECT_EQ(archive.readIfPresent("unlisted.bin"), std::nullopt);
    // Catching std::runtime_error checks the exception type as well as the text; ADD_FAILURE is
    // reached only if the call returns normally.
    try {
        archive.readRequired("unlisted.bin");
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not in archive: unlisted.bin");
    }
}

TEST(VaskArchive, IndexLinesAreTrimmedAndTheLastNameWins) {
    TempDir dir;
    ArchiveWriter writer;
    writer.add(ArchiveItem{"", 0x11, {1}});
    writer.add(ArchiveItem{"", 0x22, {2}});
    writer.add(ArchiveItem{"", 0xFFFFFFFF, {3}});
    writer.add(ArchiveItem{"", 0xAB, {4}});
    const auto [qar, csv] = writer.writeTo(dir.path().string());
    // The first line would parse as key 0x11, yet it is dropped as the header. Later lines show
    // that 0x is optional, blanks around key and name are trimmed, fields after the second are
    // ignored, and lines without a comma or a name are skipped. In the last line the key ends at
    // the blank after AB, while the blank inside the name is kept.
    const std::string index =
        "11,header line is skipped\r\n"
        " \t0x11 , First.bin ,extra,fields\r\n"
        "no comma here\n"
        "22,\n"
        "\n"
        "22 ,first.bin\n"          // same name later: the later key wins
        "ffffffff,Max.bin\r\n"
        "00000000AB trailing text, lead zeros.bin\n";
    VaskArchive archive(qar);
    archive.loadNames(dir.write("names.csv", index));
    // The names come back sorted, not in file order, where max.bin stands before lead zeros.bin.
    // The name that occurs twice is listed once.
    EXPECT_EQ(archive.names(), (std::vector<std::string>{"first.bin", "lead zeros.bin", "max.bin"}));
    ASSERT_NE(archive.find("first.bin"), nullptr);
    EXPECT_EQ(archive.find("first.bin")->crc, 0x22u);
    ASSERT_NE(archive.find("max.bin"), nullptr);
    EXPECT_EQ(archive.find("MAX.BIN")->crc, 0xFFFFFFFFu);
    EXPECT_EQ(archive.find("lead zeros.bin")->crc, 0xABu);
}

TEST(VaskArchive, BadIndexKeysFailButKeepWhatWasLoaded) {
    TempDir dir;
    VaskArchive archive(dir.write("a.qar", header(0, 0, 20)));
    // A key of 33 bits must fail even where unsigned long is 64 bits wide.
    EXPECT_THROW(archive.loadNames(dir.write("wide.csv", "h\n1,kept.bin\n100000000,wide.bin\n")), std::out_of_range);
    EXPECT_THROW(archive.loadNames(dir.write("nohex.csv", "h\nzz,bad.bin\n")), std::invalid_argument);
    // The standard string-to-unsigned conversions accept a minus sign and wrap the value, so a
    // sign has to be refused separately; otherwise -1 could pass as a huge number.
    EXPECT_THROW(archive.loadNames(dir.write("sign.csv", "h\n-1,bad.bin\n")), std::invalid_argument);
    // The name from the first file survives its own failure and the two failed loads after it. Its
    // key 1 has no entry in this empty archive, so names() reports what the index says, not what
    // the table holds.
    EXPECT_EQ(archive.names(), std::vector<std::string>{"kept.bin"});
    const std::string missing = (dir.path() / "missing.csv").string();
    EXPECT_EQ(errorText([&] { archive.loadNames(missing); }), "cannot open name index: " + missing);
}

// ---------------------------------------------------------------------------------------------
// Reading entries

Bytes mixedData(std::size_t size, unsigned seed) {
    // The output sequence of mt19937 is fixed by the standard, and plain remainders are used
    // instead of library distributions, whose results may differ between implementations. A size
    // and seed therefore give the same bytes everywhere.
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        // Literals come first until more than 16 bytes exist; after that about two rounds in three
        // copy earlier data, which gives an encoder matches to find.
        if (data.size() > 16 && random() % 3 != 0) {
            const std::size_t distance = 1 + random() % std::min<std::size_t>(data.size(), 100000);
            const std::size_t length = 3 + random() % 300;
            // The source index moves along with the growing buffer, so a length above the distance
            // repeats fresh output: with a, b at the end, distance 2 and length 5 append a, b, a,
            // b, a. The size test cuts the last piece to fit exactly.
            for (std::size_t i = 0; i < length && data.size() < size; ++i) data.push_back(data[data.size() - distance]);
        } else {
            const std::size_t length = 1 + random() % 40;
            for (std::size_t i = 0; i < length && data.size() < size; ++i) data.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    return data;
}

TEST(VaskArchive, ReadsEveryStorageAndReportsTheStoredSpan) {
    TempDir dir;
    const Bytes big = mixedData(100000, 1);  // four chunks of 32 KiB, the last one short
    struct Case {
        const char* name;
        Bytes data;
        Storage storage;
        unsigned exponent;
    } cases[] = {
        {"stored.bin", big, Storage::Stored, 0},
        {"refpack.bin", big, Storage::RefPackChunks, 0},
        {"refpack-one-chunk.bin", big, Storage::RefPackChunks, 2},
        {"plain.bin", big, Storage::PlainChunks, 0},
        {"empty-refpack.bin", {}, Storage::RefPackChunks, 0},
        {"empty-plain.bin", {}, Storage::PlainChunks, 0},
        {"tiny.bin", {7}, Storage::RefPackChunks, 7},
    };
    ArchiveWriter writer;
    for (const Case& c : cases) writer.add(c.name, c.data, c.storage, c.exponent);
    const auto [qar, csv] = writer.writeTo(dir.path().string());
    VaskArchive archive(qar);
    archive.loadNames(csv);
    for (const Case& c : cases) {
        const VaskEntry* entry = archive.find(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        // A value that no case should produce, so a read that left the span untouched would fail
        // the comparison below, also for the empty entries.
        std::uint64_t span = 12345;
        EXPECT_EQ(archive.read(*entry, &span), c.data) << c.name;
        // The span counts bytes as stored in the archive, not decoded bytes. For a compressed
        // entry it differs from the data size, so the expectation is taken from the same encoding
        // the writer's input calls for.
        EXPECT_EQ(span, chunkedEntry(c.data, c.storage, c.exponent).size()) << c.name;
    }
}

// An archive of one entry whose table word and stored bytes are given directly.
std::string oneEntry(const TempDir& dir, const std::string& file, std::uint32_t packed, const Bytes& stored) {
    Bytes bytes = header(1, 0, 20);
    putU32(bytes, 1);
    // The data begins at 32: 20 bytes of header plus one table entry of 12.
    putU32(bytes, 32);
    putU32(bytes, packed);
    putBytes(bytes, stored);
    return dir.write(file, bytes);
}

TEST(VaskArchive, EntryFaults) {
    TempDir dir;
    // Chunked storage puts a 32-bit length before each chunk. Here the length 2 is right and the
    // chunk is well formed, so only the comparison with the entry's size can catch it.
    Bytes shortChunk;  // decodes to 1 byte where 3 are due
    putU32(shortChunk, 2);
    putBytes(shortChunk, {0xFD, 0x61});
    Bytes plainMismatch;
    putU32(plainMismatch, 2);
    putBytes(plainMismatch, {1, 2});
    // The entry size of 11 matches what the command would produce, one literal and a copy of ten.
    // Only the distance of 2, with a single byte written, is wrong.
    Bytes badChunk;
    putU32(badChunk, 4);
    putBytes(badChunk, {0x74, 0x01, 0x61, 0xFC});
    Bytes chunkPastEnd;
    putU32(chunkPastEnd, 100);
    struct Case {
        const char* what;
        // The size sits above the low five bits and the storage kind in the lowest two: 3 << 5 | 1
        // is 97, meaning 3 bytes, compressed. The cap case also carries the unsupported kind 3,
        // which shows that the size is checked before the kind.
        std::uint32_t packed;
        Bytes stored;
        const char* error;
    } cases[] = {
        {"one byte over the cap", (kVaskMaxEntrySize + 1) << 5 | 3, {}, "entry exceeds size cap"},
        {"codec 3", 4 << 5 | 3, {1, 2, 3, 4}, "unsupported VASK codec 3"},
        {"short compressed chunk", 3 << 5 | 1, shortChunk, "chunk decoded to the wrong size"},
        {"plain chunk of the wrong length", 3 << 5 | 2, plainMismatch, "chunk decoded to the wrong size"},
        {"chunk decoder fault", 11 << 5 | 1, badChunk, "compressed reference before chunk start"},
        {"chunk past the end", 3 << 5 | 2, chunkPastEnd, "range outside archive"},
        {"stored past the end", 3 << 5, {1, 2}, "range outside archive"},
    };
    for (const Case& c : cases) {
        const std::string path = oneEntry(dir, std::string(c.what) + ".qar", c.packed, c.stored);
        // Opening stays outside errorText because it has to succeed: these faults lie in the
        // entry's data and appear only when it is read.
        VaskArchive archive(path);
        // Without a name index the entry is named by its key.
        EXPECT_EQ(errorText([&] { archive.read(archive.entries().at(0)); }),
                  "cannot read entry 0x00000001 from " + path + ": " + c.error)
            << c.what;
        // A failed read leaves the archive usable.
        EXPECT_EQ(archive.readAt(0, 4), (Bytes{'V', 'A', 'S', 'K'})) << c.what;
    }
}

// An archive cut short opens (its table is whole) and fails only when a lost entry is read:
// the failure names the archive and the entry, by name for every way of reading it.
// An archive of one entry, key 0x2A, of eight stored bytes of which only three are there.
std::string cutArchive(TempDir& dir) {
    Bytes bytes = header(1, 0, 20);
    putU32(bytes, 0x2A);
    putU32(bytes, 32);
    // Eight stored bytes from offset 32 would end at 40, but the file ends at 35.
    putU32(bytes, 8 << 5);
    putBytes(bytes, {1, 2, 3});  // five of its eight bytes lost
    return dir.write("cut.qar", bytes);
}

TEST(VaskArchive, AReadPastACutNamesTheArchiveAndTheEntry) {
    TempDir dir;
    const std::string path = cutArchive(dir);
    // Spells out a header line followed by the line "2a,Levels/a.blvl"; the key is the hex form of
    // the entry's 0x2A.
    const std::string names = dir.write("cut.csv", Bytes{'k', ',', 'n', '\n', '2', 'a', ',', 'L', 'e', 'v', 'e', 'l', 's',
                                                         '/', 'a', '.', 'b', 'l', 'v', 'l', '\n'});
    VaskArchive archive(path);
    archive.loadNames(names);
    const std::string expected = "cannot read levels/a.blvl from " + path + ": range outside archive";
    // This call passes only an entry, so the name in the message has to be found from its key
    // through the loaded index.
    EXPECT_EQ(errorText([&] { archive.read(archive.entries().at(0)); }), expected);
    EXPECT_EQ(errorText([&] { archive.readRequired("levels/a.blvl"); }), expected);
    // The entry is in the table, so this is a failed read and not an absent name: it must throw
    // instead of returning an empty optional.
    EXPECT_EQ(errorText([&] { archive.readIfPresent("LEVELS/A.BLVL"); }), expected);
}

// Entry names come from the name index and from the data that asks for them; a fault that
// names one prints its bytes outside printable ASCII escaped, as the program's other lines do.
TEST(VaskArchive, ANameInAFaultIsEscaped) {
    TempDir dir;
    const std::string path = cutArchive(dir);
    const std::string names = dir.write("cut.csv", Bytes{'k', ',', 'n', '\n', '2', 'a', ',', 'a', 0x1B, '\n'});
    VaskArchive archive(path);
    archive.loadNames(names);
    EXPECT_EQ(errorText([&] { archive.readRequired(std::string("a\x1b")); }),
              "cannot read a\\x1b from " + path + ": range outside archive");
    // Where char is signed, 0xFF is negative; it must still print as the two digits ff and not
    // sign-extended. Names that are not found are escaped too, not just those of entries that fail
    // to read.
    EXPECT_EQ(errorText([&] { archive.readRequired(std::string("b\x07\xff")); }), "not in archive: b\\x07\\xff");
}

TEST(VaskArchive, AnEntryOfExactlyTheCapIsRead) {
    TempDir dir;
    const std::string path = oneEntry(dir, "cap.qar", kVaskMaxEntrySize << 5, {});
    // Growing the file to 32 plus the cap makes the entry end exactly at the end of the file,
    // without building that much data in memory. The 64-bit operand keeps the sum from being done
    // in 32 bits.
    std::filesystem::resize_file(path, 32 + std::uint64_t{kVaskMaxEntrySize});  // sparse zeros
    VaskArchive archive(path);
    const Bytes bytes = archive.read(archive.entries().at(0));
    EXPECT_EQ(bytes.size(), kVaskMaxEntrySize);
}

TEST(VaskArchive, ReadAtChecksTheRangeWithoutWrapping) {
    TempDir dir;
    VaskArchive archive(dir.write("a.qar", header(0, 0, 20)));
    // An empty read at the very end is allowed, while one starting a byte later, at 21, is refused
    // even though it asks for nothing.
    EXPECT_EQ(archive.readAt(20, 0).size(), 0u);
    EXPECT_EQ(archive.readAt(16, 4).size(), 4u);
    EXPECT_EQ(errorText([&] { archive.readAt(17, 4); }), "range outside archive");
    EXPECT_EQ(errorText([&] { archive.readAt(21, 0); }), "range outside archive");
    // 4 plus 2^64 - 1 wraps round to 3, which would look in range if the check added offset and
    // length.
    EXPECT_EQ(errorText([&] { archive.readAt(4, ~std::uint64_t{0}); }), "range outside archive");
}

TEST(FieldReads, BoundsAreCheckedWithoutWrapping) {
    const Bytes bytes{1, 2, 3, 4, 5, 6};
    // The fields are little-endian: bytes 3, 4, 5, 6 from offset 2 give 0x06050403.
    EXPECT_EQ(readU32(bytes, 2), 0x06050403u);
    EXPECT_EQ(readU16(bytes, 4), 0x0605u);
    EXPECT_EQ(errorText([&] { readU32(bytes, 3); }), "u32 read out of bounds");
    EXPECT_EQ(errorText([&] { readU16(bytes, 5); }), "u16 read out of bounds");
    // Offset 2^64 - 2 plus four wraps to 2, so a check on the sum would pass.
    EXPECT_EQ(errorText([&] { readU32(bytes, ~std::uint64_t{0} - 1); }), "u32 read out of bounds");
    // The offset lies beyond the end, so subtracting it from the size first, 6 - 7, would wrap to
    // a huge remainder.
    EXPECT_EQ(errorText([&] { readU16(bytes, 7); }), "u16 read out of bounds");
}

// ---------------------------------------------------------------------------------------------
// Chunk decoding

Bytes decode(const Bytes& chunk, std::uint64_t expected) { return decompressRefPack(chunk.data(), chunk.size(), expected); }

TEST(RefPack, CommandFormsDecodeAsTheArchiveLaysThemOut) {
    struct Case {
        const char* what;
        Bytes chunk;
        Bytes output;
    } cases[] = {
        // 0x74: one literal, length 10, distance 1: the literal eleven times.
        {"two-byte form", {0x74, 0x00, 0x61, 0xFC}, Bytes(11, 0x61)},
        // Literal-only run of 4, then a two-byte copy of length 3 from distance 4 (0x00 0x03).
        {"two-byte far", {0xE0, 'a', 'b', 'c', 'd', 0x00, 0x03, 0xFC}, {'a', 'b', 'c', 'd', 'a', 'b', 'c'}},
        // 0x81: length 5; b1 = 0x40 | 0: one literal; distance 0 + 1.
        {"three-byte form", {0x81, 0x40, 0x00, 'z', 0xFC}, Bytes(6, 'z')},
        // 0xC8: one literal (bits 3-4), length 5 + b3 = 5; distance 1.
        {"four-byte form", {0xC8, 0x00, 0x00, 0x00, 'q', 0xFC}, Bytes(6, 'q')},
        // 0xC2: length bits 8-9 = 1: length 256 + 5 = 261 after two literals from 0xF... run.
        {"four-byte long copy", {0xE0, 'a', 'b', 'c', 'd', 0xC2, 0x00, 0x03, 0x00, 0xFC},
         [] {
             Bytes b{'a', 'b', 'c', 'd'};
             // The copy is longer than its distance of 4, so it reads bytes it has just written:
             // abcd goes on repeating for 261 bytes, 265 in all.
             for (int i = 0; i < 261; ++i) b.push_back(b[b.size() - 4]);
             return b;
         }()},
        {"literal run of 112 and stop with 3", [] {
             // 0xFB is the longest literal run, 27 * 4 + 4 = 112 bytes; the next value, 0xFC,
             // already begins the stop commands.
             Bytes b{0xFB};
             for (int i = 0; i < 112; ++i) b.push_back(static_cast<std::uint8_t>(i));
             // The low two bits of a stop command count the literals that follow it, here three,
             // so the output is 115 bytes.
             b.push_back(0xFF);
             b.insert(b.end(), {7, 8, 9});
             return b;
         }(),
         [] {
             Bytes b;
             for (int i = 0; i < 112; ++i) b.push_back(static_cast<std::uint8_t>(i));
             b.insert(b.end(), {7, 8, 9});
             return b;
         }()},
        {"distance equal to produced copies from the first byte", {0xE0, 1, 2, 3, 4, 0x00, 0x03, 0xFC},
         {1, 2, 3, 4, 1, 2, 3}},
        {"stop alone", {0xFC}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.chunk, c.output.size()), c.output) << c.what;
    // The decoder accepts a result shorter than expected; the archive read rejects it.
    EXPECT_EQ(decode({0xFD, 5}, 10), Bytes{5});
}

TEST(RefPack, FaultsAreNamed) {
    struct Case {
        const char* what;
        Bytes chunk;
        // Apart from the cases about size, this is no smaller than the output up to the fault, so
        // the size limit cannot fire first. The empty chunk expects 0 bytes and still fails,
        // because every chunk needs a stop command.
        std::uint64_t expected;
        const char* error;
    } cases[] = {
        {"reference before start", {0x74, 0x01, 0x61, 0xFC}, 11, "compressed reference before chunk start"},
        {"distance two after one byte", {0x04, 0x01, 0x61, 0xFC}, 4, "compressed reference before chunk start"},
        {"trailing byte", {0x74, 0x00, 0x61, 0xFC, 0x00}, 11, "trailing bytes after compressed chunk"},
        {"empty chunk", {}, 0, "truncated compressed chunk"},
        {"no stop command", {0x74, 0x00, 0x61}, 11, "truncated compressed chunk"},
        {"missing parameter byte", {0x81, 0x40}, 5, "truncated compressed chunk"},
        {"missing four-byte parameter", {0xC0, 0, 0}, 5, "truncated compressed chunk"},
        {"literals past the end", {0xE0, 1, 2}, 4, "truncated compressed chunk"},
        {"stop literals past the end", {0xFF, 1, 2}, 3, "truncated compressed chunk"},
        {"more than expected", {0x74, 0x00, 0x61, 0xFC}, 10, "compressed chunk exceeds block size"},
        {"stop literals more than expected", {0xFE, 1, 2}, 1, "compressed chunk exceeds block size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { decode(c.chunk, c.expected); }), c.error) << c.what;
    }
}

// A copy from close behind repeats the last `distance` bytes (distance 1 repeats one byte),
// whether the reference sits early in a long chunk or is its last command, which ends exactly
// at the output end.
TEST(RefPack, OverlappingCopiesRepeatTheLastBytes) {
    struct Case {
        std::size_t distance;
        std::size_t length;
        int runsAfter;  // literal runs of 112 between the reference and the stop
    } cases[] = {
        {1, 1028, 0}, {2, 1028, 0}, {3, 700, 0}, {15, 300, 0}, {16, 1028, 0}, {17, 99, 0},
        {1, 1028, 2}, {2, 1028, 2}, {3, 700, 2}, {15, 300, 2}, {16, 1028, 2}, {17, 99, 2},
    };
    for (const Case& c : cases) {
        Bytes chunk;
        Bytes output;
        // Appends one 112-byte run to the chunk and the same bytes to the expected output. Since
        // 37 is odd, the values do not repeat within 256 positions, so a copy from a wrong
        // distance gives different bytes.
        auto literalRun = [&] {
            chunk.push_back(0xFB);
            for (int i = 0; i < 112; ++i) {
                const auto b = static_cast<std::uint8_t>(output.size() * 37 + 11);
                chunk.push_back(b);
                output.push_back(b);
            }
        };
        // The first run supplies enough output for the largest distance, 17, to stay inside the
        // chunk.
        literalRun();
        // The command stores distance less 1 and length less 5. Length 1028 becomes 1023, the most
        // that ten bits hold: its top two bits make the first byte 0xC6 and the rest make the last
        // byte 0xFF.
        const std::size_t d = c.distance - 1;
        const std::size_t l = c.length - 5;
        chunk.insert(chunk.end(), {static_cast<std::uint8_t>(0xC0 | (l >> 8) << 1), static_cast<std::uint8_t>(d >> 8),
                                   static_cast<std::uint8_t>(d & 0xFF), static_cast<std::uint8_t>(l & 0xFF)});
        // Builds the expected copy one byte at a time, which is the meaning an optimised copy in
        // the decoder has to reproduce when source and destination overlap.
        for (std::size_t i = 0; i < c.length; ++i) output.push_back(output[output.size() - c.distance]);
        for (int r = 0; r < c.runsAfter; ++r) literalRun();
        chunk.push_back(0xFC);
        const std::string what = "distance " + std::to_string(c.distance) + " runs after " + std::to_string(c.runsAfter);
        EXPECT_EQ(decode(chunk, output.size()), output) << what;
        // With one byte less room, the last command that writes must be refused: the reference
        // itself when no runs follow it, otherwise the final literal run.
        EXPECT_EQ(errorText([&] { decode(chunk, output.size() - 1); }), "compressed chunk exceeds block size") << what;
        if (c.runsAfter != 0) {
            // Output ending right after the reference: it fits exactly, the next run does not.
            EXPECT_EQ(errorText([&] { decode(chunk, 112 + c.length); }), "compressed chunk exceeds block size") << what;
        }
    }
}

// Walks an encoded chunk's commands and notes which forms appear.
std::array<bool, 5> formsUsed(const Bytes& chunk) {
    // The slots stand for the two-byte, three-byte and four-byte references, the literal run and
    // the stop, in that order. The walk looks ahead for parameter bytes without a bounds check, so
    // it needs a complete chunk.
    std::array<bool, 5> used{};
    std::size_t pos = 0;
    while (pos < chunk.size()) {
        const std::uint8_t b0 = chunk[pos];
        if (b0 < 0x80) {
            used[0] = true;
            // Only the command and its literals take up space in the chunk; copied bytes do not.
            // For 0x74 that is 2 + 1 = 3 bytes.
            pos += 2 + ((b0 >> 2) & 3);
        } else if (b0 < 0xC0) {
            used[1] = true;
            pos += 3 + (chunk[pos + 1] >> 6);
        } else if (b0 < 0xE0) {
            used[2] = true;
            pos += 4 + ((b0 >> 3) & 3);
        } else if (b0 < 0xFC) {
            used[3] = true;
            // The run's length is added to its single command byte: 0xFB advances by 1 + 108 + 4 =
            // 113.
            pos += 1 + ((b0 & 0x1F) << 2) + 4;
        } else {
            used[4] = true;
            pos += 1 + (b0 & 3);
        }
    }
    return used;
}

TEST(RefPack, OurEncoderRoundTripsAndUsesEveryForm) {
    const Bytes inputs[] = {{}, {1}, {1, 2, 3}, Bytes(5000, 0), mixedData(32768, 2), mixedData(300000, 3)};
    for (const Bytes& input : inputs) {
        const Bytes chunk = encodeRefPack(input);
        EXPECT_EQ(decode(chunk, input.size()), input) << input.size();
    }
    // A round trip alone would also pass if the encoder emitted nothing but literals. Requiring
    // all five forms shows that the round trip of this same input took the decoder through each of
    // them.
    const std::array<bool, 5> used = formsUsed(encodeRefPack(mixedData(300000, 3)));
    for (int form = 0; form < 5; ++form) EXPECT_TRUE(used[form]) << "form " << form;
}

}  // namespace
