/*
 * Checks the front end's sequence of screens by putting a Flow on a screen with start(), feeding
 * it one FrontInput per update and looking at the screen it moves to, how many updates that took
 * and which sounds it queued. The first group of tests drives Flow directly, with a FakeHost or no
 * movie host. The second sends text scripts through runScript() to a FrontEnd, where updates
 * swallowed after a screen change count as well. Its totals are sums of the counts in the first
 * group, so a changed screen time shifts expectations in both.
 */
#include "frontend/flow.hpp"

#include "frontend/front_script.hpp"
#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testing::config;
using testing::FakeHost;
using testing::FrontData;
using testsupport::errorText;

// Kept in float because the expected counts depend on how float sums of this step round, and
// rowTime is compared with it exactly.
constexpr float kDt = 1.0f / 30.0f;

FrontInput press(std::uint32_t buttons) {
    FrontInput input;
    input.buttons = buttons;
    return input;
}

// The row is passed on unchecked, so tests can point outside a list, as with -1 or 9.
FrontInput point(int row) {
    FrontInput input;
    input.row = row;
    input.pointed = true;
    return input;
}

// Updates with no input until the screen changes; the number of updates it took.
unsigned updatesToLeave(Flow& flow, unsigned limit = 10000) {
    const Screen from = flow.screen;
    // The update that changes the screen is counted too, so a screen left at once gives 1. A
    // result of 0 means the limit ran out, which none of the expected counts equals.
    for (unsigned n = 1; n <= limit; ++n) {
        flow.update(kDt, {});
        if (flow.screen != from) return n;
    }
    return 0;
}

TEST(Flow, TimedScreensLeaveOnTheirCountedUpdate) {
    // The screen times are float sums of 1/30 compared before the update's own step.
    struct Case {
        Screen screen;
        bool newGame;
        unsigned updates;
        Screen to;
        std::uint32_t skip;
    };
    // On update n the compared time holds n - 1 steps: Boot leaves on update 92, which sees 91
    // steps or about 3.03 s. The last column is the value of skip right after the change, the
    // number of updates the next screen will swallow.
    const Case cases[] = {
        {Screen::Boot, true, 92, Screen::Logos, 3},    {Screen::Logos, true, 137, Screen::Quimbel, 3},
        {Screen::Saving, true, 62, Screen::Loading, 3}, {Screen::Loading, true, 122, Screen::Intro, 3},
        {Screen::Loading, false, 122, Screen::Done, 0}, {Screen::Card, true, 182, Screen::Done, 0},
    };
    for (const Case& c : cases) {
        FakeHost host;
        Flow flow(&host, config(true));
        flow.start(c.screen);
        // Loading goes to Intro when newGame is set and to Done when it is not. It is set by hand
        // because no slot was chosen on the way here.
        flow.newGame = c.newGame;
        EXPECT_EQ(updatesToLeave(flow), c.updates) << screenName(c.screen);
        EXPECT_EQ(flow.screen, c.to) << screenName(c.screen);
        EXPECT_EQ(flow.skip, c.skip) << screenName(c.screen);
        // Updating Flow directly leaves frames at 0, while updates through a FrontEnd raise it, as
        // the time limit test further down shows.
        EXPECT_EQ(flow.frames, 0u);
    }
}

TEST(Flow, ConfirmedScreensWaitAfterTheAcceptingUpdate) {
    const struct {
        Screen screen;
        unsigned after;
        // The accepting press is an update of its own outside these counts, so Autosave takes 1 +
        // 9 updates in all and Slot 1 + 24.
        Screen to;
    } cases[] = {{Screen::Autosave, 9, Screen::Slot}, {Screen::Slot, 24, Screen::Saving}};
    for (const auto& c : cases) {
        Flow flow(nullptr, config(true));
        flow.start(c.screen);
        flow.update(kDt, press(kButtonA));
        EXPECT_TRUE(flow.confirmed);
        EXPECT_EQ(updatesToLeave(flow), c.after) << screenName(c.screen);
        EXPECT_EQ(flow.screen, c.to);
        EXPECT_EQ(flow.skip, 0u);
    }
}

TEST(Flow, CardLeavesAtOnceOnA) {
    Flow flow(nullptr, config(true));
    flow.start(Screen::Card);
    // Unlike Autosave and Slot, Card has no wait after the press. Without the press it would stay
    // for its 182 updates.
    flow.update(kDt, press(kButtonA));
    EXPECT_EQ(flow.screen, Screen::Done);
    const std::uint32_t updates = flow.updates;
    flow.update(kDt, press(kButtonA));
    EXPECT_EQ(flow.updates, updates);  // nothing counts once done
}

TEST(Flow, TheStudioMovieCanBeSkippedOnlyByAReturningPlayer) {
    const std::uint32_t skipButtons[] = {kButtonA, kButtonB, kButtonStart, kButtonX, kButtonY};
    for (std::uint32_t button : skipButtons) {
        FakeHost host;
        Flow first(&host, config(true));
        first.start(Screen::Quimbel);
        // start() opens the movie itself, so the host has its one entry before the first update.
        ASSERT_EQ(host.opened.size(), 1u);
        EXPECT_EQ(host.opened[0], (std::pair<std::string, std::string>("splash5", "uk")));
        first.update(kDt, press(button));
        EXPECT_EQ(first.screen, Screen::Quimbel) << button;
        EXPECT_EQ(host.advances, 1);
        EXPECT_DOUBLE_EQ(first.movieSeconds, host.time);

        FakeHost other;
        // The two players differ only in askLanguage: true is a first start, which must watch the
        // movie, and false is a returning player, who may skip it and then goes to the prompt
        // instead of the language list.
        Flow returning(&other, config(false));
        returning.start(Screen::Quimbel);
        returning.update(kDt, press(button));
        EXPECT_EQ(returning.screen, Screen::Prompt) << button;
        EXPECT_EQ(returning.skip, 3u);
        EXPECT_EQ(other.advances, 0) << "the movie is not advanced in the skipping update";
    }
    FakeHost host;
    Flow returning(&host, config(false));
    returning.start(Screen::Quimbel);
    // Up and Down are not skip buttons, so even a returning player stays on the movie.
    returning.update(kDt, press(kButtonUp | kButtonDown));
    EXPECT_EQ(returning.screen, Screen::Quimbel);
}

TEST(Flow, MoviesEndWhenTheHostSaysSo) {
    FakeHost host;
    host.length = 4;
    Flow flow(&host, config(true));
    flow.start(Screen::Quimbel);
    EXPECT_TRUE(flow.movieOpened);
    // Four advances succeed and the fifth returns false, so the movie ends on update 5.
    EXPECT_EQ(updatesToLeave(flow), 5u);
    EXPECT_EQ(flow.screen, Screen::Language);

    FakeHost missing;
    // A movie that is not found is marked done inside start(), so the first update leaves Intro
    // without asking the host to advance. Language 4 gives the suffix de.
    missing.found = false;
    Flow intro(&missing, config(true, {}, 4));
    intro.start(Screen::Intro);
    EXPECT_EQ(missing.opened[0], (std::pair<std::string, std::string>("01_gameintro", "de")));
    EXPECT_TRUE(intro.movieDone);
    EXPECT_EQ(updatesToLeave(intro), 1u);
    EXPECT_EQ(intro.screen, Screen::Card);
    EXPECT_EQ(missing.advances, 0);

    FakeHost broken;
    broken.throwOnOpen = true;
    Flow failing(&broken, config(true));
    failing.start(Screen::Logos);
    // 5 s is past the time of Logos, so the next update leaves it and opens the movie. The host's
    // exception then comes out of update() and is not treated like a missing movie.
    failing.screenTime = 5;
    EXPECT_EQ(errorText([&] { failing.update(kDt, {}); }), "cannot open splash5");
}

TEST(Flow, LanguageListMovesWithinItsRowsAndQueuesSounds) {
    Flow flow(nullptr, config(true, {}, 4));
    flow.start(Screen::Language);
    EXPECT_EQ(flow.languageRow, 0u) << "the list starts on row 0 whatever the language";
    flow.update(kDt, press(kButtonUp));
    EXPECT_TRUE(flow.takeSounds().empty());
    // Eight presses reach the last row, 8. The other two change nothing and queue no sound.
    for (int i = 0; i < 10; ++i) flow.update(kDt, press(kButtonDown));
    EXPECT_EQ(flow.languageRow, 8u);
    EXPECT_EQ(flow.takeSounds(), std::vector<int>(8, kSoundMove));
    // Rows 9 and -1 are outside the list and row 8 is already selected, so none of the three is a
    // move.
    flow.update(kDt, point(9));
    flow.update(kDt, point(8));
    flow.update(kDt, point(-1));
    EXPECT_TRUE(flow.takeSounds().empty());
    flow.update(kDt, point(3));
    EXPECT_EQ(flow.languageRow, 3u);
    EXPECT_EQ(flow.takeSounds(), std::vector<int>{kSoundMove});
    flow.update(kDt, press(kButtonUp | kButtonDown));  // up first, then down, each with its sound
    EXPECT_EQ(flow.languageRow, 3u);
    EXPECT_EQ(flow.takeSounds(), (std::vector<int>{kSoundMove, kSoundMove}));
}

TEST(Flow, LanguageRowsGiveTheirIds) {
    // Row and id part ways from row 5 on: rows 5 and 6 hold ids 7 and 6, rows 7 and 8 hold ids 9
    // and 8. A reordered list must keep its ids in step with localisationSuffix().
    const int ids[9] = {1, 2, 3, 4, 5, 7, 6, 9, 8};
    const char* suffixes[9] = {"uk", "fr", "it", "de", "es", "da", "nl", "ru", "po"};
    for (int row = 0; row < 9; ++row) {
        Flow flow(nullptr, config(true));
        flow.start(Screen::Language);
        flow.update(kDt, point(row));
        FrontInput a = press(kButtonA);
        flow.update(kDt, a);
        EXPECT_EQ(flow.language, ids[row]) << row;
        EXPECT_EQ(localisationSuffix(flow.language), suffixes[row]);
        EXPECT_EQ(flow.screen, Screen::Prompt);
        EXPECT_EQ(flow.skip, 0u);
        // Only the last sound is compared, because pointing at row 0, which is already selected,
        // queues no move sound while the other rows do.
        EXPECT_EQ(flow.takeSounds().back(), kSoundConfirm);
    }
}

TEST(Flow, SuffixesOutsideTheListAreUk) {
    // Ids run from 1 to 9. The values 0, -1 and 10 lie just outside that range and fall back to uk
    // instead of failing.
    const std::pair<int, const char*> cases[] = {{1, "uk"}, {0, "uk"}, {-1, "uk"}, {10, "uk"}, {2, "fr"}, {3, "it"},
                                                 {4, "de"}, {5, "es"},  {6, "nl"},  {7, "da"},  {8, "po"}, {9, "ru"}};
    for (const auto& [language, suffix] : cases) EXPECT_EQ(localisationSuffix(language), suffix) << language;
}

TEST(Flow, PromptPagesFollowTheSaveFlags) {
    struct Case {
        std::array<std::uint8_t, 4> flags;
        std::vector<std::uint32_t> presses;
        std::vector<int> pages;  // the page after entering, then after each press; -1: autosave
    };
    // On page 1, A leads to page 2 while the first flag is 0. With that flag set it leads to 4 if
    // the second flag is set, to 5 if the third is, and otherwise to 6. B goes straight to 7 and
    // wins when A is pressed with it. On page 2 B does nothing, and on page 3 it goes back to 2.
    // Flags {1, 0, 0, 1} open on page 6 at once, but a set second flag brings page 1 back.
    const Case cases[] = {
        {{1, 0, 0, 0}, {kButtonA, kButtonA, kButtonA}, {1, 6, 7, -1}},
        {{1, 0, 0, 0}, {kButtonB, kButtonA}, {1, 7, -1}},
        {{1, 0, 0, 0}, {kButtonA | kButtonB}, {1, 7}},
        {{0, 0, 0, 0}, {kButtonA, kButtonB, kButtonA, kButtonA, kButtonA}, {1, 2, 2, 3, 7, -1}},
        {{0, 0, 0, 0}, {kButtonA, kButtonA, kButtonB}, {1, 2, 3, 2}},
        {{1, 1, 0, 0}, {kButtonA, kButtonA}, {1, 4, 7}},
        {{1, 0, 1, 0}, {kButtonA, kButtonA}, {1, 5, 7}},
        {{1, 0, 0, 1}, {kButtonA}, {6, 7}},
        {{1, 1, 0, 1}, {kButtonA}, {1, 4}},
        {{0, 0, 0, 1}, {kButtonB}, {1, 7}},
    };
    for (const Case& c : cases) {
        FlowConfig cfg = config(false);
        cfg.saveFlags = c.flags;
        Flow flow(nullptr, cfg);
        flow.start(Screen::Prompt);
        // One int in braces makes a vector of one element, the page on entering, not a vector of
        // that size.
        std::vector<int> pages{static_cast<int>(flow.prompt)};
        for (std::uint32_t button : c.presses) {
            flow.update(kDt, press(button));
            pages.push_back(flow.screen == Screen::Autosave ? -1 : static_cast<int>(flow.prompt));
        }
        EXPECT_EQ(pages, c.pages) << int(c.flags[0]) << int(c.flags[1]) << int(c.flags[2]) << int(c.flags[3]);
    }
}

TEST(Flow, SlotChoiceFreezesAndDecidesNewGame) {
    const std::vector<SlotSummary> summaries = {{false, "", "", 0}, {true, "01:00", "1.0%", 5}};
    struct Case {
        std::vector<SlotSummary> slots;
        std::vector<FrontInput> inputs;
        std::uint32_t chosen;
        bool newGame;
    };
    // A new game follows when the chosen row has no summary or one whose first field is false.
    // With two slots point(2) is ignored. Down and A in the same update move first and accept
    // afterwards, which gives slot 1.
    const Case cases[] = {
        {{}, {press(kButtonA)}, 0, true},
        {{}, {press(kButtonDown), press(kButtonA)}, 1, true},
        {summaries, {press(kButtonDown), press(kButtonA)}, 1, false},
        {summaries, {point(1), point(2), press(kButtonA)}, 1, false},
        {summaries, {press(kButtonDown | kButtonA), press(kButtonUp)}, 1, false},  // frozen after A
        {summaries, {press(kButtonDown), press(kButtonUp), press(kButtonA)}, 0, true},
        {{summaries[1]}, {point(1), press(kButtonA)}, 1, true},  // a row without a summary
    };
    for (const Case& c : cases) {
        Flow flow(nullptr, config(false, c.slots));
        flow.start(Screen::Slot);
        for (const FrontInput& input : c.inputs) flow.update(kDt, input);
        EXPECT_TRUE(flow.confirmed);
        // Lets the wait after the accepting press run out. The count is not compared, since the
        // case with an input after A has already spent one of those updates.
        updatesToLeave(flow);
        EXPECT_EQ(flow.chosenSlot, c.chosen);
        EXPECT_EQ(flow.newGame, c.newGame);
        EXPECT_EQ(flow.screen, c.newGame ? Screen::Saving : Screen::Loading);
        EXPECT_TRUE(flow.takeSounds().empty()) << "the slot page makes no sounds";
    }
}

TEST(Flow, RowTimeRestartsWhenTheSlotRowChanges) {
    Flow flow(nullptr, config(false));
    flow.start(Screen::Slot);
    for (int i = 0; i < 5; ++i) flow.update(kDt, {});
    EXPECT_GT(flow.rowTime, 0.1f);
    flow.update(kDt, press(kButtonDown));
    EXPECT_EQ(flow.rowTime, 0.0f);
    flow.update(kDt, press(kButtonDown));  // no third row: nothing changes
    EXPECT_EQ(flow.slotRow, 1u);
    // The time is not reset without a row change, so it grows by one step from 0, and 0 + kDt is
    // exactly kDt in float.
    EXPECT_EQ(flow.rowTime, kDt);
}

// ---- the front-end script on the front end ----

TEST(FrontScriptRun, AFirstStartChoosesALanguage) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    // The two 3s are the updates swallowed after Boot and after Logos. The final 1 is the studio
    // movie, which ends on its first update because there is no host.
    EXPECT_EQ(runScript(front, "until language", {}), 236u);  // 92 + 3 + 137 + 3 + 1
    EXPECT_EQ(front.flow.skip, 3u);
    // run 0.1 is three updates and uses up the pending skip, so the three presses reach the list
    // and accept row 2, whose id is 3.
    EXPECT_EQ(runScript(front, "run 0.1; press DOWN; press DOWN; press A", {}), 6u);
    EXPECT_EQ(front.flow.takeSounds(), (std::vector<int>{18, 18, 20}));
    EXPECT_EQ(front.flow.language, 3);
    EXPECT_EQ(front.flow.screen, Screen::Prompt);
    EXPECT_TRUE(front.flow.takeSounds().empty());
}

TEST(FrontScriptRun, APressInsideSwallowedUpdatesIsLost) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    runScript(front, "until language", {});
    const std::uint32_t before = front.flow.updates;
    // Three updates are still to be swallowed on arrival, so only the fourth press moves the row.
    // The swallowed ones count in flow.updates all the same.
    EXPECT_EQ(runScript(front, "press DOWN; press DOWN; press DOWN; press DOWN", {}), 4u);
    EXPECT_EQ(front.flow.updates, before + 4);
    EXPECT_EQ(front.flow.languageRow, 1u);
    EXPECT_EQ(front.flow.takeSounds(), std::vector<int>{18});
}

TEST(FrontScriptRun, AReturningPlayerReachesTheEnd) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    // 236 updates to the prompt, 3 swallowed, 3 presses through pages 1, 6 and 7, 1 press on
    // Autosave and its wait of 9 make 252.
    EXPECT_EQ(runScript(front, "until prompt; run 0.1; press A; press A; press A; press A; until slot", {}), 252u);
    // 1 + 24 on Slot, 62 on Saving, 3 + 122 on Loading, 3 + 1 for the intro without a host and 3 +
    // 182 on Card make 401.
    EXPECT_EQ(runScript(front, "press A; until done", {}), 401u);
    EXPECT_EQ(front.flow.chosenSlot, 0u);
    EXPECT_TRUE(front.flow.newGame);
    // The screen is already reached, so the command makes no update.
    EXPECT_EQ(runScript(front, "until done", {}), 0u);

    FrontEnd used(data.resources(), nullptr, config(false, {{false, "", "", 0}, {true, "00:01", "0.1%", 0}}));
    runScript(used, "until prompt; run 0.1; press A; press A; press A; press A; until slot", {});
    // 2 presses, 24 on Slot and 122 on Loading make 148: a used slot passes by Saving, the intro
    // and Card.
    EXPECT_EQ(runScript(used, "press DOWN; press A; until done", {}), 148u);
    EXPECT_EQ(used.flow.chosenSlot, 1u);
    EXPECT_FALSE(used.flow.newGame);
}

TEST(FrontScriptRun, UntilFailsOnceItsTimeIsUp) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    // The command updates for k = 0, 1, 2 and so on while k / 30 is within the limit, so 0.5 s
    // allows k = 0 to 15, which is 16 updates.
    EXPECT_EQ(errorText([&] { runScript(front, "until done 0.5", {}); }), "screen done not reached in 0.500000 s");
    EXPECT_EQ(front.flow.updates, 16u);
    EXPECT_EQ(front.flow.screen, Screen::Boot);
    EXPECT_EQ(front.flow.frames, 16u);

    // A limit of 0 still allows the update at k = 0.
    EXPECT_EQ(errorText([&] { runScript(front, "until logos 0", {}); }), "screen logos not reached in 0.000000 s");
    EXPECT_EQ(front.flow.updates, 17u);
    // 120 s is the limit when the script names none. Nothing is pressed, so the flow waits at the
    // prompt and cannot reach Slot.
    EXPECT_EQ(errorText([&] { runScript(front, "until slot", {}); }), "screen slot not reached in 120.000000 s");
}

TEST(FrontScriptRun, RunCountsAndShots) {
    const struct {
        const char* script;
        unsigned updates;
    } cases[] = {{"run 5", 150}, {"run 0.01", 0}, {"run 1e2", 3000}, {"run 0.05", 2}, {"shot a; shot b", 0}};
    // Seconds are multiplied by 30 and rounded to the nearest count: 0.01 gives 0.3 and so 0, 0.05
    // gives 1.5 and so 2. Shots call the hook in script order and take no update.
    for (const auto& c : cases) {
        FrontData data;
        FrontEnd front(data.resources(), nullptr, config(false));
        std::vector<std::string> shots;
        EXPECT_EQ(runScript(front, c.script, {[&](const std::string& name) { shots.push_back(name); }}), c.updates)
            << c.script;
        EXPECT_EQ(front.flow.updates, c.updates);
        if (std::string(c.script).starts_with("shot")) {
            EXPECT_EQ(shots, (std::vector<std::string>{"a", "b"}));
        }
    }
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    EXPECT_EQ(runScript(front, "shot a", {}), 0u) << "an empty hook does nothing";
    EXPECT_EQ(errorText([&] { runScript(front, "run 1; run 1 2", {}); }), "wrong number of fields: ' run 1 2'");
    EXPECT_EQ(front.flow.updates, 0u) << "the whole script is parsed first";
}

}  // namespace
}  // namespace vorel::frontend
