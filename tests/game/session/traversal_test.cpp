// The traversal links of the player move chain: each fixture engages only when the level has
// it and the rig holds its clips, logs its entries and outcomes, and hands the update on
// otherwise; an engaged acrobat swing or vault keeps the later links from running; a jump off
// a pole or ladder is a standing jump; a zipline ride ends where the rule driven by hand ends.
#include "game/session/level_session.hpp"
#include "game/session/traversal.hpp"

#include "runtime/player/vertical_motion.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/traversal_kit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace rt = vorel::runtime;

constexpr rt::PadState kIdle{};
constexpr rt::PadState kPressA{rt::kButtonA};
constexpr rt::PadState kPressB{rt::kButtonB};
constexpr std::uint16_t kFacingMinusZ = 32768;

// A jump that rises 2.1 and comes back down over one second, long enough for the grab ticks.
rt::JumpProfile longJump() {
    std::vector<std::array<double, 3>> arc;
    for (int f = 0; f < 30; ++f) {
        const double t = f / 29.0;
        arc.push_back({0, 4 * t * (1 - t), 0});
    }
    return rt::makeJumpProfile(rootMotionAnimation(arc, 1), 2.1f);
}

// A session of the game-run level with the fixtures of `kit` loaded into it and the player at
// `at` facing `heading`, holding the plain clips plus `clips`.
struct Traversal {
    PlayerSession session;
    game_player::PlayerRig* rig = nullptr;
    std::vector<std::string> lines;  // of every update stepped so far

    Traversal(const TraversalLevel& kit, std::array<float, 3> at, std::uint16_t heading,
              std::initializer_list<int> clips) {
        rig = &session.addPlayer(at);
        addTraversalClips(rig->clips, clips);
        rig->locomotion.heading = heading;
        rig->locomotion.targetHeading = static_cast<std::int16_t>(heading);
        rig->jump = longJump();
        const vorel::assets::Level level = kit.written();
        const vorel::assets::ClassLookup lookup = kit.classes.lookup();
        session->ziplineAnchors = rt::loadZiplineAnchors(level, lookup);
        session->grabBricks = rt::loadGrabBricks(level, lookup);
        session->climbBars = rt::loadClimbBars(level, lookup);
        session->poles = rt::loadPoles(level, lookup);
        session->ladders = rt::loadLadders(level, lookup);
        session->fenceVaults = rt::loadFenceVaults(level, lookup);
    }

    std::string step(const rt::PadState& pad = kIdle) {
        const std::string out = session.step(pad);
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return out;
    }
    // Steps idle until a line starting with `prefix` appears (at most `limit` updates).
    bool stepUntil(const std::string& prefix, int limit) {
        for (int k = 0; k < limit; ++k) {
            if (step().find(prefix) != std::string::npos) return true;
        }
        return false;
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    std::size_t lineIndex(const std::string& prefix) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) return i;
        }
        return lines.size();
    }
};

struct Entry {
    const char* what;
    std::function<void(TraversalLevel&)> build;
    std::array<float, 3> at;
    bool falling;
    std::vector<int> clips;
    std::vector<rt::PadState> pads;  // the updates that make the entry
    const char* line;                // the entry's line, whole
};

std::vector<Entry> entries() {
    return {
        {"zipline use",
         [](TraversalLevel& k) { addZipline(k, "zip01", {0, 0, 0}, "zip02", {0, -10, 20}); },
         {0, 0, 0.5f}, false, {21, 22, 23}, {kPressA}, "zipline: use zip01 at update 0"},
        {"pole use", [](TraversalLevel& k) { addPole(k, "pole01", {0, 0, 0}); }, {0, 0, 1}, false,
         {219, 220, 221, 222}, {kPressA}, "pole: use pole01 at update 0"},
        {"ladder use", [](TraversalLevel& k) { addLadder(k, "ladder01", {0, 0, 0}); }, {0, 0, 1}, false,
         {10, 11, 12, 13}, {kPressA}, "ladder: use ladder01 at update 0"},
        {"ladder walk-in", [](TraversalLevel& k) { addLadder(k, "ladder01", {0, 0, 0}); }, {0, 0, 0.6f}, false,
         {10, 11, 12, 13}, {kIdle}, "ladder: walk-in ladder01 at update 0"},
        {"fence vault", [](TraversalLevel& k) { addFenceVault(k, "fence01", {0, 0, 0}); }, {0, 0, 1}, false,
         {286, 287}, {kPressB}, "fence vault: fence01 takes the B press at update 0"},
        {"climb bar from the fall", [](TraversalLevel& k) { addClimbBar(k, "bar01", {0, 3, 0}); }, {0, 5, 0}, true,
         {39, 40, 41}, std::vector<rt::PadState>(12, kIdle), "climb bar: grab bar01 from the fall at update "},
        {"grab brick out of a jump", [](TraversalLevel& k) { addGrabBrick(k, "wall01", {0, 3.3f, 0}); },
         {0, 0, 0.8f}, false, {90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101},
         [] {
             std::vector<rt::PadState> pads{kPressB};
             pads.resize(20, kIdle);
             return pads;
         }(),
         "brick grab: state 141 wall01 at update "},
    };
}

// Each fixture engages with every clip it needs; without the first of them the update goes on
// to plain motion, no line is written and nothing throws.
TEST(SessionTraversal, EachFixtureEngagesOnlyWithAllItsClips) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    for (const Entry& e : entries()) {
        for (const bool complete : {true, false}) {
            TraversalLevel kit;
            e.build(kit);
            std::vector<int> clips = e.clips;
            if (!complete) clips.erase(clips.begin());
            Traversal t(kit, e.at, kFacingMinusZ, {});
            for (int id : clips) t.rig->clips[id] = clipWithSubAnimations(30, 1, {});
            if (e.falling) t.rig->vertical.mode = rt::kFallMode;
            for (const rt::PadState& pad : e.pads) ASSERT_NO_THROW(t.step(pad)) << e.what;
            const std::string want = e.line;
            const std::string word = want.substr(0, want.find(':') + 1);
            if (complete) {
                EXPECT_TRUE(t.logged(want)) << e.what;
            } else {
                EXPECT_FALSE(t.logged(word)) << e.what;
            }
        }
    }
}

// Off a pole and off a ladder B starts a standing jump: kind 1 with the rig's standing profile
// from time 0 at the current height, the running flag cleared, clip 3.
TEST(SessionTraversal, JumpingOffAPoleOrALadderIsAStandingJump) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* word;
        std::function<void(TraversalLevel&)> build;
        std::initializer_list<int> clips;
    };
    const Case cases[] = {
        {"pole: ", [](TraversalLevel& k) { addPole(k, "pole01", {0, 0, 0}); }, kPoleClips},
        {"ladder: ", [](TraversalLevel& k) { addLadder(k, "ladder01", {0, 0, 0}); }, kLadderClips},
    };
    for (const Case& c : cases) {
        TraversalLevel kit;
        c.build(kit);
        Traversal t(kit, {0, 0, 1}, kFacingMinusZ, c.clips);
        t.step(kPressA);
        for (int k = 0; k < 8; ++k) t.step();  // the mount ends
        t.rig->runJumpUsed = true;
        const std::string out = t.step(kPressB);
        EXPECT_NE(out.find(std::string(c.word) + "jump at update 9"), std::string::npos) << c.word << out;
        EXPECT_EQ(t.rig->clip, 3) << c.word;
        EXPECT_EQ(t.rig->vertical.mode, rt::kJumpMode) << c.word;
        EXPECT_EQ(t.rig->vertical.jump, &t.rig->jump) << c.word;
        EXPECT_FLOAT_EQ(t.rig->vertical.jumpBaseY, t.rig->vertical.y) << c.word;
        EXPECT_FALSE(t.rig->runJumpUsed) << c.word;
        // The next update's plain motion carries the jump on.
        t.step();
        EXPECT_EQ(t.rig->vertical.mode, rt::kJumpMode) << c.word;
        EXPECT_GT(t.rig->vertical.y, t.rig->vertical.jumpBaseY) << c.word;
    }
}

// A ladder is not walked into while carrying or while on a pole; A at it mounts it all the same
// while carrying; A in the air tries no use entry.
TEST(SessionTraversal, LadderEntriesAndTheirConditions) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    const auto carrying = [](game_level::LevelSession& s) {
        s.carry.objects.resize(1);
        s.carry.objects[0].small = true;
        s.carry.objects[0].carried = true;
        s.carry.carried = 0;
    };
    struct Case {
        const char* what;
        std::array<float, 3> at;
        std::function<void(game_level::LevelSession&, game_player::PlayerRig&)> set;
        rt::PadState pad;
        bool mounts;
    };
    const Case cases[] = {
        {"walking in", {0, 0, 0.6f}, [](auto&, auto&) {}, kIdle, true},
        {"walking in while carrying", {0, 0, 0.6f}, [&](auto& s, auto&) { carrying(s); }, kIdle, false},
        {"A while carrying", {0, 0, 1}, [&](auto& s, auto&) { carrying(s); }, kPressA, true},
        {"walking in while on a pole", {0, 0, 0.6f}, [](auto& s, auto&) { s.poleClimber.state = 2; }, kIdle, false},
        {"A in the air", {0, 3, 1}, [](auto&, auto& rig) { rig.vertical.mode = rt::kFallMode; }, kPressA, false},
    };
    for (const Case& c : cases) {
        TraversalLevel kit;
        addLadder(kit, "ladder01", {0, 0, 0});
        Traversal t(kit, c.at, kFacingMinusZ, kLadderClips);
        c.set(*t.session, *t.rig);
        t.step(c.pad);
        EXPECT_EQ(t.logged("ladder: "), c.mounts) << c.what;
        EXPECT_EQ(t.session->ladderClimber.state != 0, c.mounts) << c.what;
    }
}

// Up a ladder to its top: walking in mounts it, the stick held forward climbs, the top starts
// the clamber (clip 13, its root motion rising 1) and its end gets the player off, idle, on the
// ground, higher than the ladder's foot.
TEST(SessionTraversal, ALadderClimbedToTheTopIsClamberedOff) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    TraversalLevel kit;
    addLadder(kit, "ladder01", {0, 0, 0});
    Traversal t(kit, {0, 0, 0.6f}, kFacingMinusZ, {});
    addTraversalClips(t.rig->clips, kLadderClips, {13}, 1.0f);
    ASSERT_EQ(t.step(), "ladder: walk-in ladder01 at update 0\n");
    const rt::PadState forward{0, 0, 100};
    int guard = 0;
    while (!t.logged("ladder: clamber at update ") && ++guard < 400) t.step(forward);
    ASSERT_TRUE(t.logged("ladder: clamber at update ")) << t.session->ladderClimber.state;
    EXPECT_EQ(t.rig->clip, 13);
    EXPECT_EQ(t.session->ladderClimber.state, 6);
    const float clamberStart = t.rig->vertical.y;
    EXPECT_GT(clamberStart, 4.0f);
    ASSERT_TRUE(t.stepUntil("ladder: clambered off at update ", 60));
    // Each line once, in order, the clamber starting and ending in different updates.
    const std::size_t clamber = t.lineIndex("ladder: clamber at update ");
    const std::size_t off = t.lineIndex("ladder: clambered off at update ");
    EXPECT_LT(t.lineIndex("ladder: walk-in "), clamber);
    EXPECT_LT(clamber, off);
    const auto updateOf = [&t](std::size_t line) { return std::stoi(t.lines[line].substr(t.lines[line].rfind(' ') + 1)); };
    EXPECT_GE(updateOf(off) - updateOf(clamber), 29);  // the 30-frame clamber clip at 30 fps
    EXPECT_EQ(t.rig->clip, 0);
    EXPECT_EQ(t.session->ladderClimber.state, 0);
    EXPECT_EQ(t.rig->vertical.mode, rt::kGroundMode);
    EXPECT_GT(t.rig->vertical.y, clamberStart);
}

// While an acrobat swing or a fence vault runs, the later links do not: A at a pole mounts
// nothing.
TEST(SessionTraversal, AnEngagedSwingOrVaultKeepsTheLaterLinksOut) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        std::function<void(game_level::LevelSession&)> engage;
        const char* line;
    };
    const Case cases[] = {
        {"nothing engaged", [](game_level::LevelSession&) {}, "pole: use pole01"},
        {"acrobat swing", [](game_level::LevelSession& s) { s.acrobatRider.state = 93; }, nullptr},
        {"fence vault", [](game_level::LevelSession& s) { s.fenceVaulter.state = 20; }, nullptr},
    };
    for (const Case& c : cases) {
        TraversalLevel kit;
        addPole(kit, "pole01", {0, 0, 0});
        addClimbBar(kit, "acro01", {0, 3, 0}, true);
        addFenceVault(kit, "fence01", {5, 0, 5});
        Traversal t(kit, {0, 0, 1}, kFacingMinusZ, kPoleClips);
        addTraversalClips(t.rig->clips, kBarClips);
        addTraversalClips(t.rig->clips, kAcrobatClips);
        addTraversalClips(t.rig->clips, kVaultClips);
        c.engage(*t.session);
        t.step(kPressA);
        const bool nothing = std::string(c.what) == "nothing engaged";
        EXPECT_EQ(t.logged("pole: "), nothing) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(t.logged(c.line)) << c.what;
        }
        // The swing ran: its clip timings were taken from the rig.
        EXPECT_EQ(t.session->acrobatClips.has_value(), std::string(c.what) == "acrobat swing") << c.what;
    }
}

// Letting go of the swing marks the pole being left as the bar just left, so the climb bars do
// not grab it again at once. After a jump toward no pole the rider's pole is already -1 while
// its target is still the pole the jump started from.
TEST(SessionTraversal, LettingGoOfTheSwingKeepsThePoleLeftFromBeingGrabbedAgain) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    TraversalLevel kit;
    addClimbBar(kit, "acro01", {0, 3, 0}, true);
    addClimbBar(kit, "acro02", {0, 3, 6}, true);
    Traversal t(kit, {0, 3, 0}, kFacingMinusZ, kAcrobatClips);
    addTraversalClips(t.rig->clips, kBarClips);
    t.session->acrobatRider.state = 97;
    t.session->acrobatRider.next = 5;
    t.session->acrobatRider.pole = -1;
    t.session->acrobatRider.target = 1;
    t.step();
    EXPECT_TRUE(t.logged("acrobat pole: fall at update "));
    EXPECT_EQ(t.session->acrobatRider.state, 0);
    EXPECT_EQ(t.session->climbBarRider.lastBar, 1);
}

// A zipline ride from the use entry ends, and drops the player, where the ride rule driven by
// hand with the same clips and steps ends.
TEST(SessionTraversal, AZiplineRideEndsWhereTheRuleDrivenByHandEnds) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    TraversalLevel kit;
    addZipline(kit, "zip01", {0, 0, 0}, "zip02", {0, -10, 20});
    Traversal t(kit, {0, 0, 0.5f}, 0, kZiplineClips);
    EXPECT_EQ(t.step(kPressA), "zipline: use zip01 at update 0\n");
    ASSERT_TRUE(t.stepUntil("zipline: fall at update ", 400));
    const std::array<float, 3> ended = t.rig->position();

    // The same ride by hand.
    const std::vector<rt::ZiplineAnchor> anchors = rt::loadZiplineAnchors(kit.written(), kit.classes.lookup());
    rt::ZiplineRider rider;
    rt::ZiplineInput input;
    input.dt = 1.0f / 30;
    input.startUpdates = 30;
    input.dropUpdates = 30;
    input.dropFps = 30;
    input.position = {0, 0, 0.5f};
    rt::ZiplineStep step = rt::ziplineEnter(rider, anchors, 0, input);
    int guard = 0;
    while (!step.left && ++guard < 400) {
        input.position = step.position;
        input.heading = step.heading;
        step = rt::ziplineUpdate(rider, anchors, input);
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(ended[a], step.position[a], 1e-4) << a;
    EXPECT_EQ(t.rig->clip, 6);
    EXPECT_EQ(t.rig->vertical.mode, rt::kFallMode);
}

// A grab off the bricks: the jump off logs before any line of the later links and answers the
// plain jump clip; falling past a bar grabs it from the fall and B jumps off it.
TEST(SessionTraversal, BricksAndBarsLogTheirEntriesAndLeaving) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    {
        TraversalLevel kit;
        addGrabBrick(kit, "wall01", {0, 3.3f, 0});
        addZipline(kit, "zip01", {30, 0, 0}, "zip02", {30, -10, 20});
        Traversal t(kit, {0, 0, 0.8f}, kFacingMinusZ, kBrickClips);
        addTraversalClips(t.rig->clips, kZiplineClips);
        t.step(kPressB);
        ASSERT_TRUE(t.stepUntil("brick grab: state 141 wall01 at update ", 20));
        for (int k = 0; k < 10; ++k) t.step();
        t.step(kPressB);
        ASSERT_TRUE(t.logged("brick grab: jump at update "));
        EXPECT_EQ(t.rig->clip, 3);
        EXPECT_EQ(t.session->brickClimber.state, 0);
    }
    {
        TraversalLevel kit;
        addClimbBar(kit, "bar01", {0, 3, 0});
        Traversal t(kit, {0, 5, 0}, kFacingMinusZ, kBarClips);
        t.rig->vertical.mode = rt::kFallMode;
        ASSERT_TRUE(t.stepUntil("climb bar: grab bar01 from the fall at update ", 12));
        EXPECT_EQ(t.rig->vertical.mode, rt::kGroundMode);
        EXPECT_EQ(t.rig->clip, 39);
        for (int k = 0; k < 5; ++k) t.step();
        EXPECT_NE(t.step(kPressB).find("climb bar: jump off at update "), std::string::npos);
        EXPECT_EQ(t.rig->clip, 3);
        EXPECT_EQ(t.rig->vertical.mode, rt::kJumpMode);
    }
}

// The jump that grabs the bricks empty-handed grabs nothing while the player carries something
// small (a large load allows no jump at all): the jump runs its course and the player lands
// at its foot, never on the wall.
TEST(SessionTraversal, AJumpWhileCarryingGrabsNoBrick) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    for (const bool carrying : {false, true}) {
        TraversalLevel kit;
        addGrabBrick(kit, "wall01", {0, 3.3f, 0});
        Traversal t(kit, {0, 0, 0.8f}, kFacingMinusZ, kBrickClips);
        if (carrying) {
            rt::CarryObject held;
            held.name = "key01";
            held.small = true;
            held.carried = true;
            t.session->carry.objects.push_back(held);
            t.session->carry.carried = 0;
            ASSERT_EQ(t.session->carry.carryingMode(), 1);
        }
        t.step(kPressB);
        EXPECT_EQ(t.rig->vertical.mode, rt::kJumpMode) << carrying;
        for (int k = 0; k < 40 && t.rig->vertical.mode != rt::kGroundMode && t.session->brickClimber.state == 0; ++k) {
            t.step();
        }
        EXPECT_EQ(t.logged("brick grab: "), !carrying) << carrying;
        EXPECT_EQ(t.session->brickClimber.state != 0, !carrying) << carrying;
        if (carrying) {
            EXPECT_EQ(t.rig->vertical.mode, rt::kGroundMode);
            EXPECT_EQ(t.session->carry.carryingMode(), 1);
        }
    }
}

// B at a fence: the vault takes the press and logs its first player state in the same update.
TEST(SessionTraversal, AVaultTakesTheBPress) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    TraversalLevel kit;
    addFenceVault(kit, "fence01", {0, 0, 0});
    Traversal t(kit, {0, 0, 1}, kFacingMinusZ, kVaultClips);
    EXPECT_EQ(t.step(kPressB),
              "fence vault: fence01 takes the B press at update 0\nfence vault: player state 20 at update 0\n");
    EXPECT_NE(t.session->fenceVaulter.state, 0);
    EXPECT_EQ(t.rig->vertical.mode, rt::kFallMode);
    // In the air (and so during the vault) no other vault starts.
    EXPECT_EQ(t.step(kPressB).find("takes the B press"), std::string::npos);
}

// The clip length in updates: a clip whose rate reads none counts as 15 fps (its length would
// otherwise be infinite).
TEST(SessionTraversal, ClipLengthsInUpdates) {
    struct Case {
        std::uint32_t frames, rateIndex;
        int updates;
    };
    const Case cases[] = {{30, 1, 30}, {30, 0, 60}, {30, 2, 15}, {31, 2, 16}, {30, 3, 60}, {1, 3, 2}};
    for (const Case& c : cases) {
        game_player::PlayerRig rig;
        rig.clips[5] = clipWithSubAnimations(c.frames, c.rateIndex, {});
        EXPECT_EQ(game_level::clipUpdates(rig, 5), c.updates) << c.frames << ' ' << c.rateIndex;
    }
    game_player::PlayerRig empty;
    EXPECT_THROW(game_level::clipUpdates(empty, 5), std::out_of_range);
}

}  // namespace
