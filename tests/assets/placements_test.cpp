/*
 * Checks how the objects of a level turn into placements, how a start is looked up by name, and
 * how a placement becomes a 4x4 matrix and a mesh name a model path. Levels are mostly built in
 * memory from parameters; one is also written to bytes and parsed back, so the file format takes
 * part too. Matrices are held against hand-worked axes and a double-precision product of three
 * rotations. The last test reads a character's look from the level's own parameters, where
 * repeated names follow other rules than in an object.
 */
#include "assets/placements.hpp"

#include "assets/level.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using vorel::assets::CharacterAppearance;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::Placement;
using vorel::testsupport::Bytes;
using vorel::testsupport::levelFile;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::putF32;
using vorel::testsupport::textBytes;

using Vec3 = std::array<float, 3>;

// The class name is filled in on purpose: an empty className in a resulting placement then shows
// that it was not copied from the object.
LevelObject object(const std::string& name, std::vector<LevelParam> params, const std::string& room = "room3") {
    LevelObject o;
    o.className = "props/prop_crate";
    o.name = name;
    o.roomName = room;
    o.params = std::move(params);
    return o;
}

// Packs the values as one parameter block, 4 bytes each, so two floats give an 8-byte block that
// is too short for a vector and four give 16 bytes, more than the 12 needed.
Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) putF32(out, f);
    return out;
}

// What one object's own parameters make of its placement.
TEST(Placements, ReadTheObjectsOwnParameters) {
    struct Case {
        const char* what;
        std::vector<LevelParam> params;
        std::string mesh;
        Vec3 position;
        Vec3 rotation;
    };
    // Parameter names match whatever their case. Text counts only with type 1 and a vector only
    // with type 2 and at least 12 bytes; anything else leaves the empty or zero default. Of
    // several usable parameters with one name the last wins, so positions {1, 1, 1} and {2, 3, 4}
    // give {2, 3, 4}, while an unusable later one keeps the earlier value.
    const Case cases[] = {
        {"all three",
         {levelTextParam("MeshName", "Props\\Crate"), levelVec3Param("initialposition", {1, -2, 3.5f}),
          levelVec3Param("InitialOrientation", {10, 20, 30})},
         "Props\\Crate", {1, -2, 3.5f}, {10, 20, 30}},
        {"none", {}, "", {0, 0, 0}, {0, 0, 0}},
        {"meshname of type 7", {levelIntParam("meshname", 5)}, "", {0, 0, 0}, {0, 0, 0}},
        {"meshname of type 2 with a text-like block",
         {levelParam("meshname", 2, 0, 2, {textBytes("crate_long_name")})}, "", {0, 0, 0}, {0, 0, 0}},
        {"text cut at its first 0 byte", {levelParam("meshname", 1, 0, 2, {Bytes{'a', 'b', 'c', 0, 'd'}})},
         "abc", {0, 0, 0}, {0, 0, 0}},
        {"text without a 0 byte is whole", {levelParam("meshname", 1, 0, 2, {textBytes("tree")})}, "tree",
         {0, 0, 0}, {0, 0, 0}},
        {"8-byte position block", {levelParam("initialposition", 2, 0, 2, {floats({4, 5})})}, "", {0, 0, 0},
         {0, 0, 0}},
        {"longer position block reads its first 12 bytes",
         {levelParam("initialposition", 2, 0, 2, {floats({4, 5, 6, 7})})}, "", {4, 5, 6}, {0, 0, 0}},
        {"position as a float parameter", {levelFloatParam("initialposition", 9)}, "", {0, 0, 0}, {0, 0, 0}},
        {"two positions: the second",
         {levelVec3Param("initialposition", {1, 1, 1}), levelVec3Param("initialposition", {2, 3, 4})}, "",
         {2, 3, 4}, {0, 0, 0}},
        {"two meshnames: the second", {levelTextParam("meshname", "first"), levelTextParam("meshname", "second")},
         "second", {0, 0, 0}, {0, 0, 0}},
        {"a later empty block does not overwrite",
         {levelTextParam("meshname", "kept"), levelParam("meshname", 1, 0, 2, {Bytes{}}),
          levelVec3Param("initialorientation", {0, 90, 0}), levelParam("initialorientation", 2, 0, 2, {Bytes{}})},
         "kept", {0, 0, 0}, {0, 90, 0}},
        {"a later parameter without blocks does not overwrite",
         {levelTextParam("meshname", "kept"), levelParam("meshname", 1, 0, 2, {})}, "kept", {0, 0, 0}, {0, 0, 0}},
        {"a wrong-type later parameter does not overwrite",
         {levelVec3Param("initialposition", {7, 8, 9}), levelParam("initialposition", 1, 0, 2, {floats({1, 2, 3})})},
         "", {7, 8, 9}, {0, 0, 0}},
        {"other names are ignored", {levelTextParam("meshname2", "no"), levelVec3Param("position", {1, 2, 3})}, "",
         {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.objects.push_back(object("Crate01", c.params));
        const std::vector<Placement> list = vorel::assets::placements(level);
        // Stops here if the count is wrong, because list[0] on an empty vector would be undefined
        // behaviour.
        ASSERT_EQ(list.size(), 1u);
        const Placement& p = list[0];
        EXPECT_EQ(p.name, "Crate01");
        EXPECT_EQ(p.roomName, "room3");
        EXPECT_EQ(p.className, "");  // only the class-aware placements fill these two
        EXPECT_EQ(p.objectIndex, 0u);
        EXPECT_EQ(p.meshName, c.mesh);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.rotation, c.rotation);
    }
}

// An empty name is what drops an object. B has neither parameters nor a room and still gets its
// placement, so four objects give three placements in level order.
TEST(Placements, SkipUnnamedObjectsAndKeepOrder) {
    Level level;
    level.objects.push_back(object("A", {levelTextParam("meshname", "a")}));
    level.objects.push_back(object("", {levelTextParam("meshname", "unnamed")}));
    level.objects.push_back(object("B", {}, ""));
    level.objects.push_back(object("C", {levelVec3Param("initialposition", {1, 2, 3})}, "Room12"));
    const std::vector<Placement> list = vorel::assets::placements(level);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[0].meshName, "a");
    EXPECT_EQ(list[1].name, "B");
    EXPECT_EQ(list[1].roomName, "");
    EXPECT_EQ(list[2].name, "C");
    EXPECT_EQ(list[2].roomName, "Room12");
    EXPECT_EQ(list[2].position, (Vec3{1, 2, 3}));

    EXPECT_TRUE(vorel::assets::placements(Level{}).empty());
}

TEST(Placements, StartsByName) {
    // The x coordinate numbers the objects from 1 to 5, so a lookup's result tells which of the
    // similarly named ones was picked.
    Level level;
    level.objects.push_back(object("player1start", {levelVec3Param("initialposition", {1, 0, 0})}));
    level.objects.push_back(object("Door", {levelVec3Param("initialposition", {2, 0, 0})}));
    level.objects.push_back(object("Player1Start", {levelVec3Param("initialposition", {3, 0, 0}),
                                                    levelVec3Param("initialorientation", {0, 45, 0})},
                                   "room1"));
    // A second exact match, placed later: the exact lookup must return x 3 from the earlier one,
    // not 4.
    level.objects.push_back(object("Player1Start", {levelVec3Param("initialposition", {4, 0, 0})}));
    level.objects.push_back(object("DOOR", {levelVec3Param("initialposition", {5, 0, 0})}));

    // The player's start is matched exactly: the lower-case object is passed over.
    const std::optional<Placement> player = vorel::assets::playerStart(level);
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->name, "Player1Start");
    EXPECT_EQ(player->roomName, "room1");
    EXPECT_EQ(player->position, (Vec3{3, 0, 0}));
    EXPECT_EQ(player->rotation, (Vec3{0, 45, 0}));

    struct Case {
        const char* wanted;
        std::optional<float> x;  // position x of the object found
    };
    // "PLAYER1START" finds x 1, the lower-case object that the exact lookup skips. "Door " with
    // its trailing space finds nothing, so the wanted name is not trimmed, and an empty name finds
    // nothing either.
    const Case cases[] = {
        {"PLAYER1START", 1},  // ignoring case, the first object of that name wins
        {"door", 2},
        {"dOoR", 2},
        {"Window", std::nullopt},
        {"", std::nullopt},
        {"Door ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const std::optional<Placement> found = vorel::assets::objectStart(level, c.wanted);
        // Comparing presence first makes the dereference of c.x below valid: once this passes, a
        // found object implies an expected value.
        ASSERT_EQ(found.has_value(), c.x.has_value());
        if (found) {
            EXPECT_EQ(found->position[0], *c.x);
        }
    }

    // Neither a different case nor a longer name that begins with the right text counts as the
    // player's start, yet the lookup that ignores case accepts the first object.
    Level noStart;
    noStart.objects.push_back(object("PLAYER1START", {}));
    noStart.objects.push_back(object("Player1Start2", {}));
    EXPECT_FALSE(vorel::assets::playerStart(noStart).has_value());
    EXPECT_TRUE(vorel::assets::objectStart(noStart, "player1start").has_value());
}

// The placements of a written and parsed level match those of the level value itself.
TEST(Placements, ReadFromAParsedLevelFile) {
    Level level;
    level.objects.push_back(object("Player1Start", {levelVec3Param("initialposition", {1, 2, 3}),
                                                    levelTextParam("meshname", "Char_Pelmin")}));
    level.objects.push_back(object("Lamp", {levelVec3Param("initialorientation", {5, 6, 7})}, "room2"));
    // Goes through the file bytes and back, so a parameter block that the writer and the parser
    // treat differently would show up as a wrong mesh, position or rotation.
    const Level parsed = vorel::assets::parseLevel(levelFile(level));
    const std::vector<Placement> list = vorel::assets::placements(parsed);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].meshName, "Char_Pelmin");
    EXPECT_EQ(list[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(list[1].name, "Lamp");
    EXPECT_EQ(list[1].roomName, "room2");
    EXPECT_EQ(list[1].rotation, (Vec3{5, 6, 7}));
    ASSERT_TRUE(vorel::assets::playerStart(parsed).has_value());
}

// Rx · Ry · Rz built from three explicit rotation matrices in double precision.
std::array<std::array<double, 3>, 3> rotationOracle(const Vec3& degrees) {
    using M = std::array<std::array<double, 3>, 3>;
    // acos(-1) is pi, so k turns degrees into radians.
    const double k = std::acos(-1.0) / 180.0;
    const double x = degrees[0] * k, y = degrees[1] * k, z = degrees[2] * k;
    // These matrices are indexed [row][column] and act on column vectors. A positive x angle
    // therefore carries y towards z, as the quarter-turn cases below also expect.
    const M rx{{{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}}};
    const M ry{{{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}}};
    const M rz{{{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}}};
    auto mul = [](const M& a, const M& b) {
        // The braces zero the sums; the loop only adds to them.
        M out{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 3; ++i) out[r][c] += a[r][i] * b[i][c];
        return out;
    };
    // With column vectors the rightmost factor acts first: a point is turned about z, then y, then
    // x. Another order gives a different matrix as soon as two angles are non-zero.
    return mul(mul(rx, ry), rz);
}

TEST(PlacementMatrix, IdentityRotationWithTranslation) {
    Placement p;
    p.position = {1, 2, 3};
    const std::array<float, 16> m = vorel::assets::placementMatrix(p);
    // The matrix is stored column by column, so the translation sits in elements 12 to 14. Exact
    // comparison works because the sine of 0 is exactly 0 and the cosine exactly 1; the test
    // relies on a fresh Placement having zero rotation.
    const std::array<float, 16> expected{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(m, expected);
}

// Column n of the matrix is the image of axis n, so each case reads one column, starting at 4 *
// column, and compares it with the axis it should land on.
TEST(PlacementMatrix, QuarterTurnsMapAxes) {
    struct Case {
        Vec3 rotation;
        int column;   // which axis's image
        Vec3 image;   // where it lands
    };
    const Case cases[] = {
        {{0, 0, 90}, 0, {0, 1, 0}},   // x onto y
        {{0, 0, 90}, 1, {-1, 0, 0}},  // y onto -x
        {{90, 0, 0}, 1, {0, 0, 1}},   // y onto z
        {{0, 90, 0}, 2, {1, 0, 0}},   // z onto x
        {{0, 90, 0}, 0, {0, 0, -1}},  // x onto -z
    };
    for (const Case& c : cases) {
        Placement p;
        p.rotation = c.rotation;
        const std::array<float, 16> m = vorel::assets::placementMatrix(p);
        // Needs a tolerance, since pi/2 has no exact float value and the cosine of 90 degrees
        // comes out near 4e-8 instead of 0.
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[4 * c.column + row], c.image[row], 1e-6);
        EXPECT_EQ(m[4 * c.column + 3], 0.0f);
    }
}

TEST(PlacementMatrix, AgreesWithExplicitRotationProduct) {
    // The fixed seed repeats the same angles on every run with a given standard library, so a
    // failing trial can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Placement p;
        // Braced lists are evaluated from left to right, which keeps the order of the draws
        // defined.
        p.rotation = {angle(random), angle(random), angle(random)};
        p.position = {coordinate(random), coordinate(random), coordinate(random)};
        const std::array<float, 16> m = vorel::assets::placementMatrix(p);
        const auto oracle = rotationOracle(p.rotation);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                // Single-precision sines of angles up to two turns: a few ulps of 4π.
                EXPECT_NEAR(m[4 * column + row], oracle[row][column], 2e-5)
                    << "angles " << p.rotation[0] << " " << p.rotation[1] << " " << p.rotation[2];
            }
            EXPECT_EQ(m[4 * column + 3], 0.0f);
        }
        // The position must arrive unrounded and unaffected by the rotation, hence exact
        // comparison here.
        EXPECT_EQ(m[12], p.position[0]);
        EXPECT_EQ(m[13], p.position[1]);
        EXPECT_EQ(m[14], p.position[2]);
        EXPECT_EQ(m[15], 1.0f);
    }
}

TEST(PlacementMatrix, YawOnlyTurnsAboutTheVerticalAxis) {
    for (float yaw : {0.0f, 30.0f, -135.0f, 270.0f}) {
        Placement p;
        p.rotation = {0, yaw, 0};
        const std::array<float, 16> m = vorel::assets::placementMatrix(p);
        // For 30 degrees this expects m[0] and m[10] near 0.866, m[2] near -0.5 and m[8] near 0.5;
        // the opposite signs fix the direction of the turn.
        const double r = yaw * std::acos(-1.0) / 180.0;
        EXPECT_NEAR(m[5], 1.0, 1e-6);  // y stays y
        EXPECT_NEAR(m[0], std::cos(r), 1e-6);
        EXPECT_NEAR(m[2], -std::sin(r), 1e-6);
        EXPECT_NEAR(m[8], std::sin(r), 1e-6);
        EXPECT_NEAR(m[10], std::cos(r), 1e-6);
    }
}

TEST(MeshModelPath, FoldersAndBareNames) {
    struct Case {
        std::string mesh;
        std::string path;
    };
    // Backslashes become slashes and ASCII letters are lowered. A name without a folder serves as
    // its own folder, so "tree" gives tree/tree, and an empty name follows the same rule with both
    // parts empty.
    const Case cases[] = {
        {"Folder\\File", "models/folder/file.bfnmdl"},
        {"tree", "models/tree/tree.bfnmdl"},
        {"Props\\Crate_Big", "models/props/crate_big.bfnmdl"},
        {"CHAR_PELMIN", "models/char_pelmin/char_pelmin.bfnmdl"},
        {"a\\b\\C", "models/a/b/c.bfnmdl"},
        {"already/Slashed", "models/already/slashed.bfnmdl"},
        {"", "models//.bfnmdl"},
        {"\xC9t\xC9", "models/\xC9t\xC9/\xC9t\xC9.bfnmdl"},  // bytes above ASCII are left alone
    };
    for (const Case& c : cases) EXPECT_EQ(vorel::assets::meshModelPath(c.mesh), c.path) << c.mesh;
}

TEST(CharacterAppearance, ReadsTheFirstListOnly) {
    Level level;
    // For texts the first usable parameter wins, unlike in an object: "char_pelmin" stays although
    // a second meshname follows. For the number the last integer wins, so 4 is replaced by 17 and
    // the float between them is passed over. The upper texture ends at its 0 byte.
    level.params = {
        levelTextParam("MeshName", "char_pelmin"),
        levelTextParam("meshname", "not the first"),
        levelIntParam("FaceTexture", 3),  // wrong type: passed over
        levelTextParam("FaceTexture", "face_01"),
        levelTextParam("LowerTexture", "legs"),
        levelParam("UpperTexture", 1, 0, 2, {Bytes{'t', 'o', 'r', 's', 'o', 0, 'x'}}),
        levelIntParam("CharacterEnum", 4),
        levelFloatParam("CharacterEnum", 9.0f),  // not an integer: ignored
        levelIntParam("CharacterEnum", 17),
    };
    // Nothing here may reach the result: the head model must stay empty, and 99 must not replace
    // 17 even though it comes later.
    level.extraParams = {levelTextParam("HeadModel", "head_only_in_second_list"), levelIntParam("CharacterEnum", 99)};
    const CharacterAppearance a = vorel::assets::characterAppearance(level);
    EXPECT_EQ(a.model, "char_pelmin");
    EXPECT_EQ(a.headModel, "");
    EXPECT_EQ(a.faceTexture, "face_01");
    EXPECT_EQ(a.lowerTexture, "legs");
    EXPECT_EQ(a.upperTexture, "torso");
    EXPECT_EQ(a.characterEnum, 17u);

    // A level without parameters yields empty texts and the number 0 instead of failing.
    const CharacterAppearance none = vorel::assets::characterAppearance(Level{});
    EXPECT_EQ(none.model, "");
    EXPECT_EQ(none.characterEnum, 0u);
}

}  // namespace
