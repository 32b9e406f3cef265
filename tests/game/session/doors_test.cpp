// The level's doors: which door objects load, how their leaves are posed at rest and while
// moving, the player's zone opening an automatic door, script messages, disabled doors and the
// door line of the scripted report.
#include "game/session/doors.hpp"

#include "assets/path_name_hash.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "tests/support/door_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix translation(const std::array<float, 3>& t) {
    Matrix m = kIdentity;
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    return m;
}

// Door01 (two leaves, opens for the player) at (0, 0, 10); Door02 (one leaf) at (10, 0, 0);
// two objects named Twin of which only the later opens for the player; a door whose model the
// archive lacks. Scripts open Door02 and disable Door01.
GameRunFixture doorFixture() {
    GameRunFixture fixture = gameRunFixture();
    addDoorKit(fixture);
    assets::Level level = gameRunLevel();
    level.objects.push_back(doorObject("Door01", kTwoLeafDoor, {0, 0, 10}, {levelIntParam("AutoOpen", 1)}));
    level.objects.push_back(doorObject("Door02", kOneLeafDoor, {10, 0, 0}));
    level.objects.push_back(doorObject("Twin", kOneLeafDoor, {-10, 0, 0}, {levelIntParam("AutoOpen", 0)}));
    level.objects.push_back(doorObject("Twin", kOneLeafDoor, {-20, 0, 0}, {levelIntParam("AutoOpen", 1)}));
    level.objects.push_back(doorObject("Ghost", "door_missing", {0, 0, -10}));
    level.scripts.push_back(levelScript("open2", {scriptCall("triggerobject", {"DOOR02", "1"})}));
    level.scripts.push_back(levelScript("lock1", {scriptCall("enableobject", {"door01", "0"})}));
    return fixture.with("level", kGameRunLevel, levelFile(level));
}

const game_doors::DoorObject* door(const game_level::LevelSession& s, const std::string& name) {
    for (const game_doors::DoorObject& d : s.doors) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

// What poseDoor must have written for a leaf: the door pose applied to the leaf's rest.
Matrix expectedLeaf(const game_doors::DoorObject& d, std::size_t leaf) {
    const vorel::runtime::DoorLeafPoses poses = vorel::runtime::doorPose(d.state, d.params, d.hinges);
    return vorel::render::multiply(poses[leaf], d.leafMatrices[leaf]);
}

class Doors : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        session = std::make_unique<PlayerSession>(doorFixture());
    }

    game_level::LevelSession& s() { return **session; }

    std::unique_ptr<PlayerSession> session;
};

TEST_F(Doors, LoadedDoorsRestAtTheirLeavesOwnMatrices) {
    ASSERT_EQ(s().doors.size(), 4u);
    const game_doors::DoorObject& two = *door(s(), "Door01");
    const game_doors::DoorObject& one = *door(s(), "Door02");
    EXPECT_EQ(door(s(), "Ghost"), nullptr);
    EXPECT_TRUE(two.params.twoLeaves);
    EXPECT_FALSE(one.params.twoLeaves);
    EXPECT_EQ(two.state.state, 1);
    EXPECT_EQ(two.state.target, 1);
    EXPECT_EQ(two.soundPosition, (std::array<float, 3>{0, 0, 10}));
    EXPECT_EQ(two.soundOwner, s().runner.sound.ownerOf("door01"));
    EXPECT_NE(two.soundOwner, one.soundOwner);
    for (std::size_t leaf = 0; leaf < 2; ++leaf) {
        EXPECT_EQ(two.leafMatrices[leaf], translation(kDoorLeafRest[leaf])) << leaf;
        EXPECT_EQ(two.hinges[leaf], kDoorHinges[leaf]) << leaf;
        // Closed: each leaf exactly at its rest draw matrix.
        EXPECT_EQ(s().scene->nodeMatrix(two.instance, static_cast<int>(leaf)), translation(kDoorLeafRest[leaf]));
    }
    // One leaf: the second is never posed and keeps identity and a zero hinge.
    EXPECT_EQ(one.leafMatrices[1], kIdentity);
    EXPECT_EQ(one.hinges[1], (std::array<float, 3>{}));
    EXPECT_EQ(s().scene->nodeMatrix(one.instance, 0), translation(kDoorLeafRest[0]));
    EXPECT_FALSE(s().scene->nodeMatrix(one.instance, 1).has_value());
    // Both twins take the later object's settings.
    for (const game_doors::DoorObject& d : s().doors) {
        if (d.name == "Twin") {
            EXPECT_TRUE(d.params.autoOpen);
        }
    }
}

TEST_F(Doors, ThePlayerOpensAnAutomaticDoorAndMessagesOpenOthersByName) {
    session->addPlayer({0, 0, 10});
    session->step();
    session->step();
    const game_doors::DoorObject& two = *door(s(), "Door01");
    EXPECT_NE(two.state.state, 1);
    for (std::size_t leaf = 0; leaf < 2; ++leaf) {
        const auto posed = s().scene->nodeMatrix(two.instance, static_cast<int>(leaf));
        ASSERT_TRUE(posed.has_value());
        EXPECT_EQ(*posed, expectedLeaf(two, leaf)) << leaf;
        EXPECT_NE(*posed, two.leafMatrices[leaf]) << leaf;  // moved off its rest
    }
    const game_doors::DoorObject& one = *door(s(), "Door02");
    EXPECT_EQ(one.state.state, 1);  // the player is far from it

    ASSERT_TRUE(s().runner.start("open2"));
    for (int k = 0; k < 3; ++k) session->step();
    EXPECT_NE(one.state.state, 1);
    EXPECT_EQ(*s().scene->nodeMatrix(one.instance, 0), expectedLeaf(one, 0));
    EXPECT_FALSE(s().scene->nodeMatrix(one.instance, 1).has_value());

    // The scripted report names every door that is not closed with its state and counter.
    testing::internal::CaptureStdout();
    s().reportScripted();
    const std::string report = testing::internal::GetCapturedStdout();
    const std::string line = "doors: Door01=" + std::to_string(two.state.state) + "/" +
                             std::to_string(two.state.timer) + " Door02=" + std::to_string(one.state.state) + "/" +
                             std::to_string(one.state.timer) + "\n";
    EXPECT_NE(report.find(line), std::string::npos) << report;
}

TEST_F(Doors, ADisabledDoorStaysShutWithThePlayerInItsZone) {
    ASSERT_TRUE(s().runner.start("lock1"));
    session->step();
    session->addPlayer({0, 0, 10});
    for (int k = 0; k < 5; ++k) session->step();
    const game_doors::DoorObject& two = *door(s(), "Door01");
    EXPECT_EQ(two.state.state, 1);
    EXPECT_EQ(s().scene->nodeMatrix(two.instance, 0), translation(kDoorLeafRest[0]));
}

TEST(DoorsLoad, ALevelWithoutDoorsSaysSo) {
    REQUIRE_GL();
    FixtureArchive files(gameRunFixture().writer());
    SessionInputs inputs(files.archive());
    std::string printed;
    const auto session = quietSession(inputs, &printed);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->doors.empty());
    EXPECT_EQ(occurrences(printed, "doors: 0\n"), 1u) << printed;
}

// A door object that does not become a door is named in one line with what its data lacks.
// The level: "Plain", one leaf, and "Ghost", whose model the archive lacks.
TEST(DoorsLoad, ADoorObjectThatCannotBeADoorIsNamedWithWhatItLacks) {
    REQUIRE_GL();
    const std::string ghost = "door Ghost not loaded: model \"models/door_missing/door_missing.bfnmdl\" not found";
    const std::string noClass = " not loaded: class level \"levels/props/prop_door.blvl\" not found";
    const std::string meshOnly = " not loaded: its box collision is off and its model has no collision mesh";
    struct Case {
        const char* what;
        bool classLevel;
        bool boxes;  // the class level's "CollisionBound" and bounds of Plain's model
        std::vector<assets::LevelParam> classParams;  // added to the class level's own
        bool classPosition;  // the class level declares "initialposition"
        std::vector<std::string> lines;  // the door lines of the load, in order
        std::size_t doors;
    };
    const Case cases[] = {
        {"a door and a ghost", true, true, {}, true, {ghost, "doors: 1"}, 1},
        // Neither object has a model or settings without its class.
        {"class level missing", false, true, {}, true, {"door Plain" + noClass, "door Ghost" + noClass, "doors: 0"}, 0},
        {"no box for the zone", true, false, {}, true,
         {"door Plain not loaded: it has no collision box", ghost, "doors: 0"}, 0},
        // A class that does not declare a position leaves its objects' own positions unread: the
        // boxes are there, but nowhere.
        {"no position", true, true, {}, false,
         {"door Plain not loaded: it has no position", "door Ghost not loaded: it has no position", "doors: 0"}, 0},
        // A mesh-only collision needs a collision mesh, which neither model has.
        {"mesh only", true, true, {levelIntParam("ObjectType", 98), levelIntParam("BoundCollision", 0)}, true,
         {"door Plain" + meshOnly, "door Ghost" + meshOnly, "doors: 0"}, 0},
    };
    for (const Case& c : cases) {
        GameRunFixture fixture = gameRunFixture();
        addDoorKit(fixture);
        const std::string classPath = std::string("levels/") + kDoorClass + ".blvl";
        if (!c.classLevel) fixture.without(classPath);
        std::string plainMesh = kOneLeafDoor;
        if (!c.classParams.empty() || !c.classPosition) {
            assets::Level changed = doorClassLevel();
            const std::uint32_t position = assets::nameHash("initialposition");
            if (!c.classPosition) {
                std::erase_if(changed.params, [&](const assets::LevelParam& p) { return p.nameHash == position; });
            }
            changed.params.insert(changed.params.end(), c.classParams.begin(), c.classParams.end());
            fixture.with("doors", classPath, levelFile(changed));
        }
        if (!c.boxes) {
            assets::Level boundless = doorClassLevel();
            boundless.bounds.clear();
            fixture.with("doors", classPath, levelFile(boundless));
            // A leaf whose node keeps its mesh out of the model's bounds.
            assets::Model leaf = meshModel({{quadPart(plainTextureMaterial(), {}, {-0.5f, 0, 0.5f, 2})}});
            leaf.nodeNames = {"NoBoundsLeaf"};
            plainMesh = "door_unbounded";
            fixture.with("doors", "models/door_unbounded/door_unbounded.bfnmdl", modelFile(leaf));
        }
        assets::Level level = gameRunLevel();
        level.objects.push_back(doorObject("Plain", plainMesh, {10, 0, 0}));
        level.objects.push_back(doorObject("Ghost", "door_missing", {0, 0, -10}));
        fixture.with("level", kGameRunLevel, levelFile(level));

        FixtureArchive files(fixture.writer());
        SessionInputs inputs(files.archive());
        std::string printed;
        const auto session = quietSession(inputs, &printed);
        ASSERT_NE(session, nullptr) << c.what;
        std::vector<std::string> lines;
        std::istringstream in(printed);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("door", 0) == 0) lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.what << "\n" << printed;
        EXPECT_EQ(session->doors.size(), c.doors) << c.what;
    }
}

}  // namespace
