// The player rig: built at the level's player start from the character levels, clips and
// tables; its clips advanced and switched with their sounds; its motion step's clips and
// landing sounds; and the session's placement of it from the command line.
#include "game/session/player.hpp"

#include "assets/archive.hpp"
#include "assets/table.hpp"
#include "game/session/level_session.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/script/character_sounds.hpp"
#include "runtime/traversal/clip_sounds.hpp"
#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace {

using namespace vorel::testsupport;
using game_player::PlayerRig;
using vorel::assets::Level;
using vorel::runtime::SoundCall;

Level startLevel(std::array<float, 3> position, float yaw) {
    Level level;
    level.objects = {levelObject("Player1Start", "props/start",
                                 {levelVec3Param("initialposition", position), levelVec3Param("initialorientation", {0, yaw, 0})})};
    return level;
}

ArchiveWriter playerArchive(const PlayerCharacterSpec& spec = {}) {
    ArchiveWriter writer;
    addPlayerCharacter(writer, spec);
    return writer;
}

ArchiveWriter without(const ArchiveWriter& from, const std::string& name) {
    ArchiveWriter out;
    for (const auto& item : from.items()) {
        if (item.name != name) out.add(item);
    }
    return out;
}

// placePlayer over a fresh scene, with what it printed.
struct Placed {
    explicit Placed(const ArchiveWriter& writer, const Level& level = startLevel({1, 2, 3}, 0)) : files(writer) {
        scene = std::make_unique<vorel::render::Scene>(files.archive(), std::vector<std::string>{});
        testing::internal::CaptureStdout();
        try {
            rig = game_player::placePlayer(files.archive(), *scene, level);
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        out = testing::internal::GetCapturedStdout();
    }
    FixtureArchive files;
    std::unique_ptr<vorel::render::Scene> scene;
    std::optional<PlayerRig> rig;
    std::string out;
};

std::array<std::uint16_t, 34> countingSounds(std::uint16_t from) {
    std::array<std::uint16_t, 34> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint16_t>(from + i);
    return ids;
}

std::vector<std::uint16_t> soundIds(const std::vector<SoundCall>& calls) {
    std::vector<std::uint16_t> ids;
    for (const SoundCall& call : calls) ids.push_back(call.sound);
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Building the rig

TEST(PlayerRigBuild, ALevelWithoutAStartLoadsNothing) {
    REQUIRE_GL();
    // Not even the character levels are looked for: the archive is empty.
    Level level;
    level.objects = {levelObject("player1start", "props/start")};  // the name's case counts
    const Placed placed(ArchiveWriter{}, level);
    EXPECT_FALSE(placed.rig.has_value());
    EXPECT_EQ(placed.scene->instances(), 0u);
    EXPECT_EQ(placed.out, "");
}

TEST(PlayerRigBuild, StandsAtTheStartWithTheNineClipsAndNoTables) {
    REQUIRE_GL();
    const Placed placed(playerArchive({7, "head_chief", {}}), startLevel({1.5f, 2, -3}, 370));
    ASSERT_TRUE(placed.rig.has_value());
    const PlayerRig& rig = *placed.rig;
    // The yaw as placed, not the wrapped heading.
    EXPECT_EQ(placed.out, "player at 1.5 2 -3, yaw 370, character 7 (head_chief)\n");
    EXPECT_EQ(rig.position(), (std::array<float, 3>{1.5f, 2, -3}));
    EXPECT_EQ(rig.start, (std::array<float, 2>{1.5f, -3}));
    // 10 degrees past a whole turn: 10 / 360 of 65536 is 1820.4.
    EXPECT_EQ(rig.locomotion.heading, 1820);
    EXPECT_EQ(rig.locomotion.targetHeading, 1820);
    std::vector<int> ids;
    for (const auto& [id, clip] : rig.clips) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 107, 281}));
    EXPECT_EQ(rig.clip, 0);
    EXPECT_EQ(rig.clipTime, 0);
    EXPECT_EQ(rig.locomotion.runClip, 2);
    // The jumps come from the rising clips; the landing pauses from "land" and "fallland".
    EXPECT_FALSE(rig.jump.offsets.empty());
    EXPECT_FALSE(rig.runJump.offsets.empty());
    EXPECT_EQ(rig.vertical.softLanding.frames, 9);  // ten frames at 30 fps: frame count - 1
    EXPECT_EQ(rig.vertical.softLanding.fps, 30);
    // Without tables: no sounds and no carry clips, and no error.
    EXPECT_EQ(rig.characterSounds.ids, (std::array<std::uint16_t, 34>{}));
    EXPECT_EQ(rig.attackSounds.hitSound, 0);
    EXPECT_EQ(rig.attackSounds.swingSound, 0);
    EXPECT_FALSE(rig.carryAnimations.has_value());
    EXPECT_TRUE(rig.clipSounds.tracked.empty());
    // Body and head, no hat.
    EXPECT_EQ(placed.scene->instances(), 2u);
    EXPECT_FALSE(rig.instance.hat.has_value());
    EXPECT_EQ(rig.joints.size(), 3u);  // posed at once
}

TEST(PlayerRigBuild, MissingCharacterDataFails) {
    REQUIRE_GL();
    const std::string fall = "models/char_pelmin/class_police/fall_pelmin.bfnanm";
    const struct {
        std::string leftOut, error;
    } cases[] = {
        {"levels/chars/char_police.blvl", "not in archive: levels/chars/char_police.blvl"},
        {"levels/chars/char_player.blvl", "not in archive: levels/chars/char_player.blvl"},
        {fall, "not in archive: " + fall},
        {"models/char_police/char_police.bfnskl", "not in archive: models/char_police/char_police.bfnskl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftOut);
        EXPECT_EQ(errorText([&] { Placed placed(without(playerArchive(), c.leftOut)); }), c.error);
    }
}

TEST(PlayerRigBuild, SoundsComeFromTheTablesWhenAllAreThere) {
    REQUIRE_GL();
    const std::vector<SoundEffectRow> effects = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 8}};
    const struct {
        const char* what;
        PlayerTablesSpec tables;
        std::array<std::uint16_t, 34> sounds;
        std::uint16_t hit, swing;
    } cases[] = {
        {"category 1 of two rows", {2, 1, 1, 71, 72, effects, {countingSounds(100), countingSounds(200)}, true},
         countingSounds(200), 71, 72},
        {"category past the rows", {2, 2, 1, 71, 72, effects, {countingSounds(100), countingSounds(200)}, true}, {}, 71, 72},
        {"no weapon table", {2, 0, 1, 71, 72, effects, {countingSounds(100)}, false}, countingSounds(100), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer = playerArchive();
        addPlayerTables(writer, c.tables);
        const Placed placed(writer);
        EXPECT_EQ(placed.rig->characterSounds.ids, c.sounds);
        EXPECT_EQ(placed.rig->attackSounds.hitSound, c.hit);
        EXPECT_EQ(placed.rig->attackSounds.swingSound, c.swing);
        // Bit 0 of each effect's column 3, in effect order.
        EXPECT_EQ(placed.rig->clipSounds.tracked, (std::vector<bool>{true, false, true, false}));
    }
    // Without the character table the sound table alone gives nothing.
    ArchiveWriter soundOnly = playerArchive();
    addPlayerTables(soundOnly, {2, 0, 1, 71, 72, effects, {countingSounds(100)}, true});
    const Placed placed(without(soundOnly, "tables/tablescharacters.bxls"));
    EXPECT_EQ(placed.rig->characterSounds.ids, (std::array<std::uint16_t, 34>{}));
    EXPECT_EQ(placed.rig->attackSounds.hitSound, 0);
    EXPECT_TRUE(placed.rig->clipSounds.tracked.empty());
}

TEST(PlayerRigBuild, CarryListsFillGapsThenTheOverridesReplace) {
    REQUIRE_GL();
    ArchiveWriter writer = playerArchive();
    // Carry row: walk (1) carried as 21 in mode 1 and as run (2) in mode 2, so the carry list
    // names a clip the base table already holds.
    writer.add("tables/tablesanimations.bxls",
               characterAnimationTable({{2, "run"}, {10, "carry_idle"}, {21, "push"}, {39, "grab"}, {40, "absent"}},
                                       {{1, 21, 2}}));
    const std::string generic = "models/char_pelmin/class_generic/";
    const std::string police = "models/char_pelmin/class_police/";
    writer.add(generic + "run_pelmin.bfnanm", playerClipFile({3, 1, {}}));
    writer.add(generic + "carry_idle_pelmin.bfnanm", playerClipFile({4, 1, {}}));
    writer.add(generic + "push_pelmin.bfnanm", playerClipFile({5, 1, {}}));
    writer.add(police + "push_pelmin.bfnanm", playerClipFile({6, 1, {}}));
    writer.add(generic + "grab_pelmin.bfnanm", playerClipFile({7, 1, {}}));
    const Placed placed(writer);
    const PlayerRig& rig = *placed.rig;
    ASSERT_TRUE(rig.carryAnimations.has_value());
    EXPECT_EQ(rig.clips.at(2).frames, 10u);  // the base run is kept: list 1 only fills gaps
    EXPECT_EQ(rig.clips.at(10).frames, 4u);  // a fill clip
    EXPECT_EQ(rig.clips.at(21).frames, 6u);  // the police override replaces the generic one
    EXPECT_EQ(rig.clips.at(39).frames, 7u);
    EXPECT_EQ(rig.clips.count(40), 0u);      // named, but no file
    EXPECT_EQ(rig.clips.size(), 9u + 3u);
}

// ---------------------------------------------------------------------------------------------
// Headings and the root matrix

TEST(PlayerRigMath, HeadingFromDegreesRoundsAndWraps) {
    const struct {
        float degrees;
        std::uint16_t heading;
    } cases[] = {
        {0, 0},         {90, 16384},    {-90, 49152},  {360, 0},     {370, 1820},  {180, 32768},
        {-0.1f, 65518},  // -18.2 units round to -18
        {0.0027f, 0},    // half a unit rounds down
        {1e30f, 0},      // whole turns only
        {-1e30f, 0},     {std::nanf(""), 0},           {INFINITY, 0},
        // 2^32 + 16384 units: a quarter turn past more turns than an int holds.
        {23593050.0f, 16384},
        {-23593050.0f, 49152},
    };
    for (const auto& c : cases) EXPECT_EQ(game_player::headingFromDegrees(c.degrees), c.heading) << c.degrees;
}

TEST(PlayerRigMath, TheRootMatrixTurnsAboutYThenMoves) {
    PlayerRig rig;
    rig.locomotion.position = {4, -6};
    rig.vertical.y = 1.25f;
    for (std::uint16_t heading : {std::uint16_t{0}, std::uint16_t{8192}, std::uint16_t{16384}, std::uint16_t{60000}}) {
        rig.locomotion.heading = heading;
        // A heading is a 65536th of a turn; 60000 is the signed -5536.
        const double turns = static_cast<std::int16_t>(heading) / 65536.0;
        const double c = std::cos(turns * 2 * std::numbers::pi);
        const double s = std::sin(turns * 2 * std::numbers::pi);
        const double expected[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 4, 1.25, -6, 1};
        const std::array<float, 16> m = rig.matrix();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 2e-6) << "heading " << heading << " index " << i;
        // Heading 16384 points along +X: the matrix carries +Z there.
        if (heading == 16384) {
            EXPECT_NEAR(m[8], 1, 1e-6);
            EXPECT_NEAR(m[10], 0, 1e-6);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Clips chosen around the rig

TEST(PlayerRigClips, CarriedRoleFallsThroughToWhatIsLoaded) {
    PlayerRig rig;
    for (int id : {10, 20, 30}) rig.clips[id] = {};
    EXPECT_EQ(rig.carriedRole(10, 1, 0), 10);  // no carry table: the base
    rig.carryAnimations.emplace(vorel::assets::parseTable(characterAnimationTable({}, {{10, 20, 99}})));
    const struct {
        int base, mode, override, expected;
    } cases[] = {
        {10, 1, 30, 30},  // a loaded override wins
        {10, 1, 77, 20},  // an override that is not loaded falls to the carry variant
        {10, 2, 0, 10},   // a carry variant that is not loaded gives the base
        {10, 0, 0, 10},   // not carrying
        {20, 1, 0, 20},   // no carry row for the clip
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rig.carriedRole(c.base, c.mode, c.override), c.expected)
            << c.base << " mode " << c.mode << " override " << c.override;
    }
}

TEST(PlayerRigClips, AiMovesCopyPositionAndHeadingAndWalkOrRun) {
    PlayerRig rig;
    rig.locomotion.position = {1, 2};
    rig.vertical.y = 3;
    rig.locomotion.heading = 5;
    vorel::runtime::AiCharacter ai;
    game_player::applyAiPosition(rig, ai);  // nothing set: nothing moves
    EXPECT_EQ(rig.position(), (std::array<float, 3>{1, 3, 2}));
    EXPECT_EQ(rig.locomotion.heading, 5);
    ai.position = std::array<float, 3>{7, 8, 9};
    ai.heading = 40000;
    game_player::applyAiPosition(rig, ai);
    EXPECT_EQ(rig.position(), (std::array<float, 3>{7, 3, 9}));  // the height stays
    EXPECT_EQ(rig.locomotion.heading, 40000);
    EXPECT_EQ(rig.locomotion.targetHeading, static_cast<std::int16_t>(40000));

    EXPECT_EQ(game_player::aiMoveAnimation(ai), (std::pair<int, float>{1, 1.0f}));
    ai.order.emplace();
    EXPECT_EQ(game_player::aiMoveAnimation(ai), (std::pair<int, float>{1, 1.0f}));
    ai.order->run = true;
    EXPECT_EQ(game_player::aiMoveAnimation(ai), (std::pair<int, float>{2, 1.0f}));
}

// ---------------------------------------------------------------------------------------------
// Animating

vorel::assets::AnimTrack footstepTrack(const std::vector<std::pair<float, float>>& keys) {
    return stepTrack(vorel::runtime::kFootstepTrack, keys);
}

// Walk 20 frames, run 10, sprint 40, all at 30 fps; run's footstep track is high from its
// start, walk's rises at half way; idle has none.
PlayerCharacterSpec strideSpec() {
    PlayerCharacterSpec spec;
    spec.clips["walk"] = {20, 1, {footstepTrack({{0, 0}, {0.5f, 1}})}};
    spec.clips["run"] = {10, 1, {footstepTrack({{0, 1}})}};
    spec.clips["sprint"] = {40, 1, {}};
    return spec;
}

TEST(PlayerRigAnimate, ClipChangesKeepTheStridePhaseInWholeFrames) {
    REQUIRE_GL();
    Placed placed(playerArchive(strideSpec()));
    PlayerRig& rig = *placed.rig;
    vorel::render::Scene& scene = *placed.scene;
    const float frame = 1.0f / 30;
    const struct {
        const char* what;
        int from;
        double at;
        int to;
        float dt, speed;
        double expected;
    } cases[] = {
        // 13 of 20 is 0.65 of the stride: 6.5 run frames, cut to 6, then half a frame on.
        {"walk to run", 1, 13, 2, frame / 2, 1, 6.5},
        {"run to sprint", 2, 7.5, 281, 0, 1, 30},
        {"idle to walk starts at 0", 0, 5, 1, frame, 2, 2},
        {"walk to idle starts at 0", 1, 13, 0, frame, 1, 1},
        {"wraps at the frame count", 1, 19, 1, 3 * frame, 1, 2},
        {"exactly the frame count wraps to 0", 1, 15, 1, 5 * frame, 1, 0},
        {"a backward step stays inside the clip", 1, 1, 1, 3 * frame, -1, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.clip = c.from;
        rig.clipTime = c.at;
        rig.animate(scene, c.dt, c.to, c.speed);
        EXPECT_EQ(rig.clip, c.to);
        EXPECT_NEAR(rig.clipTime, c.expected, 1e-5);
        EXPECT_GE(rig.clipTime, 0);
        EXPECT_LT(rig.clipTime, rig.clips.at(c.to).frames);
    }
    EXPECT_THROW(rig.animate(scene, frame, 999, 1), std::out_of_range);
    rig.clip = 998;
    EXPECT_THROW(rig.pose(scene), std::out_of_range);
}

TEST(PlayerRigAnimate, NothingToAdvanceLeavesTheClipTime) {
    REQUIRE_GL();
    Placed placed(playerArchive(strideSpec()));
    PlayerRig& rig = *placed.rig;
    vorel::render::Scene& scene = *placed.scene;
    constexpr int kEmpty = 77;
    vorel::assets::Animation empty;
    empty.frames = 0;
    empty.rateIndex = 1;
    rig.clips[kEmpty] = empty;
    const float frame = 1.0f / 30;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        int clip;
        double at;
        float dt, speed;
        double expected;
    } cases[] = {
        {"a clip without frames stays at 0", kEmpty, 0, frame, 1, 0},
        {"a clip without frames goes back to 0", kEmpty, 3, 2 * frame, 1, 0},
        {"a step that is not a number", 1, 7, nan, 1, 7},
        {"an infinite step", 1, 7, inf, 1, 7},
        {"a step backwards without end", 1, 7, -inf, 1, 7},
        {"an infinite speed", 1, 7, frame, inf, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.clip = c.clip;
        rig.clipTime = c.at;
        rig.animate(scene, c.dt, c.clip, c.speed);
        EXPECT_EQ(rig.clip, c.clip);
        EXPECT_EQ(rig.clipTime, c.expected);
    }
}

TEST(PlayerRigAnimate, AnotherClipPosedForOneUpdateLeavesThePlayedClipAlone) {
    REQUIRE_GL();
    Placed placed(playerArchive(strideSpec()));
    PlayerRig& rig = *placed.rig;
    vorel::render::Scene& scene = *placed.scene;
    rig.animate(scene, 0.1f, 1, 1);  // walk, 3 frames in
    rig.poseClip(scene, rig.clips.at(281), 12);
    EXPECT_EQ(rig.clip, 1);
    EXPECT_NEAR(rig.clipTime, 3, 1e-5);
    rig.animate(scene, 0.1f, 1, 1);  // walk goes on from where it was
    EXPECT_NEAR(rig.clipTime, 6, 1e-5);

    rig.setVisible(scene, false);
    EXPECT_FALSE(scene.instanceVisible(rig.instance.body));
    EXPECT_FALSE(scene.instanceVisible(rig.instance.head));
    rig.setVisible(scene, true);
    EXPECT_TRUE(scene.instanceVisible(rig.instance.body));
    EXPECT_TRUE(scene.instanceVisible(rig.instance.head));
}

TEST(PlayerRigAnimate, JointsAreCarriedByTheRootMatrix) {
    REQUIRE_GL();
    Placed placed(playerArchive(), startLevel({2, 1, 5}, 90));
    PlayerRig& rig = *placed.rig;
    // An idle whose root joint stands 1.5 along its own X (150 quanta of 0.01).
    vorel::assets::Animation shifted;
    PackedBlockSpec root;
    root.channels[9].quanta = {150};
    shifted.frames = 1;
    shifted.rateIndex = 1;
    shifted.hasJointTable = true;
    shifted.jointFlags = jointFlagsWord(1, 1, 0, false, false);
    shifted.jointBlocks = {packedBlock(root, 1)};
    rig.clips[0] = shifted;
    rig.pose(*placed.scene);
    // Facing +X (90 degrees), the character's own X points along -Z.
    const std::array<float, 16> world = rig.jointWorld("ROOT");
    EXPECT_NEAR(world[12], 2, 1e-5);
    EXPECT_NEAR(world[13], 1, 1e-5);
    EXPECT_NEAR(world[14], 5 - 1.5, 1e-5);
    // No such joint: the root matrix itself.
    EXPECT_EQ(rig.jointWorld("tail"), rig.matrix());
}

TEST(PlayerRigAnimate, FootstepsAndClipSoundsWaitForTheUpdateAfterAChange) {
    REQUIRE_GL();
    PlayerCharacterSpec spec = strideSpec();
    // Sprint: a sound channel that rises at 0.5 of the clip and always plays sound 40.
    Bytes payload;
    putU32(payload, 40);
    putU32(payload, 0);
    putU32(payload, 0);
    putF32(payload, 1.0f);
    putU8(payload, 0);
    payload.resize(17, 0);
    vorel::assets::Animation sprint = clipWithSubAnimations(
        40, 1, {{vorel::runtime::kPulseChannel, {stepTrack(vorel::runtime::kPulseValueTrack, {{0, 0}, {0.5f, 1}})}, payload, {}}});
    Placed placed(playerArchive(spec));
    PlayerRig& rig = *placed.rig;
    rig.clips[281] = sprint;
    rig.characterSounds.ids = countingSounds(500);
    vorel::render::Scene& scene = *placed.scene;
    const float frame = 1.0f / 30;

    // Idle to run: run's footsteps are high from its first frame, yet the change is silent.
    rig.animate(scene, frame, 2, 1);
    EXPECT_TRUE(rig.soundCalls.empty());
    rig.animate(scene, frame, 2, 1);  // still high: no new step
    EXPECT_TRUE(rig.soundCalls.empty());

    // Run to walk at 0.2 of the stride: 4 of walk's 20 frames, below its rise.
    rig.animate(scene, 0, 1, 1);
    EXPECT_TRUE(rig.soundCalls.empty());
    rig.locomotion.position = {3, 4};
    rig.vertical.y = 5;
    rig.animate(scene, 7 * frame, 1, 1);  // frame 11 of 20: past the rise
    ASSERT_EQ(rig.soundCalls.size(), 1u);
    EXPECT_EQ(rig.soundCalls[0].sound, 505);  // entry 5 at the rig's position
    EXPECT_EQ(rig.soundCalls[0].position, (std::array<float, 3>{3, 5, 4}));
    EXPECT_EQ(rig.soundCalls[0].handle, 0);
    EXPECT_FALSE(rig.soundCalls[0].skipIfPlaying);

    // Walk to sprint: 11 of 20 keeps 22 of 40, past the channel's rise, and stays silent;
    // the rise only sounds when it happens within the clip.
    rig.soundCalls.clear();
    rig.animate(scene, 0, 281, 1);
    EXPECT_TRUE(rig.soundCalls.empty());
    EXPECT_TRUE(rig.soundStops.empty());
    rig.animate(scene, 17 * frame, 281, 1);  // wraps to frame 39: nothing rises
    rig.animate(scene, 20 * frame, 281, 1);  // frame 19, then on past 20
    EXPECT_TRUE(rig.soundCalls.empty());
    rig.animate(scene, 2 * frame, 281, 1);  // frame 21: the rise
    EXPECT_EQ(soundIds(rig.soundCalls), (std::vector<std::uint16_t>{40}));
}

// ---------------------------------------------------------------------------------------------
// The motion step

constexpr float kDt = 1.0f / 30;

struct MotionRig {
    MotionRig() {
        const vorel::assets::Animation rise =
            rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1);
        rig.jump = vorel::runtime::makeJumpProfile(rise, 2.1f);
        rig.runJump = vorel::runtime::makeJumpProfile(rise, 2.1f);
        rig.vertical.softLanding = {9, 30};
        rig.vertical.hardLanding = {20, 30};
        rig.characterSounds.ids = countingSounds(500);
    }
    std::pair<int, float> step(bool stick, bool jump = false) {
        vorel::runtime::StickIntent intent;
        if (stick) {
            intent.moveFlags = 1;
            intent.active = 1;
        }
        return game_player::updatePlayer(rig, world, intent, jump, kDt);
    }
    PlayerRig rig;
    vorel::runtime::CollisionWorld world =
        levelCollisionWorld(quad({-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}));
};

TEST(PlayerRigMotion, LandingsQueueTheirSoundsAndShowTheirClips) {
    const struct {
        const char* what;
        float fallen;
        std::vector<std::uint16_t> sounds;
        int clip;
    } cases[] = {
        {"heavy", 12, {285, 508}, 107},
        {"exactly 1", 1, {505}, 5},
        {"1.5", 1.5f, {507, 505}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MotionRig m;
        m.rig.vertical.mode = vorel::runtime::kFallMode;
        m.rig.vertical.fallDistance = c.fallen;
        m.rig.vertical.y = 0.005f;
        const auto [clip, rate] = m.step(false);
        EXPECT_EQ(soundIds(m.rig.soundCalls), c.sounds);
        EXPECT_EQ(clip, c.clip);
        EXPECT_EQ(rate, 1.0f);
        for (const SoundCall& call : m.rig.soundCalls) EXPECT_EQ(call.position, m.rig.position());
        // Every step of the pause that follows, the one that ends it included, shows the
        // landing clip and queues nothing more.
        ASSERT_EQ(m.rig.vertical.mode, vorel::runtime::kLandingMode);
        m.rig.soundCalls.clear();
        int steps = 0;
        while (m.rig.vertical.mode == vorel::runtime::kLandingMode && steps++ < 100) EXPECT_EQ(m.step(false).first, c.clip);
        EXPECT_EQ(m.rig.vertical.mode, vorel::runtime::kGroundMode);
        EXPECT_TRUE(m.rig.soundCalls.empty());
    }
}

TEST(PlayerRigMotion, JumpsPickTheirClipAndTheRunningFlagOutlastsTheLanding) {
    MotionRig m;
    m.rig.vertical.mode = vorel::runtime::kFallMode;  // off the ground: falling shows clip 6
    m.rig.vertical.y = 0.5f;
    EXPECT_EQ(m.step(false).first, 6);
    while (m.rig.vertical.mode != vorel::runtime::kGroundMode) m.step(false);
    m.rig.soundCalls.clear();

    for (int i = 0; i < 40; ++i) m.step(true);  // run up to a sprint
    auto [clip, rate] = m.step(true);
    EXPECT_EQ(clip, 281);
    EXPECT_EQ(rate, 1.0f);  // the sprint plays at rate 1
    EXPECT_TRUE(m.rig.soundCalls.empty());

    EXPECT_EQ(m.step(true, true).first, 4);  // a running jump
    EXPECT_TRUE(m.rig.runJumpUsed);
    EXPECT_EQ(soundIds(m.rig.soundCalls), (std::vector<std::uint16_t>{506}));
    int guard = 0;
    while (m.rig.vertical.mode == vorel::runtime::kJumpMode && guard++ < 100) {
        const int inAir = m.step(true).first;
        if (m.rig.vertical.mode == vorel::runtime::kJumpMode) {
            EXPECT_EQ(inAir, 4);
        }
    }
    EXPECT_NE(m.rig.vertical.mode, vorel::runtime::kJumpMode);
    EXPECT_TRUE(m.rig.runJumpUsed);  // kept after the landing
    for (int i = 0; i < 60; ++i) m.step(false);  // stop, and let any pause end
    EXPECT_TRUE(m.rig.runJumpUsed);
    ASSERT_EQ(m.rig.vertical.mode, vorel::runtime::kGroundMode);
    EXPECT_EQ(m.step(false, true).first, 3);  // a standing jump
    EXPECT_FALSE(m.rig.runJumpUsed);
}

// ---------------------------------------------------------------------------------------------
// The session's player

struct SessionRun {
    explicit SessionRun(const std::function<void(game_options::Options&)>& set) : files(gameRunFixture().writer()),
                                                                                 inputs(files.archive()) {
        inputs.options.levelPath = kGameRunPlayerLevel;
        set(inputs.options);
        session = quietSession(inputs, &out);
    }
    FixtureArchive files;
    SessionInputs inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string out;
};

TEST(PlayerSession, ThePlayerStandsWhereTheLevelAndTheCommandLineSay) {
    REQUIRE_GL();
    const SessionRun plain([](game_options::Options&) {});
    ASSERT_TRUE(plain.session->player.has_value());
    EXPECT_NE(plain.out.find("player at 0 0 0, yaw 0, character 2 (head_police)\n"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.session->debugValues().hasPlayer, true);

    const SessionRun moved([](game_options::Options& o) {
        o.start = std::array<float, 3>{4, 5, 6};
        o.facing = -90;
        o.script = "0 0 5";
    });
    const PlayerRig& rig = *moved.session->player;
    EXPECT_EQ(rig.position(), (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(rig.start, (std::array<float, 2>{4, 6}));
    EXPECT_EQ(rig.locomotion.heading, 49152);
    EXPECT_EQ(rig.locomotion.targetHeading, static_cast<std::int16_t>(49152));
    EXPECT_TRUE(moved.session->scripted());
    EXPECT_EQ(moved.session->scriptLength(), 5u);
    const vorel::runtime::DebugGameValues debug = moved.session->debugValues();
    EXPECT_EQ(debug.position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_NEAR(debug.heading, -90, 1e-3);

    // The report measures from the start the command line gave: a 3-4-5 move.
    moved.session->player->locomotion.position = {7, 10};
    moved.session->player->locomotion.runTimer = 0.5f;
    testing::internal::CaptureStdout();
    moved.session->reportScripted();
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(report.substr(0, report.find('\n')),
              "scripted: 0 updates, player moved 5 units, facing -16384, run timer 0.5, height 5");
    EXPECT_NE(report.find("player ended at 7 5 10\n"), std::string::npos) << report;
}

TEST(PlayerSession, ALevelWithoutAStartHasNoPlayerAndCannotBeScripted) {
    REQUIRE_GL();
    const SessionRun none([](game_options::Options& o) { o.levelPath = kGameRunLevel; });
    EXPECT_FALSE(none.session->player.has_value());
    EXPECT_FALSE(none.session->debugValues().hasPlayer);
    EXPECT_EQ(errorText([] {
                  SessionRun scripted([](game_options::Options& o) {
                      o.levelPath = kGameRunLevel;
                      o.script = "0 0 5";
                  });
              }),
              "--script needs a level with a player start");
}

}  // namespace
