// The level reader against files built by the level writer: a full round trip, the block
// accounting that the format's fixed order depends on, and every fault text.
#include "assets/level.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pooled_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

// A readable dump of every field, so two levels compare as texts and a mismatch shows where.
// Floats are printed as their bits: the reader must keep them unchanged.
std::string bits(float f) {
    char text[16];
    // Printing the bits tells -0 (80000000) from 0 and keeps NaN payloads apart. Eight digits and
    // the terminator fit well within the buffer.
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(f));
    return text;
}

// The length is a template parameter so that points, rotations and 4x4 matrices share one printer.
// Elements go through bits, which takes a float.
template <typename T, std::size_t N>
std::string floats(const std::array<T, N>& values) {
    std::string out = "(";
    for (const T& v : values) out += bits(v) + " ";
    return out + ")";
}

void describeParams(std::ostringstream& out, const std::vector<LevelParam>& params) {
    for (const LevelParam& p : params) {
        out << "  param " << p.nameHash << " f" << p.flags << " t" << p.type << " v" << p.value << " [";
        // The size in front keeps block boundaries visible: the blocks "ab" and empty print as
        // 2:ab|0:|. Building the string from the iterator range also keeps 0 bytes inside a block,
        // where a C string would end.
        for (const auto& block : p.blocks) out << block.size() << ":" << std::string(block.begin(), block.end()) << "|";
        out << "]\n";
    }
}

// The round trip compares nothing but this text, so a field added to the level structures goes
// unchecked until it is printed here. Entries appear in list order, which makes a changed order a
// mismatch too.
std::string describe(const Level& level) {
    std::ostringstream out;
    for (const LevelPath& p : level.paths) {
        // The casts to int print small integer fields as numbers; a byte-wide one would otherwise
        // come out as a character.
        out << "path " << p.nameHash << " t" << int(p.type) << " c" << p.closed << " " << bits(p.value) << " '" << p.name << "'";
        for (const auto& v : p.points) out << floats(v);
        out << " rot";
        for (const auto& v : p.rotations) out << floats(v);
        out << " ctl";
        for (const auto& v : p.rotationControls) out << floats(v);
        out << "\n";
    }
    for (const LevelTrigger& t : level.triggers) {
        out << "trigger '" << t.objectName << "' '" << t.scriptName << "' '" << t.event << "' '" << t.boundName << "' '"
            << t.extraName << "' " << t.nameHash << "\n";
    }
    for (const RoomLinks& r : level.roomLinks) {
        out << "room " << r.room << " " << r.nameHash;
        for (const auto& l : r.links) out << " (" << l[0] << "," << l[1] << "," << l[2] << ")";
        out << "\n";
    }
    out << "params\n";
    describeParams(out, level.params);
    out << "extraParams\n";
    describeParams(out, level.extraParams);
    for (const LevelScript& s : level.scripts) {
        out << "script " << s.nameHash << "\n";
        for (const ScriptCall& c : s.calls) {
            out << "  call '" << c.command << "'";
            for (const std::string& a : c.args) out << " '" << a << "'";
            out << "\n";
        }
    }
    for (const LevelObject& o : level.objects) {
        out << "object '" << o.className << "' '" << o.name << "' '" << o.roomName << "' f" << int(o.flags) << "\n";
        describeParams(out, o.params);
    }
    for (const LevelBound& b : level.bounds) {
        out << "bound '" << b.name << "' " << floats(b.centre) << floats(b.extent) << " m" << int(b.matrixIndex) << " s"
            << int(b.shape) << " f" << int(b.flag) << " x" << int(b.extraByte) << " " << bits(b.value) << " '"
            << b.roomName << "'\n";
    }
    for (const auto& m : level.boundMatrices) out << "matrix " << floats(m) << "\n";
    for (const NavRoom& n : level.navRooms) {
        out << "nav '" << n.name << "' " << n.roomValues[0] << "," << n.roomValues[1] << "," << n.roomValues[2] << ","
            << n.roomValues[3] << "," << n.roomValues[4] << " " << n.entryValues[0] << "," << n.entryValues[1] << ","
            << n.entryValues[2] << "," << n.entryValues[3] << " r" << n.roomIndex << "\n";
    }
    return out.str();
}

// The hook receives the finished blocks before they are packed into a file, which lets a test
// damage one block while the container around it stays well formed.
LevelFileOptions editing(std::function<void(LevelBlocks&)> edit) {
    LevelFileOptions options;
    options.edit = std::move(edit);
    return options;
}

// Values are written as consecutive 32-bit words, so the pair {0, 1234} makes the 8-byte block of
// an object reference, with the hash in the second word.
Bytes u32Block(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) putU32(out, v);
    return out;
}

// One of everything, with values that differ from each other and from the writer's filler.
Level fullLevel() {
    Level level;
    LevelPath named;
    named.nameHash = nameHash("walk");
    named.type = 1;
    named.closed = true;
    named.value = 2.5f;
    named.name = "walk";
    named.points = {{1, 2, 3}, {4, 5, 6}};
    named.rotations = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
    named.rotationControls = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    LevelPath plain;
    // This path has a hash but no name, rotations or controls, so the optional parts are covered
    // both present and absent.
    plain.nameHash = 77;
    plain.points = {{-1, -2, -3}};
    // Negative zero equals zero in a comparison, so a reader that lost the sign would show only in
    // the printed bits or through signbit.
    plain.value = -0.0f;
    level.paths = {named, plain};

    level.triggers = {{"door", "opendoor", "objecttriggered", "DoorBound", "extra", 901},
                      {"", "ambient", "enter", "", "", 902}};
    // The second entry has a negative room number and no links, which covers signed reading and an
    // empty link list.
    level.roomLinks = {{12, nameHash("room12"), {{1, 2, 3}, {4, 5, 6}}}, {-3, 55, {}}};
    // The number of blocks has to suit the type, or the blocks after it shift: type 8 takes two,
    // even if one of them is empty, and a text takes one.
    level.params = {levelFloatParam("ShadowRadius", 40.0f, 0), levelTextParam("Music", "theme"),
                    levelParam("Blob", 8, 9, 2, {textBytes("ab"), {}})};
    // A type 4 parameter brings a block when its value is not 0, as Ref does here; NoRef in the
    // crate below has value 0 and brings none.
    level.extraParams = {levelIntParam("ObjectType", 183), levelParam("Ref", 4, 1, 0, {u32Block({0, 1234})})};
    // The calls have one, two and no arguments, and the second script has no calls at all, so the
    // sharing out of strings also meets empty ranges.
    level.scripts = {{nameHash("startup"), {{"wait", {"1"}}, {"say", {"hello", "there"}}, {"end", {}}}},
                     {nameHash("empty"), {}}};

    LevelObject crate;
    crate.className = "props/prop_crate";
    crate.name = "Crate01";
    crate.roomName = "room3";
    crate.flags = 1;
    crate.params = {levelVec3Param("initialposition", {1, 2, 3}), levelParam("NoRef", 4, 0),
                    levelTextParam("meshname", "crate")};
    LevelObject bare;
    bare.className = "dummy/dummycollision";
    bare.name = "Bare";
    LevelObject second;
    second.className = "chars/thing";
    second.name = "Thing";
    // Type 300 is outside the small type numbers used elsewhere. It must be kept as it is and take
    // no block.
    second.params = {levelIntParam("Health", 4), levelParam("Custom", 300, 5)};
    level.objects = {crate, bare, second};

    LevelBound sphere{"CollisionBound", {1, 2, 3}, {4, 0, 0}, 0, 2, 1, 7, 0.25f, ""};
    LevelBound box{"UseBound", {-1, -2, -3}, {1, 2, 3}, 255, 3, 0, 0, 0, "room3"};
    level.bounds = {sphere, box};
    std::array<float, 16> identity{};
    // Index 5 * i walks the diagonal of a 4x4 matrix: 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) identity[5 * i] = 1;
    level.boundMatrices = {identity};

    // Nav_A and Nav_B belong to the same room 0 and therefore repeat its five room values. nav_c
    // has index 2 and not 1, because fullOptions puts a room without names between them; the two
    // functions have to change together.
    level.navRooms = {{"Nav_A", {1, 2, 3, 4, 5}, {10, 11, 12, 13}, 0},
                      {"Nav_B", {1, 2, 3, 4, 5}, {20, 21, 22, 23}, 0},
                      {"nav_c", {6, 7, 8, 9, 10}, {30, 31, 32, 33}, 2}};
    return level;
}

LevelFileOptions fullOptions() {
    LevelFileOptions options;
    // One count per object says how many of its parameters go to the second list. The crate's
    // three are divided into 2 and 1, and both of the last object's go to the second list. The
    // reader has to join the lists in order for the dumps to match.
    options.objectSecondList = {1, 0, 2};
    // The room at index 1 has no names and so must not appear in the parsed level. Its values
    // occur nowhere else and would stand out in the dump if they leaked into a neighbour.
    options.emptyNavRooms = {{1, {0xDEAD, 0, 0, 0, 0xBEEF}}};
    return options;
}

// Each call builds the file afresh, so an edit made for one case cannot carry over into the next.
// Without an edit the file is the plain full level.
Bytes fullFile(std::function<void(LevelBlocks&)> edit = {}) {
    LevelFileOptions options = fullOptions();
    options.edit = std::move(edit);
    return levelFile(fullLevel(), options);
}

TEST(LevelFormat, FullLevelReadsBackExactly) {
    const Level parsed = parseLevel(fullFile());
    EXPECT_EQ(describe(parsed), describe(fullLevel()));
    // Spot checks that do not go through the dump.
    ASSERT_EQ(parsed.objects.size(), 3u);
    // Both parameters of this object came from its second list, with the first list empty.
    EXPECT_EQ(parsed.objects[2].params.size(), 2u);
    // The index counts the room without names, so the last of three named entries is in room 2.
    EXPECT_EQ(parsed.navRooms.back().roomIndex, 2u);
    EXPECT_EQ(parsed.paths[0].rotations[1][3], 0.5f);
    EXPECT_TRUE(std::signbit(parsed.paths[1].value));
    EXPECT_EQ(parsed.roomLinks[1].room, -3);
}

TEST(LevelFormat, EmptyLevelAndLeftoverBlocks) {
    const Level empty = parseLevel(levelFile(Level{}));
    EXPECT_EQ(describe(empty), describe(Level{}));

    struct Case {
        const char* what;
        Pool pool;
    };
    for (const Case& c : {Case{"pool -15", Pool::Main}, Case{"pool -14", Pool::Extra}, Case{"pool -16", Pool::Static}}) {
        SCOPED_TRACE(c.what);
        LevelFileOptions options;
        // The surplus block is empty, so the reader has to count blocks and not bytes to notice
        // it.
        options.extraBlocks = {{c.pool, {}}};
        EXPECT_EQ(errorText([&] { parseLevel(levelFile(Level{}, options)); }), "unconsumed level blocks");
    }
}

// Value blocks per type: a wrong count shifts every later block, so a trailing text
// parameter must still read back and the file must end exactly.
TEST(LevelFormat, ParameterValueBlocksFollowTheType) {
    struct Case {
        std::uint16_t type;
        std::uint32_t value;
        std::size_t blocks;
    };
    // Types 1, 2, 3 and 6 take one block whatever the value, type 8 takes two, and type 4 takes
    // one only when its value is not 0. The remaining ones, the out-of-range 0xFFFF among them,
    // take none.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 5, 1}, {4, 0, 0}, {4, 1, 1}, {5, 9, 0},
                          {6, 0, 1}, {7, 7, 0}, {8, 0, 2}, {9, 1, 0}, {0xFFFF, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
        std::vector<Bytes> blocks;
        // The texts are numbered v0 and v1 so that two blocks read in the wrong order would not
        // compare equal.
        for (std::size_t b = 0; b < c.blocks; ++b) blocks.push_back(textBytes("v" + std::to_string(b)));
        Level level;
        level.params = {levelParam("Probe", c.type, c.value, 2, blocks), levelTextParam("After", "tail")};
        const Level parsed = parseLevel(levelFile(level));
        // The size is asserted because the lines below index both parameters.
        ASSERT_EQ(parsed.params.size(), 2u);
        EXPECT_EQ(parsed.params[0].blocks, blocks);
        // The stored block includes the terminating 0 byte; parsing keeps the raw bytes, and
        // cutting the text is left to the string queries.
        EXPECT_EQ(parsed.params[1].blocks, std::vector<Bytes>{textBytes(std::string("tail") + '\0')});

        // One block more than the type takes is left over.
        level.params[0].blocks.push_back(textBytes("extra"));
        // With one block too many the text parameter takes "extra" as its own and "tail" remains,
        // so the error is about leftovers and not about an exhausted pool.
        EXPECT_EQ(errorText([&] { parseLevel(levelFile(level)); }), "unconsumed level blocks");
    }
}

TEST(LevelFormat, ScriptArgumentsAreSharedOutByCount) {
    // The writer stores three strings a, b, c for calls of 2 and 1 arguments; each case
    // rewrites the script's string count G and its strings.
    struct Case {
        const char* what;
        std::vector<std::string> strings;
        std::string error;
        std::vector<std::vector<std::string>> args;
    };
    // The calls need 2 + 1 = 3 strings and take them in running order: the first gets strings 0
    // and 1, the second gets string 2. A smaller G fails, while a larger one still removes its
    // strings from the pool and leaves the surplus unused.
    const Case cases[] = {
        {"G = 3", {"a", "b", "c"}, "", {{"a", "b"}, {"c"}}},
        {"G = 2", {"a", "b"}, "script call arguments out of range", {}},
        {"G = 4 drops the fourth", {"a", "b", "c", "d"}, "", {{"a", "b"}, {"c"}}},
        {"G = 0", {}, "script call arguments out of range", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.scripts = {{nameHash("main"), {{"first", {"a", "b"}}, {"second", {"c"}}}}};
        const Bytes file = levelFile(level, editing([&](LevelBlocks& blocks) {
            // G is the 32-bit word at offset 20 of the scripts block. It has to equal the number
            // of strings put in below, or the blocks after them would no longer line up and the
            // error would be a different one.
            setU32(blocks.block("scripts"), 20, static_cast<std::uint32_t>(c.strings.size()));
            // The three argument strings directly follow the ignored0 block. The position is an
            // index worked out once, so it stays valid for the insertion after the erase, where an
            // iterator kept from before would not.
            const auto first = static_cast<std::ptrdiff_t>(blocks.at["ignored0"] + 1);
            blocks.main.erase(blocks.main.begin() + first, blocks.main.begin() + first + 3);
            std::vector<Bytes> strings;
            for (const std::string& s : c.strings) strings.push_back(textBytes(s + '\0'));
            blocks.main.insert(blocks.main.begin() + first, strings.begin(), strings.end());
        }));
        EXPECT_EQ(errorText([&] { parseLevel(file); }), c.error);
        // For a failing file the error text is the whole check; parsing it again outside errorText
        // would let the exception end the test.
        if (!c.error.empty()) continue;
        const Level parsed = parseLevel(file);
        ASSERT_EQ(parsed.scripts.size(), 1u);
        ASSERT_EQ(parsed.scripts[0].calls.size(), 2u);
        EXPECT_EQ(parsed.scripts[0].calls[0].command, "first");
        EXPECT_EQ(parsed.scripts[0].calls[1].command, "second");
        EXPECT_EQ(parsed.scripts[0].calls[0].args, c.args[0]);
        EXPECT_EQ(parsed.scripts[0].calls[1].args, c.args[1]);
    }
}

// The skipped blocks of scripts and navigation rooms are taken but never read: text in them
// changes nothing, and a file without them no longer lines up.
TEST(LevelFormat, IgnoredBlocksAreTakenButNotRead) {
    const Level expected = parseLevel(fullFile());
    for (const char* name : {"ignored0", "ignored1", "navIgnored0", "navIgnored1", "navIgnored2"}) {
        SCOPED_TRACE(name);
        // The block is replaced and not removed, so the block count stays right and any difference
        // in the dump could come only from its contents.
        const Level parsed = parseLevel(fullFile([&](LevelBlocks& b) { b.block(name) = textBytes("decoy"); }));
        EXPECT_EQ(describe(parsed), describe(expected));
        const std::string error = errorText([&] {
            parseLevel(fullFile([&](LevelBlocks& b) { b.main.erase(b.main.begin() + static_cast<std::ptrdiff_t>(b.at[name])); }));
        });
        // Removing a block shifts the ones after it, and which check notices first depends on
        // where it stood, so the test asks for some error and not for a particular text.
        EXPECT_FALSE(error.empty());
    }
}

TEST(LevelFormat, RotationAndMatrixBlocksTakeWholeRecords) {
    // The first 64 bytes are filled with 0xA5 and must not turn up in the result. From there on
    // each float holds its own byte offset, so the first record reads 64, 68, 72, 76 and a wrong
    // start or stride is visible in the values.
    auto rotationBlock = [](std::size_t size) {
        Bytes block(size, 0xA5);
        for (std::size_t at = 64; at + 4 <= size; at += 4) setF32(block, at, static_cast<float>(at));
        return block;
    };
    struct Case {
        std::size_t size;
        std::vector<std::array<float, 4>> rotations;
    };
    // Records are 16 bytes each after a 64-byte lead, rounded down: 95 bytes leave 31, which is
    // one record, and 96 leave 32, which is two. A block of 64 bytes or less has none.
    const Case cases[] = {{0, {}},
                          {64, {}},
                          {79, {}},
                          {80, {{64, 68, 72, 76}}},
                          {95, {{64, 68, 72, 76}}},
                          {96, {{64, 68, 72, 76}, {80, 84, 88, 92}}}};
    // The path keeps its two points throughout, so the number of rotations has to come from the
    // block size and not from the point count.
    for (const Case& c : cases) {
        SCOPED_TRACE("rotation block of " + std::to_string(c.size));
        const Level parsed = parseLevel(fullFile([&](LevelBlocks& b) {
            b.block("rotations0") = rotationBlock(c.size);
            b.block("rotationControls0") = rotationBlock(c.size);
        }));
        EXPECT_EQ(parsed.paths[0].rotations, c.rotations);
        EXPECT_EQ(parsed.paths[0].rotationControls, c.rotations);
    }

    // A matrix takes 64 bytes and an incomplete one at the end is dropped: 63 bytes give none and
    // 130 give two.
    for (std::size_t size : {0u, 63u, 64u, 130u, 192u}) {
        SCOPED_TRACE("matrix block of " + std::to_string(size));
        Bytes block(size);
        for (std::size_t at = 0; at + 4 <= size; at += 4) setF32(block, at, static_cast<float>(at / 4));
        const Level parsed = parseLevel(fullFile([&](LevelBlocks& b) { b.block("boundMatrices") = block; }));
        ASSERT_EQ(parsed.boundMatrices.size(), size / 64);
        for (std::size_t m = 0; m < size / 64; ++m) {
            // Each float holds its index in the block, so matrix m runs from 16 * m to 16 * m +
            // 15; the second one goes from 16 to 31. Checking both ends catches a wrong stride.
            EXPECT_EQ(parsed.boundMatrices[m][0], static_cast<float>(16 * m));
            EXPECT_EQ(parsed.boundMatrices[m][15], static_cast<float>(16 * m + 15));
        }
    }
}

TEST(LevelFormat, NamesAndEmptyBlocks) {
    // A size-0 name block is the empty name; a name block without a 0 byte is taken whole.
    Level level;
    level.objects = {{"props/a", "First", "room1", {}, 0}, {"props/b", "Second", "", {levelIntParam("X", 3)}, 0}};
    // An object's name and room blocks come right before its first parameter list, hence the steps
    // back of 2 and 1 from objectParams0. The edits replace blocks in place, so the positions of
    // the later ones stay valid.
    const Level parsed = parseLevel(levelFile(level, editing([](LevelBlocks& b) {
        b.main[b.at["objectParams0"] - 2] = {};                   // first object's name
        b.main[b.at["objectParams0"] - 1] = textBytes("room1x");  // its room, unterminated
        b.names.back() = textBytes("props/b");                    // the last class name
    })));
    ASSERT_EQ(parsed.objects.size(), 2u);
    EXPECT_EQ(parsed.objects[0].name, "");
    EXPECT_EQ(parsed.objects[0].roomName, "room1x");
    EXPECT_EQ(parsed.objects[0].params.size(), 0u);
    EXPECT_EQ(parsed.objects[1].className, "props/b");
    // The second object's parameter coming through intact shows that the edited blocks of the
    // first were each counted once.
    ASSERT_EQ(parsed.objects[1].params.size(), 1u);
    EXPECT_EQ(parsed.objects[1].params[0].value, 3u);

    // An object of 0 and 0 parameters still has its two list blocks: drop one and the rest
    // of the file no longer lines up.
    EXPECT_FALSE(errorText([&] {
        parseLevel(levelFile(level, editing([](LevelBlocks& b) {
            b.main.erase(b.main.begin() + static_cast<std::ptrdiff_t>(b.at["objectSecondParams0"]));
        })));
    }).empty());
}

TEST(LevelFormat, NavigationRoomWithoutNamesStillTakesItsBlocks) {
    Level level;
    level.navRooms = {{"second", {6, 7, 8, 9, 10}, {1, 2, 3, 4}, 1}};
    LevelFileOptions options;
    // The room without names comes first, so if its blocks were not taken the named room after it
    // would be read from the wrong place.
    options.emptyNavRooms = {{0, {1, 2, 3, 4, 5}}};
    const Level parsed = parseLevel(levelFile(level, options));
    ASSERT_EQ(parsed.navRooms.size(), 1u);
    EXPECT_EQ(parsed.navRooms[0].name, "second");
    // Rooms are numbered by their place in the file, so the named room has index 1 although it is
    // the only entry in the result.
    EXPECT_EQ(parsed.navRooms[0].roomIndex, 1u);
    // The values differ from the 1 to 5 of the room before it, so reading the wrong room's record
    // would show.
    EXPECT_EQ(parsed.navRooms[0].roomValues, (std::array<std::uint32_t, 5>{6, 7, 8, 9, 10}));
    EXPECT_EQ(parsed.navRooms[0].entryValues, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
}

TEST(LevelFormat, FaultsNameTheirCause) {
    using Edit = std::function<void(LevelBlocks&)>;
    // The edit runs after this helper has returned, so the offset and value are captured by copy.
    auto setHeader = [](std::size_t at, std::uint32_t value) {
        return [=](LevelBlocks& b) { setU16(b.block("header"), at, value); };
    };
    // One byte less is enough: the last record is then incomplete and the size check has to refuse
    // it.
    auto shorten = [](const char* name) {
        return [=](LevelBlocks& b) { b.block(name).pop_back(); };
    };
    struct Case {
        const char* what;
        Edit edit;
        const char* error;
    };
    // The changed counts are one above what fullLevel stores, for example 4 for its three
    // first-list parameters and 3 for its two scripts, so adding to that level means adjusting
    // them. Counts of 2^32 - 1 check that count times record size is not computed in 32 bits,
    // where it could wrap to a small number and pass.
    const Case cases[] = {
        {"15-byte header", [](LevelBlocks& b) { b.block("header").resize(15); }, "level block too small"},
        {"first list count past its block", setHeader(2, 4), "level block too small"},
        {"second list count past its block", setHeader(4, 3), "level block too small"},
        {"script records", setHeader(6, 3), "level block too small"},
        {"trigger records", setHeader(8, 3), "level block too small"},
        {"path records", setHeader(10, 3), "level block too small"},
        {"bound records", setHeader(12, 3), "level block too small"},
        {"object records", setHeader(14, 4), "level block too small"},
        {"navigation-room records", [](LevelBlocks& b) { b.block("header")[1] = 4; }, "level block too small"},
        {"call table", shorten("calls0"), "level block too small"},
        {"points", shorten("points0"), "level block too small"},
        {"object parameter list", [](LevelBlocks& b) { b.block("objects")[13] = 3; }, "level block too small"},
        {"object second list", [](LevelBlocks& b) { b.block("objects")[14] = 2; }, "level block too small"},
        {"room-link count block of 7 bytes", [](LevelBlocks& b) { b.block("roomLinks").resize(7); }, "level block too small"},
        {"room-link entries", [](LevelBlocks& b) { setU32(b.block("roomLinks"), 0, 3); }, "level block too small"},
        {"room-link count of 2^32 - 1", [](LevelBlocks& b) { setU32(b.block("roomLinks"), 0, 0xFFFFFFFF); },
         "level block too small"},
        {"link records", shorten("links0"), "level block too small"},
        {"link count of 2^32 - 1", [](LevelBlocks& b) { setU32(b.block("roomLinkEntries"), 8, 0xFFFFFFFF); },
         "level block too small"},
        {"navigation-name records", shorten("navNames0"), "level block too small"},
        {"call past the argument strings", [](LevelBlocks& b) { setU16(b.block("calls0"), 10, 3); },
         "script call arguments out of range"},
        {"argument count of 2^32 - 1", [](LevelBlocks& b) { setU32(b.block("scripts"), 20, 0xFFFFFFFF); }, "pool exhausted"},
        {"one name fewer in pool -16", [](LevelBlocks& b) { b.names.pop_back(); }, "pool exhausted"},
        {"one name more in pool -16", [](LevelBlocks& b) { b.names.push_back(textBytes("x")); }, "unconsumed level blocks"},
        {"one block fewer in pool -15", [](LevelBlocks& b) { b.main.pop_back(); }, "pool exhausted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole text is compared and not just the fact of an error, so a case fails if its
        // edit trips some other check first.
        EXPECT_EQ(errorText([&] { parseLevel(fullFile(c.edit)); }), c.error);
    }
}

TEST(LevelFormat, ContainerFaultsPassThrough) {
    // Empty input is refused by the container layer, before a level block is looked for; its
    // message reaches the caller unchanged.
    EXPECT_EQ(errorText([] { parseLevel({}); }), "truncated resource header");
    Bytes file = levelFile(Level{});
    // One stray byte after the last block is an error of the container and not a leftover level
    // block, so it gets a different text from the leftover cases above.
    file.push_back(0);
    EXPECT_EQ(errorText([&] { parseLevel(file); }), "blocks do not end at end of file");
    // A container with no pool -15 block at all has no header.
    EXPECT_EQ(errorText([] { parseLevel(PooledWriter().block(Pool::Extra, {}).finish()); }), "pool exhausted");
}

}  // namespace
