/*
 * Checks blocks that a player can grip by a handle and push or pull until they reach a destination
 * and sink into it. A fixture writes a one-model archive to a temporary directory, builds the
 * level and its classes in memory and loads a PushableSet from them. The grip tests feed player
 * input to pushGripUpdate, which leaves its request on the block inside the set. The movement
 * tests ask for a push directly, then step the set and read the numbered events that each update
 * returns.
 */
#include "runtime/interactions/pushables.hpp"

#include "assets/archive.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using vorel::testsupport::levelObject;

namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::runtime::PushableSet;
using vorel::runtime::PushGrip;
using vorel::runtime::PushGripInput;
using Vec3 = std::array<float, 3>;

// The mesh is centred at (0, 1, 0) with half size 1, so the box stands on y 0, reaches y 2 and has
// its side faces at x and z of plus and minus 1. The handle positions expected below follow from
// this.
vorel::assets::Model boxModel() {
    vorel::assets::Model model;
    vorel::assets::ModelMesh mesh;
    mesh.offset = {0, 1, 0};
    mesh.extent = {1, 1, 1};
    model.nodeNames = {"box"};
    model.nodeMeshes = {0};
    model.meshes = {mesh};
    return model;
}

// Members are destroyed in reverse order, so the archive goes before the temporary directory that
// holds its files. The callbacks read classes and places through this.
struct PushLevel {
    ts::TempDir dir;
    std::unique_ptr<vorel::assets::VaskArchive> archive;
    std::map<std::string, Level> classes;
    Level level;
    PushableSet set;
    std::map<std::string, Vec3> places;

    // The parameters in own go on the block object itself and take precedence over those of its
    // class, which is how a test changes MoveType or AutoPush. The default of five handles is one
    // more than a block keeps.
    explicit PushLevel(std::vector<LevelParam> own, int handles = 5) {
        ts::ArchiveWriter writer;
        writer.add("models/block/block.bfnmdl", ts::modelFile(boxModel()));
        const auto [qar, csv] = writer.writeTo(dir.path().string());
        archive = std::make_unique<vorel::assets::VaskArchive>(qar);
        archive->loadNames(csv);

        Level& block = classes["block"];
        block.params = {ts::levelIntParam("ObjectType", 71), ts::levelIntParam("AutoPush", 1), ts::levelIntParam("MoveType", 2),
                        ts::levelReferenceParam("Destination", ""), ts::levelFloatParam("SinkHeight", 1),
                        ts::levelIntParam("ActiveHandles_Front", 1), ts::levelIntParam("ActiveHandles_Back", 0),
                        ts::levelIntParam("ActiveHandles_Right", 1), ts::levelIntParam("ActiveHandles_Left", 1)};
        for (int i = 0; i < handles; ++i) block.objects.push_back(levelObject("Handle" + std::to_string(i), "handle", {}));
        // Deco lands between Handle0 and Handle1, so the handles have to be picked out by their
        // class's ObjectType and not by their place in the list. The insert position needs at
        // least one handle to exist.
        block.objects.insert(block.objects.begin() + 1, levelObject("Deco", "deco", {}));
        Level& handle = classes["handle"];
        handle.params = {ts::levelIntParam("ObjectType", 72)};
        // The larger bound is switched off and stands last in the list, so a loader that ignored
        // the flag and kept the last match would report a half size of 9.
        auto off = ts::levelBound("UseBound", {0, 9, 0}, {9, 9, 9});
        off.flag = 0;
        auto on = ts::levelBound("usebound", {0, 1, 0.5f}, {1, 2, 0.75f});
        on.flag = 1;
        handle.bounds = {on, off};  // the switched-off bound does not count
        classes["deco"].params = {ts::levelIntParam("ObjectType", 13)};
        classes["prop"].params = {ts::levelIntParam("ObjectType", 13)};
        own.push_back(ts::levelTextParam("meshname", "block"));
        level.objects = {levelObject("Block", "block", own), levelObject("Pit", "prop", {})};
        set.load(*archive, level, [this](const std::string& n) -> const Level* {
            const auto it = classes.find(n);
            return it == classes.end() ? nullptr : &it->second;
        });
        // The key is lower case although the object and the Destination parameter say "Pit". This
        // map compares exactly, so the destination is found only if the set asks for the lowered
        // name.
        places["pit"] = {0, 0, -3};
    }

    // Runs one step of the set. The first callback answers false for every name; the second writes
    // three floats only when the name has a place and otherwise leaves out untouched.
    std::vector<vorel::runtime::PushableEvent> update() {
        return set.update([](const std::string&) { return false; },
                          [this](const std::string& name, float* out) {
                              const auto it = places.find(name);
                              if (it == places.end()) return false;
                              std::copy(it->second.begin(), it->second.end(), out);
                              return true;
                          });
    }
};

TEST(PushableSet, LoadsAtMostFourHandles) {
    PushLevel f({});
    ASSERT_EQ(f.set.objects.size(), 1u);
    const auto& p = f.set.objects[0];
    EXPECT_EQ(p.boundsHalf, (Vec3{1, 1, 1}));
    ASSERT_EQ(p.handles.size(), 4u) << "a fifth handle is ignored";
    EXPECT_EQ(p.handles[0].name, "block.handle0");
    EXPECT_EQ(p.handles[3].name, "block.handle3");
    // Handles take the sides in the order front, back, right, left. ActiveHandles_Back is 0 in the
    // class, so only index 1 is inactive.
    const std::vector<bool> active{true, false, true, true};
    // Side frames: translation out of each face of the box around (0, 1, 0) with half size 1.
    const std::vector<std::array<float, 4>> sides{{0, 1, 0, 1}, {0, -1, 0, -1}, {1, 0, 1, 0}, {-1, 0, -1, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& h = p.handles[i];
        EXPECT_EQ(h.active, active[i]) << i;
        EXPECT_TRUE(h.enabled);
        EXPECT_EQ(h.zoneHalf, (Vec3{1, 2, 0.75f})) << "the flagged usebound";
        EXPECT_EQ(h.local[12], sides[i][0]) << i;
        EXPECT_EQ(h.local[14], sides[i][1]) << i;
        EXPECT_EQ(h.local[8], sides[i][2]) << "z axis x, side " << i;
        EXPECT_EQ(h.local[10], sides[i][3]) << "z axis z, side " << i;
    }
    EXPECT_TRUE(p.canPush && p.canPull);
    EXPECT_EQ(p.pushSpeed, 0.06f);
}

// The player in front of the front handle, facing the block.
PushGripInput inFront(float dt = 1.0f / 30.0f) {
    PushGripInput in;
    in.position = {0, 1, 1.5f};
    // Headings are 16-bit with 65536 to a full turn, and 0 faces along +z. A value of -32768 is
    // therefore a half turn, facing -z, the same direction as a stick heading of 32768.
    in.heading = -32768;
    in.useHeld = true;
    in.dt = dt;
    return in;
}

// The player is blended from the start position to the handle before any push. At 1/30 s a step
// the blend is 0 in the first update, 1/6 in the second and 6/6 in the seventh, which is the first
// to request a push.
TEST(PushGrip, PushesFromTheSeventhUpdateAndTurnsAndBlends) {
    PushLevel f({});
    auto& p = f.set.objects[0];
    EXPECT_TRUE(vorel::runtime::pushHandleZoneHolds(p, p.handles[0], inFront().position.data(), -32768));
    EXPECT_FALSE(vorel::runtime::pushHandleZoneHolds(p, p.handles[0], inFront().position.data(), 0)) << "facing away";
    PushGrip grip;
    const Vec3 start{0.5f, 1, 1.5f};
    vorel::runtime::pushGripStart(grip, 0, 0, start.data());
    PushGripInput in = inFront();
    in.position = start;
    in.heading = 20000;  // turns towards the block, 2000 a step
    in.stickActive = true;
    in.stickHeading = 32768;  // into the block
    int firstPush = -1;
    for (int u = 1; u <= 8; ++u) {
        const auto step = vorel::runtime::pushGripUpdate(grip, f.set, in);
        ASSERT_FALSE(step.released) << u;
        EXPECT_EQ(step.clip, 9);
        if (u == 1) {
            EXPECT_EQ(step.position, start) << "blend 0 first";
            EXPECT_EQ(step.heading, 22000);
            EXPECT_TRUE(step.stateChanged);
            EXPECT_EQ(step.playerState, 85);
        }
        if (u == 2) {
            // The start is 0.5 to the side of the handle's x of 0, so a sixth of the way leaves
            // about 0.4167.
            EXPECT_NEAR(step.position[0], 0.5f - 0.5f / 6, 1e-6) << "a sixth of the way";
        }
        if (p.pushRequested && firstPush < 0) firstPush = u;
        // The set is not updated in this loop, so the test clears the request itself and each pass
        // sees only what its own grip update asked for.
        p.pushRequested = false;
    }
    EXPECT_EQ(firstPush, 7);
}

// The division drops the fraction: 60000 / 30 gives 2000 and 20000 becomes 22000, while 60000 /
// 60001 gives 0 and the heading stays. A rate of 0 has to be handled apart, as it cannot be
// divided by.
TEST(PushGrip, TheTurnStepIsSixtyThousandOverTheTurnRate) {
    struct Case {
        const char* what;
        std::uint32_t turnRate;
        std::int16_t heading;
    };
    for (const Case& c : {Case{"the usual 30", 30, 22000}, Case{"60 turns half as fast", 60, 21000},
                          Case{"a rate past 60000 does not turn", 60001, 20000},
                          Case{"a rate that reads 0 does not turn", 0, 20000}}) {
        SCOPED_TRACE(c.what);
        PushLevel f({});
        PushGrip grip;
        vorel::runtime::pushGripStart(grip, 0, 0, inFront().position.data());
        PushGripInput in = inFront();
        in.heading = 20000;
        in.stickActive = true;
        in.stickHeading = 32768;
        in.turnRate = c.turnRate;
        const auto step = vorel::runtime::pushGripUpdate(grip, f.set, in);
        ASSERT_FALSE(step.released);
        EXPECT_EQ(step.heading, c.heading);
    }
}

TEST(PushGrip, MoveTypesAndRelease) {
    struct Case {
        int moveType;
        bool push, pull;
    };
    // Type 0 only pushes, 1 only pulls, 2 does both and 3 neither. Even with type 3 the grip
    // itself holds; it just makes no request.
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{3, false, false}}) {
        SCOPED_TRACE(c.moveType);
        for (const std::uint16_t stick : {std::uint16_t{32768}, std::uint16_t{0}}) {
            PushLevel f({ts::levelIntParam("MoveType", c.moveType), ts::levelIntParam("AutoPush", 0)});
            PushGrip grip;
            vorel::runtime::pushGripStart(grip, 0, 0, inFront().position.data());
            // A full blend stands in for the six updates of approach, so the very first update may
            // already request a push.
            grip.blend = 1;
            PushGripInput in = inFront();
            in.stickActive = true;
            in.stickHeading = stick;
            const auto step = vorel::runtime::pushGripUpdate(grip, f.set, in);
            ASSERT_FALSE(step.released);
            const bool into = stick == 32768;
            EXPECT_EQ(f.set.objects[0].pushRequested, into ? c.push : c.pull) << stick;
            if (f.set.objects[0].pushRequested) {
                // The block goes the way the stick points: from the front handle a push moves it
                // along -z and a pull along +z, towards the player.
                EXPECT_EQ(f.set.objects[0].pushDirection[2], into ? -1.0f : 1.0f);
            }
            // The stick stays active here, so with AutoPush 0 letting go of use is enough by
            // itself to release the grip.
            in.useHeld = false;
            EXPECT_TRUE(vorel::runtime::pushGripUpdate(grip, f.set, in).released) << "use let go";
        }
    }
    // An auto-push block that cannot be pulled lets go with the stick, use held or not.
    PushLevel f({ts::levelIntParam("MoveType", 0)});
    PushGrip grip;
    vorel::runtime::pushGripStart(grip, 0, 0, inFront().position.data());
    PushGripInput in = inFront();
    EXPECT_TRUE(vorel::runtime::pushGripUpdate(grip, f.set, in).released);
    EXPECT_FALSE(grip.active);
}

// The result is the index of the handle to grip, or nothing. The front face is at z 1, so a player
// at 1.3 stands 0.3 away from it and one at 3.0 stands 2 away.
TEST(PushGrab, OnlyAutoPushAndTheNearestHandle) {
    struct Case {
        const char* what;
        bool autoPush;
        Vec3 at;
        short heading;
        std::optional<std::size_t> handle;
    };
    const Case cases[] = {
        {"walking into the front", true, {0, 0, 1.3f}, -32768, 0},
        {"the same without AutoPush", false, {0, 0, 1.3f}, -32768, std::nullopt},
        {"facing away", true, {0, 0, 1.3f}, 0, std::nullopt},
        {"too far to touch", true, {0, 0, 3.0f}, -32768, std::nullopt},
        // Nearest is the back handle, which is not active: the others are not tried.
        {"at the inactive back", true, {0, 0, -1.3f}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        PushLevel f({ts::levelIntParam("AutoPush", c.autoPush)});
        EXPECT_EQ(vorel::runtime::pushGrabTest(f.set.objects[0], c.at.data(), c.heading), c.handle) << c.what;
    }
}

TEST(PushableSet, MovesSinksAndFinishes) {
    PushLevel f({ts::levelReferenceParam("Destination", "Pit")});
    auto& p = f.set.objects[0];
    const float away[3] = {0, 0, -1};
    // One push is worth one step of 0.06, and it shows in the second update after the call. As it
    // is not repeated, the third update finds no movement and reports the stop.
    f.set.push(0, away);
    EXPECT_TRUE(f.update().empty());
    EXPECT_EQ(p.matrix[14], 0.0f) << "not yet";
    auto events = f.update();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[1].kind, 1);
    EXPECT_NEAR(p.matrix[14], -0.06f, 1e-7);
    events = f.update();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 2) << "the sound stops";

    // Near the pit: event 3 at once, event 4 sixty updates later.
    p.matrix[14] = -2.5f;
    events = f.update();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 3);
    int finishedAfter = 0;
    // The limit of 80 lies past the expected 60, so a late finish is reported with its number, and
    // one that does not come at all leaves finishedAfter at 0.
    for (int u = 1; u <= 80; ++u) {
        events = f.update();
        if (!events.empty()) {
            EXPECT_EQ(events[0].kind, 4);
            finishedAfter = u;
            break;
        }
    }
    EXPECT_EQ(finishedAfter, 60);
    EXPECT_EQ(p.mode, 2);
    for (const auto& h : p.handles) EXPECT_FALSE(h.enabled);
    // The full depth is 2, and the height stops a sixtieth short of it: 2 * 59 / 60 is about
    // 1.9667 below the start.
    EXPECT_NEAR(p.matrix[13], 0 - 2.0f * 1 * 1 * 59 / 60.0f, 1e-5) << "sunk by the last counted step";
    // A live block would move only in the second update after a push, so z is read after the first
    // and compared after the second.
    f.set.push(0, away);
    f.update();
    const float z = p.matrix[14];
    f.update();
    EXPECT_EQ(p.matrix[14], z) << "a finished block never moves";
}

// With no depth to sink through, the sixty-update wait falls away: event 3 comes in one update and
// event 4 in the one after it.
TEST(PushableSet, ZeroSinkHeightFinishesInTheNextUpdate) {
    PushLevel f({ts::levelReferenceParam("Destination", "Pit"), ts::levelFloatParam("SinkHeight", 0)});
    f.set.objects[0].matrix[14] = -2.5f;
    ASSERT_EQ(f.update()[0].kind, 3);
    const auto events = f.update();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 4);
}

}  // namespace
