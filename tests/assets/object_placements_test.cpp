/*
 * Checks how placements, fog and lights are worked out from a level's objects together with the
 * class level that each object names. Tests build classes in a Classes map and objects in a Level,
 * hand both to objectPlacements, fogObjects or lightObjects, and compare what comes back with
 * fixed values. The class decides which parameters count, and a flag on its parameter decides
 * whether the object's own value may take over. Only then is the chosen value read by type, so an
 * absent, mistyped or short one has its own outcome. The map must outlive the query, since the
 * lookup returns pointers into it.
 */
#include "assets/object_placements.hpp"

#include "assets/level.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorel::assets::ClassLookup;
using vorel::assets::FogObject;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::LightObject;
using vorel::assets::Placement;
using vorel::testsupport::Bytes;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::putF32;

using Vec3 = std::array<float, 3>;

// These flags are passed for class parameters, because the class's entry settles which value wins.
// The objects' own parameters are built with the helpers' default flags.
constexpr std::uint16_t kFixed = 0;        // the class value always holds
constexpr std::uint16_t kReplaceable = 2;  // an object's own value may replace it

// The params given here are the object's own values. Its className must match a key of
// Classes::byName letter for letter to get a class level; a name without a match is how the tests
// make an object with no class.
LevelObject object(const std::string& className, const std::string& name, std::vector<LevelParam> params = {},
                   const std::string& room = "room1") {
    LevelObject o;
    o.className = className;
    o.name = name;
    o.roomName = room;
    o.params = std::move(params);
    return o;
}

// A class is itself a Level, with its values spread over two lists. Passing extra puts a parameter
// in the second list alone, which is how the tests show that both lists are searched.
Level classLevel(std::vector<LevelParam> params, std::vector<LevelParam> extra = {}) {
    Level level;
    level.params = std::move(params);
    level.extraParams = std::move(extra);
    return level;
}

// Builds a block of two floats, 8 bytes, where a vector of three needs 12. The two values are 1
// and 2 rather than zeros, so a reader that took the part it found would give {1, 2, 0} and fail
// the comparison with {0, 0, 0}.
LevelParam shortVec3(const std::string& name, std::uint16_t flags = kReplaceable) {
    Bytes block;
    putF32(block, 1);
    putF32(block, 2);
    return levelParam(name, 2, 0, flags, {block});
}

// A lookup over classes held in the test; names it does not hold give null. It counts calls.
struct Classes {
    // Map nodes stay where they are when other classes are added, so a pointer handed out by the
    // lookup holds until its entry is erased or the map is destroyed.
    std::map<std::string, Level> byName;
    int calls = 0;

    // The returned function captures this, so the Classes object has to stay alive and in place
    // while a query uses it. The count rises before the search, which makes names that are not
    // found count too.
    ClassLookup lookup() {
        return [this](const std::string& name) -> const Level* {
            ++calls;
            const auto it = byName.find(name);
            return it == byName.end() ? nullptr : &it->second;
        };
    }
};

// The eight objects cover both outcomes. Objects 1, 3, 5 and 6 drop out, for want of a class, of a
// text, of the right type and of a declared meshname, while 0, 2, 4 and 7 end up with a usable
// mesh name and are listed.
TEST(ObjectPlacements, FollowTheClassDefaultsAndTheReplaceRule) {
    Classes classes;
    // One fixed and one replaceable vector in the same class show that the rule works per
    // parameter: CrateA brings both, yet keeps the class position {9, 9, 9} and gets its own
    // rotation {0, 90, 0}.
    classes.byName["props/crate"] = classLevel(
        {levelTextParam("meshname", "Props\\Crate"), levelVec3Param("initialposition", {9, 9, 9}, kFixed),
         levelVec3Param("initialorientation", {0, 0, 0}, kReplaceable)});
    // The name is spelled MeshName here and meshname in the crate, and both have to yield a mesh,
    // so the match on parameter names cannot depend on letter case.
    classes.byName["props/lamp"] = classLevel({}, {levelTextParam("MeshName", "lamp", kFixed)});
    // The text parameter exists but its block has no bytes. Being declared and replaceable, it
    // still lets an object supply the name, unlike props/no_mesh, where there is nothing to
    // replace.
    classes.byName["props/empty_mesh"] =
        classLevel({levelParam("meshname", 1, 0, kReplaceable, {Bytes{}}), levelVec3Param("initialposition", {})});
    classes.byName["props/int_mesh"] = classLevel({levelIntParam("meshname", 3)});
    classes.byName["props/no_mesh"] = classLevel({levelVec3Param("initialposition", {})});

    Level level;
    level.objects = {
        // 0: own position ignored (class value fixed), own rotation taken.
        object("props/crate", "CrateA",
               {levelVec3Param("initialposition", {1, 2, 3}), levelVec3Param("initialorientation", {0, 90, 0})},
               "room4"),
        // 1: no class level at all.
        object("props/unknown", "Ghost", {levelTextParam("meshname", "ghost")}),
        // 2: the class declares an empty text; the object's own name replaces it.
        object("props/empty_mesh", "Named", {levelTextParam("meshname", "own_mesh")}),
        // 3: the class declares an empty text and the object gives none.
        object("props/empty_mesh", "Unnamed", {levelVec3Param("initialposition", {5, 5, 5})}),
        // 4: meshname in the class's second list, fixed: the object's own text is not seen.
        object("props/lamp", "Lamp", {levelTextParam("meshname", "other")}),
        // 5: meshname of the wrong type.
        object("props/int_mesh", "Int"),
        // 6: a class that does not declare meshname hides the object's own.
        object("props/no_mesh", "Hidden", {levelTextParam("meshname", "mine")}),
        // 7: class defaults only; the class's position is short of 12 bytes.
        object("props/crate", "CrateB"),
    };
    const std::vector<Placement> list = vorel::assets::objectPlacements(level, classes.lookup());
    // Eight objects give eight calls, although props/crate and props/empty_mesh are each used
    // twice and props/unknown is not found. A cache inside the query would lower this number.
    EXPECT_EQ(classes.calls, 8);

    struct Expected {
        std::string name;
        std::uint64_t index;
        std::string className;
        std::string mesh;
        Vec3 position;
        Vec3 rotation;
    };
    // Results keep the order of the level's objects, while index is the place in level.objects and
    // not in the result: the second entry carries 2 because object 1 was dropped.
    const Expected expected[] = {
        {"CrateA", 0, "props/crate", "Props\\Crate", {9, 9, 9}, {0, 90, 0}},
        {"Named", 2, "props/empty_mesh", "own_mesh", {0, 0, 0}, {0, 0, 0}},
        {"Lamp", 4, "props/lamp", "lamp", {0, 0, 0}, {0, 0, 0}},
        {"CrateB", 7, "props/crate", "Props\\Crate", {9, 9, 9}, {0, 0, 0}},
    };
    // This has to stop the test on a mismatch, since the loop uses one index for both the result
    // and the expected table.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].roomName, level.objects[expected[i].index].roomName);
        EXPECT_EQ(list[i].className, expected[i].className);
        EXPECT_EQ(list[i].objectIndex, expected[i].index);
        EXPECT_EQ(list[i].meshName, expected[i].mesh);
        EXPECT_EQ(list[i].position, expected[i].position);
        EXPECT_EQ(list[i].rotation, expected[i].rotation);
    }

    // The own-parameter placements see object 3 with no mesh but its own position, and do list it.
    const std::vector<Placement> own = vorel::assets::placements(level);
    // placements works on the level alone, without a class lookup, and gives one entry per object.
    // Its indexes therefore line up with level.objects, which makes own[3] the object that
    // objectPlacements left out.
    ASSERT_EQ(own.size(), level.objects.size());
    EXPECT_EQ(own[3].meshName, "");
    EXPECT_EQ(own[3].position, (Vec3{5, 5, 5}));
}

// A short block is not the same as a missing parameter. Whichever value wins under the replace
// rule is final, and if it is too short the result is zeros, with no second look at the value that
// lost.
TEST(ObjectPlacements, ClassWithShortPositionBlockPlacesAtOrigin) {
    Classes classes;
    classes.byName["c"] = classLevel({levelTextParam("meshname", "m"), shortVec3("initialposition", kFixed),
                                      levelVec3Param("initialorientation", {1, 2, 3}, kReplaceable)});
    Level level;
    // The class rotation {1, 2, 3} is well formed and replaceable. If the reader fell back to it
    // after finding the object's 8 bytes, the rotation would be {1, 2, 3} instead of zeros.
    level.objects = {object("c", "A", {shortVec3("initialorientation")})};
    const std::vector<Placement> list = vorel::assets::objectPlacements(level, classes.lookup());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].position, (Vec3{0, 0, 0}));
    EXPECT_EQ(list[0].rotation, (Vec3{0, 0, 0}));  // the object's short block wins and counts as nothing
}

// FogColour decides whether an object is fog at all: it must be present, a vector and long enough.
// FogStart and FogEnd are optional and read as 0 when they are absent or not floats.
TEST(FogObjects, ReadStartEndAndColour) {
    struct Case {
        const char* what;
        std::vector<LevelParam> classParams;
        // An empty optional means that the object must give no fog record, which differs from a
        // record full of zeros.
        std::optional<FogObject> expected;  // name and room filled in below
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A colour component is truncated to a whole number and its low 8 bits are kept, without
    // clamping. So 300 is 0x12C and gives 0x2C, which is 44; -1 gives 255; 255.99 gives 255; and
    // -256.5 becomes -256, whose low byte is 0. NaN, infinity and 1e30 must give 0, and need
    // handling before the cast, because converting them to an integer type is undefined in C++.
    const Case cases[] = {
        {"plain", {levelVec3Param("FogColour", {128, 64, 32}), levelFloatParam("FogStart", 10), levelFloatParam("FogEnd", 50)},
         FogObject{"", "", 10, 50, {128, 64, 32}}},
        {"colour bytes keep the low 8 bits of the truncated value",
         {levelVec3Param("FogColour", {300.0f, 20.0f, 0.0f})}, FogObject{"", "", 0, 0, {44, 20, 0}}},
        {"negative and fractional components", {levelVec3Param("FogColour", {-1.0f, 255.99f, -256.5f})},
         FogObject{"", "", 0, 0, {255, 255, 0}}},
        {"values no integer type holds", {levelVec3Param("FogColour", {nan, inf, 1e30f})},
         FogObject{"", "", 0, 0, {0, 0, 0}}},
        {"integer start counts as absent",
         {levelVec3Param("FogColour", {1, 2, 3}), levelIntParam("FogStart", 7), levelFloatParam("FogEnd", -4.5f)},
         FogObject{"", "", 0, -4.5f, {1, 2, 3}}},
        {"no colour: no fog", {levelFloatParam("FogStart", 1), levelFloatParam("FogEnd", 2)}, std::nullopt},
        {"short colour block: no fog", {shortVec3("FogColour")}, std::nullopt},
        {"colour as a float: no fog", {levelFloatParam("FogColour", 3)}, std::nullopt},
    };
    // The object brings no parameters of its own, so what is read comes from the class values of
    // the case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Classes classes;
        classes.byName["fog/fogsettings"] = classLevel(c.classParams);
        Level level;
        level.objects = {object("fog/fogsettings", "Fog01", {}, "room7")};
        const std::vector<FogObject> fogs = vorel::assets::fogObjects(level, classes.lookup());
        ASSERT_EQ(fogs.size(), c.expected ? 1u : 0u);
        // Cases without fog end here, as there is neither a first record nor an expected value to
        // look at.
        if (!c.expected) continue;
        EXPECT_EQ(fogs[0].name, "Fog01");
        EXPECT_EQ(fogs[0].roomName, "room7");
        EXPECT_EQ(fogs[0].fogStart, c.expected->fogStart);
        EXPECT_EQ(fogs[0].fogEnd, c.expected->fogEnd);
        EXPECT_EQ(fogs[0].colour, c.expected->colour);
    }
}

// Object A offers a value for all three parameters and B for none. A shows which of them the class
// lets through, and B shows that the class values serve where the object is silent.
TEST(FogObjects, ObjectValuesReplaceOnlyWhereAllowed) {
    Classes classes;
    classes.byName["fog"] = classLevel({levelVec3Param("FogColour", {10, 10, 10}, kReplaceable),
                                        levelFloatParam("FogStart", 5, kFixed), levelFloatParam("FogEnd", 20, kReplaceable)});
    Level level;
    level.objects = {object("fog", "A", {levelVec3Param("FogColour", {1, 2, 3}), levelFloatParam("FogStart", 1),
                                         levelFloatParam("FogEnd", 99)}),
                     object("fog", "B")};
    const std::vector<FogObject> fogs = vorel::assets::fogObjects(level, classes.lookup());
    ASSERT_EQ(fogs.size(), 2u);
    EXPECT_EQ(fogs[0].colour, (std::array<std::uint8_t, 3>{1, 2, 3}));
    // The class fixes FogStart at 5, so the object's 1 is dropped even though its colour and end
    // are accepted.
    EXPECT_EQ(fogs[0].fogStart, 5.0f);
    EXPECT_EQ(fogs[0].fogEnd, 99.0f);
    EXPECT_EQ(fogs[1].colour, (std::array<std::uint8_t, 3>{10, 10, 10}));
    EXPECT_EQ(fogs[1].fogEnd, 20.0f);
}

// A float LightType is what makes an object a light. The other values have defaults, and those
// apply only when a parameter is absent: intensity 1, range 10, colour black, and specular the
// same as the colour.
TEST(LightObjects, TypeIntensityRangeAndColours) {
    struct Case {
        const char* what;
        std::vector<LevelParam> classParams;
        bool isLight;
        std::int32_t type;
        float intensity;
        float maxRange;
        Vec3 colour;
        Vec3 specular;
    };
    // The type is truncated toward zero, so 2.9 gives 2 and -1.7 gives -1, and values beyond the
    // 32-bit range stop at its ends. Absent and mistyped differ for intensity and range: without
    // MaxRange the range is 10, but an integer MaxRange of 3 reads as 0. A short colour block does
    // count as absent. Components stay floats here, with no cut to bytes as in fog.
    const Case cases[] = {
        {"type truncated toward zero", {levelFloatParam("LightType", 2.9f)}, true, 2, 1.0f, 10.0f, {}, {}},
        {"negative type", {levelFloatParam("LightType", -1.7f)}, true, -1, 1.0f, 10.0f, {}, {}},
        {"NaN type", {levelFloatParam("LightType", std::numeric_limits<float>::quiet_NaN())}, true, 0, 1.0f, 10.0f, {}, {}},
        {"huge type stops at the range end", {levelFloatParam("LightType", 1e30f)}, true,
         std::numeric_limits<std::int32_t>::max(), 1.0f, 10.0f, {}, {}},
        {"hugely negative type", {levelFloatParam("LightType", -1e30f)}, true,
         std::numeric_limits<std::int32_t>::min(), 1.0f, 10.0f, {}, {}},
        {"integer type is no light", {levelIntParam("LightType", 1)}, false, 0, 0, 0, {}, {}},
        {"no type is no light", {levelFloatParam("Intensity", 2)}, false, 0, 0, 0, {}, {}},
        {"intensity and range as floats",
         {levelFloatParam("LightType", 2), levelFloatParam("Intensity", 0.5f), levelFloatParam("MaxRange", 42)}, true, 2,
         0.5f, 42.0f, {}, {}},
        {"intensity and range present as integers read 0",
         {levelFloatParam("LightType", 2), levelIntParam("Intensity", 3), levelIntParam("MaxRange", 3)}, true, 2, 0.0f,
         0.0f, {}, {}},
        {"specular defaults to the colour",
         {levelFloatParam("LightType", 0), levelVec3Param("Colour", {255, 128, 0})}, true, 0, 1.0f, 10.0f,
         {255, 128, 0}, {255, 128, 0}},
        {"specular of its own",
         {levelFloatParam("LightType", 1), levelVec3Param("Colour", {1, 2, 3}), levelVec3Param("SpecularColour", {4, 5, 6})},
         true, 1, 1.0f, 10.0f, {1, 2, 3}, {4, 5, 6}},
        {"short colour blocks count as absent",
         {levelFloatParam("LightType", 1), shortVec3("Colour"), shortVec3("SpecularColour")}, true, 1, 1.0f, 10.0f, {},
         {}},
        {"specular only", {levelFloatParam("LightType", 1), levelVec3Param("SpecularColour", {7, 8, 9})}, true, 1, 1.0f,
         10.0f, {}, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Classes classes;
        classes.byName["lights/light"] = classLevel(c.classParams);
        Level level;
        level.objects = {object("lights/light", "Sun", {}, "room2")};
        const std::vector<LightObject> lights = vorel::assets::lightObjects(level, classes.lookup());
        ASSERT_EQ(lights.size(), c.isLight ? 1u : 0u);
        // For a case that is no light the remaining expected values are fillers and must not be
        // compared.
        if (!c.isLight) continue;
        EXPECT_EQ(lights[0].name, "Sun");
        EXPECT_EQ(lights[0].roomName, "room2");
        EXPECT_EQ(lights[0].lightType, c.type);
        EXPECT_EQ(lights[0].intensity, c.intensity);
        EXPECT_EQ(lights[0].maxRange, c.maxRange);
        EXPECT_EQ(lights[0].colour, c.colour);
        EXPECT_EQ(lights[0].specularColour, c.specular);
    }
}

// Whether a light casts shadows depends on its type first. Type 5 casts whatever CastShadows says,
// types 0 and 2 do not even when it is on, and types 1 and 4 follow the parameter, with absent
// meaning off.
TEST(LightObjects, ShadowSettings) {
    const LevelParam castOn = levelIntParam("CastShadows", 1);
    const LevelParam castOff = levelIntParam("CastShadows", 0);
    // CastShadows is tested by its stored bits and not by type, so a float works as well: 1.0 is
    // stored as 0x3F800000, which is not 0.
    const LevelParam castFloat = levelFloatParam("CastShadows", 1.0f);
    const LevelParam castNegZero = levelFloatParam("CastShadows", -0.0f);  // bits not 0, whatever the float says
    struct Case {
        const char* what;
        float type;
        std::vector<LevelParam> extra;
        bool cast;
    };
    const Case cases[] = {
        {"type 5 without CastShadows", 5, {}, true},
        {"type 5 with CastShadows off", 5, {castOff}, true},
        {"type 2 with CastShadows on", 2, {castOn}, false},
        {"type 0 with CastShadows on", 0, {castOn}, false},
        {"type 1 on", 1, {castOn}, true},
        {"type 1 off", 1, {castOff}, false},
        {"type 1 without CastShadows", 1, {}, false},
        {"type 4 with a float 1.0", 4, {castFloat}, true},
        {"type 4 with a float -0.0", 4, {castNegZero}, true},
        {"type 1.5 truncates to 1", 1.5f, {castOn}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's parameters are copied first because LightType is added to them; without it
        // the object would be no light and the list would be empty.
        std::vector<LevelParam> params = c.extra;
        params.push_back(levelFloatParam("LightType", c.type));
        Classes classes;
        classes.byName["light"] = classLevel(params);
        Level level;
        level.objects = {object("light", "L")};
        const std::vector<LightObject> lights = vorel::assets::lightObjects(level, classes.lookup());
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_EQ(lights[0].castShadows, c.cast);
    }

    // Opacity, radius and colour: absent, of another type, present.
    Classes classes;
    // Class none leaves the shadow values out, wrong gives them unusable forms, and set gives
    // proper ones, two of them through the second list. The lights come back in object order, so
    // indexes 0, 1 and 2 stand for these three.
    classes.byName["none"] = classLevel({levelFloatParam("LightType", 1)});
    classes.byName["wrong"] = classLevel({levelFloatParam("LightType", 1), levelIntParam("ShadowOpacity", 5),
                                          levelIntParam("ShadowRadius", 5), shortVec3("ShadowColour")});
    classes.byName["set"] = classLevel({levelFloatParam("LightType", 1), levelFloatParam("ShadowOpacity", 0.75f)},
                                       {levelFloatParam("ShadowRadius", 12.5f), levelVec3Param("ShadowColour", {1, 2, 3})});
    Level level;
    level.objects = {object("none", "A"), object("wrong", "B"), object("set", "C")};
    const std::vector<LightObject> lights = vorel::assets::lightObjects(level, classes.lookup());
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_FALSE(lights[0].shadowOpacity.has_value());
    EXPECT_FALSE(lights[0].shadowRadius.has_value());
    EXPECT_FALSE(lights[0].shadowColour.has_value());
    // The optional must hold a value of 0 here. A mistyped opacity or radius is present but reads
    // as 0, whereas the short colour block two lines on leaves its optional empty.
    EXPECT_EQ(lights[1].shadowOpacity, std::optional<float>(0.0f));
    EXPECT_EQ(lights[1].shadowRadius, std::optional<float>(0.0f));
    EXPECT_FALSE(lights[1].shadowColour.has_value());
    EXPECT_EQ(lights[2].shadowOpacity, std::optional<float>(0.75f));
    EXPECT_EQ(lights[2].shadowRadius, std::optional<float>(12.5f));
    EXPECT_EQ(lights[2].shadowColour, (std::optional<Vec3>(Vec3{1, 2, 3})));
}

// A light's position, rotation and colour obey the same replace rule as an object placement: the
// replaceable position comes from the object, and the fixed rotation and colour stay with the
// class.
TEST(LightObjects, PlacementFromEffectiveParameters) {
    Classes classes;
    classes.byName["lights/spot"] = classLevel({levelFloatParam("LightType", 1), levelTextParam("meshname", "bulb"),
                                                levelVec3Param("initialposition", {1, 1, 1}, kReplaceable),
                                                levelVec3Param("initialorientation", {0, 0, 45}, kFixed),
                                                levelVec3Param("Colour", {9, 9, 9}, kFixed)});
    Level level;
    // No class is stored for props/other, so this object is skipped. It also moves the spot to
    // index 1 of the level, which gives the objectIndex check below its meaning.
    level.objects = {object("props/other", "Skipped"),
                     object("lights/spot", "Spot", {levelVec3Param("initialposition", {4, 5, 6}),
                                                    levelVec3Param("initialorientation", {90, 0, 0}),
                                                    levelVec3Param("Colour", {1, 2, 3})},
                            "room9")};
    const std::vector<LightObject> lights = vorel::assets::lightObjects(level, classes.lookup());
    ASSERT_EQ(lights.size(), 1u);
    const Placement& p = lights[0].placement;
    EXPECT_EQ(p.name, "Spot");
    EXPECT_EQ(p.roomName, "room9");
    EXPECT_EQ(p.className, "lights/spot");
    // The placement inside a light carries 0 here although the object stands at index 1, and an
    // empty mesh name although the class declares bulb. Neither field can be used to get from a
    // light back to its object or mesh.
    EXPECT_EQ(p.objectIndex, 0u);
    EXPECT_EQ(p.meshName, "");
    EXPECT_EQ(p.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(p.rotation, (Vec3{0, 0, 45}));
    EXPECT_EQ(lights[0].colour, (Vec3{9, 9, 9}));
}

// Every query calls the lookup once per object, skips objects it does not find, and lets
// what it throws through.
TEST(ObjectQueries, ClassLookupContract) {
    Classes classes;
    // One class meets the conditions of all three queries at once: a mesh name, a colour vector
    // and a float LightType. That lets them share one level and one expected count.
    classes.byName["everything"] = classLevel({levelTextParam("meshname", "thing"), levelVec3Param("FogColour", {1, 1, 1}),
                                               levelFloatParam("LightType", 2)});
    Level level;
    level.objects = {object("everything", "A"), object("missing", "B"), object("everything", "C")};

    using Query = std::function<std::size_t(const Level&, const ClassLookup&)>;
    // The queries return vectors of different types, so each is wrapped to give just its size and
    // all can run through the same checks.
    const std::pair<const char*, Query> queries[] = {
        {"objectPlacements",
         [](const Level& l, const ClassLookup& f) { return vorel::assets::objectPlacements(l, f).size(); }},
        {"fogObjects", [](const Level& l, const ClassLookup& f) { return vorel::assets::fogObjects(l, f).size(); }},
        {"lightObjects", [](const Level& l, const ClassLookup& f) { return vorel::assets::lightObjects(l, f).size(); }},
    };
    for (const auto& [what, query] : queries) {
        SCOPED_TRACE(what);
        // The counter lives outside the loop and would otherwise carry over from the query before.
        classes.calls = 0;
        EXPECT_EQ(query(level, classes.lookup()), 2u);
        EXPECT_EQ(classes.calls, 3);

        // An empty std::function throws when it is called. The level with three objects has to
        // reach that call, while the empty level on the next line must return without making it.
        EXPECT_THROW(query(level, ClassLookup{}), std::bad_function_call);
        EXPECT_EQ(query(Level{}, ClassLookup{}), 0u);

        int seen = 0;
        const ClassLookup failing = [&](const std::string& name) -> const Level* {
            // The failure comes at the second object, after one has been handled, so it also
            // covers a query that already holds a result. The name in the message shows that the
            // lookup was given that object's className.
            if (++seen == 2) throw std::runtime_error("class level broke: " + name);
            return &classes.byName.at("everything");
        };
        EXPECT_EQ(vorel::testsupport::errorText([&] { query(level, failing); }), "class level broke: missing");
    }
}

}  // namespace
