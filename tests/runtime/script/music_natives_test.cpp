// The music natives' requests and the music block that plays them, over a recording output.
// Fade steps are checked against the fade arithmetic done in double precision.
#include "runtime/script/music_block.hpp"
#include "runtime/script/music_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Script calls run in a small world, and the music requests they queue are taken out and either
// compared or handed on to a MusicBlock. The block is stepped with update at 30 updates a second,
// and its volume, current track and open state are read beside the output's log of opens, closes
// and volumes. The fade rate worked out on the script side travels inside the request, so the
// block's step size depends on it. Fade tests first bring a track to full volume, which makes the
// number of updates predictable.
constexpr float kStep = 1.0f / 30;

// The requests are taken straight after start with no update between, so this suits only calls
// that finish in the script's first run.
std::vector<MusicRequest> requestsOf(std::vector<ScriptCall> calls, std::map<std::string, float> variables = {}) {
    ScriptWorld world(singleScriptLevel(std::move(calls)));
    // Variables are stored under the hash of their name and must be set before start, which
    // already runs the calls that read them.
    for (const auto& [name, value] : variables) world.runner.variables[nameHash(name)] = value;
    world.runner.start("s");
    return world.runner.music.takeRequests();
}

TEST(MusicNatives, QueueRequestsWithTracksCutAsTheNativesSay) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* label;
        float track;
        std::uint32_t expected;
    };
    // The expected tracks fit a saturating cut to a signed 32-bit integer, of which the low 16
    // bits are kept. 65543 is 65536 + 7 and gives 7, -5 gives 65536 - 5 = 65531, 3e9 stops at
    // 2147483647 with low half 65535, and -3e9 stops at -2147483648 with low half 0.
    const Case cases[] = {
        {"plain", 7, 7},        {"fraction", 7.9f, 7},  {"beyond 16 bits", 65543, 7}, {"negative", -5, 65531},
        {"3e9", 3e9f, 65535},   {"-3e9", -3e9f, 0},     {"inf", inf, 65535},          {"-inf", -inf, 0},
        {"nan", std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        // The track goes in through the variable t, so fractions, infinities and NaN reach the
        // native as floats.
        const auto requests = requestsOf({scriptCall("OverrideMusic", {"t"})}, {{"t", c.track}});
        ASSERT_EQ(requests.size(), 1u) << c.label;
        EXPECT_EQ(requests[0].kind, MusicRequest::Kind::Start) << c.label;
        EXPECT_EQ(requests[0].track, c.expected) << c.label;
        EXPECT_TRUE(requests[0].streamFlag && requests[0].crossfade) << c.label;
        EXPECT_EQ(requests[0].volume, 0.5f) << c.label;
    }
}

TEST(MusicNatives, StopFadeAndAutomatic) {
    struct Case {
        const char* seconds;
        MusicRequest::Kind kind;
        double rate;  // expected fade rate, 0 for a stop
    };
    // Two seconds at 30 updates a second are 60 steps, hence the rate 1/60. A negative or NaN time
    // falls back to 0.02 a step, and exactly 0 asks for a stop without a fade.
    const Case cases[] = {
        {"0", MusicRequest::Kind::Stop, 0},       {"2", MusicRequest::Kind::FadeOut, 1.0 / 60},
        {"-1", MusicRequest::Kind::FadeOut, 0.02}, {"nan", MusicRequest::Kind::FadeOut, 0.02},
    };
    for (const Case& c : cases) {
        const auto requests = requestsOf({scriptCall("stopmusic", {c.seconds})}, {{"nan", std::nanf("")}});
        ASSERT_EQ(requests.size(), 1u) << c.seconds;
        EXPECT_EQ(requests[0].kind, c.kind) << c.seconds;
        EXPECT_NEAR(requests[0].fadeRate, c.rate, 1e-7) << c.seconds;
    }

    ScriptWorld world(singleScriptLevel({scriptCall("overridemusic", {"3"}), scriptCall("=", {"mid", "1"}),
                                 scriptCall("automaticmusic"), scriptCall("stopmusic"), scriptCall("overridemusic")}));
    world.runner.start("s");
    const auto requests = world.runner.music.takeRequests();
    // The calls without their argument do nothing; the rest queue in call order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, MusicRequest::Kind::Start);
    EXPECT_EQ(requests[1].kind, MusicRequest::Kind::Automatic);
    EXPECT_FALSE(world.runner.music.overridden);
    // Taking the requests empties the queue, so the same request is not handed out twice.
    EXPECT_TRUE(world.runner.music.takeRequests().empty());
}

// A block with a level set and its recording output.
struct Music {
    // The output must be declared before the block: members are built in declaration order, and
    // the block is constructed from it.
    RecordingMusicStreams output;
    MusicBlock block{output};
};

// Plays `track` at full volume, as a mood track that has finished fading in.
void playAtFull(MusicBlock& block, std::uint32_t track) {
    // The cast keeps 8 bits, and 0 and 255 have meanings of their own in a set, so pass a track
    // from 1 to 254.
    block.levelSet = MusicSet{static_cast<std::uint8_t>(track), 0};
    block.moodRoute(0, true, false, 1.0f);
}

TEST(MusicBlock, StopMusicFadesOneSixtiethPerUpdateThenCloses) {
    Music m;
    playAtFull(m.block, 3);
    ASSERT_EQ(m.output.calls, (std::vector<std::string>{"open 3 stream"}));
    for (const MusicRequest& r : requestsOf({scriptCall("stopmusic", {"2"})})) m.block.apply(r);

    double expected = 1.0;
    int updates = 0;
    // The cap of 100 makes a fade that never ends fail the count below instead of hanging the
    // test.
    while (m.block.streamOpen && updates < 100) {
        m.block.update(kStep, 30);
        ++updates;
        expected = std::max(expected - 1.0 / 60, 0.0);
        if (m.block.streamOpen) {
            EXPECT_NEAR(m.block.volume, expected, 1e-5) << "update " << updates;
        }
    }
    // Sixty float steps of 1/60 may not sum to exactly 1, so the closing update may fall one to
    // either side.
    EXPECT_NEAR(updates, 60, 1);
    EXPECT_EQ(m.output.calls.back(), "close");
    EXPECT_EQ(m.output.volumes.back(), 0.0f);
    EXPECT_EQ(m.block.currentTrack, 0u);
}

TEST(MusicBlock, StopAtOnceAndDefaultFadeRate) {
    Music m;
    playAtFull(m.block, 3);
    // The stop takes effect inside apply: the close is logged although update is never called.
    m.block.apply({MusicRequest::Kind::Stop});
    EXPECT_EQ(m.output.calls, (std::vector<std::string>{"open 3 stream", "close"}));
    EXPECT_FALSE(m.block.streamOpen);

    Music d;
    playAtFull(d.block, 3);
    for (const MusicRequest& r : requestsOf({scriptCall("stopmusic", {"-1"})})) d.block.apply(r);
    int updates = 0;
    while (d.block.streamOpen && updates < 100) {
        d.block.update(kStep, 30);
        ++updates;
    }
    EXPECT_NEAR(updates, 50, 1);  // 0.02 a step from full volume
}

TEST(MusicBlock, OverrideFadesTheMoodTrackOutThenFadesItsOwnIn) {
    Music m;
    playAtFull(m.block, 3);
    for (const MusicRequest& r : requestsOf({scriptCall("overridemusic", {"7"})})) m.block.apply(r);
    EXPECT_TRUE(m.block.overridden);

    double expected = 1.0;
    int updates = 0;
    // The old track stays current for its whole fade, so the change of currentTrack marks the
    // update that closes it.
    while (m.block.currentTrack == 3 && updates < 100) {
        // Clearing before each update leaves just the last update's volumes for the check after
        // the loop.
        m.output.volumes.clear();
        m.block.update(kStep, 30);
        ++updates;
        expected = std::max(expected - 0.02, 0.0);
        if (m.block.currentTrack == 3) {
            EXPECT_NEAR(m.block.volume, expected, 1e-5) << "update " << updates;
        }
    }
    EXPECT_NEAR(updates, 50, 1);
    // In the update that closes 3, 7 opens silent.
    EXPECT_EQ(m.output.calls, (std::vector<std::string>{"open 3 stream", "close", "open 7 stream"}));
    EXPECT_EQ(m.output.volumes, (std::vector<float>{0.0f, 0.0f}));  // 3 faded to 0, 7 opened at 0
    EXPECT_EQ(m.block.currentTrack, 7u);

    expected = 0;
    // From 0 to 0.5 in steps of 0.02 takes 25 updates; the other five check that the volume then
    // holds.
    for (int i = 1; i <= 30; ++i) {
        m.block.update(kStep, 30);
        expected = std::min(expected + 0.02, 0.5);
        EXPECT_NEAR(m.block.volume, expected, 1e-5) << "fade-in update " << i;
    }
    // Exact equality is possible because the fade ends on the requested volume itself, not on a
    // sum of steps.
    EXPECT_EQ(m.block.volume, 0.5f);
    EXPECT_FALSE(m.block.fading);

    // While overridden mood routing does nothing; automatic music hands it back.
    m.block.levelSet = MusicSet{12, 0};
    // The new set would lead mood 0 to track 12, so staying on 7 shows that the override blocks
    // the route.
    m.block.moodRoute(0, true, false, 1.0f);
    EXPECT_EQ(m.block.currentTrack, 7u);
    for (const MusicRequest& r : requestsOf({scriptCall("automaticmusic")})) m.block.apply(r);
    m.block.moodRoute(0, true, false, 1.0f);
    EXPECT_EQ(m.block.currentTrack, 12u);
}

TEST(MusicBlock, OverrideWhileSilentFadesInAtOnce) {
    Music m;
    // With no track to fade out, the open happens in startTrack itself; only the rise in volume
    // waits for update.
    m.block.startTrack(7, true, true, 0.5f);
    EXPECT_EQ(m.output.calls, (std::vector<std::string>{"open 7 stream"}));
    EXPECT_EQ(m.block.volume, 0.0f);
    m.block.update(kStep, 30);
    EXPECT_NEAR(m.block.volume, 0.02, 1e-6);
}

TEST(MusicBlock, MoodRouting) {
    struct Case {
        const char* label;
        MusicSet set;
        std::uint32_t mood;
        std::uint32_t track;  // expected current track, 0 for silence
        std::uint32_t slot;
    };
    // A 0 in the mood's own slot moves on to the other slot, and 255 there means silence. That
    // silence test comes before the move, so with {0, 255} the 255 found in the other slot is
    // taken as a plain track number.
    const Case cases[] = {
        {"mood 0 plays its own", {5, 12}, 0, 5, 0},
        {"mood 1 plays its own", {5, 12}, 1, 12, 1},
        {"a 0 takes the other slot", {0, 12}, 0, 12, 1},
        {"mood 2 is mood 0", {5, 12}, 2, 5, 0},
        {"255 is silence", {255, 12}, 0, 0, 0},
        {"0 over 255 gives track 255", {0, 255}, 0, 255, 1},
    };
    for (const Case& c : cases) {
        Music m;
        m.block.levelSet = c.set;
        m.block.moodRoute(c.mood, true, true, 1.0f);
        EXPECT_EQ(m.block.currentTrack, c.track) << c.label;
        EXPECT_EQ(m.block.moodSlot, c.slot) << c.label;
    }

    // Silence over a playing track fades it out and update closes it.
    Music m;
    playAtFull(m.block, 3);
    m.block.levelSet = MusicSet{255, 0};
    m.block.moodRoute(0, true, true, 1.0f);
    // Unlike an override, silence clears the current track at once while the stream stays open to
    // fade.
    EXPECT_EQ(m.block.currentTrack, 0u);
    EXPECT_TRUE(m.block.streamOpen);
    for (int i = 0; i < 60; ++i) m.block.update(kStep, 30);
    EXPECT_FALSE(m.block.streamOpen);
    EXPECT_EQ(m.output.calls, (std::vector<std::string>{"open 3 stream", "close"}));

    // The same mood again changes nothing; no level set routes nothing.
    Music again;
    playAtFull(again.block, 3);
    again.block.moodRoute(0, true, true, 1.0f);
    EXPECT_EQ(again.output.calls.size(), 1u);
    Music none;
    none.block.moodRoute(0, true, true, 1.0f);
    EXPECT_TRUE(none.output.calls.empty());
}

TEST(MusicBlock, FinishedTrackClosesAndFailedOpenLeavesNothingOpen) {
    Music m;
    playAtFull(m.block, 3);
    // The end of a track is noticed in update, and the block still has to close the stream itself.
    m.output.ended = true;
    m.block.update(kStep, 30);
    EXPECT_FALSE(m.block.streamOpen);
    EXPECT_EQ(m.block.currentTrack, 0u);
    EXPECT_EQ(m.output.calls, (std::vector<std::string>{"open 3 stream", "close"}));

    Music f;
    // The refused open is logged, but it must not be followed by a retry, a volume or a close.
    f.output.accept = false;
    f.block.startTrack(4, false, true, 1.0f);
    EXPECT_FALSE(f.block.streamOpen);
    f.block.update(kStep, 30);
    EXPECT_EQ(f.output.calls, (std::vector<std::string>{"open 4"}));
    EXPECT_TRUE(f.output.volumes.empty());
}

TEST(MusicBlock, LevelMusicFromTheSoundTables) {
    SoundTables tables;
    tables.musicNames = {"silence", "town", "chase"};
    // Sets are indexed by level and hold track numbers, which in turn index the names. Level 0
    // gives track 1, "town"; level 1 has 0 first and so takes 2, "chase", from slot 1; level 2
    // starts with 255 and stops the music.
    tables.musicSets = {{1, 2}, {0, 2}, {255, 1}, {0, 9}};

    ASSERT_TRUE(musicSetOfLevel(tables, 1).has_value());
    EXPECT_EQ(musicSetOfLevel(tables, 1)->second, 2);
    EXPECT_FALSE(musicSetOfLevel(tables, 4).has_value());

    const LevelStartMusicPlan plain = levelStartMusic(tables, 0, 0);
    EXPECT_TRUE(plain.change);
    EXPECT_EQ(plain.track, 1u);
    EXPECT_EQ(plain.trackName, "town");
    const LevelStartMusicPlan other = levelStartMusic(tables, 1, 0);
    EXPECT_EQ(other.slot, 1u);
    EXPECT_EQ(other.trackName, "chase");
    EXPECT_FALSE(levelStartMusic(tables, 1, 2).change);  // already playing
    EXPECT_TRUE(levelStartMusic(tables, 2, 0).stop);
    // Track 9 lies past the three names, so the plan keeps the number and leaves the name empty.
    const LevelStartMusicPlan unnamed = levelStartMusic(tables, 3, 0);
    EXPECT_EQ(unnamed.track, 9u);
    EXPECT_EQ(unnamed.trackName, "");
    // Level 7 is past the four sets: the plan records the level but asks for neither a change nor
    // a stop.
    const LevelStartMusicPlan past = levelStartMusic(tables, 7, 0);
    EXPECT_EQ(past.level, 7);
    EXPECT_FALSE(past.change || past.stop);

    // A level past the list leaves the block without a set, and routing does nothing.
    Music m;
    m.block.levelSet = musicSetOfLevel(tables, 9);
    m.block.moodRoute(0, true, true, 1.0f);
    EXPECT_TRUE(m.output.calls.empty());
}

}  // namespace
