// The sound natives' requests, voice handles and vehicle switches, run through a script.
#include "runtime/script/sound_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

using Kind = SoundRequest::Kind;

// The level's one object, "Gate", matters to the entity cases: entity ids built from this level
// give it id 1, while "door" is absent here and has to take an extra handle.
Level oneScript(std::vector<ScriptCall> calls) {
    Level level;
    level.scripts.push_back(levelScript("s", std::move(calls)));
    LevelObject gate;
    gate.name = "Gate";
    level.objects.push_back(gate);
    return level;
}

// A script world whose object-position hook knows "door" at (1, 2, 3) and "gate" at (4, 5, 6).
struct SoundWorld {
    // Script arguments that are not numbers are read as variables by name hash, so a case can
    // write "nan" or "-inf" as an argument and get that float. With hook set to false the runner's
    // objectPosition stays unset, which is a different path from a hook that doesn't know the
    // name.
    ScriptWorld world;
    explicit SoundWorld(std::vector<ScriptCall> calls, bool hook = true) : world(oneScript(std::move(calls))) {
        if (hook) world.runner.objectPosition = positionsOf({{"door", {1, 2, 3}}, {"gate", {4, 5, 6}}});
        world.runner.variables[nameHash("nan")] = std::nanf("");
        world.runner.variables[nameHash("inf")] = std::numeric_limits<float>::infinity();
        world.runner.variables[nameHash("-inf")] = -std::numeric_limits<float>::infinity();
    }
    // No update runs between the start and the taking of the requests, so the tests rely on the
    // natives running within start itself. Anything that must shape the handles, such as
    // entityIds, has to be set before this call.
    std::vector<SoundRequest> run() {
        world.runner.start("s");
        return world.runner.sound.takeRequests();
    }
    SoundNativeState& sound() { return world.runner.sound; }
};

// An owner name gets the next free number from 16384 when it is first seen and keeps it
// afterwards: lamp takes 16384, crate 16385, and asking for lamp again doesn't advance the count.
TEST(SoundNatives, ExtraHandlesCountUpFromSixteenKilo) {
    SoundNativeState state;
    EXPECT_EQ(state.ownerOf("lamp"), 16384);
    EXPECT_EQ(state.ownerOf("crate"), 16385);
    EXPECT_EQ(state.ownerOf("lamp"), 16384);

    // Names of the scene's entities answer their entity ids and use up no extra handle.
    Level level;
    for (const char* name : {"Gate", "Door"}) {
        LevelObject object;
        object.name = name;
        level.objects.push_back(object);
    }
    // Ids follow the order of the level's objects from 1, so "door" finds the second object,
    // "Door", whatever the case of its letters. That "tree" then gets 16386, right after crate's
    // 16385, shows the entity lookup consumed nothing.
    state.entityIds = SceneEntityIds(level, {}, false);
    EXPECT_EQ(state.ownerOf("door"), 2);
    EXPECT_EQ(state.ownerOf("tree"), 16386);
}

TEST(SoundNatives, PlaysWithHandlesAndPositions) {
    struct Case {
        const char* label;
        ScriptCall call;
        std::int32_t sound;
        std::int32_t handle;
        bool hasPosition;
        std::array<float, 3> position;
    };
    // Numbers are first held to the 32-bit signed range and a play's handle then keeps its low 16
    // bits. So 70000 gives 70000 - 65536 = 4464, 3e9 stops at 2147483647 and leaves 65535, -3e9
    // stops at the lowest value and leaves 0, and NaN becomes 0. Sound numbers stay 32 bits wide
    // and lose their fraction, 9.7 giving 9. For playsoundgo a negative handle, -1 or -inf, asks
    // for the object's own handle instead: 16384 for "door", the entity id 1 for "GATE".
    const Case cases[] = {
        {"playsound", scriptCall("PlaySound", {"5", "7"}), 5, 7, false, {}},
        {"playsound handle cut to 16 bits", scriptCall("playsound", {"5", "70000"}), 5, 4464, false, {}},
        {"playsound handle 3e9", scriptCall("playsound", {"5", "3000000000"}), 5, 65535, false, {}},
        {"playsound handle -3e9", scriptCall("playsound", {"5", "-3000000000"}), 5, 0, false, {}},
        {"playsound handle nan", scriptCall("playsound", {"5", "nan"}), 5, 0, false, {}},
        {"playsound sound 3e9", scriptCall("playsound", {"3000000000", "1"}), 2147483647, 1, false, {}},
        {"playsound sound -inf", scriptCall("playsound", {"-inf", "1"}), -2147483647 - 1, 1, false, {}},
        {"playsoundgo handle 70000", scriptCall("playsoundgo", {"5", "Door", "70000"}), 5, 4464, true, {1, 2, 3}},
        {"playsoundgo own handle", scriptCall("playsoundgo", {"5", "door", "-1"}), 5, 16384, true, {1, 2, 3}},
        {"playsoundgo -inf handle", scriptCall("playsoundgo", {"5", "door", "-inf"}), 5, 16384, true, {1, 2, 3}},
        {"playsoundgo entity", scriptCall("playsoundgo", {"5", "GATE", "-1"}), 5, 1, true, {4, 5, 6}},
        {"playsoundatobject", scriptCall("playsoundatobject", {"door", "9.7"}), 9, 16384, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // A new world for each case restarts the extra handles, which is why "door" can be
        // expected at 16384 in several rows whatever ran before.
        SoundWorld w({c.call});
        w.sound().entityIds = SceneEntityIds(w.world.level, {}, false);
        const auto requests = w.run();
        // This has to be an ASSERT, since the next line reads the first element and an empty list
        // would be read out of bounds.
        ASSERT_EQ(requests.size(), 1u) << c.label;
        const SoundRequest& r = requests[0];
        EXPECT_EQ(r.kind, Kind::Play) << c.label;
        EXPECT_EQ(r.sound, c.sound) << c.label;
        EXPECT_EQ(r.handle, c.handle) << c.label;
        EXPECT_EQ(r.hasPosition, c.hasPosition) << c.label;
        EXPECT_EQ(r.position, c.position) << c.label;
        EXPECT_EQ(w.sound().positionMisses, 0u) << c.label;
    }
}

TEST(SoundNatives, PositionalPlaysOfUnknownObjectsAreCountedMisses) {
    // Without the position hook even "door" can't be placed, so both calls count as misses and
    // queue nothing. The order of the calls matters below: "ghost" takes 16384 first and "door"
    // 16385. Were handles given only after a position was found, asking for "door" afterwards
    // would return 16384.
    SoundWorld w({scriptCall("playsoundatobject", {"ghost", "3"}), scriptCall("playsoundgo", {"3", "door", "-1"})},
                 false);
    EXPECT_TRUE(w.run().empty());
    EXPECT_EQ(w.sound().positionMisses, 2u);
    // The handles were given before the position was asked for.
    EXPECT_EQ(w.sound().ownerOf("door"), 16385);

    // Here the hook exists but has no place for "ghost", which must end the same way as having no
    // hook: one miss and no request.
    SoundWorld hooked({scriptCall("playsoundatobject", {"ghost", "3"})});
    EXPECT_TRUE(hooked.run().empty());
    EXPECT_EQ(hooked.sound().positionMisses, 1u);
}

TEST(SoundNatives, StopsVolumesAndFrequencies) {
    // Unlike plays, these requests carry the handle at its full 32 bits, so 70000 stays 70000 and
    // 3e9 becomes 2147483647. "Crate" is the first name to need an extra handle and therefore gets
    // 16384.
    SoundWorld w({
        scriptCall("stopsound", {"4", "70000", "0.5"}),
        scriptCall("stopsoundgo", {"4", "Crate", "1"}),
        scriptCall("setsoundvolume", {"4", "-1", "0.25"}),
        scriptCall("scalesoundfrequency", {"4", "3000000000", "2"}),
    });
    const auto requests = w.run();
    ASSERT_EQ(requests.size(), 4u);
    struct Want {
        Kind kind;
        std::int32_t handle;
        float value;
        std::optional<std::uint16_t> voice;
    };
    // A handle outside 16 bits gives no voice here. Cutting 70000 down to 4464, as a play does,
    // would make the stop reach a voice started under another number. The values are exactly
    // representable floats, so they can be compared without a tolerance.
    const Want want[] = {
        {Kind::Stop, 70000, 0.5f, std::nullopt},  // queued, but beyond the voice handles
        {Kind::Stop, 16384, 1.0f, 16384},
        {Kind::SetVolume, -1, 0.25f, std::nullopt},
        {Kind::ScaleFrequency, 2147483647, 2.0f, std::nullopt},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].kind, want[i].kind) << i;
        EXPECT_EQ(requests[i].sound, 4) << i;
        EXPECT_EQ(requests[i].handle, want[i].handle) << i;
        EXPECT_EQ(requests[i].value, want[i].value) << i;
        EXPECT_FALSE(requests[i].hasPosition) << i;
        EXPECT_EQ(requests[i].voiceHandle(), want[i].voice) << i;
    }
    // With its kind left at the default, the same 70000 wraps to 4464 instead of giving no voice,
    // so the result of voiceHandle depends on the kind as well as on the number.
    SoundRequest play;
    play.handle = 70000;
    EXPECT_EQ(play.voiceHandle(), std::optional<std::uint16_t>(4464));
}

TEST(SoundNatives, RegisteredSoundsAndVehicleSwitches) {
    // Registration is keyed on the pair, so the second {5, 2} is dropped while {5, 3} is kept.
    // Sound numbers end up in 16 bits: -7 becomes 0 rather than 65529, 3e9 becomes 65535, and
    // 70000.9 loses its fraction and wraps to 4464. Tags end up in 8 bits: 300 becomes 44, and NaN
    // and -inf become 0.
    SoundWorld w({
        scriptCall("registersound", {"5", "2"}),
        scriptCall("registersound", {"5", "2"}),
        scriptCall("registersound", {"5", "3"}),
        scriptCall("registersound", {"-7", "300"}),
        scriptCall("registersound", {"3000000000", "nan"}),
        scriptCall("registersound", {"70000.9", "-inf"}),
        scriptCall("vehiclestopsounds", {"Van"}),
        scriptCall("vehiclestopsounds", {"van"}),
        scriptCall("vehicleenabledrivingmusic", {"Van", "1"}),
        scriptCall("vehicleenabledrivingmusic", {"car", "nan"}),
        scriptCall("vehicleenabledrivingmusic", {"bus", "0"}),
    });
    EXPECT_TRUE(w.run().empty());
    // Copying into int pairs lets one comparison check the order, the contents and the dropped
    // duplicate together.
    std::vector<std::pair<int, int>> registered;
    for (const RegisteredSound& r : w.sound().registered) registered.emplace_back(r.sound, r.tag);
    EXPECT_EQ(registered, (std::vector<std::pair<int, int>>{{5, 2}, {5, 3}, {0, 300 - 256}, {65535, 0}, {4464, 0}}));
    // Stops are a plain log, so the repeated vehicle stays in twice, unlike a repeated
    // registration. Both spellings arrive in lower case.
    EXPECT_EQ(w.sound().stoppedVehicles, (std::vector<std::string>{"van", "van"}));
    EXPECT_TRUE(w.sound().drivingMusicEnabled("van"));
    EXPECT_TRUE(w.sound().drivingMusicEnabled("car"));  // NaN is not 0
    EXPECT_FALSE(w.sound().drivingMusicEnabled("bus"));
    // A vehicle no script has named reads as off, the same as one switched off.
    EXPECT_FALSE(w.sound().drivingMusicEnabled("tram"));
}

TEST(SoundNatives, TooFewArgumentsDoNothing) {
    // The closing assignment shows that the thread ran past the short calls instead of faulting or
    // waiting at one of them.
    SoundWorld w({
        scriptCall("playsound", {"1"}),
        scriptCall("playsoundgo", {"1", "door"}),
        scriptCall("playsoundatobject", {"door"}),
        scriptCall("stopsound", {"1", "2"}),
        scriptCall("stopsoundgo", {"1", "door"}),
        scriptCall("registersound", {"1"}),
        scriptCall("scalesoundfrequency", {"1", "2"}),
        scriptCall("setsoundvolume", {"1", "2"}),
        scriptCall("vehiclestopsounds"),
        scriptCall("vehicleenabledrivingmusic", {"van"}),
        scriptCall("=", {"done", "1"}),
    });
    EXPECT_TRUE(w.run().empty());
    EXPECT_EQ(w.world.value("done"), 1.0f);  // none blocks
    EXPECT_TRUE(w.sound().registered.empty());
    EXPECT_TRUE(w.sound().stoppedVehicles.empty());
    EXPECT_TRUE(w.sound().drivingMusic.empty());
    // Two of the short calls name "door", so an empty table proves the argument count is checked
    // before an owner handle is given out.
    EXPECT_TRUE(w.sound().extraHandles.empty());
    EXPECT_EQ(w.sound().positionMisses, 0u);
}

}  // namespace
