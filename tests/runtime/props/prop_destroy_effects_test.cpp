/*
 * Checks how a prop's level parameters turn into the effects of its destruction, and how those
 * effects turn into a debris burst at a place in the world. propDestroyEffects reads the object's
 * parameters together with its class and an effect set. The resulting values feed propDebrisBurst,
 * which can add the pieces of a super block, while two placement functions carry a local centre
 * through a column-major matrix.
 */
#include "runtime/props/prop_destroy_effects.hpp"

#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;

// The class declares every parameter an object may set, with neutral values.
Level propClass() {
    Level c;
    // The object kind 85 here is what gives the cases below their super block, as none of them
    // sets ObjectType itself.
    c.params = {ts::levelIntParam("ObjectType", 85), ts::levelIntParam("SuperBuildValue", 0),
                ts::levelFloatParam("DebrisAmount", 0), ts::levelIntParam("SpawnDebris", 0),
                ts::levelParam("DebrisColour", 1), ts::levelParam("DebrisColour2", 1),
                ts::levelIntParam("ExplosionParticleDef", -1), ts::levelIntParam("SpawnDir", 999)};
    return c;
}

LevelObject prop(std::vector<vorel::assets::LevelParam> params) {
    LevelObject o;
    o.name = "crate";
    o.params = std::move(params);
    return o;
}

TEST(PropDestroyEffects, DefaultsAndParameters) {
    const Level bare;
    const PropDestroyEffects none = propDestroyEffects(prop({}), bare, DestroyEffectSet::Set1);
    EXPECT_EQ(none.explosionParticle, -1);
    EXPECT_FALSE(none.spawnDebris);
    EXPECT_EQ(none.debrisAmount, 6);
    EXPECT_EQ(none.colour, 0xFFFFFFFFu);
    EXPECT_EQ(none.colour2, 0xFFFF00FFu);
    EXPECT_EQ(none.sound, 0);
    EXPECT_FALSE(none.super);

    // With nothing set on object or class, the effect set alone picks particle and sound: -1 and 0
    // for Set1, 1 and 29 for Set4.
    const PropDestroyEffects set4 = propDestroyEffects(prop({}), bare, DestroyEffectSet::Set4);
    EXPECT_EQ(set4.explosionParticle, 1);
    EXPECT_EQ(set4.sound, 29);

    const Level c = propClass();
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelParam> params;
        std::int32_t amount;
        bool hasColour;
    };
    // The amount wraps at 256, so 300 gives 300 - 256 = 44, while 0 and -4 leave the default 6.
    const Case cases[] = {
        {"amount 300", {ts::levelFloatParam("DebrisAmount", 300)}, 44, false},
        {"amount 0", {ts::levelFloatParam("DebrisAmount", 0)}, 6, false},
        {"amount negative", {ts::levelIntParam("DebrisAmount", -4)}, 6, false},
        {"colour", {ts::levelVec3Param("DebrisColour", {10, 20, 30})}, 6, true},
        {"colour of another type", {ts::levelIntParam("DebrisColour", 5)}, 6, false},
    };
    for (const Case& k : cases) {
        const PropDestroyEffects e = propDestroyEffects(prop(k.params), c, DestroyEffectSet::Set2);
        EXPECT_EQ(e.debrisAmount, k.amount) << k.what;
        EXPECT_EQ(e.hasColour, k.hasColour) << k.what;
        // Red sits in the lowest byte below a full alpha: 10, 20, 30 are 0x0A, 0x14, 0x1E and pack
        // to 0xFF1E140A.
        EXPECT_EQ(e.colour, k.hasColour ? 0xFF1E140Au : 0xFFFFFFFFu) << k.what;
        // Object kind 85 gives a super block of 6 even without a super-build value.
        ASSERT_TRUE(e.super) << k.what;
        EXPECT_EQ(e.super->count, 6) << k.what;
    }
}

TEST(PropDestroyEffects, BurstAndPlacement) {
    PropDestroyEffects effects;
    effects.debrisAmount = 4;
    effects.ratio = 0.5f;
    EXPECT_EQ(propDebrisBurst(effects, {1, 2, 3}, std::nullopt).amount, 4);
    // The 5 pieces of the block add to the 4 of the effects.
    const DebrisBurst withBlock = propDebrisBurst(effects, {1, 2, 3}, superDebrisBlock(5, 0));
    EXPECT_EQ(withBlock.amount, 9);  // a super block makes its own pieces
    EXPECT_EQ(withBlock.ratio, 0.5f);
    EXPECT_EQ(withBlock.position, (DebrisVector{1, 2, 3}));

    const DebrisMatrix m = ts::columnMajor(ts::affine(ts::rotationY(M_PI / 2), {10, 0, 0}));
    // The quarter turn about y takes {0, 1, 2} to {2, 1, 0}, then the translation adds 10 to x.
    const DebrisVector centre = propEffectCentre({0, 1, 2}, m);
    EXPECT_NEAR(centre[0], 12, 1e-5);
    EXPECT_NEAR(centre[1], 1, 1e-5);
    EXPECT_NEAR(centre[2], 0, 1e-5);
    // The height is the 0.5 of the second argument, not the centre's 1.
    EXPECT_NEAR(propDebrisPosition({0, 1, 2}, {7, 0.5f, 7}, m)[1], 0.5f, 1e-5);
}

}  // namespace
