// The carry helpers and hand items of the level session: the carry timings from the rig's
// clips, the heading towards a turn target, the held object's hand matrix, the carry and
// arrow reports, a real pick-up with its arrows and the held object's pose, and the hand items
// a clip shows and hides, and where the drawn items stand.
#include "game/session/carry.hpp"
#include "game/session/hand_items.hpp"
#include "game/session/level_session.hpp"

#include "runtime/interactions/carry_arrows.hpp"
#include "runtime/player/angles.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace rt = vorel::runtime;

// A clip whose carry event track steps up at `at` (a fraction of its 31 frames).
vorel::assets::Animation eventClip(float at) {
    return clipWithSubAnimations(31, 1, {{0x1, {stepTrack(0x98D31B7Eu, {{0, 0}, {at, 1}})}, {}, {}}});
}

TEST(SessionCarry, ClipTimingsComeFromTheRigsClipsThatExist) {
    const rt::CarryTiming marker{1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        std::vector<int> clips;
        bool first, second;
    };
    const Case cases[] = {
        {"all four", {556, 558, 155, 157}, true, true},
        {"no 558", {556, 155, 157}, false, true},
        {"no 155", {556, 558, 157}, true, false},
        {"none", {}, false, false},
    };
    for (const Case& c : cases) {
        game_player::PlayerRig rig;
        for (int id : c.clips) rig.clips[id] = eventClip(id % 2 == 0 ? 0.25f : 0.5f);
        rt::CarrySet set;
        set.timings = {marker, marker};
        game_carry::applyClipTimings(set, rig);
        const auto same = [](const rt::CarryTiming& a, const rt::CarryTiming& b) {
            return a.pickupAttach == b.pickupAttach && a.pickupEnd == b.pickupEnd && a.putdownRelease == b.putdownRelease &&
                   a.putdownEnd == b.putdownEnd && a.dropRelease == b.dropRelease && a.dropEnd == b.dropEnd;
        };
        if (c.first) {
            EXPECT_TRUE(same(set.timings[0], rt::carryTiming(rig.clips.at(556), rig.clips.at(558)))) << c.what;
        } else {
            EXPECT_TRUE(same(set.timings[0], marker)) << c.what;
        }
        if (c.second) {
            EXPECT_TRUE(same(set.timings[1], rt::carryTiming(rig.clips.at(155), rig.clips.at(157)))) << c.what;
        } else {
            EXPECT_TRUE(same(set.timings[1], marker)) << c.what;
        }
    }
}

TEST(SessionCarry, HeadingTowardsAPoint) {
    game_player::PlayerRig rig;
    rig.locomotion.position = {1, 2};
    struct Case {
        std::array<float, 3> point;
    };
    const Case cases[] = {{{1, 0, 5}}, {{4, 0, 2}}, {{1, 0, -3}}, {{-2, 0, 2}}, {{2, 0, 3}}, {{0, 7, 1}}};
    for (const Case& c : cases) {
        // Oracle: the angle in double, a full turn being 65536.
        const double angle = std::atan2(c.point[0] - 1.0, c.point[2] - 2.0);
        const long expected = std::lround(angle * 65536.0 / (2 * M_PI));
        const int got = game_carry::headingTowards(rig, c.point.data());
        EXPECT_EQ(got, static_cast<std::uint16_t>(expected)) << c.point[0] << ' ' << c.point[2];
    }
}

TEST(SessionCarry, AnUnknownHandJointHoldsNothing) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 0});  // without a skeleton: no hand joints
    vorel::assets::Placement box;
    box.name = "box01";
    box.meshName = "quad";
    game_carry::HeldObjects held;
    EXPECT_FALSE(held.world(session->archive, box, true, rig));
    EXPECT_FALSE(held.world(session->archive, box, false, rig));
}

// Column-major product a x b (b applies first), written out here.
std::array<float, 16> product(const std::array<float, 16>& a, const std::array<float, 16>& b) {
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
        }
    }
    return out;
}

// A held object's "carryhandle" node lands on the hand's joint: the handle frame carried through
// the held world matrix is the joint's world frame (the player's turn, at the player's position
// plus the turned bind position of that hand). The handle is turned and moved off the model's
// origin, the player stands off the origin turned a quarter, and each hand is asked for.
TEST(SessionCarry, AHeldObjectsCarryHandleSitsInTheHand) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // The handle: a quarter turn about y (x -> -z), 0.2 right, 0.5 up, 0.1 back.
    const std::array<float, 16> handle{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.2f, 0.5f, -0.1f, 1};
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vorel::assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})}});
    model.nodeNames.push_back("CarryHandle");
    model.nodeMeshes.push_back(-1);
    model.nodeMatrices = {identity, handle};
    GameRunFixture fixture = gameRunFixture();
    fixture.with("models", "models/crate/crate.bfnmdl", modelFile(model));
    PlayerSession session(fixture);
    game_player::PlayerRig& rig = session.addPlayer({3, 0, -2});
    rig.locomotion.heading = 16384;  // facing +x
    const auto joint = [](const char* name, std::array<float, 3> at) {
        vorel::assets::Joint j;
        j.name = name;
        j.parent = 0;
        j.bindModel = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at[0], at[1], at[2], 1};
        return j;
    };
    vorel::assets::Joint root = joint("root", {0, 0, 0});
    root.parent = -1;
    rig.rig.skeleton.joints = {root, joint("WeaponLeft", {0.4f, 1.0f, 0.1f}), joint("WeaponRight", {-0.4f, 1.0f, 0.1f})};
    rig.joints.assign(3, identity);  // the bind pose
    vorel::assets::Placement crate;
    crate.name = "crate01";
    crate.meshName = "crate";

    struct Case {
        bool left;
        std::array<float, 3> bind;
    };
    for (const Case& c : {Case{true, {0.4f, 1.0f, 0.1f}}, Case{false, {-0.4f, 1.0f, 0.1f}}}) {
        game_carry::HeldObjects held;
        const std::optional<std::array<float, 16>> world = held.world(session->archive, crate, c.left, rig);
        ASSERT_TRUE(world.has_value()) << c.left;
        // Facing +x: the rig's local z is world +x and its local x is world -z.
        const std::array<float, 16> hand{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0,
                                         3 + c.bind[2], c.bind[1], -2 - c.bind[0], 1};
        const std::array<float, 16> got = product(*world, handle);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(got[k], hand[k], 1e-5f) << c.left << ' ' << k;
    }
}

TEST(SessionCarry, ActionsAndArrowsAreReported) {
    rt::CarrySet set;
    set.objects.resize(2);
    set.objects[0].name = "box01";
    set.objects[1].name = "key02";
    set.targets.resize(1);
    set.targets[0].name = "target01";
    testing::internal::CaptureStdout();
    game_key_pickup::report(set, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}}, 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "carry box01: picked up at update 7\ncarry key02: placed into target01 at update 7\n"
              "carry box01: dropped at update 7\n");
    const auto arrows = [](std::vector<std::string> names) {
        std::vector<rt::ObjectiveArrow> out;
        for (std::string& n : names) {
            rt::ObjectiveArrow a;
            a.object = std::move(n);
            out.push_back(a);
        }
        return out;
    };
    testing::internal::CaptureStdout();
    game_key_pickup::reportArrows(arrows({"a", "b"}), arrows({"b", "c", "d"}), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "carry arrow over c added at update 3\ncarry arrow over d added at update 3\n"
              "carry arrow over a removed at update 3\n");
}

// The game-run level with a small carriable "box01" (the quad) just in front of the player's
// start and a target "target01" that takes it, away from the player.
GameRunFixture carryLevel() {
    // A class declares the parameters its objects may set.
    const std::vector<vorel::assets::LevelParam> placed = {levelTextParam("meshname", ""),
                                                           levelVec3Param("initialposition", {0, 0, 0}),
                                                           levelVec3Param("initialorientation", {0, 0, 0})};
    vorel::assets::Level box;
    box.params = placed;
    box.params.insert(box.params.end(), {levelIntParam("ATTR_SmallObject", 1), levelIntParam("FreeplayObject", 0)});
    box.extraParams = {levelIntParam("ObjectType", 122)};
    vorel::assets::Level target;
    target.params = placed;
    target.params.push_back(levelReferenceParam("UseObject", ""));
    target.extraParams = {levelIntParam("ObjectType", 123)};
    target.bounds = {levelBound("UseBound", {0, 0.5f, 0}, {1.5f, 1, 1.5f})};
    vorel::assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("box01", "props/carry_box",
                                        {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 0, 0.8f})}));
    level.objects.push_back(levelObject("target01", "props/carry_target",
                                        {levelVec3Param("initialposition", {8, 0, 0}),
                                         levelReferenceParam("UseObject", "box01")}));
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", "levels/props/carry_box.blvl", levelFile(box))
        .with("level", "levels/props/carry_target.blvl", levelFile(target))
        .with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

// A at the box picks it up after the small pick-up's attach time; the carry arrows move from
// the box to the target that takes it. While held, the box (the rig has no hand joint) is drawn
// at its placement moved to where the carry rule holds it: half a unit in front of the player
// and 0.9 up, following the player as the player walks.
TEST(SessionCarry, APickUpMovesTheArrowsAndTheBoxIsDrawnWhereItIsHeld) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session(carryLevel());
    ASSERT_EQ(session->carry.objects.size(), 1u);
    ASSERT_EQ(session->carry.targets.size(), 1u);
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 0});
    std::size_t boxIndex = session->placedProps.size();
    for (std::size_t i = 0; i < session->placedProps.size(); ++i) {
        if (session->placedProps[i].name == "box01") boxIndex = i;
    }
    ASSERT_LT(boxIndex, session->propInstances.size());
    const std::uint64_t boxInstance = session->propInstances[boxIndex];

    std::vector<std::string> lines;
    const auto step = [&](const rt::PadState& pad) {
        std::istringstream out(session.step(pad));
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("carry ", 0) == 0) lines.push_back(line);
        }
    };
    step({});
    EXPECT_EQ(lines, std::vector<std::string>{"carry arrow over box01 added at update 0"});
    lines.clear();
    step({rt::kButtonA});
    for (int k = 0; k < 40 && session->carry.carryingMode() == 0; ++k) step({});
    ASSERT_NE(session->carry.carryingMode(), 0);
    ASSERT_GE(lines.size(), 3u);
    const int pickedUp = std::stoi(lines[0].substr(lines[0].rfind(' ') + 1));
    const std::string n = std::to_string(pickedUp);
    // The small timing attaches 16 updates into the pick-up, which counts from the update after
    // the press (update 1).
    EXPECT_EQ(pickedUp, 1 + 16);
    EXPECT_EQ(lines, (std::vector<std::string>{"carry box01: picked up at update " + n,
                                               "carry arrow over target01 added at update " + n,
                                               "carry arrow over box01 removed at update " + n}));

    // Once the pick-up has ended, walking carries the box along.
    for (int k = 0; k < 60 && session->carry.phase != 0; ++k) step({});
    ASSERT_EQ(session->carry.phase, 0);
    for (int k = 0; k < 10; ++k) {
        step({0, 0, 100});
        const std::array<float, 3> p = rig.position();
        const float h = rt::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading));
        const std::array<float, 16>& m = session->scene->instanceTransform(boxInstance);
        EXPECT_NEAR(m[12], p[0] + 0.5f * std::sin(h), 1e-3) << k;
        EXPECT_NEAR(m[13], p[1] + 0.9f, 1e-3) << k;
        EXPECT_NEAR(m[14], p[2] + 0.5f * std::cos(h), 1e-3) << k;
    }
    EXPECT_GT(std::hypot(rig.position()[0], rig.position()[2]), 0.5f);
}

// The idle clip shows "Torch" on its frames 5 to 20: the item is shown, then hidden, each once;
// its instance is added on the first show and hidden while the player's body is hidden.
TEST(SessionHandItems, AClipShowsAndHidesItsItem) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // The hand items' models: "Torch" is the quad, the second "torch" is not taken.
    vorel::assets::Level players;
    players.objects = {levelObject("Torch", "props/prop_box", {levelTextParam("meshname", "quad")}),
                       levelObject("torch", "props/prop_box", {levelTextParam("meshname", "stud_silver")})};
    GameRunFixture fixture = gameRunFixture();
    fixture.with("level", "levels/players.blvl", levelFile(players));
    PlayerSession session(fixture);
    EXPECT_EQ(session->handItems.models, (std::map<std::string, std::string>{{"torch", "quad"}}));
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 0});
    rig.clips[0] = clipWithSubAnimations(
        30, 1,
        {{0x1, {stepTrack(rt::kHandItemTrack, {{0, 0}, {5.0f / 30, 1}, {20.0f / 30, 0}})}, {}, {{0, "Torch"}, {4, "root"}}}});
    std::vector<std::string> lines;
    for (int k = 0; k < 30; ++k) {
        std::istringstream out(session.step());
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("hand item ", 0) == 0) lines.push_back(line);
        }
        if (session->handItems.shown("torch")) {
            ASSERT_EQ(session->handItems.instances.count("torch"), 1u);
        }
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("hand item torch shown at update ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("hand item torch hidden at update ", 0), 0u) << lines[1];
    const int shown = std::stoi(lines[0].substr(lines[0].rfind(' ') + 1));
    const int hidden = std::stoi(lines[1].substr(lines[1].rfind(' ') + 1));
    EXPECT_EQ(hidden - shown, 15);
}

// Each item with an instance is drawn on its bone: the rig's world, then the bone's pose, then
// the bone's own bind frame, which here is turned (a quarter about x) and off the origin, so an
// item takes the bone's turn and not only its place. The bone is the first joint whose name,
// lower-cased, is the item's; an item without a bone, on an unknown bone, on a joint past the
// pose or not shown is hidden, and so is every item while the player's body is hidden.
TEST(SessionHandItems, DrawPutsEachShownItemOnItsTurnedBone) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    game_player::PlayerRig& rig = session.addPlayer({3, 0, -2});
    rig.locomotion.heading = 16384;  // facing +x
    const Rows4 bind = affine(rotationX(M_PI / 2), {0.3, 1.1, 0.2});
    const Rows4 pose = affine(rotationZ(0.4), {0.05, -0.1, 0.02});
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto joint = [](const char* name, const std::array<float, 16>& at) {
        vorel::assets::Joint j;
        j.name = name;
        j.parent = 0;
        j.bindModel = at;
        return j;
    };
    vorel::assets::Joint root = joint("root", identity);
    root.parent = -1;
    std::array<float, 16> elsewhere = identity;
    elsewhere[12] = 9;
    rig.rig.skeleton.joints = {root, joint("Hand_R", columnMajor(bind)), joint("hand_r", elsewhere),
                               joint("Late", identity)};
    rig.joints = {identity, columnMajor(pose), identity};  // "late" lies past the pose

    struct Case {
        const char* key;
        const char* bone;
        bool shown;
        bool drawn;
    };
    const Case cases[] = {
        {"torch", "hand_r", true, true},
        {"cup", "hand_r", false, false},
        {"map", "", true, false},
        {"key", "tail", true, false},
        {"bag", "late", true, false},
    };
    game_hand_items::HandItems hands;
    std::map<std::string, std::uint64_t> ids;
    for (const Case& c : cases) {
        hands.items.items.push_back({c.key, c.bone, c.shown});
        const std::uint64_t id = session->scene->instances();
        ASSERT_TRUE(session->scene->addModel("models/quad/quad.bfnmdl", identity));
        hands.instances[c.key] = ids[c.key] = id;
    }
    hands.items.items.push_back({"rope", "hand_r", true});  // no instance: nothing to draw

    hands.draw(*session->scene, rig);
    for (const Case& c : cases) EXPECT_EQ(session->scene->instanceVisible(ids[c.key]), c.drawn) << c.key;
    // Oracle: the rig's turn and place, the pose and the bind frame multiplied in double.
    const Rows4 world = affine(rotationY(M_PI / 2), {3, 0, -2});
    const Rows4 expected = vorel::testsupport::product(vorel::testsupport::product(world, pose), bind);
    EXPECT_LT(largestDifference(rowsOf(session->scene->instanceTransform(ids["torch"])), expected), 1e-5);

    session->scene->setInstanceVisible(rig.instance.body, false);
    hands.draw(*session->scene, rig);
    for (const Case& c : cases) EXPECT_FALSE(session->scene->instanceVisible(ids[c.key])) << c.key;
}

}  // namespace
