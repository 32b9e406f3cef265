/*
 * Runs small scripts in a test world and checks the particle and debris requests they leave on the
 * runner, then calls the colour, burst and stud counter helpers directly. The natives run inside
 * start and ask the position hook where an object is, so the tests that expect a request install
 * that hook first. Requests wait on the runner until a take call hands them over and empties the
 * queue. For debris, a class found through the class hook can fix the first colour and the amount
 * before the script's values are used.
 */
#include "runtime/script/particle_debris_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vorel;
using namespace vorel::testsupport;

TEST(ParticleNatives, QueuedAtTheObjectRaisedByTheOffset) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("playparticlesgo", {"12", "Obj", "0", "1", "0", "1"}),
        scriptCall("playparticlesgo", {"12", "ghost", "0", "1", "0", "1"}),  // unknown object
        scriptCall("playparticlesgo", {"12", "obj", "0", "1", "0"}),        // too few
        scriptCall("playparticlesgo", {"-3.7", "obj", "1", "2", "3", "0"}),
    }));
    // The hook knows only "obj", so the call for "ghost" finds no position and queues nothing. The
    // names are lower-case because the script's "Obj" is looked up and queued as "obj".
    world.runner.objectPosition = positionsOf({{"obj", {5, 0, 5}}});
    world.runner.start("s");
    const auto requests = world.runner.takeParticleRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].definition, 12);
    EXPECT_EQ(requests[0].object, "obj");
    EXPECT_EQ(requests[0].position, (std::array<float, 3>{5, 1, 5}));
    EXPECT_TRUE(requests[0].flag);
    // The fraction is dropped towards zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(requests[1].definition, -3);
    // Object position plus offset, axis by axis: 5+1, 0+2, 5+3.
    EXPECT_EQ(requests[1].position, (std::array<float, 3>{6, 2, 8}));
    EXPECT_FALSE(requests[1].flag);
    EXPECT_TRUE(world.runner.takeParticleRequests().empty());
}

TEST(ParticleNatives, NothingWithoutAPositionHook) {
    // The same call is accepted in the test above, so the absent hook alone accounts for the empty
    // queue.
    ScriptWorld world(singleScriptLevel({scriptCall("playparticlesgo", {"12", "obj", "0", "1", "0", "1"})}));
    world.runner.start("s");
    EXPECT_TRUE(world.runner.takeParticleRequests().empty());
}

TEST(DebrisNatives, ColoursSaturateAndKeepTheLowByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r, g, b;
        std::uint32_t expected;
    };
    // The result holds 0xFF in the top byte, then blue, green and red down to the lowest byte. In
    // the third case NaN gives red 0, 255 gives green FF and 1.9 is cut to blue 1, so the colour
    // is FF01FF00.
    const Case cases[] = {
        {300, 0, 0, 0xFF00002C},  // 300 mod 256 = 44
        {3e9f, 0, 0, 0xFF0000FF},
        {nan, 255, 1.9f, 0xFF01FF00},
        {-1, 0, -3e9f, 0xFF0000FF},  // -1 keeps its low byte
        {255, 0, 0, 0xFF0000FF},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime::scriptDebrisColour(c.r, c.g, c.b), c.expected) << c.r;
    EXPECT_EQ(runtime::scriptDebrisByte(nan), 0u);
    EXPECT_EQ(runtime::scriptDebrisByte(-3e9f), 0u);
    // 3e9 would fit in 32 unsigned bits, yet it becomes all ones: the limit is the signed range.
    // Values below that range give 0, while -2.5 inside it is cut to -2 and keeps its two's
    // complement bits.
    EXPECT_EQ(runtime::scriptDebrisByte(3e9f), 0xFFFFFFFFu);
    EXPECT_EQ(runtime::scriptDebrisByte(-2.5f), 0xFFFFFFFEu);
}

TEST(DebrisNatives, BurstUsesTheScriptColoursWhereTheClassFixesNone) {
    assets::Level level = singleScriptLevel({
        scriptCall("spawndebris2colour", {"Crate", "255", "0", "0", "0", "0", "255"}),
        scriptCall("spawndebris2colour", {"Ghost", "255", "0", "0", "0", "0", "255"}),
        scriptCall("spawndebris2colour", {"crate", "255", "0", "0", "0", "0"}),
    });
    ScriptWorld world(level);
    world.runner.objectPosition = positionsOf({{"crate", {1, 2, 3}}});
    world.runner.start("s");
    const auto requests = world.runner.takeDebrisRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].object, "crate");
    // No class is attached to the crate here, so the amount is the default of 6.
    EXPECT_EQ(requests[0].burst.amount, 6);
    // The first three script values are red, green and blue of the first colour; the next three
    // form the second.
    EXPECT_EQ(requests[0].burst.colour, 0xFF0000FFu);
    EXPECT_EQ(requests[0].burst.colour2, 0xFFFF0000u);
    EXPECT_EQ(requests[0].burst.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_FALSE(requests[0].burst.super.has_value());
}

TEST(DebrisNatives, TheObjectsClassFixesItsColourAndAmount) {
    assets::Level level =
        singleScriptLevel({scriptCall("spawndebris2colour", {"box", "255", "0", "0", "0", "0", "255"})});
    assets::LevelObject box;
    box.name = "Box";
    box.className = "props/crate";
    level.objects.push_back(box);
    ScriptWorld world(level);
    assets::Level crate;
    crate.params = {levelVec3Param("DebrisColour", {0, 255, 0}), levelFloatParam("DebrisAmount", 3),
                    levelIntParam("SuperBuildValue", 50)};
    crate = assets::parseLevel(levelFile(crate));
    // The hook returns the address of the local crate, so that object must stay alive while the
    // script runs.
    world.runner.classLookup = [&](const std::string& name) { return name == "props/crate" ? &crate : nullptr; };
    world.runner.objectPosition = positionsOf({{"box", {0, 0, 0}}});
    world.runner.start("s");
    const auto requests = world.runner.takeDebrisRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].burst.colour, 0xFF00FF00u);   // the class's green
    EXPECT_EQ(requests[0].burst.colour2, 0xFFFF0000u);  // the script's blue
    EXPECT_EQ(requests[0].burst.amount, 3);
    EXPECT_FALSE(requests[0].burst.super.has_value());  // scripts never spawn super debris
}

TEST(DebrisNatives, HelpersKeepWhatTheClassFixed) {
    runtime::PropDestroyEffects effects;
    effects.debrisAmount = 9;
    effects.colour = 0xFF123456;
    // With this flag set the burst keeps the class colour and ignores the 0xFF0000FF passed in.
    effects.hasColour = true;
    const runtime::DebrisBurst fixedFirst = runtime::scriptDebrisBurst(effects, {0, 0, 0}, 0xFF0000FF, std::nullopt);
    EXPECT_EQ(fixedFirst.colour, 0xFF123456u);
    EXPECT_EQ(fixedFirst.colour2, 0xFFFF00FFu);  // none given: no second colour
    EXPECT_EQ(fixedFirst.amount, 9);

    // A count of zero studs also clears the stud type, so the 3 passed in survives only with a
    // count above zero, as in the next call.
    EXPECT_EQ(runtime::hudStudCounterAtLoad(3, 0).studType, 0u);
    const runtime::HudStudCounter counter = runtime::hudStudCounterAtLoad(3, 120);
    EXPECT_EQ(counter.studType, 3u);
    EXPECT_EQ(counter.reserved, 0u);
    EXPECT_EQ(counter.studs, 120u);
}

}  // namespace
