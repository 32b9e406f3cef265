/*
 * Checks parseParticleDefs on files built in memory, and pjwHash on its own. A file is put
 * together from six header blocks, texture names and one data block of 380-byte records, and most
 * cases start from smallFile and change one piece. Two tables, recordFields and keyLists, pair
 * each offset with a getter, so the same loops can write raw bytes and read back the parsed
 * fields. The first tests establish that reader and writer agree on the layout, and the later ones
 * rely on it for limits, counts and error texts.
 */
#include "assets/particles.hpp"

#include "tests/support/particle_writer.hpp"
#include "tests/support/pooled_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using vorel::assets::ParticleDef;
using vorel::assets::ParticleDefs;
using vorel::assets::ParticleKey;
using vorel::assets::parseParticleDefs;
using vorel::assets::pjwHash;
using vorel::assets::Pool;
using namespace vorel::testsupport;

// The parsed result is dropped; only the text of the error counts. Tests compare it whole, so
// changing a message in the reader or in the container breaks them.
std::string errorOf(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { parseParticleDefs(bytes); });
}

// One texture, one definition, small limits: the base that most cases damage one piece of.
ParticleDefsValues smallFile() {
    ParticleDefsValues v;
    v.emitterLimit = 25;
    v.particleLimit = 600;
    // The reader hands this word over as an unsigned integer without interpreting it. Storing the
    // bits of 12.5 lets the header test turn them back into a float and compare.
    v.headerWord4 = std::bit_cast<std::uint32_t>(12.5f);
    v.headerFloat = 0.75f;
    v.textures = {"smoke"};
    v.definitions.resize(1);
    return v;
}

// A record of zeros with one definition around it, for cases that write at raw offsets.
Bytes fileWithRecord(const Bytes& record) {
    // Only the data block is swapped, and the header still states one definition. The record must
    // therefore be 380 bytes long, or parsing fails on the size check.
    ParticleDefsBlocks blocks = particleDefsBlocks(smallFile());
    blocks.data = record;
    return assembleParticleDefs(blocks);
}

// The record's fields by the offset they are documented at. A getter gives the field's bits.
enum class Width { F32, U32, U8 };
// One row of the layout table. Width tells the tests how to write the field at its offset, and get
// returns it as 32 bits: floats by their bit pattern, single bytes widened.
struct Field {
    const char* name;
    std::size_t offset;
    Width width;
    std::function<std::uint32_t(const ParticleDef&)> get;
};

// Comparing bits and not floats tells 0.0 from -0.0, and lets a NaN equal itself when its bits are
// the same.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The table is built once on first use and returned by reference. It leaves out bytes 48 to 55 and
// 364 to 366, which the reader keeps only in raw, and the key slots and their counts, which
// keyLists covers. The one overlap is rec140: list A starts at 136 and a key's values start 4
// bytes in, so byte 140 is also the first value of its first key.
const std::vector<Field>& recordFields() {
    static const std::vector<Field> fields = {
        {"rec0[0]", 0, Width::F32, [](const ParticleDef& d) { return bits(d.rec0[0]); }},
        {"rec0[1]", 4, Width::F32, [](const ParticleDef& d) { return bits(d.rec0[1]); }},
        {"rec0[2]", 8, Width::F32, [](const ParticleDef& d) { return bits(d.rec0[2]); }},
        {"rec12", 12, Width::F32, [](const ParticleDef& d) { return bits(d.rec12); }},
        {"rec16", 16, Width::F32, [](const ParticleDef& d) { return bits(d.rec16); }},
        {"rec20", 20, Width::F32, [](const ParticleDef& d) { return bits(d.rec20); }},
        {"rec24", 24, Width::F32, [](const ParticleDef& d) { return bits(d.rec24); }},
        {"rec28", 28, Width::F32, [](const ParticleDef& d) { return bits(d.rec28); }},
        {"rec32", 32, Width::F32, [](const ParticleDef& d) { return bits(d.rec32); }},
        {"rec36", 36, Width::F32, [](const ParticleDef& d) { return bits(d.rec36); }},
        {"rec40", 40, Width::F32, [](const ParticleDef& d) { return bits(d.rec40); }},
        {"textureHash", 44, Width::U32, [](const ParticleDef& d) { return d.textureHash; }},
        {"rec56", 56, Width::F32, [](const ParticleDef& d) { return bits(d.rec56); }},
        {"rec60", 60, Width::F32, [](const ParticleDef& d) { return bits(d.rec60); }},
        {"rec64", 64, Width::F32, [](const ParticleDef& d) { return bits(d.rec64); }},
        {"rec68", 68, Width::F32, [](const ParticleDef& d) { return bits(d.rec68); }},
        {"rec72", 72, Width::F32, [](const ParticleDef& d) { return bits(d.rec72); }},
        {"rec76", 76, Width::F32, [](const ParticleDef& d) { return bits(d.rec76); }},
        {"rec80", 80, Width::F32, [](const ParticleDef& d) { return bits(d.rec80); }},
        {"rec84[0]", 84, Width::F32, [](const ParticleDef& d) { return bits(d.rec84[0]); }},
        {"rec84[1]", 88, Width::F32, [](const ParticleDef& d) { return bits(d.rec84[1]); }},
        {"rec84[2]", 92, Width::F32, [](const ParticleDef& d) { return bits(d.rec84[2]); }},
        {"rec96", 96, Width::F32, [](const ParticleDef& d) { return bits(d.rec96); }},
        {"rec100", 100, Width::F32, [](const ParticleDef& d) { return bits(d.rec100); }},
        {"rec104", 104, Width::F32, [](const ParticleDef& d) { return bits(d.rec104); }},
        {"rec108", 108, Width::F32, [](const ParticleDef& d) { return bits(d.rec108); }},
        {"rec112", 112, Width::F32, [](const ParticleDef& d) { return bits(d.rec112); }},
        {"rec116", 116, Width::F32, [](const ParticleDef& d) { return bits(d.rec116); }},
        {"rec120", 120, Width::F32, [](const ParticleDef& d) { return bits(d.rec120); }},
        {"rec124", 124, Width::F32, [](const ParticleDef& d) { return bits(d.rec124); }},
        {"rec128", 128, Width::F32, [](const ParticleDef& d) { return bits(d.rec128); }},
        {"seed", 132, Width::U32, [](const ParticleDef& d) { return d.seed; }},
        {"rec140", 140, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec140}; }},
        {"flags", 360, Width::U32, [](const ParticleDef& d) { return d.flags; }},
        {"rec367", 367, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec367}; }},
        {"rec372", 372, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec372}; }},
        {"rec373", 373, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec373}; }},
        {"rec374", 374, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec374}; }},
        {"rec375", 375, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec375}; }},
        {"rec376", 376, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec376}; }},
        {"rec377", 377, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec377}; }},
        {"rec378", 378, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec378}; }},
        {"rec379", 379, Width::U8, [](const ParticleDef& d) { return std::uint32_t{d.rec379}; }},
    };
    return fields;
}

// Describes one of the four key lists. Its seven slots of 8 bytes start at listOffset, and the
// number of slots in use is a single byte elsewhere in the record, at countOffset.
struct KeyList {
    const char* name;
    std::size_t listOffset;
    std::size_t countOffset;
    // The getter gives a reference into the definition, so the definition has to outlive what it
    // returns.
    std::function<const std::vector<ParticleKey>&(const ParticleDef&)> get;
};

// The lists lie 56 bytes apart, which is seven slots of 8, and the last one ends at 304 + 56 =
// 360, where flags begins. The lambdas spell out a reference return type because they would
// otherwise return a copy, and the reference passed on by std::function would then dangle.
const std::vector<KeyList>& keyLists() {
    static const std::vector<KeyList> lists = {
        {"keysA", 136, 368, [](const ParticleDef& d) -> const std::vector<ParticleKey>& { return d.keysA; }},
        {"keysB", 192, 369, [](const ParticleDef& d) -> const std::vector<ParticleKey>& { return d.keysB; }},
        {"keysC", 248, 370, [](const ParticleDef& d) -> const std::vector<ParticleKey>& { return d.keysC; }},
        {"keysD", 304, 371, [](const ParticleDef& d) -> const std::vector<ParticleKey>& { return d.keysD; }},
    };
    return lists;
}

// The textbook ELF hash over lower-cased, sign-extended bytes, written apart from the reader.
std::uint32_t referencePjw(const std::string& name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        int v = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        // Bytes above 127 count as negative, so 0xFF adds -1. Leaving them unsigned would change
        // the hash of names with such bytes and of no others.
        if (v > 127) v -= 256;
        h = (h << 4) + static_cast<std::uint32_t>(v);
        std::uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and then cleared, which keeps the result
        // below 0x10000000. For the single byte 0xFF, 0xFFFFFFFF becomes 0xFFFFFF0F and then
        // 0x0FFFFF0F.
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// ---------------------------------------------------------------------------------------

TEST(ParticleDefs, EveryDocumentedFieldIsReadAtItsOffset) {
    // Every field gets a value no other field has, so a field read from a neighbour's offset
    // shows up as a wrong value.
    Bytes record(380, 0);
    // The values derive from the offset: a float at 12 holds 1012, a word at 44 holds 0xA500002C,
    // and a byte keeps the low 8 bits, so 367 gives 111. The four key counts at 368 to 371 are not
    // in the table and stay 0, which keeps the key lists out of this test.
    for (const Field& f : recordFields()) {
        switch (f.width) {
            case Width::F32: setF32(record, f.offset, 1000.0f + static_cast<float>(f.offset)); break;
            case Width::U32: setU32(record, f.offset, 0xA5000000u + static_cast<std::uint32_t>(f.offset)); break;
            case Width::U8: record.at(f.offset) = static_cast<std::uint8_t>(f.offset); break;
        }
    }
    const ParticleDefs defs = parseParticleDefs(fileWithRecord(record));
    ASSERT_EQ(defs.definitions.size(), 1u);
    const ParticleDef& def = defs.definitions[0];
    for (const Field& f : recordFields()) {
        SCOPED_TRACE(f.name);
        switch (f.width) {
            case Width::F32: EXPECT_EQ(f.get(def), bits(1000.0f + static_cast<float>(f.offset))); break;
            case Width::U32: EXPECT_EQ(f.get(def), 0xA5000000u + f.offset); break;
            case Width::U8: EXPECT_EQ(f.get(def), f.offset & 0xFF); break;
        }
    }
    // raw must hold the whole record as stored, including the bytes that no field covers.
    EXPECT_TRUE(std::equal(record.begin(), record.end(), def.raw.begin()));
}

// Here the record is filled by member name and read back by member name, so a value that the
// writer puts at the wrong offset shows up. The test above, which writes by offset, has no part of
// particleRecord in its record.
TEST(ParticleDefs, WriterPlacesNamedValuesWhereTheReaderFindsThem) {
    // The writer is the fixture for every other case; check it against the reader once, with
    // values given by name rather than by offset.
    ParticleRecordValues v;
    v.rec0 = {1.5f, -2.5f, 3.25f};
    v.rec12 = 12.0f, v.rec20 = 20.0f, v.rec40 = 40.0f;
    v.rec56 = 98.0f, v.rec80 = -80.0f;
    v.rec84 = {0.125f, 0.25f, 0.5f};
    v.rec96 = 96.0f, v.rec128 = 128.0f;
    v.textureHash = 0xDEADBEEF;
    v.seed = 0x01020304;
    v.flags = 0x10000;
    v.rec367 = 50, v.rec372 = 2, v.rec373 = 8, v.rec374 = 1, v.rec375 = 3;
    v.rec376 = 4, v.rec377 = 5, v.rec378 = 6, v.rec379 = 7;
    // List numbers 0 and 2 are the reader's keysA and keysC. Lists 1 and 3 are left alone and must
    // come back empty, which would fail if the writer mixed up lists or counts.
    v.setKeys(0, {{0.0f, {200, 0, 0, 0}}, {1.0f, {10, 0, 0, 0}}});
    v.setKeys(2, {{0.25f, {255, 128, 64, 32}}});
    const Bytes record = particleRecord(v);
    ASSERT_EQ(record.size(), 380u);

    ParticleDefsValues file = smallFile();
    file.definitions = {v};
    // The definition is copied out, since the parsed result is a temporary that is gone at the end
    // of this statement.
    const ParticleDef def = parseParticleDefs(particleDefsFile(file)).definitions.at(0);
    EXPECT_EQ(def.rec0, (std::array<float, 3>{1.5f, -2.5f, 3.25f}));
    EXPECT_EQ(def.rec12, 12.0f);
    EXPECT_EQ(def.rec20, 20.0f);
    EXPECT_EQ(def.rec40, 40.0f);
    EXPECT_EQ(def.rec56, 98.0f);
    EXPECT_EQ(def.rec80, -80.0f);
    EXPECT_EQ(def.rec84, (std::array<float, 3>{0.125f, 0.25f, 0.5f}));
    EXPECT_EQ(def.rec96, 96.0f);
    EXPECT_EQ(def.rec128, 128.0f);
    EXPECT_EQ(def.textureHash, 0xDEADBEEFu);
    EXPECT_EQ(def.seed, 0x01020304u);
    EXPECT_EQ(def.flags, 0x10000u);
    EXPECT_EQ(def.rec140, 200);  // the first level key's value byte
    // The bytes are widened to int so that a failed comparison prints numbers and not characters.
    EXPECT_EQ((std::array<int, 9>{def.rec367, def.rec372, def.rec373, def.rec374, def.rec375, def.rec376,
                                  def.rec377, def.rec378, def.rec379}),
              (std::array<int, 9>{50, 2, 8, 1, 3, 4, 5, 6, 7}));
    ASSERT_EQ(def.keysA.size(), 2u);
    EXPECT_EQ(def.keysA[1].time, 1.0f);
    EXPECT_EQ(def.keysA[1].values[0], 10);
    EXPECT_TRUE(def.keysB.empty());
    ASSERT_EQ(def.keysC.size(), 1u);
    EXPECT_EQ(def.keysC[0].values, (std::array<std::uint8_t, 4>{255, 128, 64, 32}));
    EXPECT_TRUE(def.keysD.empty());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), def.raw.begin()));
}

// Three textures and three records, each record with its own seed and last byte, show that order
// is kept and that the reader moves on by exactly 380 bytes from one record to the next.
TEST(ParticleDefs, FileHeaderTexturesAndRecordsInOrder) {
    ParticleDefsValues file = smallFile();
    file.textures = {"smoke", "spark", "fire"};
    file.definitions.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
        file.definitions[i].seed = 100 + static_cast<std::uint32_t>(i);
        file.definitions[i].rec379 = static_cast<std::uint8_t>(i + 1);
    }
    // The blocks are kept in a variable because the raw bytes of the parsed records are later
    // compared with slices of this very data block.
    const ParticleDefsBlocks blocks = particleDefsBlocks(file);
    const ParticleDefs defs = parseParticleDefs(assembleParticleDefs(blocks));

    EXPECT_EQ(defs.emitterLimit, 25u);
    EXPECT_EQ(defs.particleLimit, 600u);
    EXPECT_EQ(std::bit_cast<float>(defs.headerWord4), 12.5f);
    EXPECT_EQ(defs.headerFloat, 0.75f);
    EXPECT_EQ(defs.textures, (std::vector<std::string>{"smoke", "spark", "fire"}));
    ASSERT_EQ(defs.definitions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(defs.definitions[i].seed, 100 + i);
        EXPECT_EQ(defs.definitions[i].rec379, i + 1);
        EXPECT_TRUE(std::equal(defs.definitions[i].raw.begin(), defs.definitions[i].raw.end(),
                               blocks.data.begin() + static_cast<std::ptrdiff_t>(380 * i)));
    }
}

// A stored zero of either sign stands for 1, and other values pass through as they are, including
// negative ones, infinity and NaN. The smallest denormal is there to catch a test against a small
// tolerance in place of a comparison with zero.
TEST(ParticleDefs, HeaderFloatZeroMeansOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float stored;
        float expected;
    } cases[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {0.5f, 0.5f}, {-2.5f, -2.5f}, {tiny, tiny}, {inf, inf}, {nan, nan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ParticleDefsValues file = smallFile();
        file.headerFloat = c.stored;
        const float got = parseParticleDefs(particleDefsFile(file)).headerFloat;
        // NaN is unequal to itself, so it gets its own check, which asks only that the result is
        // still NaN. The other values are compared bit for bit.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(bits(got), bits(c.expected));
    }
}

// The three damages give different outcomes: extra bytes after the first four are ignored, one to
// three bytes make the block short, and a block with no bytes is reported as missing.
TEST(ParticleDefs, HeaderBlocksNeedFourBytesAndIgnoreTheRest) {
    // The order follows the header blocks, and each text is also the end of the expected error
    // message, so an entry moved here must match both.
    const char* names[] = {"emitter limit",    "particle limit", "texture count",
                           "definition count", "header word 4",  "header float"};
    const ParticleDefs base = parseParticleDefs(particleDefsFile(smallFile()));
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        ParticleDefsBlocks longer = particleDefsBlocks(smallFile());
        // putU32 appends, so the block grows from 4 to 8 bytes and its first word stays valid. The
        // base result then has to come back unchanged.
        putU32(longer.header[i], 0xEEEEEEEE);
        const ParticleDefs got = parseParticleDefs(assembleParticleDefs(longer));
        EXPECT_EQ(got.emitterLimit, base.emitterLimit);
        EXPECT_EQ(got.particleLimit, base.particleLimit);
        EXPECT_EQ(got.textures, base.textures);
        EXPECT_EQ(got.definitions.size(), base.definitions.size());
        EXPECT_EQ(got.headerWord4, base.headerWord4);
        EXPECT_EQ(got.headerFloat, base.headerFloat);

        ParticleDefsBlocks shorter = particleDefsBlocks(smallFile());
        shorter.header[i].resize(3);
        EXPECT_EQ(errorOf(assembleParticleDefs(shorter)), std::string("particle defs: short ") + names[i]);

        ParticleDefsBlocks empty = particleDefsBlocks(smallFile());
        // The block still exists in the file, only without content. Leaving it out altogether
        // fails earlier, with the container's own message.
        empty.header[i].clear();
        EXPECT_EQ(errorOf(assembleParticleDefs(empty)), std::string("particle defs: missing ") + names[i]);
    }
}

// The terminating NUL is optional, and bytes after the first one are dropped without an error. A
// block that starts with NUL gives an empty name, which still takes up its place in the texture
// list.
TEST(ParticleDefs, TextureNameIsTheBlockUpToItsFirstNul) {
    const struct {
        Bytes block;
        std::string expected;
    } cases[] = {
        {{'s', 'm', 'o', 'k', 'e', 0}, "smoke"},
        {{'s', 'p', 'a', 'r', 'k'}, "spark"},
        {{'a', 'b', 0, 'c', 'd'}, "ab"},
        {{0, 'x', 'y'}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ParticleDefsBlocks blocks = particleDefsBlocks(smallFile());
        blocks.names = {c.block};
        EXPECT_EQ(parseParticleDefs(assembleParticleDefs(blocks)).textures, std::vector<std::string>{c.expected});
    }
}

// Records name their texture by hash, and the reader turns that into an index into textures, or -1
// if no name matches. With several matches the last one wins: smoke stands at 1 and 2 and gives 2,
// fire at 0 and 5 gives 5, and 0x672 fits both 3 and 4 and gives 4.
TEST(ParticleDefs, TextureIndexIsTheLastNameWithTheRecordsHash) {
    // "ab" and "`r" collide under the hash (0x61 * 16 + 0x62 == 0x60 * 16 + 0x72), and so do
    // names that differ only in letter case.
    ParticleDefsValues file = smallFile();
    file.textures = {"fire", "Smoke", "smoke", "ab", "`r", "fire"};
    const struct {
        std::uint32_t hash;
        std::int32_t expected;
    } cases[] = {
        {referencePjw("smoke"), 2},
        {referencePjw("SMOKE"), 2},
        {0x672, 4},
        {referencePjw("fire"), 5},
        {referencePjw("spark"), -1},
        {0, -1},
    };
    // smallFile brings one definition of its own. Without this the records would sit one place
    // behind their cases.
    file.definitions.clear();
    for (const auto& c : cases) {
        ParticleRecordValues v;
        v.textureHash = c.hash;
        file.definitions.push_back(v);
    }
    const ParticleDefs defs = parseParticleDefs(particleDefsFile(file));
    ASSERT_EQ(defs.definitions.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The stored hash is kept beside the index, so a record whose texture is unknown still
        // tells which hash it asked for.
        EXPECT_EQ(defs.definitions[i].textureHash, cases[i].hash);
        EXPECT_EQ(defs.definitions[i].texture, cases[i].expected);
    }
}

// Fixed numbers guard against a mistake shared by pjwHash and referencePjw, which comparing the
// two with each other would not show. The literal for the accented name is split because a hex
// escape takes in all hex digits that follow it, and the c and a of clat are hex digits.
TEST(ParticleDefs, PjwHashMatchesWorkedValues) {
    // Expected values worked by hand (short names) or with a separate script (long names).
    const struct {
        std::string name;
        std::uint32_t expected;
    } cases[] = {
        {"", 0},
        {"a", 0x61},
        {"ab", 0x672},
        {"`r", 0x672},
        {"abc", 0x6783},
        {"Abc", 0x6783},
        {"\xff", 0x0FFFFF0F},  // -1 fills the top bits, which fold back in
        {"\x80", 0x0FFFFF70},
        {"particles/smoke_large_01", 0x05A83861},
        {"Explosion_Fireball_Big", 0x02AF9827},
        {"\xe9" "clat\xff\x80", 0x007D7C60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pjwHash(c.name), c.expected);
        EXPECT_EQ(referencePjw(c.name), c.expected);
    }
}

// A count is valid from 0 to 7. All slots are filled each time, so a reader that looked for an end
// mark or skipped zero keys instead of using the count would return the wrong number.
TEST(ParticleDefs, KeyListsTakeTheirCountAndNoMore) {
    for (const KeyList& list : keyLists()) {
        // 7 and 8 stand on either side of the limit, and 255 is the largest value the count byte
        // can hold.
        for (const int count : {0, 1, 3, 7, 8, 255}) {
            SCOPED_TRACE(std::string(list.name) + " count " + std::to_string(count));
            // All seven slots hold keys; only the first count of them belong to the list.
            Bytes record(380, 0);
            // A slot is a float time followed by four value bytes. Slot 2 gets the time 0.375 and
            // the bytes 33 to 36, so a key taken from a neighbouring slot, or bytes in the wrong
            // order, cannot pass.
            for (std::size_t k = 0; k < 7; ++k) {
                const std::size_t at = list.listOffset + 8 * k;
                setF32(record, at, 0.125f * static_cast<float>(k + 1));
                for (std::size_t c = 0; c < 4; ++c) record[at + 4 + c] = static_cast<std::uint8_t>(16 * k + c + 1);
            }
            record[list.countOffset] = static_cast<std::uint8_t>(count);
            const Bytes file = fileWithRecord(record);
            // A count above the number of slots fails the whole file; it is not cut down to 7.
            // There is nothing further to compare then.
            if (count > 7) {
                EXPECT_EQ(errorOf(file), "particle defs: too many keys");
                continue;
            }
            // The definition is held by value here because keys is a reference into it.
            const ParticleDef def = parseParticleDefs(file).definitions.at(0);
            const std::vector<ParticleKey>& keys = list.get(def);
            ASSERT_EQ(keys.size(), static_cast<std::size_t>(count));
            for (std::size_t k = 0; k < keys.size(); ++k) {
                EXPECT_EQ(keys[k].time, 0.125f * static_cast<float>(k + 1));
                for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(keys[k].values[c], 16 * k + c + 1);
            }
            // The other three counts are still 0, so their lists must stay empty. That ties each
            // count byte to its own list.
            for (const KeyList& other : keyLists()) {
                if (other.listOffset != list.listOffset) {
                    EXPECT_TRUE(other.get(def).empty()) << other.name;
                }
            }
        }
    }
}

// Two records differ only in bytes that no field reports. Their parsed fields must be equal while
// raw keeps the difference, so code that needs those bytes has to take them from raw.
TEST(ParticleDefs, UnreadBytesSurviveOnlyInRaw) {
    ParticleRecordValues plain;
    plain.seed = 7;
    plain.setKeys(0, {{0.0f, {1, 2, 3, 4}}, {1.0f, {5, 6, 7, 8}}});
    ParticleRecordValues marked = plain;
    marked.bytes48 = {0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F};
    marked.bytes364 = {0x64, 0x65, 0x66};
    // Filling starts at the count of each list, so the keys in use stay as they were: list 0 is
    // marked from slot 2 on, and the lists without keys from slot 0.
    for (std::size_t list = 0; list < 4; ++list)
        for (std::size_t slot = marked.keyCounts[list]; slot < 7; ++slot)
            marked.keys[list][slot] = {9.0f, {0xAA, 0xBB, 0xCC, 0xDD}};

    ParticleDefsValues file = smallFile();
    file.definitions = {plain, marked};
    const ParticleDefs defs = parseParticleDefs(particleDefsFile(file));
    const ParticleDef& a = defs.definitions.at(0);
    const ParticleDef& b = defs.definitions.at(1);
    for (const Field& f : recordFields()) EXPECT_EQ(f.get(a), f.get(b)) << f.name;
    for (const KeyList& list : keyLists()) {
        SCOPED_TRACE(list.name);
        ASSERT_EQ(list.get(a).size(), list.get(b).size());
        for (std::size_t k = 0; k < list.get(a).size(); ++k) {
            EXPECT_EQ(list.get(a)[k].time, list.get(b)[k].time);
            EXPECT_EQ(list.get(a)[k].values, list.get(b)[k].values);
        }
    }
    // The comparison is with the writer's own bytes, and the three single checks after it prove
    // that the marks really reached the record and that equality was not won by leaving them out.
    const Bytes expected = particleRecord(marked);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.raw.begin()));
    EXPECT_EQ(b.raw[48], 0x48);
    EXPECT_EQ(b.raw[366], 0x66);
    EXPECT_EQ(b.raw[136 + 8 * 2 + 4], 0xAA);  // list A's third slot, past its count of 2
}

// The size of the data block must equal the count times 380, neither more nor less. A count of 0
// fits no file: with data the sizes disagree, and an empty data block is reported as missing.
TEST(ParticleDefs, DataBlockMustHoldExactlyCountRecords) {
    const struct {
        std::uint32_t count;
        std::size_t dataSize;
        const char* error;
    } cases[] = {
        {1, 380, nullptr},
        {2, 760, nullptr},
        {1, 381, "particle defs: data size is not count x record size"},
        {1, 379, "particle defs: data size is not count x record size"},
        {2, 380, "particle defs: data size is not count x record size"},
        {0, 380, "particle defs: data size is not count x record size"},
        {0, 0, "particle defs: missing definition data"},
        {0xFFFFFFFF, 380, "particle defs: data size is not count x record size"},
        // 0x40000001 x 380 wraps to 380 in 32 bits.
        {0x40000001, 380, "particle defs: data size is not count x record size"},
    };
    // The product has to be formed in more than 32 bits. In 32 bits 0x40000001 times 380 comes out
    // as 380, and the block would pass as more than a billion records while holding one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " / " + std::to_string(c.dataSize));
        ParticleDefsBlocks blocks = particleDefsBlocks(smallFile());
        // The old count is cleared first, as putU32 adds to the end and the reader takes the first
        // four bytes.
        blocks.header[3].clear();
        putU32(blocks.header[3], c.count);
        blocks.data.assign(c.dataSize, 0);
        const Bytes file = assembleParticleDefs(blocks);
        if (c.error == nullptr)
            EXPECT_EQ(parseParticleDefs(file).definitions.size(), c.count);
        else
            EXPECT_EQ(errorOf(file), c.error);
    }
}

// Leftover blocks are an error in any of the three pools, even a block with no bytes. Such a file
// is otherwise well formed, so it is the check after the last read that has to find it.
TEST(ParticleDefs, EveryBlockMustBeReadExactlyOnce) {
    const struct {
        const char* what;
        Pool pool;
        Bytes block;
    } extras[] = {
        {"seventh header block", Pool::Main, {1, 0, 0, 0}},
        {"name beyond the texture count", Pool::Static, {'x', 0}},
        {"second data block", Pool::Extra, Bytes(380, 0)},
        {"empty block", Pool::Extra, {}},
    };
    for (const auto& e : extras) {
        SCOPED_TRACE(e.what);
        ParticleDefsBlocks blocks = particleDefsBlocks(smallFile());
        blocks.extra.push_back({e.pool, e.block});
        EXPECT_EQ(errorOf(assembleParticleDefs(blocks)), "particle defs: unread blocks");
    }

    // Counts that ask for more blocks than the file has fail in the container.
    ParticleDefsBlocks fewNames = particleDefsBlocks(smallFile());
    // The count asks for billions of names and the file has one. The expected error is the failed
    // read of the second name, so the reader must not stumble earlier over the size of the count
    // itself.
    fewNames.header[2].clear();
    putU32(fewNames.header[2], 0xFFFFFFFF);
    EXPECT_EQ(errorOf(assembleParticleDefs(fewNames)), "pool exhausted");

    ParticleDefsBlocks fiveHeaders = particleDefsBlocks(smallFile());
    // A file from particleDefsBlocks has all six header blocks, so the short ones are written by
    // hand: this one stops before the header float, the next has headers and names but no data
    // block.
    PooledWriter noHeaderFloat;
    for (std::size_t i = 0; i < 5; ++i) noHeaderFloat.block(Pool::Main, fiveHeaders.header[i]);
    EXPECT_EQ(errorOf(noHeaderFloat.finish()), "pool exhausted");

    PooledWriter noData;
    for (const Bytes& h : fiveHeaders.header) noData.block(Pool::Main, h);
    for (const Bytes& n : fiveHeaders.names) noData.block(Pool::Static, n);
    EXPECT_EQ(errorOf(noData.finish()), "pool exhausted");
}

// Errors found by the container reach the caller with their text unchanged, without the "particle
// defs:" prefix of the reader's own messages. Callers can therefore not rely on that prefix.
TEST(ParticleDefs, ContainerFaultsPassThrough) {
    Bytes cut = particleDefsFile(smallFile());
    // Dropping the last byte leaves the headers intact but makes a block reach past the end of the
    // file, so the failure differs from that of an empty file, where not even the resource header
    // is there.
    cut.pop_back();
    const struct {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"empty file", {}, "truncated resource header"},
        {"last byte missing", cut, "block outside file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.bytes), c.error);
    }
}

}  // namespace
