// Platforms and attachments in the level session: the player's link to the lift under the
// feet, the lift's travel report, props the node carry moves, props attached to props (linked
// once, following their parents), characters' attach requests and rocking props.
#include "game/session/level_session.hpp"

#include "runtime/player/angles.hpp"
#include "runtime/props/platform_record.hpp"
#include "runtime/props/prop_rocking.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace rt = vorel::runtime;

constexpr rt::PadState kStickUp{0, 0, 145};
constexpr rt::PadState kPressB{rt::kButtonB};
const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// "lift01", a lift that rises to "top01" 10 above it (or goes to `to`) at a tenth of its way
// per update.
struct LiftLevel {
    LevelClasses classes;
    vorel::assets::Level level;
    explicit LiftLevel(std::array<float, 3> to = {0, 10, 0}) {
        vorel::assets::Level lift;
        lift.params = {levelIntParam("type", 1), levelFloatParam("speed", 0.1f), levelReferenceParam("ObjectTo", "top01"),
                       levelIntParam("StopOnUntrigger", 0), levelIntParam("ObjectType", 64)};
        classes.add("props/lift", lift);
        classes.add("marker", vorel::assets::Level{});
        vorel::assets::Level l;
        l.objects = {placedObject("props/lift", "lift01", {0, 0, 0}), placedObject("marker", "top01", to)};
        level = writtenLevel(l);
    }
};

// The lift's floor: a 2 x 4 quad 0.2 above the level's floor, owned by the lift.
void addLiftFloor(rt::CollisionWorld& world) {
    vorel::assets::ObjectCollision lift;
    lift.name = "lift01";
    lift.enabledByDefault = true;
    lift.matrix = kIdentity;
    lift.item = std::make_shared<vorel::assets::CollisionItem>(
        collisionItem(quad({-1, 0.2f, -2}, {-1, 0.2f, 2}, {1, 0.2f, 2}, {1, 0.2f, -2})));
    world.addObject(lift);
}

std::vector<std::string> linesOf(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(SessionPlatforms, ThePlayerLinksToTheLiftUnderTheFeetAndLeavesIt) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    LiftLevel lift;
    session->levelPlatforms->load(lift.level, lift.classes.lookup());
    addLiftFloor(session->collision);
    game_player::PlayerRig& rig = session.addPlayer({0, 0.2f, 0});
    session->placeholderCamera.yaw = 0;  // the stick walks along +z

    // Walking on the lift finds it under the feet.
    std::string out;
    for (int k = 0; k < 3; ++k) out += session.step(kStickUp);
    EXPECT_EQ(linesOf(out, "player: "), (std::vector<std::string>{"player: ground entity lift01 at update 0"}));
    EXPECT_EQ(session->groundLink.ground, "lift01");
    // A jump leaves it at once, and landing on it links it again.
    out = session.step(kPressB);
    EXPECT_EQ(linesOf(out, "player: "), (std::vector<std::string>{"player: left ground entity lift01 at update 3"}));
    EXPECT_EQ(rig.vertical.mode, rt::kJumpMode);
    out.clear();
    for (int k = 0; k < 60 && rig.vertical.mode != rt::kGroundMode; ++k) out += session.step();
    out += session.step(kStickUp);
    ASSERT_EQ(linesOf(out, "player: ").size(), 1u) << out;
    EXPECT_EQ(linesOf(out, "player: ")[0].rfind("player: ground entity lift01 at update ", 0), 0u);
    // Walking on past its end onto the level's own floor leaves it.
    out.clear();
    for (int k = 0; k < 40 && rig.locomotion.position[1] < 3; ++k) out += session.step(kStickUp);
    ASSERT_EQ(linesOf(out, "player: ").size(), 1u) << out;
    EXPECT_EQ(linesOf(out, "player: ")[0].rfind("player: left ground entity lift01 at update ", 0), 0u);
    EXPECT_TRUE(session->groundLink.ground.empty());
}

// The player standing on a lift that travels is carried by it update by update, keeping its
// place on the lift and its link: up with a rising lift (lifted without a ground probe) and
// along with one that slides (the ground found again under the lift's own floor).
TEST(SessionPlatforms, ThePlayerStandingOnAMovingLiftRidesIt) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        std::array<float, 3> to;
    };
    for (const Case& c : {Case{"rising", {0, 10, 0}}, Case{"sliding", {0.8f, 0, 0}}}) {
        PlayerSession session;
        LiftLevel lift(c.to);
        session->levelPlatforms->load(lift.level, lift.classes.lookup());
        addLiftFloor(session->collision);
        game_player::PlayerRig& rig = session.addPlayer({0, 0.2f, -0.5f});
        session->placeholderCamera.yaw = 0;
        session.step(kStickUp);  // a step onto the lift links it
        for (int k = 0; k < 20; ++k) session.step();
        ASSERT_EQ(session->groundLink.ground, "lift01") << c.what;
        const std::array<float, 3> start = rig.position();
        const std::array<float, 3> from = session->levelPlatforms->platforms.nodeTranslation("lift01").value();

        session->levelPlatforms->platforms.message("lift01", rt::kPlatformStartMessage);
        std::string out;
        for (int k = 0; k < 14; ++k) {
            out += session.step();
            const std::array<float, 3> now = session->levelPlatforms->platforms.nodeTranslation("lift01").value();
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(rig.position()[a], start[a] + now[a] - from[a], 1e-4f) << c.what << ' ' << k << ' ' << a;
            }
        }
        EXPECT_EQ(linesOf(out, "platform lift01: ").size(), 1u) << c.what << out;
        EXPECT_EQ(linesOf(out, "player: "), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(session->groundLink.ground, "lift01") << c.what;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(rig.position()[a], start[a] + c.to[a], 1e-4f) << c.what << ' ' << a;
    }
}

// A platform that turns its riders ("orient") carries the player round a looped square path:
// update by update the player keeps its place and its facing in the platform's own frame (the
// frame's axes are its rows), turning with it at the corners.
TEST(SessionPlatforms, APlatformThatTurnsItsRidersTurnsThePlayerWithIt) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    LevelClasses classes;
    vorel::assets::Level ring;
    ring.params = {levelIntParam("type", 3), levelFloatParam("speed", 0.05f), levelIntParam("Looped", 1),
                   levelTextParam("Platform_Path", "square"), levelIntParam("orient", 1),
                   levelIntParam("ObjectType", 64)};
    classes.add("props/ring", ring);
    vorel::assets::Level l;
    l.objects = {placedObject("props/ring", "ring01", {0, 0, 0})};
    l.paths = {levelPath("square", {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}}, true, 1)};
    PlayerSession session;
    session->levelPlatforms->load(writtenLevel(l), classes.lookup());
    // The ring's floor, wide enough to stay under the player all the way round.
    vorel::assets::ObjectCollision floor;
    floor.name = "ring01";
    floor.enabledByDefault = true;
    floor.matrix = kIdentity;
    floor.item = std::make_shared<vorel::assets::CollisionItem>(
        collisionItem(quad({-8, 0.2f, -8}, {-8, 0.2f, 14}, {14, 0.2f, 14}, {14, 0.2f, -8})));
    session->collision.addObject(floor);
    game_player::PlayerRig& rig = session.addPlayer({0.5f, 0.2f, -0.5f});
    session->placeholderCamera.yaw = 0;
    session.step(kStickUp);
    for (int k = 0; k < 20; ++k) session.step();
    ASSERT_EQ(session->groundLink.ground, "ring01");
    ASSERT_TRUE(session->groundLink.oriented);

    // The player's place and facing in the ring's frame.
    const auto local = [&] {
        const rt::PlatformFrame f = session->levelPlatforms->platforms.nodeFrame("ring01").value();
        const std::array<float, 3> p = rig.position();
        const float h = rt::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading));
        const std::array<float, 3> away{p[0] - f.translation[0], p[1] - f.translation[1], p[2] - f.translation[2]};
        const std::array<float, 3> facing{std::sin(h), 0, std::cos(h)};
        std::array<float, 6> out{};
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) {
                out[k] += f.rotation[3 * k + j] * away[j];
                out[3 + k] += f.rotation[3 * k + j] * facing[j];
            }
        }
        return out;
    };
    const std::array<float, 6> start = local();
    const std::array<float, 3> from = session->levelPlatforms->platforms.nodeTranslation("ring01").value();
    session->levelPlatforms->platforms.message("ring01", rt::kPlatformStartMessage);
    float turned = 0;
    std::string out;
    for (int k = 0; k < 100; ++k) {
        const std::uint16_t before = rig.locomotion.heading;
        out += session.step();
        turned += std::fabs(static_cast<float>(static_cast<std::int16_t>(rig.locomotion.heading - before)));
        const std::array<float, 6> now = local();
        for (int a = 0; a < 6; ++a) ASSERT_NEAR(now[a], start[a], 2e-3f) << k << ' ' << a;
    }
    EXPECT_EQ(linesOf(out, "player: "), std::vector<std::string>{});
    // It went somewhere and turned the player on the way.
    const std::array<float, 3> to = session->levelPlatforms->platforms.nodeTranslation("ring01").value();
    EXPECT_GT(std::hypot(to[0] - from[0], to[2] - from[2]), 1.0f);
    EXPECT_GT(turned, 8000.0f);
}

TEST(SessionPlatforms, ALiftsTravelIsReportedAndWhatItCarriesFollowsIt) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    LiftLevel lift;
    session->levelPlatforms->load(lift.level, lift.classes.lookup());
    // The level's prop "Box" rides the lift.
    session->levelPlatforms->platforms.attachObject("lift01", "box");
    session->levelPlatforms->platforms.message("lift01", rt::kPlatformStartMessage);
    const std::uint64_t box = session->propInstances.at(0);
    std::string out;
    for (int k = 0; k < 14; ++k) out += session.step();
    const std::vector<std::string> ended = linesOf(out, "platform lift01: ");
    ASSERT_EQ(ended.size(), 1u) << out;
    EXPECT_EQ(ended[0], "platform lift01: travel ended in state 5 at 0 10 0 after 10 node moves at update 10");
    const std::array<float, 16> m = session->scene->instanceTransform(box);
    EXPECT_FLOAT_EQ(m[13], 10.0f);
    EXPECT_EQ(session->carriedNodes.count("box"), 1u);
    // Standing still, it stays posed from its placement and the carry offset.
    session->scene->setTransform(box, kIdentity);
    session.step();
    EXPECT_FLOAT_EQ(session->scene->instanceTransform(box)[13], 10.0f);
}

TEST(SessionAttachments, APropAttachedToAPropIsLinkedOnceAndFollows) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    // A second placed prop, "Cart01", 5 along x.
    const std::uint64_t cart = session->scene->instances();
    std::array<float, 16> at = kIdentity;
    at[12] = 5;
    ASSERT_TRUE(session->scene->addModel("models/quad/quad.bfnmdl", at, {}, {}, -1));
    vorel::assets::Placement placement;
    placement.name = "Cart01";
    placement.position = {5, 0, 0};
    session->placedProps.push_back(placement);
    session->propInstances.push_back(cart);
    session->propRooms.push_back(0);

    rt::Attachment request;
    request.kind = 0;
    request.parent = "cart01";
    request.serial = 1;
    session->runner.animation.attachments["box"] = request;
    EXPECT_EQ(linesOf(session.step(), "prop "), (std::vector<std::string>{"prop box: attached to cart01 at update 0"}));
    EXPECT_TRUE(linesOf(session.step(), "prop ").empty());  // the same request again: no new link
    // The cart moves 3 up: the box keeps its place relative to it.
    const std::array<float, 16> before = session->scene->instanceTransform(session->propInstances.at(0));
    at[13] = 3;
    session->scene->setTransform(cart, at);
    session.step();
    const std::array<float, 16> after = session->scene->instanceTransform(session->propInstances.at(0));
    EXPECT_NEAR(after[13] - before[13], 3.0f, 1e-5f);
    EXPECT_NEAR(after[12], before[12], 1e-5f);
    // A placed-node query with upper case never matches.
    EXPECT_FALSE(session->placedNodeWorld("Cart01"));
    EXPECT_TRUE(session->placedNodeWorld("cart01"));
}

TEST(SessionRocking, ARockingPropLogsItsSwitchesAndRocksOnlyWhileOn) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    rt::PropRocking bell;
    bell.name = "box";
    bell.rocking = true;
    bell.matrix = kIdentity;
    session->levelPlatforms->rocking.records = {bell};
    const std::uint64_t box = session->propInstances.at(0);
    struct Step {
        bool on;
        const char* line;  // nullptr: none
    };
    const Step steps[] = {{true, nullptr}, {true, nullptr}, {false, "prop box: rocking off at update 2"},
                          {false, nullptr}, {true, "prop box: rocking on at update 4"}};
    for (const Step& s : steps) {
        session->levelPlatforms->rocking.records[0].rocking = s.on;
        const std::uint32_t n = session->updateCount();
        const std::array<float, 16> before = session->scene->instanceTransform(box);
        const std::vector<std::string> lines = linesOf(session.step(), "prop box: ");
        if (s.line) {
            EXPECT_EQ(lines, (std::vector<std::string>{s.line}));
        } else {
            EXPECT_TRUE(lines.empty()) << n;
        }
        const std::array<float, 16> m = session->scene->instanceTransform(box);
        if (s.on) {
            const std::array<float, 16> expected = rt::rockingMatrix(session->levelPlatforms->rocking.records[0], 2 * n);
            for (int k = 0; k < 12; ++k) EXPECT_NEAR(m[k], expected[k], 1e-6f) << n << ' ' << k;
        } else {
            EXPECT_EQ(m, before) << n;
        }
    }
    // A disabled rocking prop is not rocked.
    session->objectState.disabled.insert("box");
    const std::array<float, 16> before = session->scene->instanceTransform(box);
    session.step();
    EXPECT_EQ(session->scene->instanceTransform(box), before);
}

}  // namespace

namespace {

// The game-run level with the character "Goon1" five units behind the box.
GameRunFixture goonFixture() {
    GameRunFixture fixture = gameRunFixture();
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterStepClip(2)}});
    vorel::assets::Level level = gameRunLevel();
    level.objects.push_back(levelCharacterObject("Goon1", {0, 0, -5}));
    return fixture.with("level", kGameRunLevel, levelFile(level));
}

rt::Attachment attachRequest(std::int32_t kind, const std::string& parent, std::uint32_t serial,
                             const std::string& bone = {}) {
    rt::Attachment a;
    a.kind = kind;
    a.parent = parent;
    a.serial = serial;
    a.bone = bone;
    return a;
}

// A character attached to the box follows it, is attached again by a new request of the same
// target and loses the link to a bone request; a prop attached to the character's bone is
// linked once and posed on the bone.
TEST(SessionAttachments, CharactersFollowWhatTheyAreAttachedToAndPropsHangOnBones) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session(goonFixture());
    ASSERT_TRUE(session->characters && session->characters->find("goon1"));
    session->runner.animation.attachments["goon1"] = attachRequest(0, "box", 1);
    EXPECT_EQ(linesOf(session.step(), "character goon1: "),
              (std::vector<std::string>{"character goon1: attached to box at update 0"}));
    EXPECT_TRUE(linesOf(session.step(), "character goon1: ").empty());
    const float z = session->characters->world("goon1")->at(14);
    std::array<float, 16> lifted = session->scene->instanceTransform(session->propInstances.at(0));
    lifted[13] += 2;
    session->scene->setTransform(session->propInstances.at(0), lifted);
    session.step();
    EXPECT_NEAR(session->characters->world("goon1")->at(13), 2.0f, 1e-5f);
    EXPECT_NEAR(session->characters->world("goon1")->at(14), z, 1e-5f);
    session->runner.animation.attachments["goon1"] = attachRequest(0, "box", 2);
    EXPECT_EQ(linesOf(session.step(), "character goon1: "),
              (std::vector<std::string>{"character goon1: attached to box at update 3"}));
    session->runner.animation.attachments["goon1"] = attachRequest(1, "box", 3, "head");
    session.step();
    EXPECT_EQ(session->characterAttachments.find("goon1"), nullptr);
    session->runner.animation.attachments.erase("goon1");

    // The box on the goon's head joint ("head" is the first joint of that name, lower-cased).
    session->runner.animation.attachments["box"] = attachRequest(1, "goon1", 4, "head");
    EXPECT_EQ(linesOf(session.step(), "prop box: "),
              (std::vector<std::string>{"prop box: attached to bone head of goon1 at update 5"}));
    EXPECT_TRUE(linesOf(session.step(), "prop box: ").empty());
    ASSERT_NE(session->boneAttachments.find("box"), nullptr);
    const auto frame = session->characters->jointFrame("goon1", "head");
    ASSERT_TRUE(frame);
    const std::array<float, 16> expected =
        rt::boneAttachedWorld(session->boneAttachments.find("box")->local, frame->joint, frame->world);
    EXPECT_EQ(session->scene->instanceTransform(session->propInstances.at(0)), expected);
    // An attach to an object instead drops the bone link.
    session->runner.animation.attachments["box"] = attachRequest(3, "", 5);
    session.step();
    EXPECT_EQ(session->boneAttachments.find("box"), nullptr);
}

}  // namespace
