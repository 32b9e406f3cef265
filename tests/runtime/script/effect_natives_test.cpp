// The effect natives (object fades, distance fades, the near-camera list) and the dialog
// background ramp.
#include "runtime/script/effect_natives.hpp"

#include "runtime/script/script_runner.hpp"
#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

constexpr float kStep = 1.0f / 30;

Level oneScript(std::vector<ScriptCall> calls) {
    std::vector<ScriptCall> all = {scriptCall("=+", {"nan", "0", "/", "0"}), scriptCall("=+", {"inf", "1", "/", "0"}),
                                   scriptCall("=+", {"ninf", "-1", "/", "0"})};
    for (ScriptCall& c : calls) all.push_back(std::move(c));
    Level level;
    level.scripts.push_back(levelScript("s", std::move(all)));
    return level;
}

// The drawn opacity of a value on the 1/255 grid, worked out in double precision.
float gridOpacity(double value) { return static_cast<float>(std::floor(value * 255.0) / 255.0); }

TEST(EffectNatives, ObjectFadeFollowsItsValueAndEndsFaded) {
    ScriptWorld world(oneScript({scriptCall("effectfadeobject", {"Door", "1", "0", "2", "1"})}));
    world.runner.start("s");
    EffectNativeState& effects = world.runner.effects;
    ASSERT_TRUE(effects.fade("door").has_value());
    EXPECT_EQ(effects.fade("door")->opacity, 1.0f);  // the start value at once
    EXPECT_FALSE(effects.fade("door")->faded);
    // Checked where the line 1 - t/2 stays clear of the grid, so float steps cannot tip it.
    const std::pair<int, double> checks[] = {{15, 0.75}, {30, 0.5}, {45, 0.25}};
    int done = 0;
    for (const auto& [updates, value] : checks) {
        for (; done < updates; ++done) world.runner.update(kStep);
        SCOPED_TRACE(updates);
        EXPECT_EQ(effects.fade("door")->opacity, gridOpacity(value));
        EXPECT_FALSE(effects.fade("door")->faded);
    }
    EXPECT_EQ(effects.fade("door")->opacity, 63.0f / 255);
    // Two seconds of updates end it: faded, and drawn at its start value again.
    for (; done < 61 && !effects.entries.empty(); ++done) world.runner.update(kStep);
    EXPECT_TRUE(effects.entries.empty());
    EXPECT_GE(done, 60);
    EXPECT_TRUE(effects.fade("door")->faded);
    EXPECT_EQ(effects.fade("door")->opacity, 1.0f);
    EXPECT_FALSE(effects.fade("window").has_value());
}

TEST(EffectNatives, FadeModesClampsAndZeroDurations) {
    struct Case {
        const char* name;
        float from, to, duration;
        std::uint8_t mode;
        float after;  // seconds stepped in 0.25-s updates
        float opacity;
        bool faded;
        bool running;
    };
    const Case cases[] = {
        // From 1 to -1 over 2 s clamps at 0 from half-time: faded, drawn at `from`.
        {"negative target, before half", 1, -1, 2, 1, 0.5f, gridOpacity(0.5), false, true},
        {"negative target, past half", 1, -1, 2, 1, 1.5f, 1, true, true},
        {"negative target, ended", 1, -1, 2, 1, 2.5f, 1, true, false},
        // Mode 0 keeps the opacity at 1 while `faded` still follows the value.
        {"mode 0", 1, 0, 1, 0, 0.5f, 1, false, true},
        {"mode 0 ended", 1, 0, 1, 0, 1.0f, 1, true, false},
        {"mode 2", 0.2f, 1, 1, 2, 0.5f, gridOpacity(0.6), false, true},
        // Duration 0: the start value holds and the entry ends in its first update.
        {"zero duration", 0.5f, 0, 0, 1, 0.25f, gridOpacity(0.5), true, false},
        {"zero duration, not to 0", 0.5f, 1, 0, 1, 0.25f, gridOpacity(0.5), false, false},
        // A NaN duration ends like a zero one instead of holding its place for good.
        {"nan duration", 0.5f, 0, std::nanf(""), 1, 0.25f, gridOpacity(0.5), true, false},
        {"nan start", std::nanf(""), 1, 1, 1, 0.0f, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectNativeState effects;
        effects.fadeObject("x", c.from, c.to, c.duration, c.mode);
        for (int i = 0; i < static_cast<int>(c.after * 4 + 0.5f); ++i) effects.update(0.25f);
        EXPECT_EQ(effects.fade("x")->opacity, c.opacity);
        EXPECT_EQ(effects.fade("x")->faded, c.faded);
        EXPECT_EQ(effects.entries.size(), c.running ? 1u : 0u);
    }
}

TEST(EffectNatives, ModeArgumentSaturatesBeforeItIsCutToAByte) {
    struct Case {
        const char* mode;
        std::uint8_t stored;
    };
    const Case cases[] = {{"1", 1}, {"257", 1}, {"nan", 0}, {"inf", 255}, {"ninf", 0}, {"3000000000", 255}, {"-1", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptWorld world(oneScript({scriptCall("EffectFadeObject", {"Lamp", "1", "0", "2", c.mode}),
                                     scriptCall("effectfadeobject", {"Short", "1", "0", "2"})}));
        world.runner.start("s");
        ASSERT_EQ(world.runner.effects.entries.size(), 1u);
        EXPECT_EQ(world.runner.effects.entries[0].object, "lamp");
        EXPECT_EQ(world.runner.effects.entries[0].mode, c.stored);
    }
}

TEST(EffectNatives, TwentyFirstFadeCompletesTheOldest) {
    EffectNativeState effects;
    for (int i = 0; i < 20; ++i) {
        effects.fadeObject("o" + std::to_string(i), 1, 0, 100, 1);
        effects.update(0.5f);  // o0 has run longest
    }
    EXPECT_EQ(effects.entries.size(), 20u);
    effects.fadeObject("o5", 1, 0.5f, 10, 1);  // a restart takes no new place
    EXPECT_EQ(effects.entries.size(), 20u);
    EXPECT_FALSE(effects.fade("o0")->faded);
    effects.fadeObject("new", 1, 0, 10, 1);
    EXPECT_EQ(effects.entries.size(), 20u);
    // o0 was completed at once: at its end value 0, faded.
    EXPECT_TRUE(effects.fade("o0")->faded);
    for (const EffectNativeState::Entry& e : effects.entries) EXPECT_NE(e.object, "o0");
    EXPECT_EQ(effects.entries.back().object, "new");
}

TEST(EffectNatives, ACopyStepsItsOwnFades) {
    EffectNativeState original;
    original.fadeObject("x", 1, 0, 1, 1);
    EffectNativeState copy(original);
    EffectNativeState assigned;
    assigned = original;
    copy.update(0.5f);
    assigned.update(0.25f);
    EXPECT_EQ(original.fade("x")->opacity, 1.0f);
    EXPECT_EQ(copy.fade("x")->opacity, 127.0f / 255);
    EXPECT_EQ(assigned.fade("x")->opacity, 191.0f / 255);
}

TEST(EffectNatives, EveryEntryAdvancesOncePerUpdateWhenOthersEnd) {
    EffectNativeState effects;
    effects.fadeObject("a", 1, 0, 0.1f, 1);  // ends in the first update
    effects.fadeObject("b", 1, 0, 1, 1);
    effects.fadeObject("c", 1, 0, 1, 1);     // moved into a's place when a ends
    effects.update(0.25f);
    ASSERT_EQ(effects.entries.size(), 2u);
    for (const EffectNativeState::Entry& e : effects.entries) EXPECT_EQ(e.elapsed, 0.25f) << e.object;
    EXPECT_EQ(effects.entries[0].object, "c");
}

TEST(EffectNatives, DistanceFadesAndTheNearCameraList) {
    ScriptWorld world(oneScript({
        scriptCall("enabledistancefade", {"Tree", "1"}),
        scriptCall("enabledistancefade", {"Bush", "nan"}),
        scriptCall("enabledistancefade", {"TREE", "0"}),
        scriptCall("enabledistancefade", {"Rock"}),
        scriptCall("addtosemitransnearcameralist", {"\"Pillar\"", "\"Models/Pillar\""}),
        scriptCall("addtosemitransnearcameralist", {"pillar", "Models/Pillar"}),
        scriptCall("addtosemitransnearcameralist", {"Pillar", "models/pillar"}),
        scriptCall("addtosemitransnearcameralist", {"Wall"}),
    }));
    world.runner.start("s");
    const EffectNativeState& effects = world.runner.effects;
    EXPECT_EQ(effects.distanceFade("tree"), std::uint8_t{0});
    EXPECT_EQ(effects.distanceFade("bush"), std::uint8_t{1});
    EXPECT_EQ(effects.distanceFade("rock"), std::nullopt);
    EXPECT_EQ(effects.semiTransNearCamera(), (std::vector<SemiTransNearCameraEntry>{
                                                 {"pillar", "Models/Pillar"}, {"pillar", "models/pillar"}}));
}

TEST(EffectNatives, DialogBackgroundRampsInFiveUpdates) {
    DialogBackgroundFade fade;
    EXPECT_EQ(fade.drawnAlpha(), 0.0f);
    const bool flags[][2] = {{true, false}, {false, true}, {true, true}, {true, false}, {false, true}, {true, false}};
    const int drawn[] = {51, 102, 153, 204, 255, 255};
    for (int i = 0; i < 6; ++i) {
        fade.update(flags[i][0], flags[i][1]);
        EXPECT_EQ(fade.drawnAlpha(), drawn[i] / 255.0f) << i;
    }
    for (int i = 0; i < 7; ++i) fade.update(false, false);
    EXPECT_EQ(fade.alpha, 0.0f);
    EXPECT_EQ(fade.drawnAlpha(), 0.0f);
}

TEST(EffectNatives, FadeWordsCoverTheTopScreenOnlyWhileTheDialogBackgroundShows) {
    EXPECT_EQ(fadeScreensFor(true), FadeScreens::TopOnly);
    EXPECT_EQ(fadeScreensFor(false), FadeScreens::Both);
}

}  // namespace
