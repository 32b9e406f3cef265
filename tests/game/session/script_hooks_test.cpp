// The level session's side of the scripts' requests: the position hook the runner asks, the
// native queues drained in the script step, bullet time scaling the next update, the camera
// shake and the script fades of placed objects.
#include "game/session/level_session.hpp"

#include "runtime/world/room_number.hpp"
#include "tests/audio/audio_fixture.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/sound_table_writer.hpp"
#include "tests/support/window_gl_fixture.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using Vec3 = std::array<float, 3>;

// Each component has an exact float value, so the tests can compare positions with EXPECT_EQ after
// the level has been written to a file and read back.
constexpr Vec3 kCrate{4, 0.5f, -3};

// The game-run level "t" with a crate placed at kCrate and the scripts given.
GameRunFixture hooksFixture(std::vector<assets::LevelScript> scripts) {
    // The crate is added to the shared game-run level rather than replacing its contents, so the
    // box that level already has stays available to the tests. The object is named "Crate", while
    // the hook and the log lines use "crate".
    assets::Level level = gameRunLevel();
    level.objects.push_back(
        levelObject("Crate", "props/prop_box", {levelVec3Param("initialposition", kCrate)}, "Room1"));
    for (auto& s : scripts) level.scripts.push_back(std::move(s));
    return gameRunFixture().with("level", kGameRunLevel, levelFile(level));
}

// The lines an update wrote, less the thread log's.
std::vector<std::string> lines(const std::string& text) {
    // Splits at newlines and keeps the order, since the tests compare whole lists. For "a\nscript
    // x\nb\n" the result is {"a", "b"}: a final newline adds no empty entry, but a blank line in
    // the middle would.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Without a closing newline, end is npos and end - at is a huge count, which substr cuts
        // to the rest of the text. The npos check below must therefore come before end + 1, which
        // would wrap to 0 and start over.
        const std::string line = text.substr(at, end - at);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; a line with "script " further in is kept.
        if (line.rfind("script ", 0) != 0) out.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The object-position hook

TEST(ScriptHooks, TheRunnerFindsPlacedObjectsAtTheirStartAndNothingElse) {
    REQUIRE_GL();
    PlayerSession session(hooksFixture({}));
    // A reference to the hook itself, so the same callable is asked again after the carry objects
    // change below. It must look positions up at each call, not hold those of the level's start.
    const auto& ask = session->runner.objectPosition;
    ASSERT_TRUE(ask);
    const struct {
        const char* name;
        std::optional<Vec3> expected;
    } cases[] = {
        {"crate", kCrate},
        {"box", Vec3{0, 0, 0}},
        {"nosuchthing", std::nullopt},
    };
    for (const auto& c : cases) {
        // The -7 filler matches none of the expected positions. For an unknown name it must still
        // be there afterwards, which shows that a failed lookup returns false and also leaves the
        // caller's buffer alone.
        Vec3 out{-7, -7, -7};
        EXPECT_EQ(ask(c.name, out.data()), c.expected.has_value()) << c.name;
        EXPECT_EQ(out, c.expected.value_or(Vec3{-7, -7, -7})) << c.name;
    }
    // A carriable answers where the carry rules have taken it, not where it was placed.
    vorel::runtime::CarryObject carried;
    // The name is the same as the placed crate's, so both sources could answer; the expected {7,
    // 1, -2} shows that the carry entry wins over kCrate.
    carried.name = "crate";
    carried.position = {7, 1, -2};
    session->carry.objects = {carried};
    Vec3 out{};
    ASSERT_TRUE(ask("crate", out.data()));
    EXPECT_EQ(out, (Vec3{7, 1, -2}));
}

TEST(ScriptHooks, ScriptParticlesAndDebrisAreAskedAtTheObjectsPosition) {
    REQUIRE_GL();
    // Particles with a definition start only where the object has a position; a definition
    // the level's particle file does not have (it has 2) is refused, and so is a negative one.
    PlayerSession session(hooksFixture({
        levelScript("sparks", {scriptCall("playparticlesgo", {"3", "Crate", "0", "1", "0", "0"}),
                               scriptCall("playparticlesgo", {"1", "Crate", "0", "0", "0", "0"}),
                               scriptCall("playparticlesgo", {"-1", "Crate", "0", "0", "0", "0"}),
                               scriptCall("playparticlesgo", {"3", "Ghost", "0", "0", "0", "0"})}),
        levelScript("bricks", {scriptCall("spawndebris2colour", {"Crate", "255", "0", "0", "0", "0", "255"}),
                               scriptCall("spawndebris2colour", {"Ghost", "255", "0", "0", "0", "0", "255"})}),
    }));
    // Starting the script already runs its calls and fills the queue, so the requests can be
    // inspected before any update. Whether a definition exists is decided later, when the step
    // drains the queue, so 3 and -1 are still queued here.
    ASSERT_TRUE(session->runner.start("sparks"));
    const std::vector<vorel::runtime::ScriptParticleRequest>& queued = session->runner.particleRequests;
    ASSERT_EQ(queued.size(), 3u);  // the ghost has no position and asks for nothing
    // The call's third to fifth arguments are an offset from the object: 0, 1, 0 on a crate at {4,
    // 0.5, -3} gives {4, 1.5, -3}.
    EXPECT_EQ(queued[0].position, (Vec3{kCrate[0], kCrate[1] + 1, kCrate[2]}));
    // Refused requests are reported in queue order between the started one, so a bad definition
    // does not stop the requests behind it.
    EXPECT_EQ(lines(session.step()), (std::vector<std::string>{"particles 3 at crate refused at update 0",
                                                               "particles 1 at crate started at update 0",
                                                               "particles -1 at crate refused at update 0"}));
    ASSERT_EQ(session->particles->system->emitters.size(), 1u);
    EXPECT_EQ(session->particles->system->emitters[0]->position, kCrate);
    // The queue is emptied of refused requests too; otherwise they would be reported again in the
    // next update.
    EXPECT_TRUE(session->runner.particleRequests.empty());

    ASSERT_TRUE(session->runner.start("bricks"));
    ASSERT_EQ(session->runner.debrisRequests.size(), 1u);
    // Read before the step, which takes the request off the queue. The amount is not fixed by the
    // script's arguments, so the expected log line and the count of flying pieces are both built
    // from this value.
    const std::int32_t bricks = session->runner.debrisRequests[0].burst.amount;
    EXPECT_EQ(session->runner.debrisRequests[0].burst.position, kCrate);
    EXPECT_EQ(lines(session.step()),
              (std::vector<std::string>{"debris burst at crate: " + std::to_string(bricks) + " bricks at update 1"}));
    // The burst flies in the level's debris field, at most ten pieces of it.
    const auto& records = session->effects.debris.records;
    const auto flying = std::count_if(records.begin(), records.end(), [](const vorel::runtime::DebrisRecord& r) {
        return r.state != vorel::runtime::kDebrisFree;
    });
    EXPECT_EQ(flying, std::min<std::int32_t>(bricks, 10));
    // Without this check a burst of zero bricks would satisfy the count above as 0 == 0.
    EXPECT_GT(bricks, 0);
}

TEST(ScriptHooks, TheDirectorCameraTracksThePlayerAndPlacedObjectsWhereTheyStand) {
    REQUIRE_GL();
    constexpr Vec3 kStart{2, 0, 1};
    const struct {
        const char* object;
        Vec3 target;
    } cases[] = {{"player1", kStart}, {"Crate", kCrate}};
    for (const auto& c : cases) {
        // Each case gets its own level and session, so the second target cannot be left over from
        // the first. The level is built from nothing because it needs a start for the player as
        // well as the crate and the camera path.
        assets::Level level;
        level.objects = {levelObject("Player1Start", "props/prop_box", {levelVec3Param("initialposition", kStart)}),
                         levelObject("Crate", "props/prop_box", {levelVec3Param("initialposition", kCrate)})};
        level.paths = {levelPath("eye", {{0, 5, -10}, {10, 5, -10}})};
        // The first argument names the path the camera moves on and the second the object it looks
        // at. Only the latter changes between the cases, so the pose's target must follow it.
        level.scripts = {levelScript("track", {scriptCall("startdcamtrack", {"eye", c.object, "0", "2"})})};
        PlayerSession session(gameRunFixture().with("level", kGameRunPlayerLevel, levelFile(level)),
                              [](SessionInputs& inputs) { inputs.options.levelPath = kGameRunPlayerLevel; });
        ASSERT_TRUE(session->runner.start("track"));
        session.step();
        EXPECT_EQ(session->runner.director.pose.target, c.target) << c.object;
    }
}

// ---------------------------------------------------------------------------------------------
// Native requests

TEST(ScriptHooks, PartyRequestsAndSwapsAreReportedAndChangeNothing) {
    REQUIRE_GL();
    PlayerSession session(hooksFixture({}));
    vorel::runtime::ScriptRunner& runner = session->runner;
    // Only a request the party could not serve (kind 0) is written.
    runner.partyRequests = {{0, 12, false, 0, std::nullopt}, {1, 40, false, 2, std::nullopt},
                            {1, 7, false, 0, std::nullopt}};
    vorel::runtime::PartySwap kept;
    kept.slot = 3;
    kept.name = "Player1.Player04";
    kept.character = 21;
    kept.effects = true;
    vorel::runtime::PartySwap missing;
    missing.slot = 9;
    missing.name = "Player1.Player10";
    missing.character = 0;
    missing.memberFound = false;
    kept.memberFound = true;
    // One swap with its member found and one without, as memberFound selects between the two
    // messages. Both are reported after the party requests, although all are queued before the
    // same step.
    runner.party.manager.swaps = {kept, missing};
    // Taken before the step, so the comparison afterwards shows that neither swap, not even the
    // one whose member was found, changed the current character.
    const std::uint8_t character = runner.party.manager.currentCharacter;

    EXPECT_EQ(lines(session.step()),
              (std::vector<std::string>{
                  "party character 12 for Player1 at update 0: not in the party",
                  "party character 7 for Player2 at update 0: not in the party",
                  "party swap to slot 3 (Player1.Player04, character 21, effects 7 and 241) at update 0: swapping the "
                  "player entity is not supported",
                  "party swap to slot 9 (Player1.Player10, character 0) at update 0: member missing, player kept",
              }));
    EXPECT_EQ(runner.party.manager.currentCharacter, character);
    EXPECT_TRUE(lines(session.step()).empty());  // both queues were taken
}

TEST(ScriptHooks, RoomRequestsOfAnUpdateBecomeItsRequestedRoomNumbers) {
    REQUIRE_GL();
    PlayerSession session(hooksFixture({}));
    // Four names give three numbers: "room7" and "Room07" both come to 7, as neither case nor a
    // leading zero counts, and the set holds it once. "lobby" gives -1 and "room12" gives 12.
    session->runner.roomRequests = {"room7", "Room07", "lobby", "room12"};
    session.step();
    // Counted another way: the digits after "room", any other name -1.
    EXPECT_EQ(session->requestedRooms, (std::set<int>{7, -1, 12}));
    session->runner.roomRequests = {"room3"};
    session.step();
    // The new set replaces the last update's; if requests piled up, 7, -1 and 12 would still be
    // here. The step after it shows that an update without requests clears the set.
    EXPECT_EQ(session->requestedRooms, (std::set<int>{3}));
    session.step();
    EXPECT_TRUE(session->requestedRooms.empty());
}

TEST(ScriptHooks, BulletTimeSoundsAreWrittenAndLoggedWithoutAudioExceptTheLoop) {
    REQUIRE_GL();
    PlayerSession session(hooksFixture({}));
    using Sound = vorel::runtime::BulletTimeSound;
    // The fields in order are a stop flag, the sound's id, the seconds of the stop and a voice
    // command. Command 1 pauses and both 2 and 9 resume, so any resume test must not look for 2
    // alone. With command 0 the id is played, or stopped if the flag is set.
    const struct {
        Sound sound;
        const char* line;  // empty: no trace at all
        bool logged;
    } cases[] = {
        {{false, 0, 0, 1}, "bullet time sound voices paused at update 0", false},
        {{false, 0, 0, 2}, "bullet time sound voices resumed at update 0", false},
        {{false, 0, 0, 9}, "bullet time sound voices resumed at update 0", false},
        {{true, 97, 0.5f, 0}, "bullet time sound 97 stopped over 0.5 s at update 0", false},
        {{false, 97, 0, 0}, "bullet time sound 97 at update 0", true},
        {{false, 98, 0, 0}, "", false},
        {{false, 99, 0, 0}, "bullet time sound 99 at update 0", true},
    };
    // The cases are queued together and drained by one step, so comparing the full lists checks
    // the order of the messages as well as their text.
    std::vector<std::string> expected;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> log;
    for (const auto& c : cases) {
        session->runner.bulletTime.sounds.push_back(c.sound);
        if (*c.line != '\0') expected.emplace_back(c.line);
        // A log entry is the update's number and the sound's id. Only the starts of 97 and 99 are
        // expected, so a stop or a voice command must not add an entry.
        if (c.logged) log.emplace_back(0, c.sound.soundId);
    }
    EXPECT_EQ(lines(session.step()), expected);
    EXPECT_EQ(session->soundLog, log);
}

TEST(ScriptHooks, BulletTimeScalesTheUpdatesAfterItsRampEnds) {
    REQUIRE_GL();
    // Step lengths in ticks of 1/3000 s: real time runs 100-tick steps, scripted runs 99-tick
    // ones; at scale 0.5 they become 50 and int(49.5) = 49.
    const struct {
        const char* mode;
        bool scripted;
        int full, half;
    } modes[] = {{"real time", false, 100, 50}, {"scripted", true, 99, 49}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        PlayerSession session(hooksFixture({levelScript("slow", {scriptCall("bullettime", {"0.5", "0", "0"})}),
                                            levelScript("back", {scriptCall("bullettime", {"1", "0", "0"})})}));
        if (m.scripted) {
            // A scripted run needs a player and steps to follow. Ten idle updates cover the five
            // this test runs, so the script does not end while lengths are still being measured.
            session.addPlayer({0, 0, 0});
            game_options::ScriptStep idle;
            idle.count = 10;
            session->scriptSteps = {idle};
            session->scriptEnd = 10;
        }
        // Measures the update by how far the level time moves, which shows the length really
        // simulated rather than the scale that was set. The output is returned too, since the step
        // can be run only once.
        const auto stepLength = [&] {
            const double before = session->levelTime;
            const std::string out = session.step();
            return std::pair{session->levelTime - before, out};
        };
        // Ticks to seconds: 100 / 3000 is about 0.03333 and 49 / 3000 about 0.01633. The tolerance
        // of 1e-7 is far below half a tick (about 1.7e-4), so an uncut 49.5 would fail.
        const double full = m.full / 3000.0, half = m.half / 3000.0;
        EXPECT_NEAR(stepLength().first, full, 1e-7);
        ASSERT_TRUE(session->runner.start("slow"));
        // The ramp of no time ends in the bullet-time step before update 1, which still runs
        // at full length; its natives pause the voices and start the slow-motion sound.
        auto [dt, out] = stepLength();
        EXPECT_NEAR(dt, full, 1e-7);
        EXPECT_EQ(lines(out), (std::vector<std::string>{"time scale 0.5 at update 1",
                                                        "bullet time sound voices paused at update 1",
                                                        "bullet time sound 97 at update 1"}));
        // The scale is already 0.5 after update 1 although that update ran at full length; update
        // 2 is the first to use it.
        EXPECT_EQ(session->scheduler->config.scale, 0.5f);
        EXPECT_NEAR(stepLength().first, half, 1e-7);

        ASSERT_TRUE(session->runner.start("back"));
        // The way back lags in the same manner: update 3 reports scale 1 but still has the short
        // step, and update 4 is full again.
        std::tie(dt, out) = stepLength();
        EXPECT_NEAR(dt, half, 1e-7);
        EXPECT_EQ(lines(out), (std::vector<std::string>{"time scale 1 at update 3",
                                                        "bullet time sound 97 stopped over 0 s at update 3",
                                                        "bullet time sound 98 stopped over 0 s at update 3",
                                                        "bullet time sound voices resumed at update 3",
                                                        "bullet time sound 99 at update 3"}));
        EXPECT_NEAR(stepLength().first, full, 1e-7);
        const std::vector<std::pair<std::uint32_t, std::uint16_t>> bulletSounds{{1, 97}, {3, 99}};
        // Looks for these exact pairs and requires one of each, so other entries in the log do not
        // matter but a sound logged twice fails.
        for (const auto& entry : bulletSounds) {
            EXPECT_EQ(std::count(session->soundLog.begin(), session->soundLog.end(), entry), 1) << entry.second;
        }
    }
}

TEST(ScriptHooks, BulletTimesCameraModeCallSwitchesTheCameraManagerInTheSameUpdate) {
    REQUIRE_GL();
    PlayerSession session(hooksFixture({}));
    vorel::runtime::BulletTimeSystem& bullet = session->runner.bulletTime;
    // A blended slowing of mode 3 asks, when it ends, for the fixed-rotation preset.
    ASSERT_TRUE(bullet.set(0.5f, 0, true, 3));
    session.step();
    // The first step has put the slowing in force; this call sets the scale back to 1, and ending
    // the slowing is what raises the camera request in update 1.
    ASSERT_TRUE(bullet.set(1, 0, false, std::nullopt));
    const std::vector<std::string> out = lines(session.step());
    const std::vector<std::string> modeLines{"bullet time camera mode rot fixed preset requested at update 1",
                                             "camera mode gameplay -> rot fixed preset at update 1"};
    // Searched for one by one, because the same update may write other lines around these two.
    for (const std::string& line : modeLines) {
        EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    }
    EXPECT_EQ(session->cameraModes.current, vorel::runtime::CameraMode::rotFixedPreset);
}

// With sound: the bullet-time effects 97 (slowing), 98 (the slow-motion loop) and 99 (back to
// speed) as looping sounds of one second, and an effect 5 to hear the voices pause and resume.
class ScriptHooksAudio : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        // Must be set before the session is created, since SDL reads the variable when its audio
        // starts. The dummy driver needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A hundred rows, 0 to 99, so that the effect ids can index the table directly up to 99.
        std::vector<SoundEffectRow> rows(100);
        rows[5] = {"hum", 0, 100, 0, 0, 0};
        rows[97] = {"slow", 0, 100, 0, 100, 0};
        rows[98] = {"loop", 0, 100, 0, 100, 0};
        rows[99] = {"back", 0, 100, 0, 100, 0};
        GameRunFixture fixture = hooksFixture({levelScript("slow", {scriptCall("bullettime", {"0.5", "0", "0"})}),
                                               levelScript("back", {scriptCall("bullettime", {"1", "0", "0"})})});
        fixture.with("sound", "tables/tablessoundfx.bxls", soundEffectTable(rows));
        for (const char* name : {"hum", "slow", "loop", "back"}) {
            fixture.with("sound", std::string("sounds/") + name + ".bwav", constantBwav(8192, 48000, 48000, true, 0));
        }
        session.emplace(fixture, [](SessionInputs& inputs) { inputs.audio.emplace(*inputs.shared.archive, 10, 10); });
        // Points into the session's own audio object, so it is valid only until TearDown resets
        // the session.
        audio = &*(*session)->audio;
        if (audio->device == 0) GTEST_SKIP() << "no audio device";
        // Voices are looked up by effect and owner together, so playing() hears only what was
        // started for the player.
        owner = (*session)->runner.sound.ownerOf("player1");
    }
    void TearDown() override {
        // The session goes first, so that its audio is released before SDL's audio is shut down.
        // The subsystem is reference counted, hence the loop until no use is left.
        session.reset();
        while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
    }
    bool playing(std::uint16_t effect) {
        // The mutex guards the voices that are read here. It is not recursive, so a test must not
        // hold it when calling playing().
        const std::lock_guard<std::mutex> lock(audio->mutex);
        return audio->sounds->effectVoices.find(effect, owner) >= 0;
    }

    // Optional, so that SetUp can create it after the driver is chosen and TearDown can destroy it
    // before the subsystem closes.
    std::optional<PlayerSession> session;
    GameAudio* audio = nullptr;
    std::uint16_t owner = 0;
};

TEST_F(ScriptHooksAudio, TheLoopSoundLeavesATraceOnlyWhenItPlaysForThePlayer) {
    PlayerSession& s = *session;
    // Without the player nothing is played, so the loop leaves no trace.
    s->runner.bulletTime.sounds.push_back({false, 98, 0, 0});
    EXPECT_TRUE(lines(s.step()).empty());
    EXPECT_FALSE(playing(98));
    s.addPlayer({0, 0, 0});
    s->runner.bulletTime.sounds.push_back({false, 98, 0, 0});
    EXPECT_EQ(lines(s.step()), (std::vector<std::string>{"bullet time sound 98 at update 1"}));
    EXPECT_TRUE(playing(98));
    // The player's own step logs its sounds too; of the loop there is one entry.
    EXPECT_EQ(std::count(s->soundLog.begin(), s->soundLog.end(), std::pair<std::uint32_t, std::uint16_t>{1, 98}), 1);
}

TEST_F(ScriptHooksAudio, SlowingPausesTheVoicesAndAsksForTheLoopOnlyWhileNeitherSoundIsHeard) {
    PlayerSession& s = *session;
    s.addPlayer({0, 0, 0});
    // Declared outside the block so that the voice can be checked later, while the lock ends with
    // the block; the paused and playing checks take the same mutex themselves.
    int hum = 0;
    {
        const std::lock_guard<std::mutex> lock(audio->mutex);
        hum = audio->sounds->play(5, nullptr, 1);
    }
    ASSERT_GE(hum, 0);
    const auto paused = [&] {
        const std::lock_guard<std::mutex> lock(audio->mutex);
        return audio->mixer.paused(hum);
    };
    ASSERT_TRUE(s->runner.start("slow"));
    // The bullet-time step before update 0 hears neither 97 nor 98 and asks for the loop.
    EXPECT_EQ(lines(s.step()), (std::vector<std::string>{"time scale 0.5 at update 0",
                                                         "bullet time sound voices paused at update 0",
                                                         "bullet time sound 97 at update 0",
                                                         "bullet time sound 98 at update 0"}));
    EXPECT_TRUE(paused());
    EXPECT_TRUE(playing(97));
    EXPECT_TRUE(playing(98));
    EXPECT_TRUE(lines(s.step()).empty());  // both heard: no new loop

    ASSERT_TRUE(s->runner.start("back"));
    // The output is not compared here; what counts is the state of the voices: the hum runs again,
    // 97 and 98 are gone and 99 is heard.
    s.step();
    EXPECT_FALSE(paused());
    EXPECT_FALSE(playing(97));
    EXPECT_FALSE(playing(98));
    EXPECT_TRUE(playing(99));
}

// ---------------------------------------------------------------------------------------------
// The camera shake

TEST(ScriptHooks, AScriptShakeMovesTheDrawnEyeByTheWreckGeneratorsDrawsAndEnds) {
    REQUIRE_GL();
    PlayerSession session(gameRunFixture().with(
                              "level", kGameRunPlayerLevel,
                              levelFile([] {
                                  assets::Level level;
                                  level.objects = {levelObject("Player1Start", "props/prop_box",
                                                               {levelVec3Param("initialposition", {0, 0, 0})})};
                                  level.scripts = {levelScript("shake", {scriptCall("shakescreen", {"2.9", "0.09", "0"})})};
                                  return level;
                              }())),
                          [](SessionInputs& inputs) { inputs.options.levelPath = kGameRunPlayerLevel; });
    ASSERT_TRUE(session->cameraRig);
    session.step();
    EXPECT_EQ(session->screenShakeOffset, (Vec3{}));

    ASSERT_TRUE(session->runner.start("shake"));
    // 2.9 is cut to 2 tenths in every axis; a shake of 0.09 s runs for three updates of 1/30 s.
    const float tenth = 0.1f;
    int shaken = 0;
    for (int update = 0; update < 6; ++update) {
        // A copy of the generator, so the test can repeat the update's draws without disturbing
        // the session's own sequence.
        vorel::runtime::GameRandom before = session->wreckRandom;
        session.step();
        const Vec3 offset = session->screenShakeOffset;
        if (offset == Vec3{}) {
            // Equal next values from the copies taken before and after the step mean that the
            // generator did not advance. A draw here would shift the sequence for the wreck pieces
            // too.
            vorel::runtime::GameRandom now = session->wreckRandom;
            EXPECT_EQ(now.next(), before.next()) << "an idle shake draws nothing";
            continue;
        }
        ++shaken;
        EXPECT_EQ(session->screenShake.amplitude, (Vec3{2 * tenth, 2 * tenth, 2 * tenth}));
        // Each axis moves by at most half its amplitude to either side: an amplitude of 0.2 gives
        // an offset from -0.1 to 0.1.
        for (float a : offset) EXPECT_LE(std::fabs(a), tenth);
        // Exactly three draws, one per axis, from the generator the wreck pieces share.
        for (int i = 0; i < 3; ++i) before.next();
        vorel::runtime::GameRandom after = session->wreckRandom;
        EXPECT_EQ(after.next(), before.next());
        const Vec3& eye = session->cameraRig->pose.eye;
        // The offset is added to the drawn eye only; the rig's pose stays unshaken, so the shakes
        // do not add up from one update to the next.
        EXPECT_EQ(session->refreshDrawnEye(), (Vec3{eye[0] + offset[0], eye[1] + offset[1], eye[2] + offset[2]}));
    }
    // At 30 updates a second 0.09 s is 2.7 updates, which takes a third one to finish. The loop
    // runs six, so the idle branch is covered as well.
    EXPECT_EQ(shaken, 3);
}

// ---------------------------------------------------------------------------------------------
// Object fades

class ScriptHooksDraw : public WindowGlTest {};

TEST_F(ScriptHooksDraw, ScriptFadesReachThePlacedInstancesAndAFadedOutObjectIsNotDrawn) {
    PlayerSession session(hooksFixture({}));
    ASSERT_EQ(session->placedProps.size(), 1u);  // the box; the crate has no mesh
    const std::uint64_t box = session->propInstances[0];
    const int w = gl_->width(), h = gl_->height();
    // The fades are read after a draw, because drawing is what carries the script's fade state
    // over to the scene's instances.
    const auto drawBox = [&] {
        session->draw(w, h);
        return std::pair{session->scene->instanceFade(box), session->scene->instanceVisible(box)};
    };
    const float untouched = session->scene->instanceFade(box);
    EXPECT_EQ(drawBox(), (std::pair{untouched, true}));  // no fades at all

    vorel::runtime::EffectNativeState& effects = session->runner.effects;
    // The order matters, since the fades stay in the map from case to case. The crate's entry
    // remains throughout, and the last case overwrites the box's faded-out entry to show that a
    // hidden object comes back.
    const struct {
        const char* key;
        vorel::runtime::ObjectFade fade;
        float expectedFade;
        bool expectedShown;
    } cases[] = {
        {"crate", {0.2f, false}, untouched, true},  // a fade of another object leaves the box alone
        {"box", {0.4f, false}, 0.4f, true},
        {"box", {0.0f, true}, 0.0f, false},
        {"box", {1.0f, false}, 1.0f, true},
    };
    for (const auto& c : cases) {
        effects.fades[c.key] = c.fade;
        EXPECT_EQ(drawBox(), (std::pair{c.expectedFade, c.expectedShown})) << c.key << ' ' << c.fade.opacity;
    }
}

}  // namespace
