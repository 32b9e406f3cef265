/*
 * Checks cutscene playback from the script words down to the state they drive, along with movies,
 * cast name lookup and the holding of objects during a cutscene. A load needs a length from the
 * lengthOf hook and a free slot, and play loads a name that is not loaded yet. While a cutscene
 * plays, updates count down its delay, enter its mode, let its length run out and then wait in
 * phase 1 until playing is cleared. Requests, fades and the mode entry are handed over by take
 * calls, which the tests drain before they count again.
 */
#include "runtime/script/cutscene_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::CutsceneNativeState;

constexpr float kStep = 1.0f / 30;

// Length hook that gives any name two seconds. Returning a value is what lets a load succeed,
// while nullopt refuses it.
std::optional<float> twoSeconds(const std::string&) { return 2.0f; }

// The script loads the name in quotes and with a capital letter but plays and waits for it in
// plain lower case; the request further down carries the lower-case form. The two assignments mark
// how far the script has come.
TEST(CutsceneNatives, PlayWaitsForTheLoadThenFadesAroundTheCutscene) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("dcamcutsceneload", {"\"Intro\""}),
        scriptCall("dcamcutsceneplay", {"intro", "1", "0", "0", "0"}),
        scriptCall("=", {"playing", "1"}),
        scriptCall("dcamcutscenewait", {"intro"}),
        scriptCall("=", {"done", "1"}),
    }));
    CutsceneNativeState& cs = world.runner.cutscenes;
    cs.lengthOf = twoSeconds;
    world.runner.start("s");
    // Loaded at age 0; the age reaches 0.19 s in the sixth update of 1/30 s.
    for (int i = 1; i <= 5; ++i) {
        // Five updates make about 0.167 s, still short of 0.19 s, so the play word must keep the
        // script waiting.
        world.runner.update(kStep);
        EXPECT_FALSE(world.runner.variable("playing").has_value()) << i;
    }
    world.runner.update(kStep);
    EXPECT_EQ(world.value("playing"), 1.0f);
    ASSERT_TRUE(cs.playing.has_value());
    // The first flag of the play word is 1 here. Plays with all four flags off, as in the tests
    // below, start without this delay.
    EXPECT_FLOAT_EQ(cs.playing->delay, 0.6f);
    // The play faded the top screen out over 0.5 s.
    EXPECT_TRUE(world.runner.screenFade.stillRunning());
    const auto requests = cs.takeRequests();
    // The load queued kind 0 and the play kind 1, in that order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, 0);
    EXPECT_EQ(requests[0].name, "intro");
    EXPECT_EQ(requests[1].kind, 1);

    // The 0.6 s delay ends with the mode entry, which fades the top screen in.
    int updates = 0;
    while (cs.playing && cs.playing->delay > 0) {
        world.runner.update(kStep);
        ++updates;
    }
    // 0.6 s at 1/30 s an update takes 18 updates.
    EXPECT_EQ(updates, 18);
    // The sign of the rate tells the direction: above zero the screen fades in, below zero it
    // fades out.
    EXPECT_GT(world.runner.screenFade.rate, 0.0f);
    EXPECT_EQ(world.runner.screenFade.screens, runtime::FadeScreens::TopOnly);
    // Two seconds later the cutscene ends with a fade out, then (once that fade is over and a
    // fifteenth of a second has passed) a fade back in, and the wait lets the script go on.
    while (cs.phase == 0 && cs.playing) world.runner.update(kStep);
    EXPECT_EQ(cs.phase, 1);
    EXPECT_LT(world.runner.screenFade.rate, 0.0f);
    // In phase 1 the cutscene still counts as playing, so the script must remain in its wait
    // through the closing fade.
    EXPECT_FALSE(world.runner.variable("done").has_value());
    while (cs.playing) world.runner.update(kStep);
    EXPECT_GT(world.runner.screenFade.rate, 0.0f);
    EXPECT_TRUE(world.runner.screenFade.stillRunning());
    // One more update gives the waiting script its turn after playing has been cleared.
    world.runner.update(kStep);
    EXPECT_EQ(world.value("done"), 1.0f);
}

// A cutscene of no length played without a delay enters its mode and ends in the same
// update: the fade in of the mode entry starts first, the end's fade out replaces it.
TEST(CutsceneNatives, EndFadeStartedAfterTheModeEntryWins) {
    ScriptWorld world(singleScriptLevel({}));
    world.runner.cutscenes.lengthOf = [](const std::string&) -> std::optional<float> { return 0.0f; };
    ASSERT_TRUE(world.runner.cutscenes.play("flash", {false, false, false, false}));
    world.runner.update(kStep);
    EXPECT_LT(world.runner.screenFade.rate, 0.0f);
    EXPECT_EQ(world.runner.screenFade.screens, runtime::FadeScreens::TopOnly);
    EXPECT_EQ(world.runner.cutscenes.phase, 1);
}

TEST(CutsceneNatives, OneCutsceneEndsWithoutTheFadeBackIn) {
    // The two names differ in their last letter alone, and just 7_9_a leaves out fade request 2,
    // the fade back in. The other name shows the usual pair, 1 and then 2.
    for (const std::string name : {"7_9_a", "7_9_b"}) {
        CutsceneNativeState cs;
        cs.lengthOf = twoSeconds;
        ASSERT_TRUE(cs.play(name, {false, false, false, false}));
        EXPECT_TRUE(cs.takeModeEntered());  // no delay: the mode is entered at once
        std::vector<int> fades;
        // The bound of 200 updates, over 6 s, leaves ample room for a two-second cutscene and
        // keeps the test from hanging if playing is never cleared.
        for (int i = 0; i < 200 && cs.playing; ++i) {
            cs.update(kStep, false);
            if (const int f = cs.takeFadeRequest()) fades.push_back(f);
        }
        EXPECT_FALSE(cs.playing.has_value());
        const std::vector<int> expected = name == "7_9_a" ? std::vector<int>{1} : std::vector<int>{1, 2};
        EXPECT_EQ(fades, expected) << name;
    }
}

TEST(CutsceneNatives, SlotsFreeingAndBusy) {
    CutsceneNativeState cs;
    // Without a length hook the load has no length to store, so the name must stay unloaded.
    cs.load("x");  // no length hook: nothing
    EXPECT_FALSE(cs.loaded("x"));
    cs.lengthOf = [](const std::string& n) -> std::optional<float> {
        if (n == "broken") return std::nullopt;
        return 1.0f;
    };
    cs.load("broken");
    EXPECT_FALSE(cs.loaded("broken"));
    // Eight names fill the slots, so the ninth load is refused, and so is its play, which would
    // need a slot too.
    for (int i = 0; i < 8; ++i) cs.load("c" + std::to_string(i));
    cs.load("ninth");
    EXPECT_FALSE(cs.loaded("ninth"));
    EXPECT_FALSE(cs.play("ninth", {}));
    EXPECT_TRUE(cs.loadFinished("ninth"));  // not loaded: nothing to wait for
    // An empty name asks whether any cutscene is playing; a given name asks about that one alone.
    EXPECT_FALSE(cs.busy(""));
    ASSERT_TRUE(cs.play("c3", {}));
    EXPECT_TRUE(cs.busy(""));
    EXPECT_TRUE(cs.busy("c3"));
    EXPECT_FALSE(cs.busy("c4"));
    // Clears the requests of the loads and the play, so that the count below covers the free
    // alone.
    cs.takeRequests();
    cs.free("c3");  // freeing the playing one stops it without fades
    EXPECT_FALSE(cs.playing.has_value());
    EXPECT_EQ(cs.takeFadeRequest(), 0);
    EXPECT_FALSE(cs.loaded("c3"));
    ASSERT_EQ(cs.takeRequests().size(), 1u);
    cs.load("ninth");  // the freed slot takes it
    EXPECT_TRUE(cs.loaded("ninth"));
}

// With all slots taken the ninth cutscene can never load, so waiting for it would hang the script.
// The value of done is read right after start, which shows that no word here paused even for one
// update.
TEST(CutsceneNatives, PlayOfACutsceneThatCannotLoadGoesOn) {
    std::vector<assets::ScriptCall> calls;
    for (int i = 0; i < 8; ++i) calls.push_back(scriptCall("dcamcutsceneload", {"c" + std::to_string(i)}));
    calls.push_back(scriptCall("dcamcutsceneplay", {"ninth", "0", "0", "0", "0"}));
    // c0 is loaded and would play if the call were accepted, so the empty playing field below
    // shows that a call with four arguments is ignored.
    calls.push_back(scriptCall("dcamcutsceneplay", {"c0", "0", "0", "0"}));  // too few: nothing
    calls.push_back(scriptCall("=", {"done", "1"}));
    ScriptWorld world(singleScriptLevel(calls));
    world.runner.cutscenes.lengthOf = twoSeconds;
    world.runner.start("s");
    EXPECT_EQ(world.value("done"), 1.0f);
    EXPECT_FALSE(world.runner.cutscenes.playing.has_value());
    EXPECT_FALSE(world.runner.screenFade.running);
}

// With movies on, the script stops at its request until finishMovie is called; with them off, it
// runs through within start and the movie counts as finished. The movie name loses its quotes but
// keeps its capital letter, unlike the cutscene name in the first test.
TEST(CutsceneNatives, MoviesBlockUntilFinishedOrGoOnWhenOff) {
    for (const bool enabled : {true, false}) {
        ScriptWorld world(singleScriptLevel({scriptCall("playcutscene", {"\"M\""}), scriptCall("=", {"done", "1"})}));
        world.runner.cutscenes.moviesEnabled = enabled;
        world.runner.start("s");
        if (!enabled) {
            EXPECT_EQ(world.value("done"), 1.0f);
            EXPECT_TRUE(world.runner.cutscenes.movieFinished);
            continue;
        }
        ASSERT_TRUE(world.runner.cutscenes.movie.has_value());
        EXPECT_EQ(world.runner.cutscenes.movie->name, "M");
        EXPECT_TRUE(world.runner.cutscenes.movie->fadeBackIn);
        // Two updates without finishMovie show that the wait does not run out by itself.
        world.runner.update(kStep);
        world.runner.update(kStep);
        EXPECT_FALSE(world.runner.variable("done").has_value());
        world.runner.cutscenes.finishMovie();
        world.runner.update(kStep);
        EXPECT_EQ(world.value("done"), 1.0f);
        EXPECT_FALSE(world.runner.cutscenes.movie.has_value());  // a rerun does not ask again
    }
}

TEST(CutsceneNatives, WaitForDirectorCameraAlsoWaitsForACutscene) {
    ScriptWorld world(singleScriptLevel({scriptCall("waitfordcam"), scriptCall("=", {"done", "1"})}));
    world.runner.cutscenes.lengthOf = twoSeconds;
    // The cutscene is started before the script, and no director shot is running, so the cutscene
    // alone is what holds the wait.
    world.runner.cutscenes.play("intro", {});
    world.runner.start("s");
    EXPECT_FALSE(world.runner.variable("done").has_value());
    world.runner.cutscenes.end();
    world.runner.update(kStep);
    EXPECT_EQ(world.value("done"), 1.0f);
}

TEST(CastTargets, PlayerOnlyAsPlayerOneInThePlayersModel) {
    // Two entries differ only in letter case, so the result 70 for GUARD shows both that case is
    // ignored and that the first match wins.
    const std::vector<runtime::CastEntity> entities = {{"Guard", 3, 70}, {"guard", 1, 71}, {"Dog", 0, 72}};
    struct Case {
        const char* cast;
        const char* model;
        bool allowPlayer;
        runtime::CastTarget expected;
    };
    // An empty target means that nothing was resolved. Player1 needs both the xPelminx model and
    // the permission flag; a missing one of the two gives nothing. Guard is a known entity, yet a
    // model name containing cape, here in capitals, rules it out.
    const Case cases[] = {
        {"Player1", "xPelminx", true, {1, 0}},  {"player2", "xPelminx", true, {}},
        {"Player1", "xPelminx", false, {}},     {"player1", "other", true, {}},
        {"GUARD", "guard_model", true, {5, 70}}, {"Guard", "big_CAPE", true, {}},
        {"", "m", true, {}},                    {"cat", "m", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::resolveCastTarget(c.cast, c.model, c.allowPlayer, entities), c.expected) << c.cast;
    }
    // The overload for plain names answers with kind 2 and the position in the list: b matches B
    // at index 1.
    EXPECT_EQ(runtime::resolveCastTarget("b", "m", true, std::vector<std::string>{"a", "B"}),
              (runtime::CastTarget{2, 1}));
}

TEST(CutsceneHold, HoldsOnceAndGivesBackTheMatrix) {
    runtime::CutsceneHold hold;
    std::array<float, 16> m{};
    // One entry that is not zero tells the saved matrix apart from a default one, which the second
    // begin would leave if it overwrote the first.
    m[12] = 5;
    hold.begin(7, m);
    hold.begin(7);  // already held: unchanged
    hold.begin(8);
    EXPECT_TRUE(hold.holds(7));
    ASSERT_EQ(hold.entries.size(), 2u);
    const std::optional<std::array<float, 16>> saved = hold.end(7);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, m);
    EXPECT_FALSE(hold.holds(7));
    // Object 8 was held without a matrix and 9 was never held, and both give nullopt. The result
    // of end therefore cannot tell whether an object was held; holds can, as long as it is asked
    // first.
    EXPECT_EQ(hold.end(8), std::nullopt);
    EXPECT_EQ(hold.end(9), std::nullopt);
    EXPECT_TRUE(runtime::drawnWhileHeld(false, true));
    EXPECT_FALSE(runtime::drawnWhileHeld(false, false));
}

}  // namespace
