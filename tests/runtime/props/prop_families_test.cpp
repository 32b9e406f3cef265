// Wobbly destructible props, bouncers and hit machines: the props that answer hits and
// landings with their own small rules.
#include "runtime/props/bouncers.hpp"
#include "runtime/props/hit_machine.hpp"
#include "runtime/props/wobbly_props.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;

// The last number of each message is the damage, taken from a signed 16-bit health. A result above
// zero wobbles the prop, and zero or less destroys it.
TEST(WobblyHit, Rules) {
    struct Case {
        const char* what;
        std::int16_t health;
        WobbleHitMessage m;
        bool senderOnly;
        bool ignored, wobble, destroy;
        std::int16_t after;
    };
    // In the wrapping case 30000 - (-10000) = 40000, which is 40000 - 65536 = -25536 in 16 bits,
    // so negative damage can still destroy. The instant break differs by its second number, 0:
    // health 100 drops straight to 0 although the damage is 1.
    const Case cases[] = {
        {"wobble", 3, {1, 1, 27, 1}, false, false, true, false, 2},
        {"break", 3, {1, 1, 27, 3}, false, false, false, true, 0},
        {"no damage", 3, {1, 1, 27, 0}, false, true, false, false, 3},
        {"instant break", 100, {1, 0, 27, 1}, false, false, false, true, 0},
        {"sender only", 3, {1, 0, 5, 1}, true, true, false, false, 3},
        {"wraps in 16 bits", 30000, {1, 1, 27, -10000}, false, false, false, true, -25536},
        {"no health", 0, {1, 1, 27, 1}, false, false, false, true, -1},
    };
    for (const Case& c : cases) {
        const WobbleHit h = wobblyHit(c.health, c.m, c.senderOnly);
        EXPECT_EQ(h.ignored, c.ignored) << c.what;
        // A message either counts as a hit or is ignored, never both, and an ignored one leaves
        // the health as it was.
        EXPECT_EQ(h.hit, !c.ignored) << c.what;
        EXPECT_EQ(h.wobble, c.wobble) << c.what;
        EXPECT_EQ(h.destroy, c.destroy) << c.what;
        EXPECT_EQ(h.health, c.after) << c.what;
    }
}

TEST(WobblyProps, LoadsAndDeliversHits) {
    // A model whose mesh box gives the bounds the debris bursts from.
    vorel::assets::Model model = ts::meshModel({{ts::quadPart(ts::plainTextureMaterial(), {"t"}, {-1, 0, 1, 2})}});
    // This offset is the value that load reports as boundsCentre, so it must stay off the origin
    // for the debris position to differ from the prop's own position.
    model.meshes[0].offset = {0, 1, 0};
    model.meshes[0].extent = {1, 1, 0};
    ts::ArchiveWriter writer;
    writer.add("models/barrel/barrel.bfnmdl", ts::modelFile(model));
    ts::FixtureArchive fixture(writer);

    Level wobblyClass;
    // The values here are the defaults for objects that leave a parameter out: the stud value 2
    // reaches both the crate and the barrel this way.
    wobblyClass.params = {ts::levelIntParam("WobbleHealth", 0), ts::levelFloatParam("WobbleDebrisAmount", 0),
                          ts::levelParam("TriggerObject", vorel::assets::kParamReference), ts::levelIntParam("WobbleStudValue", 2),
                          ts::levelIntParam("ATTR_SFX_HIT", 0), ts::levelIntParam("ATTR_SFX_DESTROYED", 0),
                          ts::levelParam("DebrisColour", 1)};
    const std::map<std::string, Level> classes{{kWobblyPropClass, wobblyClass}};
    std::vector<std::uint8_t> reference(8, 0);
    const std::uint32_t gate = vorel::assets::nameHash("gate");
    // The reference names its target by hash, stored lowest byte first in bytes 4 to 7. The first
    // four bytes stay 0.
    for (int i = 0; i < 4; ++i) reference[4 + i] = static_cast<std::uint8_t>(gate >> (8 * i));

    Level level;
    // Only the first two objects become props. The third has a class path that differs from the
    // wobbly one, and the gate is there so that the barrel's reference hash can be resolved to a
    // name.
    level.objects = {
        ts::levelObject("Barrel", kWobblyPropClass,
                        {ts::levelVec3Param("initialposition", {5, 0, 0}), ts::levelTextParam("meshname", "barrel"),
                         ts::levelIntParam("WobbleHealth", 3), ts::levelFloatParam("WobbleDebrisAmount", 300),
                         ts::levelParam("TriggerObject", vorel::assets::kParamReference, 0, 2, {reference}),
                         ts::levelIntParam("ATTR_SFX_HIT", 0x10007), ts::levelIntParam("ATTR_SFX_DESTROYED", 9),
                         ts::levelVec3Param("DebrisColour", {255, 0, 0})}),
        ts::levelObject("Crate", kWobblyPropClass, {ts::levelVec3Param("initialposition", {0, 0, 0})}),
        ts::levelObject("Other", "koprops/koprop_wobblydestructible2",
                        {ts::levelVec3Param("initialposition", {0, 0, 0})}),
        ts::levelObject("Gate", "scenery", {ts::levelVec3Param("initialposition", {0, 0, 0})}),
    };
    WobblyProps props;
    props.load(fixture.archive(), level, vorel::testsupport::classLookupOf(classes));
    // The size is asserted before indexing, and the reference taken next stays valid because
    // nothing reloads the set afterwards.
    ASSERT_EQ(props.props.size(), 2u);
    const WobblyProp& barrel = props.props[0];
    EXPECT_EQ(barrel.name, "barrel");
    EXPECT_EQ(barrel.health, 3);
    // 300 wraps to 44, as 300 - 256.
    EXPECT_EQ(barrel.debrisAmount, 44u);
    EXPECT_EQ(barrel.triggerObject, "gate");
    // Sound numbers keep their low 16 bits, so 0x10007 becomes 7.
    EXPECT_EQ(barrel.hitSound, 7);
    EXPECT_EQ(barrel.debrisColour, 0xFF0000FFu);
    EXPECT_EQ(barrel.boundsCentre, (DebrisVector{0, 1, 0}));
    // The crate sets no amount and its class holds 0, which gives 2 pieces rather than none.
    EXPECT_EQ(props.props[1].debrisAmount, 2u);
    EXPECT_EQ(props.props[1].studValue, 2);

    // Damage 0: only the name and the ignored flag.
    std::optional<WobbleOutcome> out = props.deliver("barrel", {1, 1, 27, 0});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->hit.ignored);
    EXPECT_FALSE(out->debris);
    EXPECT_EQ(out->prop.name, "");

    // Health goes from 3 to 2, so the barrel wobbles: it throws debris and studs and plays the hit
    // sound. The earlier message with damage 0 took nothing off.
    out = props.deliver("barrel", {1, 1, 27, 1});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->hit.wobble);
    ASSERT_TRUE(out->debris);
    EXPECT_EQ(out->debris->position, (DebrisVector{5, 1, 0}));  // the bounds centre on the prop
    EXPECT_EQ(out->debris->amount, 44);
    ASSERT_TRUE(out->studs);
    EXPECT_EQ(out->studs->value, 2u);
    EXPECT_EQ(out->sound, 7);
    // The sound plays at the prop's position, while the debris starts one unit higher at its
    // bounds centre.
    EXPECT_EQ(out->soundPosition, (DebrisVector{5, 0, 0}));
    EXPECT_EQ(out->prop.health, 2);

    // Damage 3 against the remaining 2 leaves -1 and destroys the prop. This outcome names the
    // object to trigger and carries the destroyed sound in place of the hit sound, with no debris
    // burst.
    out = props.deliver("barrel", {1, 1, 27, 3});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->hit.destroy);
    EXPECT_EQ(out->trigger, "gate");
    EXPECT_EQ(out->sound, 9);
    EXPECT_FALSE(out->debris);
    EXPECT_FALSE(props.deliver("barrel", {1, 1, 27, 1}));  // destroyed for good
    EXPECT_FALSE(props.deliver("nobody", {1, 1, 27, 1}));
    // A destroyed prop stays in the set and can still be found, but deliver answers for it as for
    // an unknown name, with no outcome.
    EXPECT_TRUE(props.find("barrel")->destroyed);
}

TEST(Bouncers, LaunchChains) {
    BouncerParams defaults;
    struct Case {
        const char* what;
        BouncerParams p;
        std::vector<std::pair<float, bool>> landings;  // fall speed, jump held
        std::vector<float> speeds;
    };
    BouncerParams lossy;
    lossy.fallSpeedLoss = 0.5f;
    // With the defaults, a landing with jump held adds 0.1 to the last launch speed, from 0.3 up
    // to a cap of 1.0, and a landing without it drops back to 0.3. In the lossy case two equal
    // falls of 0.8 give 0.5 and then 0.6, so the earlier launch matters there even with jump not
    // held.
    const Case cases[] = {
        {"not held", defaults, {{2, false}, {2, false}, {2, false}}, {0.3f, 0.3f, 0.3f}},
        {"held", defaults, {{2, true}, {2, true}, {2, true}, {2, true}, {2, true}, {2, true}, {2, true}, {2, true}},
         {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f}},
        {"let go", defaults, {{2, true}, {2, true}, {2, false}, {2, false}}, {0.4f, 0.5f, 0.3f, 0.3f}},
        {"lossy", lossy, {{0.8f, false}, {0.8f, false}}, {0.5f, 0.6f}},
    };
    for (const Case& c : cases) {
        // The memory carries the speed from one landing to the next, so each case needs a fresh
        // one and its landings must run in order.
        BounceMemory memory;
        for (std::size_t i = 0; i < c.landings.size(); ++i) {
            const BounceLaunch launch = bounceLaunch(c.p, memory, c.landings[i].first, c.landings[i].second);
            EXPECT_NEAR(launch.speed, c.speeds[i], 1e-6) << c.what << ' ' << i;
            EXPECT_EQ(memory.chained, 0) << c.what;
        }
    }
    BounceMemory memory;
    // Starting from a remembered 0.4, one held landing gives the 0.5 step of the chain, here split
    // into a vertical speed and an immediate rise.
    memory.speed = 0.4f;
    const BounceLaunch launch = bounceLaunch(defaults, memory, 0, true);
    EXPECT_NEAR(launch.verticalSpeed, -0.45f, 1e-6);
    EXPECT_NEAR(launch.rise, 0.5f, 1e-6);

    // The state starts with leftovers of an earlier fall, to show that a bounce clears the fall
    // distance and the hard landing.
    VerticalState state;
    state.y = 2;
    state.fallDistance = 7;
    state.hardLanded = 1;
    EXPECT_TRUE(startBounceFlight(state, launch));
    EXPECT_EQ(state.mode, kFallMode);
    // The rise is added to the height at once, 2 + 0.5 = 2.5. The fall speed is negative, which
    // means moving up even though the mode is falling.
    EXPECT_NEAR(state.y, 2.5f, 1e-6);
    EXPECT_EQ(state.fallSpeed, launch.verticalSpeed);
    EXPECT_EQ(state.fallDistance, 0);
    EXPECT_EQ(state.forceFall, 1);
    EXPECT_EQ(state.hardLanded, 0);
    EXPECT_EQ(state.jump, nullptr);
}

TEST(Bouncers, ParametersAndLoad) {
    Level bouncerClass;
    bouncerClass.params = {ts::levelFloatParam("HighestTakeOffSpeed", 1), ts::levelIntParam("LowestTakeOffSpeed", 0),
                           ts::levelFloatParam("AutoBounce", 0), ts::levelIntParam("ATTR_SFX", 0),
                           ts::levelIntParam("TrickBounce", 0)};
    const std::map<std::string, Level> classes{{"koprops/koprop_bouncer", bouncerClass}};
    Level level;
    // The second object's class path only begins like the bouncer's and is left out, so the path
    // has to match as a whole.
    level.objects = {
        ts::levelObject("Pad", "koprops/koprop_bouncer",
                        {ts::levelFloatParam("HighestTakeOffSpeed", -2), ts::levelIntParam("LowestTakeOffSpeed", -1),
                         ts::levelFloatParam("AutoBounce", 0.5f), ts::levelIntParam("ATTR_SFX", 0x12345),
                         ts::levelIntParam("TrickBounce", 4)}),
        ts::levelObject("NotOne", "koprops/koprop_bouncers", {}),
        ts::levelObject("Second", "koprops/koprop_bouncer", {})};
    BouncerSet set;
    set.load(level, vorel::testsupport::classLookupOf(classes));
    ASSERT_EQ(set.bouncers.size(), 2u);
    const BouncerParams* pad = set.find("pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->highestTakeOffSpeed, 2);  // absolute values
    EXPECT_EQ(pad->lowestTakeOffSpeed, 1);
    EXPECT_FALSE(pad->autoBounce);  // 0.5 truncates to 0
    EXPECT_TRUE(pad->trickBounce);
    // Only the low 16 bits of the sound number are kept.
    EXPECT_EQ(pad->sfx, 0x2345);
    // An object without parameters takes the value of its class.
    EXPECT_EQ(set.find("second")->highestTakeOffSpeed, 1);
    // Names are stored in lower case and find compares exactly, so callers must pass the
    // lower-case name.
    EXPECT_EQ(set.find("Pad"), nullptr);
}

TEST(HitMachine, Answers) {
    struct Case {
        const char* what;
        std::vector<LevelParam> params;
        HitMessage m;
        std::vector<std::int32_t> answers;  // to the message sent repeatedly
    };
    HitMessage bat;  // a direct blow from attacker type 27
    bat.direct = 1;
    bat.attackerType = 27;
    bat.damage = 5;
    HitMessage projectile = vehicleSmashMessage();
    projectile.projectile = 3;
    // Under rule 1 a smash takes 100 health. From 120 the first leaves 20 and answers 1, and the
    // second leaves -80 and answers 2, for destroyed. Answer 0 means the message had no effect.
    // Rule 3 answers 3 each time, yet a projectile of type 3 gets 0 even there.
    const Case cases[] = {
        {"rule 1, default health", {ts::levelIntParam("Destructable", 1)}, vehicleSmashMessage(), {2}},
        {"rule 1, health 120", {ts::levelIntParam("Destructable", 1), ts::levelIntParam("Health", 120)},
         vehicleSmashMessage(), {1, 2}},
        {"health 200 wraps", {ts::levelIntParam("Destructable", 1), ts::levelIntParam("Health", 200)},
         vehicleSmashMessage(), {1}},
        {"rule 4, another projectile", {ts::levelIntParam("Destructable", 4), ts::levelIntParam("ProjectileType", 9)},
         vehicleSmashMessage(), {0}},
        {"rule 5, not attacker 67", {ts::levelIntParam("Destructable", 5)}, vehicleSmashMessage(), {0}},
        {"rule 3", {ts::levelIntParam("Destructable", 3)}, vehicleSmashMessage(), {3, 3}},
        {"projectiles 1-6 do nothing", {ts::levelIntParam("Destructable", 3)}, projectile, {0}},
        {"ability only", {ts::levelIntParam("Destructable", 1), ts::levelIntParam("AbilityDestructable", 1)},
         vehicleSmashMessage(), {0}},
        {"rule 50", {ts::levelIntParam("Destructable", 50)}, bat, {2}},
        {"rule 7 takes only source 0", {ts::levelIntParam("Destructable", 7), ts::levelFloatParam("Health", 2.9f)},
         bat, {2}},
        {"rule 11, no damage", {ts::levelIntParam("Destructable", 11)}, HitMessage{}, {0}},
    };
    Level classLevel;
    classLevel.params = {ts::levelIntParam("Destructable", 0), ts::levelIntParam("Health", 1),
                         ts::levelIntParam("ProjectileType", -1), ts::levelIntParam("AbilityDestructable", 0),
                         ts::levelIntParam("IgnorePlayerDamage", 0)};
    for (const Case& c : cases) {
        // The prop is built once per case and keeps its health between messages, which is why a
        // repeated message can get a different answer.
        HitMachineProp prop = hitMachineProp(ts::levelObject("x", "props/x", c.params), classLevel);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_EQ(hitMachineMessage0(prop, c.m), c.answers[i]) << c.what << ' ' << i;
        }
    }
    HitMachineProp wrapped = hitMachineProp(
        ts::levelObject("x", "props/x", {ts::levelIntParam("Destructable", 1), ts::levelIntParam("Health", 200)}),
        classLevel);
    // Health is a signed 8-bit number, so 200 is stored as 200 - 256 = -56.
    EXPECT_EQ(wrapped.health, -56);
    hitMachineMessage0(wrapped, vehicleSmashMessage());
    // The smash takes 100 from -56, and -156 wraps to 100. The prop survives because the check
    // sees the wrapped, positive value.
    EXPECT_EQ(wrapped.health, 100);
    // The class default -1 is kept as an unsigned byte, so it reads back as 255.
    EXPECT_EQ(hitMachineProp(ts::levelObject("x", "props/x", {}), classLevel).projectileType, 255);
}

}  // namespace
