// The parameter rule of placed objects and the single-parameter queries of objects and
// levels. Hashes of the names the queries look up come from zlib's crc32 of the lower-cased
// name, so a query that hashed the wrong text would miss.
#include "assets/level.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

// The argument must already be lower case, because nothing here folds it. Going to zlib directly
// keeps the expected hash independent of the library's own name hashing, which the queries under
// test rely on.
std::uint32_t crcOf(const std::string& lowerName) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(lowerName.data()), static_cast<uInt>(lowerName.size())));
}

// The default flags of 2 set the bit that lets an object replace a class value, so a case that is
// about refusal has to pass its flags explicitly.
LevelParam param(std::uint32_t hash, std::uint16_t type, std::uint32_t value, std::uint16_t flags = 2,
                 std::vector<Bytes> blocks = {}) {
    // LevelParam takes the flags before the type, the reverse of this helper's arguments. Both are
    // 16-bit integers, so swapping them here would still compile and quietly turn types into
    // flags.
    return LevelParam{hash, flags, type, value, std::move(blocks)};
}

// Each value adds four bytes, so three floats make the 12-byte block of a colour and two make the
// 8-byte block that the colour test uses as too short.
Bytes floatBlock(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) putF32(out, f);
    return out;
}

TEST(LevelParams, EffectiveParamFollowsTheClassFlags) {
    const std::uint32_t hash = crcOf("speed");
    // The candidates within a case carry different values, so the value found tells which
    // declaration was picked.
    struct Case {
        const char* what;
        std::vector<LevelParam> classFirst;
        std::vector<LevelParam> classSecond;
        std::vector<LevelParam> own;
        int expect;  // value of the parameter found, -1 for null
    };
    // Flags are a bit mask tested for the value 2: 0xFFFD has every other bit set and still
    // refuses the object, while 0x8003 is 0x8000 + 2 + 1 and lets it in. A hash of hash + 1 stands
    // for some other name. The class decides whether a parameter exists at all, so an object value
    // without a class declaration gives null.
    const Case cases[] = {
        {"class without bit 2 wins over the object", {param(hash, 7, 10, 0)}, {}, {param(hash, 7, 20)}, 10},
        {"other flag bits do not let the object in", {param(hash, 7, 10, 0xFFFD)}, {}, {param(hash, 7, 20)}, 10},
        {"class with bit 2 gives way to the object", {param(hash, 7, 10, 2)}, {}, {param(hash, 7, 20)}, 20},
        {"bit 2 among others", {param(hash, 7, 10, 0x8003)}, {}, {param(hash, 7, 20)}, 20},
        {"bit 2 and no object value", {param(hash, 7, 10, 2)}, {}, {param(hash + 1, 7, 30)}, 10},
        {"object value the class does not declare", {param(hash + 1, 7, 10)}, {}, {param(hash, 7, 20)}, -1},
        {"first class list before the second", {param(hash, 7, 11, 0)}, {param(hash, 7, 12, 0)}, {}, 11},
        {"second class list when the first lacks it", {}, {param(hash, 7, 12, 2)}, {param(hash, 7, 21)}, 21},
        {"first declaration in a list wins", {param(hash, 7, 13, 0), param(hash, 7, 14, 2)}, {}, {param(hash, 7, 22)}, 13},
        {"first object value wins", {param(hash, 7, 10, 2)}, {}, {param(hash, 7, 23), param(hash, 7, 24)}, 23},
        {"types are not compared", {param(hash, 7, 10, 2)}, {}, {param(hash, 0, 25)}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level classLevel;
        classLevel.params = c.classFirst;
        classLevel.extraParams = c.classSecond;
        LevelObject object;
        object.params = c.own;
        const LevelParam* found = effectiveParam(object, classLevel, hash);
        // The null case is settled first, because the checks below read through the pointer.
        if (c.expect < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, static_cast<std::uint32_t>(c.expect));
        // Nothing is copied: the result points into the object or the class level.
        const auto inside = [found](const std::vector<LevelParam>& list) {
            // An empty list has no element to point at, so it is ruled out before the address
            // range is tested. The end of the range is exclusive.
            return !list.empty() && found >= list.data() && found < list.data() + list.size();
        };
        EXPECT_TRUE(inside(classLevel.params) || inside(classLevel.extraParams) || inside(object.params));
    }
}

// The same rule on levels read from files: a class level and a level placing two objects of
// that class, one overriding both parameters.
TEST(LevelParams, ObjectOverridesOnlyWhereTheClassAllows) {
    Level classFile;
    // The last argument is the flags: 0 pins Locked to the class value, 2 leaves Health open to
    // objects.
    classFile.params = {levelIntParam("Locked", 1, 0), levelIntParam("Health", 4, 2)};
    // Writing and parsing the class means that hashes and flags have passed through the file
    // format before the rule is applied to them.
    const Level classLevel = parseLevel(levelFile(classFile));

    Level placed;
    // The first object has no parameters of its own and falls back to the class. The second spells
    // both names in another case than the class does, so its 9 for health is found only if the
    // writer's hash ignores case.
    placed.objects = {{"props/box", "Plain", "", {}, 0},
                      {"props/box", "Custom", "", {levelIntParam("locked", 0), levelIntParam("HEALTH", 9)}, 0}};
    const Level level = parseLevel(levelFile(placed));

    struct Case {
        std::size_t object;
        const char* lowerName;
        std::uint32_t value;
    };
    for (const Case& c : {Case{0, "locked", 1}, Case{0, "health", 4}, Case{1, "locked", 1}, Case{1, "health", 9}}) {
        SCOPED_TRACE(std::string(c.lowerName) + " of object " + std::to_string(c.object));
        const LevelParam* p = effectiveParam(level.objects[c.object], classLevel, crcOf(c.lowerName));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value, c.value);
    }
}

TEST(LevelParams, TextParameters) {
    const std::uint32_t cs = crcOf("cscharacter");
    // No terminator is added. A block that needs a 0 byte must have it in the string, which is why
    // such strings below are built with an explicit length: the plain constructor would stop at
    // the first 0.
    auto text = [](const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); };
    struct Case {
        const char* what;
        LevelParam classParam;
        std::vector<LevelParam> own;
        std::string expect;
    };
    // Type 1 is the text type here; the same block under type 2 gives an empty text. The lookup
    // settles on the effective parameter first and checks its type afterwards, so an object's
    // integer yields "" and does not fall back to the class text.
    const Case cases[] = {
        {"stops at the first 0 byte", param(cs, 1, 0, 2, {text(std::string("abc\0d", 5))}), {}, "abc"},
        {"a block without a 0 byte is whole", param(cs, 1, 0, 2, {text("Hero")}), {}, "Hero"},
        {"empty block", param(cs, 1, 0, 2, {Bytes{}}), {}, ""},
        {"no block", param(cs, 1, 0, 2, {}), {}, ""},
        {"not a text", param(cs, 2, 0, 2, {text("abc")}), {}, ""},
        {"the object's text where allowed", param(cs, 1, 0, 2, {text("Class")}), {param(cs, 1, 0, 0, {text("Own")})}, "Own"},
        {"the class's text where not", param(cs, 1, 0, 0, {text("Class")}), {param(cs, 1, 0, 0, {text("Own")})}, "Class"},
        {"an object value of another type hides the class text", param(cs, 1, 0, 2, {text("Class")}),
         {param(cs, 7, 5)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level classLevel;
        // The class parameter sits in the second list while the first stays empty, so these cases
        // also cover the search moving on to the second list.
        classLevel.extraParams = {c.classParam};
        LevelObject object;
        object.params = c.own;
        // The query gets the mixed-case name although the stored hash was made from the lower-case
        // one, so it has to fold the name before hashing.
        EXPECT_EQ(effectiveString(object, classLevel, "CSCharacter"), c.expect);
        EXPECT_EQ(objectCutsceneCharacter(object, classLevel), c.expect);
    }

    // stringParam looks at one list, in order, for the first text with a block.
    const std::vector<LevelParam> list = {param(crcOf("music"), 7, 3), param(crcOf("music"), 1, 0, 2, {}),
                                          param(crcOf("music"), 1, 0, 2, {text(std::string("theme\0x", 7))}),
                                          param(crcOf("music"), 1, 0, 2, {text("later")})};
    // The integer and the text without a block are passed over, the third entry gives "theme"
    // because its seven bytes are cut at the 0, and "later" is not reached. Unlike the effective
    // lookup, an unsuitable entry of the same name does not end this search.
    EXPECT_EQ(stringParam(list, "Music"), "theme");
    EXPECT_EQ(stringParam(list, "Other"), "");
    EXPECT_EQ(stringParam({}, "Music"), "");
}

TEST(LevelParams, ObjectKind) {
    const std::uint32_t kind = crcOf("objecttype");
    struct Case {
        const char* what;
        LevelParam classParam;
        std::int32_t expect;
    };
    // Only type 7 counts as an integer, and its 32 bits are read as signed, so 0xFFFFFFFE becomes
    // -2. A float gives 0 and not its bit pattern. Since an absent parameter gives 0 as well, a
    // caller cannot tell the two apart.
    const Case cases[] = {
        {"integer", param(kind, 7, 61), 61},
        {"negative integer", param(kind, 7, 0xFFFFFFFE), -2},
        {"float", param(kind, 0, std::bit_cast<std::uint32_t>(61.0f)), 0},
        {"other type", param(kind, 5, 61), 0},
        {"absent", param(kind + 1, 7, 61), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level classLevel;
        classLevel.params = {c.classParam};
        EXPECT_EQ(objectKind(LevelObject{}, classLevel), c.expect);
    }
    // The object's own float over an integer class value gives 0: the effective one counts.
    Level classLevel;
    classLevel.params = {param(kind, 7, 61, 2)};
    LevelObject object;
    object.params = {param(kind, 0, std::bit_cast<std::uint32_t>(3.0f))};
    EXPECT_EQ(objectKind(object, classLevel), 0);
}

TEST(LevelParams, ObjectReferenceHash) {
    struct Case {
        const char* what;
        LevelParam p;
        std::uint32_t expect;
    };
    // The hash is the little-endian word at bytes 4 to 7: 78 56 34 12 reads as 0x12345678,
    // whatever the first four bytes hold and however many follow. It takes type 4 with exactly one
    // block of at least 8 bytes; otherwise the result is 0.
    const Case cases[] = {
        {"value 0, no block", param(0, 4, 0), 0},
        {"7-byte block", param(0, 4, 1, 2, {Bytes(7, 1)}), 0},
        {"8-byte block", param(0, 4, 1, 2, {Bytes{9, 9, 9, 9, 1, 0, 0, 0}}), 1},
        {"longer block", param(0, 4, 1, 2, {Bytes{0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFF}}), 0x12345678},
        {"two blocks", param(0, 4, 1, 2, {Bytes(8, 1), Bytes(8, 1)}), 0},
        {"not a reference", param(0, 3, 1, 2, {Bytes{0, 0, 0, 0, 1, 0, 0, 0}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(objectReferenceHash(c.p), c.expect);
    }
}

TEST(LevelParams, ShadowRadius) {
    const std::uint32_t radius = crcOf("shadowradius");
    // A float parameter keeps its bits in the integer value field, so the test stores the bit
    // pattern of 40 and not the number 40.
    const std::uint32_t bits40 = std::bit_cast<std::uint32_t>(40.0f);
    struct Case {
        const char* what;
        std::vector<LevelParam> first;
        std::vector<LevelParam> second;
        std::optional<float> expect;
    };
    // The first declaration across both lists decides, even when its type is wrong: an integer in
    // the first list hides a usable float in the second, and the result is empty.
    const Case cases[] = {
        {"first list", {param(radius, 0, bits40)}, {}, 40.0f},
        {"second list", {}, {param(radius, 0, bits40)}, 40.0f},
        {"an integer first declaration ends the search", {param(radius, 7, 5)}, {param(radius, 0, bits40)}, std::nullopt},
        {"absent", {param(radius + 1, 0, bits40)}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.params = c.first;
        level.extraParams = c.second;
        EXPECT_EQ(levelShadowRadius(level), c.expect);
    }
}

// Each component is truncated toward zero and keeps its low 8 bits. The oracle does the same
// in 64-bit integer arithmetic; values too large for that are whole multiples of 256.
std::uint8_t expectedChannel(float f) {
    // NaN and infinity have to leave before the cast, since converting them to an integer is
    // undefined.
    if (!std::isfinite(f)) return 0;
    // The limit lies below 2^63, about 9.22e18, so whatever gets past it fits a signed 64-bit
    // integer.
    if (std::fabs(f) >= 4.0e18f) return 0;
    // The step through an unsigned type keeps the two's complement low byte of negatives: -255.5
    // truncates to -255, whose low byte is 1, and -1 gives 255.
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(f)) & 0xFF);
}

TEST(LevelParams, BackgroundColour) {
    const std::uint32_t colour = crcOf("backgroundcolour");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<LevelParam> list;
        std::array<std::uint8_t, 3> expect;
    };
    // A colour needs type 2 and a block holding three floats. Too short a block gives black as a
    // whole; its first two components are not used.
    const Case cases[] = {
        {"truncation and low bits", {param(colour, 2, 0, 2, {floatBlock({255.9f, 0.5f, 256.0f})})}, {255, 0, 0}},
        {"plain colour", {param(colour, 2, 0, 2, {floatBlock({12, 34, 56})})}, {12, 34, 56}},
        {"8-byte block", {param(colour, 2, 0, 2, {floatBlock({12, 34})})}, {0, 0, 0}},
        {"no block", {param(colour, 2, 0, 2, {})}, {0, 0, 0}},
        {"not three floats", {param(colour, 7, 0xFFFFFF, 2, {floatBlock({12, 34, 56})})}, {0, 0, 0}},
        {"absent", {}, {0, 0, 0}},
        {"first declaration wins", {param(colour, 2, 0, 2, {floatBlock({1, 2, 3})}), param(colour, 2, 0, 2, {floatBlock({4, 5, 6})})},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.extraParams = c.list;
        EXPECT_EQ(levelBackgroundColour(level), c.expect);
    }

    // Values a narrow integer cannot hold still give a defined byte.
    const float awkward[] = {nan, -nan, inf, -inf, -1.0f, -0.5f, -255.5f, 300.7f, 65791.0f, 2147483648.0f,
                             4294967552.0f, 305419896.0f, -305419896.0f, 1.0e30f, -1.0e30f,
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
    // Some inputs are already rounded as floats: 305419896 is stored as 305419904, or 0x12345680,
    // so its channel is 0x80 and not 0x78. 65791 is 65536 + 255 and gives 255.
    for (float f : awkward) {
        SCOPED_TRACE(f);
        Level level;
        // The colour is in the first list here and in the second list in the cases above, so both
        // places are covered.
        level.params = {param(colour, 2, 0, 2, {floatBlock({f, f, f})})};
        const std::uint8_t e = expectedChannel(f);
        EXPECT_EQ(levelBackgroundColour(level), (std::array<std::uint8_t, 3>{e, e, e}));
    }
}

}  // namespace
