/*
 * Builds small archives and levels in memory, runs drawableObjects over them and checks which list
 * or counter each placed object ends up in. A class level supplies default parameters, the
 * object's own parameters override them, and the merged result together with the models present in
 * the archive decides the outcome. One fixture covers the sorting rules and is checked through
 * both ways of supplying class lookups. The remaining tests cover float to integer conversion,
 * empty input, broken class files and a lookup that changes its answer. Expected lists are
 * compared in order, so the fixture's object order matters.
 */
#include "assets/drawables.hpp"

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorel::assets::CharacterObject;
using vorel::assets::ClassLookup;
using vorel::assets::DrawableObjects;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::Placement;
using vorel::assets::VaskArchive;
using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::Bytes;
using vorel::testsupport::levelFile;
using vorel::testsupport::LevelFileOptions;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::TempDir;

using Vec3 = std::array<float, 3>;

// Parameters given here override those of the class with the same name; with none given, the
// object takes everything from its class. The room defaults to room1, so a test that checks the
// room name has to pass a different one to prove it was carried through.
LevelObject object(const std::string& className, const std::string& name, std::vector<LevelParam> params = {},
                   const std::string& room = "room1") {
    LevelObject o;
    o.className = className;
    o.name = name;
    o.roomName = room;
    o.params = std::move(params);
    return o;
}

// A class is itself a level, one with parameters and no objects. Its parameters act as the
// defaults for each object placed with that class name.
Level classLevel(std::vector<LevelParam> params) {
    Level level;
    level.params = std::move(params);
    return level;
}

// Overwrites the whole entry, type as well as value, wherever the name hash matches, so a float
// parameter can become an integer one. If no entry matches, the level stays as it was; nothing is
// appended.
void replaceParam(Level& level, const LevelParam& param) {
    for (LevelParam& p : level.params) {
        if (p.nameHash == param.nameHash) p = param;
    }
}

// Only a model's presence matters here, so any bytes do.
const Bytes kModel{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'};

// An archive on disk holding class levels and model files, opened with its name index.
using vorel::testsupport::FixtureArchive;

// The class name becomes the archive path with its case kept: props/prop_crate is stored as
// levels/props/prop_crate.blvl. Objects must use the same class name to find it.
ArchiveWriter& addClass(ArchiveWriter& writer, const std::string& className, const Level& level) {
    return writer.add("levels/" + className + ".blvl", levelFile(level));
}

// A class with every parameter a drawable reads, each replaceable by the object.
std::vector<LevelParam> withMesh(const std::string& mesh, std::vector<LevelParam> more = {}) {
    // The mesh name goes first and the two zero vectors last, around whatever the caller passed.
    // Names are not checked for duplicates, so the extra parameters should not repeat one of these
    // three.
    more.insert(more.begin(), levelTextParam("meshname", mesh));
    more.push_back(levelVec3Param("initialposition", {0, 0, 0}));
    more.push_back(levelVec3Param("initialorientation", {0, 0, 0}));
    return more;
}

ArchiveWriter fixtureArchive() {
    ArchiveWriter w;
    addClass(w, "props/prop_crate", classLevel(withMesh("Props\\Crate")));
    addClass(w, "props/prop_tree", classLevel(withMesh("tree")));
    // A marker class wins over the stud test its object type would otherwise pass.
    addClass(w, "props/map_waypoint", classLevel(withMesh("Markers\\Waypoint", {levelIntParam("ObjectType", 61)})));
    addClass(w, "props/map_flag", classLevel(withMesh("Markers\\Flag")));
    // Shares the waypoint's mesh, whose model exists, so only the capitals in the class name set
    // it apart. It is expected among the props, which pins the marker test as case-sensitive.
    addClass(w, "Props/Map_Upper", classLevel(withMesh("Markers\\Waypoint")));
    // The mesh stud_silver has no model in this archive, and studs are still expected in their
    // list and not among the objects without a model. The fractional and negative floats are there
    // to exercise the conversion to a byte.
    addClass(w, "pickups/stud",
             classLevel(withMesh("stud_silver", {levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 1),
                                                 levelFloatParam("DisabledOnStartUp", 1.9f),
                                                 levelFloatParam("GroupOrder", -1.0f)})));
    // Same object type as the stud above but pickup type 4, which is expected to be an ordinary
    // prop. That is why its mesh has to be one with a model.
    addClass(w, "pickups/stud_big",
             classLevel(withMesh("Props\\Crate", {levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 4)})));
    // Has no object type: these are recognised as characters by the mesh name, in spite of its
    // capitals. The empty strings let the tests tell a value set by the object from the class
    // default.
    addClass(w, "chars/pelmin",
             classLevel(withMesh("CHAR_PELMIN",
                                 {levelIntParam("CharacterEnum", 0), levelTextParam("HeadModel", "head_default"),
                                  levelTextParam("FaceTexture", "face"), levelTextParam("LowerTexture", "legs"),
                                  levelTextParam("UpperTexture", "torso"), levelTextParam("HatModel", ""),
                                  levelTextParam("AnimationClass", ""), levelTextParam("CSCharacter", "")})));
    // Object type 0 is a placeholder that each placed object replaces, so one class serves for
    // several object types.
    addClass(w, "chars/other", classLevel(withMesh("char_dog", {levelIntParam("ObjectType", 0)})));
    addClass(w, "bricks/superbrick",
             classLevel(withMesh("Bricks\\Super", {levelIntParam("ObjectType", 132), levelIntParam("pickuptype", 103),
                                                   levelFloatParam("SuperBuildValue", 10.0f)})));
    // Without a mesh name an object is not drawable, so this one must appear in no list and no
    // counter.
    addClass(w, "dummy/trigger", classLevel({levelVec3Param("initialposition", {0, 0, 0})}));
    // Mesh names map to lower-case paths: Props\Crate needs models/props/crate.bfnmdl, while a
    // bare name such as char_dog is used as both folder and file name. Models for tree, the flag,
    // stud_silver, char_pelmin, char_cat and bricks\gone are left out on purpose; adding one could
    // change the expected sorting.
    for (const char* model : {"models/props/crate.bfnmdl", "models/markers/waypoint.bfnmdl",
                              "models/bricks/super.bfnmdl", "models/char_dog/char_dog.bfnmdl",
                              "models/char_pelmin2/char_pelmin2.bfnmdl"}) {
        w.add(model, kModel);
    }
    return w;
}

// The checks rely on positions in this list: Crate must be object 0 and Guard object 7, and the
// sorted lists follow this order. Add new objects at the end, and extend the expectations with
// them.
Level fixtureLevel() {
    Level level;
    level.objects = {
        object("props/prop_crate", "Crate", {levelVec3Param("initialposition", {1, 2, 3})}, "room5"),  // 0
        object("props/map_waypoint", "Waypoint"),                                                     // 1
        object("props/map_flag", "Flag"),                                                             // 2
        object("Props/Map_Upper", "NotAMarker"),                                                      // 3
        object("pickups/stud", "Stud1", {levelVec3Param("initialposition", {7, 8, 9})}, "room2"),     // 4
        object("pickups/stud", "Stud2",
               {levelIntParam("pickuptype", 3), levelFloatParam("DisabledOnStartUp", 256.0f),
                levelFloatParam("GroupOrder", 42.7f)}),                                              // 5
        object("pickups/stud_big", "BigStud"),                                                        // 6
        object("chars/pelmin", "Guard",
               {levelTextParam("AnimationClass", "Class_Police"), levelTextParam("HatModel", "hat_police"),
                levelTextParam("CSCharacter", "guard_cs"), levelTextParam("HeadModel", "head_guard"),
                levelVec3Param("initialorientation", {0, 180, 0})},
               "room3"),                                                                             // 7
        object("chars/pelmin", "Nine", {levelIntParam("CharacterEnum", 9)}),                          // 8
        object("chars/pelmin", "Custom1", {levelIntParam("CharacterEnum", 1)}),                       // 9
        object("chars/pelmin", "Custom8", {levelIntParam("CharacterEnum", 8)}),                       // 10
        object("chars/pelmin", "FloatEnum", {levelFloatParam("CharacterEnum", 3.0f)}),                // 11
        object("chars/pelmin", "Pelmin2", {levelTextParam("meshname", "char_pelmin2")}),              // 12
        object("chars/other", "Dog65", {levelIntParam("ObjectType", 65)}),                            // 13
        object("chars/other", "Dog64", {levelIntParam("ObjectType", 64)}),                            // 14
        object("chars/other", "Dog320", {levelIntParam("ObjectType", 320)}),                          // 15
        object("chars/other", "Cat67", {levelIntParam("ObjectType", 67), levelTextParam("meshname", "char_cat")}),  // 16
        object("bricks/superbrick", "Brick", {levelFloatParam("SuperBuildValue", 70000.0f),
                                              levelVec3Param("initialposition", {4, 5, 6})}, "room8"),  // 17
        object("bricks/superbrick", "LostBrick", {levelTextParam("meshname", "bricks\\gone")}),       // 18
        object("props/prop_tree", "Tree"),                                                            // 19
        object("dummy/trigger", "Trigger"),                                                           // 20
        object("props/not_in_archive", "Nothing"),                                                    // 21
        object("pickups/stud", "StudFigure", {levelTextParam("meshname", "char_pelmin")}),            // 22
    };
    return level;
}

// Keeps order and repeats, so comparing the result checks the count, the identity and the order of
// the placements in one step.
std::vector<std::string> namesOf(const std::vector<Placement>& list) {
    std::vector<std::string> out;
    for (const Placement& p : list) out.push_back(p.name);
    return out;
}

// Shared by both lookup variants, so they must give identical results. A failed ASSERT returns
// from this helper only; the calling test carries on with its next block.
void expectFixtureSorting(const DrawableObjects& d) {
    using Names = std::vector<std::string>;
    // All 23 objects are accounted for: 7 props, 2 marker objects, 2 custom characters, 1 other
    // skeletal, 3 without a model, 3 studs and 3 characters make 21, and Trigger and Nothing are
    // dropped silently. Dog64 and Dog320 stay props while Dog65, with the same mesh, does not.
    EXPECT_EQ(namesOf(d.props), (Names{"Crate", "NotAMarker", "BigStud", "Pelmin2", "Dog64", "Dog320", "Brick"}));
    EXPECT_EQ(namesOf(d.markers), (Names{"Waypoint"}));
    EXPECT_EQ(d.markerObjects, 2u);      // Waypoint, and Flag without its model
    EXPECT_EQ(d.customCharacters, 2u);   // Custom1, Custom8
    EXPECT_EQ(d.otherSkeletal, 1u);      // Dog65
    EXPECT_EQ(d.withoutModel, 3u);       // Cat67, LostBrick, Tree; never the flag or a stud
    EXPECT_EQ(namesOf(d.withoutModelPlacements), (Names{"Cat67", "LostBrick", "Tree"}));

    ASSERT_GE(d.props.size(), 1u);
    EXPECT_EQ(d.props[0].className, "props/prop_crate");
    EXPECT_EQ(d.props[0].objectIndex, 0u);
    EXPECT_EQ(d.props[0].roomName, "room5");
    EXPECT_EQ(d.props[0].position, (Vec3{1, 2, 3}));

    ASSERT_EQ(d.studs.size(), 3u);
    struct StudRow {
        std::string name;
        std::uint32_t pickupType;
        std::uint32_t disabled;
        std::uint32_t group;
    };
    // Stud1 takes the class floats: 1.9 truncates to 1, and -1 wraps to 255 in a byte. Stud2
    // overrides them: 256 wraps to 0 and 42.7 truncates to 42. StudFigure has a character's mesh
    // name, yet its object type makes it a stud first.
    const StudRow studs[] = {{"Stud1", 1, 1, 255}, {"Stud2", 3, 0, 42}, {"StudFigure", 1, 1, 255}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(studs[i].name);
        EXPECT_EQ(d.studs[i].name, studs[i].name);
        EXPECT_EQ(d.studs[i].pickupType, studs[i].pickupType);
        EXPECT_EQ(d.studs[i].disabledOnStartUp, studs[i].disabled);
        EXPECT_EQ(d.studs[i].groupOrder, studs[i].group);
    }
    EXPECT_EQ(d.studs[0].position, (Vec3{7, 8, 9}));
    EXPECT_EQ(d.studs[0].roomName, "room2");

    ASSERT_EQ(d.superBricks.size(), 1u);
    const auto& brick = d.superBricks[0];
    EXPECT_EQ(brick.name, "Brick");
    EXPECT_EQ(brick.roomName, "room8");
    EXPECT_EQ(brick.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(brick.value, 4464u);  // 70000 keeps its low 16 bits
    // A super brick is listed twice, once as a prop and once here, linked by an index into the
    // props. The bound is asserted before the index is used.
    ASSERT_LT(brick.propIndex, d.props.size());
    EXPECT_EQ(d.props[brick.propIndex].name, "Brick");

    ASSERT_EQ(d.characters.size(), 3u);
    struct CharacterRow {
        std::string name;
        std::uint32_t characterEnum;
        std::string animationClass;
        std::string headModel;
        std::string hatModel;
        std::string cutscene;
    };
    // The animation class comes back in lower case, and an empty one becomes class_generic.
    // FloatEnum sets the character enum as a float 3, which is not accepted as an integer, so 0 is
    // expected.
    const CharacterRow characters[] = {
        {"Guard", 0, "class_police", "head_guard", "hat_police", "guard_cs"},
        {"Nine", 9, "class_generic", "head_default", "", ""},
        {"FloatEnum", 0, "class_generic", "head_default", "", ""},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const CharacterObject& c = d.characters[i];
        SCOPED_TRACE(characters[i].name);
        EXPECT_EQ(c.placement.name, characters[i].name);
        EXPECT_EQ(c.appearance.model, "CHAR_PELMIN");
        EXPECT_EQ(c.appearance.characterEnum, characters[i].characterEnum);
        EXPECT_EQ(c.animationClass, characters[i].animationClass);
        EXPECT_EQ(c.appearance.headModel, characters[i].headModel);
        EXPECT_EQ(c.appearance.faceTexture, "face");
        EXPECT_EQ(c.appearance.lowerTexture, "legs");
        EXPECT_EQ(c.appearance.upperTexture, "torso");
        EXPECT_EQ(c.hatModel, characters[i].hatModel);
        EXPECT_EQ(c.cutsceneCharacter, characters[i].cutscene);
    }
    EXPECT_EQ(d.characters[0].placement.className, "chars/pelmin");
    EXPECT_EQ(d.characters[0].placement.objectIndex, 7u);
    EXPECT_EQ(d.characters[0].placement.roomName, "room3");
    EXPECT_EQ(d.characters[0].placement.rotation, (Vec3{0, 180, 0}));
}

TEST(DrawableObjects, SortsAFixtureLevel) {
    FixtureArchive fixture(fixtureArchive());
    // Written to file bytes and parsed back, so the sorting runs on a level as the parser delivers
    // it and not on the hand-built structure.
    const Level level = vorel::assets::parseLevel(levelFile(fixtureLevel()));
    {
        SCOPED_TRACE("over its own class lookup");
        expectFixtureSorting(vorel::assets::drawableObjects(fixture.archive(), level));
    }
    {
        SCOPED_TRACE("over a given lookup");
        const ClassLookup lookup = vorel::assets::archiveClassLookup(fixture.archive());
        expectFixtureSorting(vorel::assets::drawableObjects(fixture.archive(), level, lookup));
    }
}

// The value conversions of stud and brick parameters, against integer arithmetic done here.
TEST(DrawableObjects, FloatParametersKeepTheirLowBits) {
    ArchiveWriter w;
    // A super brick is listed only if its model exists, so the archive needs this one. The stud
    // needs none.
    w.add("models/bricks/super.bfnmdl", kModel);
    FixtureArchive fixture(w);
    Level stud = classLevel(withMesh("stud", {levelIntParam("ObjectType", 61), levelFloatParam("DisabledOnStartUp", 0),
                                              levelFloatParam("GroupOrder", 0)}));
    Level brick = classLevel(withMesh("Bricks\\Super", {levelIntParam("ObjectType", 132), levelIntParam("pickuptype", 103),
                                                        levelFloatParam("SuperBuildValue", 0)}));
    // Holds pointers, not copies, so the later replaceParam calls on stud and brick are seen
    // through the same lookup. Both levels must outlive it.
    const std::map<std::string, const Level*> classes{{"stud", &stud}, {"brick", &brick}};
    // An unknown class name throws from at() instead of returning null, so a mistyped name fails
    // the test loudly.
    const ClassLookup lookup = [&](const std::string& name) { return classes.at(name); };

    // The values sit around the byte and 16-bit limits, and some go past 32 bits: 4294969856 is
    // 2^32 + 2560, so its low 16 bits are 2560 and its low byte is 0.
    const float values[] = {0.0f, 1.9f, -1.0f, 255.5f, 256.0f, -0.5f, 65535.9f, 70000.0f, -70000.0f, 4294969856.0f,
                            -4294969856.0f, 1e30f};
    for (const float v : values) {
        SCOPED_TRACE(v);
        Level level;
        // The group order gets the negated value, so each pass checks both signs of the byte
        // conversion.
        level.objects = {object("stud", "S", {levelFloatParam("DisabledOnStartUp", v), levelFloatParam("GroupOrder", -v)}),
                         object("brick", "B", {levelFloatParam("SuperBuildValue", v)})};
        const DrawableObjects d = vorel::assets::drawableObjects(fixture.archive(), level, lookup);
        ASSERT_EQ(d.studs.size(), 1u);
        ASSERT_EQ(d.superBricks.size(), 1u);
        // Truncated toward zero by the exact integer; 1e30 is a multiple of 2^16 and beyond.
        const std::int64_t whole = v == 1e30f ? 0 : static_cast<std::int64_t>(v);
        // Narrowing to an unsigned type keeps the value modulo its range. For -70000 the byte is
        // 144, the negated byte 112 and the 16-bit value 61072.
        EXPECT_EQ(d.studs[0].disabledOnStartUp, static_cast<std::uint8_t>(whole));
        EXPECT_EQ(d.studs[0].groupOrder, static_cast<std::uint8_t>(-whole));
        EXPECT_EQ(d.superBricks[0].value, static_cast<std::uint16_t>(whole));
    }

    // Absent or of another type: 0.
    Level level;
    level.objects = {object("stud", "S", {levelIntParam("DisabledOnStartUp", 5)}),
                     object("brick", "B", {levelIntParam("SuperBuildValue", 5)})};
    // The class entries change type too; otherwise the class would still offer a float under these
    // names.
    replaceParam(stud, levelIntParam("DisabledOnStartUp", 5));
    replaceParam(brick, levelIntParam("SuperBuildValue", 5));
    const DrawableObjects d = vorel::assets::drawableObjects(fixture.archive(), level, lookup);
    EXPECT_EQ(d.studs.at(0).disabledOnStartUp, 0u);
    EXPECT_EQ(d.superBricks.at(0).value, 0u);
}

TEST(DrawableObjects, EmptyLevelsLookupsAndErrors) {
    ArchiveWriter w;
    addClass(w, "props/prop_crate", classLevel(withMesh("Props\\Crate")));
    LevelFileOptions broken;
    // One stray byte in an extra block is enough for the parser to reject the file, because it
    // insists on consuming each block.
    broken.extraBlocks = {{vorel::assets::Pool::Main, Bytes{1}}};
    w.add("levels/props/broken.blvl", levelFile(classLevel(withMesh("x")), broken));
    FixtureArchive fixture(w);

    // No placements: five empty vectors and zero counters, and the lookup is never called.
    const DrawableObjects empty = vorel::assets::drawableObjects(fixture.archive(), Level{}, ClassLookup{});
    EXPECT_TRUE(empty.props.empty() && empty.superBricks.empty() && empty.characters.empty() &&
                empty.studs.empty() && empty.markers.empty());
    EXPECT_EQ(empty.withoutModel + empty.otherSkeletal + empty.customCharacters + empty.markerObjects, 0u);

    Level level;
    level.objects = {object("props/prop_crate", "Crate")};
    // The counterpart of the empty level: a single object is enough to make the call reach the
    // lookup.
    EXPECT_THROW(vorel::assets::drawableObjects(fixture.archive(), level, ClassLookup{}), std::bad_function_call);

    // A class level that does not parse fails the whole call, naming the file.
    level.objects.push_back(object("props/broken", "Broken"));
    EXPECT_EQ(vorel::testsupport::errorText([&] { vorel::assets::drawableObjects(fixture.archive(), level); }),
              "cannot read levels/props/broken.blvl from " + fixture.path() + ": unconsumed level blocks");

    // A lookup that finds a class once and then no longer is not trusted: its object is left
    // out rather than read through a null class.
    const Level crate = classLevel(withMesh("Props\\Crate"));
    int calls = 0;
    // Answers with the class on the first call and with null afterwards. The final count of 2 pins
    // how often one object is looked up, so caching the first answer would fail the test.
    const ClassLookup fickle = [&](const std::string&) -> const Level* { return ++calls == 1 ? &crate : nullptr; };
    Level one;
    one.objects = {object("props/prop_crate", "Crate")};
    const DrawableObjects d = vorel::assets::drawableObjects(fixture.archive(), one, fickle);
    EXPECT_TRUE(d.props.empty());
    // This is the telling check: the archive holds no crate model, so an object whose class was
    // still used would be counted here.
    EXPECT_EQ(d.withoutModel, 0u);
    EXPECT_EQ(calls, 2);
}

}  // namespace
