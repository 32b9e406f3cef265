// The text natives through scripts and the timing of the tip, dialogue and heading boxes.
#include "runtime/script/text_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

struct TextWorld {
    ScriptWorld world;
    // The script starts inside the constructor, so the level heading and the variables have to be
    // in place before start. A test that set them afterwards would come too late for the natives.
    // 3e9 is exactly representable as a float, which keeps the 16-bit result taken from "big"
    // exact.
    explicit TextWorld(std::vector<ScriptCall> calls, std::uint32_t levelHeading = 0)
        : world(singleScriptLevel(std::move(calls))) {
        world.runner.textState.levelHeading = levelHeading;
        world.runner.variables[nameHash("nan")] = std::nanf("");
        world.runner.variables[nameHash("inf")] = std::numeric_limits<float>::infinity();
        world.runner.variables[nameHash("big")] = 3e9f;
        world.runner.start("s");
    }
    ScriptTextState& text() { return world.runner.textState; }
};

TEST(TextNatives, HeadingFadesInHoldsAndFadesOutOverSixSeconds) {
    TextWorld w({scriptCall("ShowIntroText", {"77"})});
    // The box is active straight after start, before an update has run. The assertion stops the
    // test here if the native did nothing, as the curve below would then mean little.
    ASSERT_TRUE(w.text().heading.active);
    EXPECT_TRUE(w.text().heading.intro);
    EXPECT_EQ(w.text().heading.textKey, 77u);
    // 24 updates of 0.25 s make 6 s. Quarter seconds are exact in binary, so t lands exactly on
    // the edges: alpha is 0.5 at 0.25 s, 1 from 0.5 s through 5.5 s, 0.5 again at 5.75 s, and at 6
    // s the heading is already inactive.
    for (int u = 1; u <= 24; ++u) {
        w.world.runner.update(0.25f);
        const double t = 0.25 * u;
        // The curve computed on the update's time: in over 0.5 s, out over the last 0.5 s.
        const double want = t < 0.5 ? 2 * t : (t < 5.5 ? 1.0 : std::max(1 - 2 * (t - 5.5), 0.0));
        EXPECT_EQ(w.text().heading.active, t < 6) << t;
        if (t < 6) {
            EXPECT_NEAR(w.text().heading.alpha, want, 1e-6) << t;
        }
    }
    EXPECT_FALSE(w.text().heading.active);
}

TEST(TextNatives, LevelTextShowsTheLevelHeadingOrIsOnlyCounted) {
    // A level heading of 0, the default here, means there is no text to show, so the call is
    // recorded instead.
    TextWorld none({scriptCall("showleveltext")});
    EXPECT_FALSE(none.text().heading.active);
    EXPECT_EQ(none.text().recordedCalls(TextNativeKind::ShowLevelText), 1u);

    // Showing and recording exclude each other: with a heading key the box opens, marked as not an
    // intro, and the count stays at 0.
    TextWorld known({scriptCall("showleveltext")}, 0x1234);
    EXPECT_TRUE(known.text().heading.active);
    EXPECT_FALSE(known.text().heading.intro);
    EXPECT_EQ(known.text().heading.textKey, 0x1234u);
    EXPECT_EQ(known.text().recordedCalls(TextNativeKind::ShowLevelText), 0u);
}

TEST(TextNatives, CountedNativesNeedAllTheirArguments) {
    // A call that is short of arguments must leave its count alone: of the two showtally calls
    // only the one with five arguments counts, and showbosshearts needs two. showinfopointer is
    // satisfied with two or three, so both of its calls count. The final assignment shows that
    // none of them holds up the thread.
    TextWorld w({
        scriptCall("showtally", {"1", "2", "3", "4"}),
        scriptCall("showtally", {"1", "2", "3", "4", "5"}),
        scriptCall("showbosshearts", {"1"}),
        scriptCall("showbosshearts", {"boss", "3"}),
        scriptCall("showracestart"),
        scriptCall("showportraitovervehicle", {"a", "b"}),
        scriptCall("showinfopointer", {"a", "b"}),
        scriptCall("showinfopointer", {"a", "b", "c"}),
        scriptCall("=", {"done", "1"}),
    });
    EXPECT_EQ(w.world.value("done"), 1.0f);
    const std::pair<TextNativeKind, std::uint32_t> counts[] = {
        {TextNativeKind::ShowTally, 1},       {TextNativeKind::ShowBossHearts, 1},
        {TextNativeKind::ShowRaceStart, 1},   {TextNativeKind::ShowPortraitOverVehicle, 1},
        {TextNativeKind::ShowInfoPointer, 2}, {TextNativeKind::InformationBox, 0},
    };
    for (const auto& [kind, count] : counts) {
        EXPECT_EQ(w.text().recordedCalls(kind), count) << static_cast<int>(kind);
    }
    // A number outside the kinds reads as no calls, so a caller needn't check the range first.
    EXPECT_EQ(w.text().recordedCalls(static_cast<TextNativeKind>(99)), 0u);
}

TEST(TextNatives, CharacterNumbersKeepTheLowSixteenBits) {
    struct Case {
        const char* value;
        std::uint32_t character;
    };
    // The integer part's low 16 bits, computed in 64-bit integers.
    const Case cases[] = {
        {"65537", 1},   {"12.9", 12},  {"-1", 65535}, {"big", static_cast<std::uint32_t>(3000000000ll % 65536)},
        {"nan", 0},     {"inf", 0},
    };
    for (const Case& c : cases) {
        // An intro carries its character in the portrait field and has no text of its own, hence
        // key 0 with a fixed 4 s. The same number is then sent through showdialoguetext to prove
        // that both natives narrow it alike.
        TextWorld intro({scriptCall("showcharacterintro", {c.value})});
        const TimedText& d = intro.text().dialogue;
        EXPECT_TRUE(d.active && d.characterIntro) << c.value;
        EXPECT_EQ(d.portrait, c.character) << c.value;
        EXPECT_EQ(d.textKey, 0u);
        EXPECT_EQ(d.duration, 4.0f);

        TextWorld line({scriptCall("showdialoguetext", {"9", c.value, "Guard"})});
        EXPECT_EQ(line.text().dialogue.portrait, c.character) << c.value;
        // The speaker's name is stored in lower case, so code comparing names must use that form.
        EXPECT_EQ(line.text().dialogue.name, "guard");
        EXPECT_FALSE(line.text().dialogue.characterIntro);
    }
}

TEST(TextNatives, KeysTitlesAndTheDialogBackground) {
    // Keys may be given as digits or as a variable: "123" is taken as the number, "key" is looked
    // up. For timed boxes a time of 0 selects the default while 2.5 is kept as given.
    TextWorld w({
        scriptCall("setmissiontitle", {"123"}),
        scriptCall("setmissionsummary", {"key"}),
        scriptCall("showdialogbg", {"nan"}),
        scriptCall("showtiptexttimed", {"5", "0"}),
        scriptCall("showdialoguetexttimed", {"6", "3", "x", "2.5"}),
    });
    EXPECT_EQ(w.text().missionTitle, 123u);
    EXPECT_EQ(w.text().missionSummary, 0u);  // an unset variable reads 0
    EXPECT_TRUE(w.text().dialogBackground);  // NaN is not 0
    EXPECT_EQ(w.text().tip.textKey, 5u);
    EXPECT_EQ(w.text().tip.duration, 4.0f);  // 0 asks for the default
    EXPECT_EQ(w.text().dialogue.duration, 2.5f);

    // A key of more digits than 64 bits hold stops the thread with a fault.
    TextWorld bad({scriptCall("showtiptextonce", {std::string(30, '9')}), scriptCall("=", {"after", "1"})});
    EXPECT_FALSE(bad.world.runner.variable("after").has_value());
    EXPECT_EQ(bad.world.runner.takeFaults().size(), 1u);
}

TEST(TextNatives, FadeScreenCoversTheTopOnlyWhileTheDialogBackgroundShows) {
    TextWorld shown({scriptCall("showdialogbg", {"1"}), scriptCall("fadescreen", {"0"})});
    EXPECT_TRUE(shown.world.runner.screenFade.coversScreen(DisplayScreen::Top));
    EXPECT_FALSE(shown.world.runner.screenFade.coversScreen(DisplayScreen::Bottom));

    // Turning the background on and off again before the fade shows that its latest state decides,
    // not whether it was ever shown.
    TextWorld hidden({scriptCall("showdialogbg", {"1"}), scriptCall("showdialogbg", {"0"}), scriptCall("fadescreen", {"0"})});
    EXPECT_TRUE(hidden.world.runner.screenFade.coversScreen(DisplayScreen::Bottom));
}

TEST(TextNatives, TipStaysUntilTheBackgroundHasFadedOut) {
    TextWorld w({scriptCall("showtiptextonce", {"42"})});
    // A reference, not a copy, so the loops below see the state that each update leaves.
    const TimedText& tip = w.text().tip;
    ASSERT_TRUE(tip.active);
    EXPECT_EQ(tip.duration, 5.0f);
    int update = 0;
    // The limit of 100 makes a tip that doesn't close fail the count below instead of hanging the
    // test. The counter runs on into the second loop, so both share the limit.
    while (!tip.closing && update < 100) {
        w.world.runner.update(0.25f);
        ++update;
        EXPECT_EQ(tip.alpha, w.text().backgroundFade.alpha);  // the tip shows with the background
    }
    EXPECT_EQ(update, 20);  // 5 s
    w.world.runner.update(0.25f);
    EXPECT_TRUE(tip.closed);  // after 0.25 s of closing
    // Closed and inactive are separate stages: the tip's own closing is over while the background
    // is still fully opaque, and the tip stays active until that has gone.
    EXPECT_EQ(w.text().backgroundFade.alpha, 1.0f);
    // The background falls back by 0.2 an update; the tip goes once it reaches 0.
    while (tip.active && update < 100) {
        const float before = w.text().backgroundFade.alpha;
        w.world.runner.update(0.25f);
        ++update;
        EXPECT_NEAR(w.text().backgroundFade.alpha, std::max(before - 0.2f, 0.0f), 1e-6);
        EXPECT_EQ(tip.active, w.text().backgroundFade.alpha > 0);
    }
    EXPECT_FALSE(tip.active);
}

TEST(TextNatives, DialogueFadesInKeepsItsOpacityWhenReplacedAndClosesAfterItsTime) {
    // Dialogue fades in over 0.2 s, so one update of 0.1 s brings it halfway.
    TextWorld w({scriptCall("showdialoguetext", {"1", "7", "a"})});
    w.world.runner.update(0.1f);
    EXPECT_NEAR(w.text().dialogue.alpha, 0.5, 1e-6);
    // Replacing the line keeps the 0.5 opacity, so the box doesn't flicker, but restarts its
    // clock. Had the time run on from the first line, the 1 s would be reached by the last update
    // of the loop below, where the box must still be open.
    w.text().showDialogue(2, 8, "b", 1);
    EXPECT_NEAR(w.text().dialogue.alpha, 0.5, 1e-6);
    EXPECT_EQ(w.text().dialogue.textKey, 2u);
    w.world.runner.update(0.1f);
    EXPECT_EQ(w.text().dialogue.alpha, 1.0f);
    for (int i = 0; i < 8; ++i) w.world.runner.update(0.1f);
    EXPECT_FALSE(w.text().dialogue.closing);  // 0.9 s of its 1 s
    w.world.runner.update(0.1f);
    EXPECT_TRUE(w.text().dialogue.closing);
    w.world.runner.update(0.125f);
    EXPECT_NEAR(w.text().dialogue.alpha, 0.5, 1e-6);  // out over 0.25 s
    w.world.runner.update(0.125f);
    EXPECT_FALSE(w.text().dialogue.active);

    // A negative time closes the box on the next update.
    ScriptTextState state;
    state.showDialogue(3, 1, "", -1);
    state.update(0.01f, false);
    EXPECT_TRUE(state.dialogue.closing);
}

TEST(TextNatives, MapBlackoutHoldsTheBackground) {
    ScriptTextState state;
    // The second argument alone raises the background here, with no tip open. Once it is false the
    // background drops by 0.2 in an update of 0.1 s, the same drop the tip test sees with 0.25 s,
    // so the fall goes by updates and not by time.
    for (int i = 0; i < 5; ++i) state.update(0.1f, true);
    EXPECT_EQ(state.backgroundFade.alpha, 1.0f);
    state.update(0.1f, false);
    EXPECT_NEAR(state.backgroundFade.alpha, 0.8, 1e-6);
}

TEST(TextNatives, TooFewArgumentsDoNothing) {
    // Every call is exactly one argument short, which pins the smallest count each native accepts.
    // The checks below then expect the starting state: no box open, no background and a title of
    // 0.
    TextWorld w({
        scriptCall("showtiptextonce"),
        scriptCall("showtiptexttimed", {"1"}),
        scriptCall("showdialoguetext", {"1", "2"}),
        scriptCall("showdialoguetexttimed", {"1", "2", "3"}),
        scriptCall("showdialogbg"),
        scriptCall("setmissiontitle"),
        scriptCall("showintrotext"),
        scriptCall("showcharacterintro"),
    });
    EXPECT_FALSE(w.text().tip.active || w.text().dialogue.active || w.text().heading.active);
    EXPECT_FALSE(w.text().dialogBackground);
    EXPECT_EQ(w.text().missionTitle, 0u);
}

}  // namespace
