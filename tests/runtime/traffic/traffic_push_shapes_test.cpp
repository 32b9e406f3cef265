/*
 * Checks how traffic pushes are resolved against collision geometry, from the lowest layer up.
 * slideWorldBox moves a box through a world of triangles and trims the move in place, and
 * orientedBoxPush puts one box back outside another. trafficPushVector chooses between such paths
 * by the contact's flags, its kind and whether it has a mesh, and reaches its data through hooks.
 * ShapeScene supplies those hooks and records the moves and hits that come back. Most expected
 * values follow from box extents and wall positions along one axis.
 */
#include "runtime/traffic/traffic_push_shapes.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/traffic_feed_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// The default layer 2 is one that slides test. The filter cases below show that layers 0x4 and
// 0x82 are skipped and that layer 1 treats planes differently.
CollisionWorld::Entry entryOf(const std::vector<ts::FixtureTriangle>& triangles, std::uint32_t layer = 2) {
    CollisionWorld::Entry entry;
    entry.item = ts::collisionItem(triangles);
    entry.layer = layer;
    return entry;
}

CollisionWorld worldOf(std::vector<CollisionWorld::Entry> entries) {
    CollisionWorld world;
    world.entries = std::move(entries);
    return world;
}

// The mask is left at its default, so a test that wants to leave out surfaces sets it afterwards.
// The slope limit only matters together with the slope filter bits.
WorldBoxSlide boxAt(const AiVector& centre, const AiVector& half, std::uint32_t filter, std::uint32_t response) {
    WorldBoxSlide slide;
    slide.centre = centre;
    slide.halfExtents = half;
    slide.filter = filter;
    slide.response = response;
    slide.slope = kWalkableNormalY;
    return slide;
}

// A wall across x = 1 from z -5 to 5, facing -x (toward the origin).
std::vector<ts::FixtureTriangle> wallAtXOne() { return ts::wall(1, 5, 1, -5, -2, 2); }

TEST(SlideWorldBox, SlidesAlongWhatItHitsOrStopsAtTheFirstHit) {
    const CollisionWorld world = worldOf({entryOf(wallAtXOne())});
    struct Case {
        const char* name;
        std::uint32_t response;
        AiVector move, expected;
    };
    // The box front starts at x 0.5 and the wall stands at 1, so a move of 1 would end at 1.5.
    // Sliding removes the whole x part rather than shortening it to the 0.5 that is still free.
    // Without the slide bit the hit is reported and the move comes back unchanged.
    const Case cases[] = {
        {"slide", kSlideEveryHit, {1, 0, 1}, {0, 0, 1}},
        {"stop at the first hit", 0, {1, 0, 1}, {1, 0, 1}},
        {"moving away", kSlideEveryHit, {-1, 0, 1}, {-1, 0, 1}},
        {"reaching the wall", kSlideEveryHit, {0.6f, 0.5f, 0}, {0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        AiVector move = c.move;
        const std::size_t hits = slideWorldBox(world, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, c.response), move);
        EXPECT_EQ(move, c.expected) << c.name;
        EXPECT_GE(hits, std::string(c.name) == "moving away" ? 0u : 1u) << c.name;
    }
    // The front ends at 0.7, short of the wall, so nothing is hit and the move is kept exactly.
    AiVector clear{0.2f, 0, 0};
    EXPECT_EQ(slideWorldBox(world, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, kSlideEveryHit), clear), 0u);
    EXPECT_EQ(clear, (AiVector{0.2f, 0, 0}));
}

TEST(SlideWorldBox, SlidingOnASlopeKeepsTheFallWhenHorizontalOnly) {
    // A ramp rising toward -x: normal (0.6, 0.8, 0) after the fixture's own normalising.
    const auto ramp = ts::quad({-3, 0, -3}, {-3, 0, 3}, {3, -4.5f, 3}, {3, -4.5f, -3});
    const CollisionWorld world = worldOf({entryOf(ramp)});
    const AiVector n{0.6f, 0.8f, 0};
    const AiVector start{-1, -1, 0};
    // Worked by hand: full slide m - n (n.m); horizontal slide only takes away the x part.
    const float d = n[0] * start[0] + n[1] * start[1];
    struct Case {
        std::uint32_t response;
        AiVector expected;
    };
    // Here d is -0.6 - 0.8 = -1.4, so the full slide gives (-0.16, 0.12, 0), and the fall turns
    // into a slight rise. The horizontal slide drops the x part and leaves the fall of -1 alone.
    const Case cases[] = {
        {kSlideEveryHit, {start[0] - n[0] * d, start[1] - n[1] * d, 0}},
        {kSlideEveryHit | kSlideHorizontal, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        AiVector move = start;
        // The box starts clear of the ramp: its low corner at x -0.5 is at y -0.7, where the ramp
        // is at -1.875. After the move that corner would be at (-1.5, -1.7), below the ramp's
        // -1.125 there.
        slideWorldBox(world, boxAt({0, -0.2f, 0}, {0.5f, 0.5f, 0.5f}, 0, c.response), move);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(move[i], c.expected[i], 1e-5f) << c.response << " axis " << i;
    }
}

TEST(SlideWorldBox, ABoxWedgedBetweenOppositeWallsKeepsNoHorizontalMove) {
    // The box (half 0.5) is wider than the corridor (0.8): it touches both walls.
    const CollisionWorld wedged = worldOf({entryOf(ts::corridorWalls(-0.4f, 0.4f, -10, 10, -2, 2))});
    AiVector move{0.3f, 0.25f, 1};
    const std::size_t answer = slideWorldBox(wedged, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 0x11), move);
    // Sliding along either wall alone would keep the z part. Touching two walls that face each
    // other clears x and z together, while the vertical part passes through unchanged.
    EXPECT_EQ(move[0], 0.0f);
    EXPECT_EQ(move[2], 0.0f);
    EXPECT_EQ(move[1], 0.25f);
    EXPECT_GE(answer, 1u);
    // One wall alone: the box slides along it and keeps going.
    const CollisionWorld single = worldOf({entryOf(ts::wall(0.4f, 10, 0.4f, -10, -2, 2))});
    AiVector along{0.3f, 0, 1};
    // With the same box and response but only the wall at x 0.4, just the x part is lost. This
    // shows that the opposite wall is what stops the z move above.
    slideWorldBox(single, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 0x11), along);
    EXPECT_EQ(along[0], 0.0f);
    EXPECT_EQ(along[2], 1.0f);
}

TEST(SlideWorldBox, CandidatesStopAtThreeHundred) {
    // A flat patch of 10 x 10 or 20 x 10 squares, two triangles each, all under the box; a box
    // standing still hits every candidate without sliding.
    for (const std::uint32_t rows : {10u, 20u}) {
        const auto patch = ts::terrain(-0.5f, -0.5f, 0.05f, rows, 10, [](std::uint32_t, std::uint32_t) { return 0.0f; });
        const CollisionWorld world = worldOf({entryOf(patch)});
        AiVector still{};
        const std::size_t hits = slideWorldBox(world, boxAt({0, 0, 0}, {1, 1, 1}, 0, kSlideEveryHit), still);
        // The patches have 200 and 400 triangles. The first must be counted in full and the second
        // is cut to 300, so the limit is tested from both sides.
        EXPECT_EQ(hits, std::min<std::size_t>(patch.size(), 300)) << patch.size() << " triangles";
    }
}

TEST(SlideWorldBox, FiltersAndMasksPickTheTrianglesTested) {
    const auto floor = ts::quad({-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3});  // faces up
    struct Case {
        const char* name;
        std::vector<ts::FixtureTriangle> triangles;
        std::uint32_t layer, filter, mask;
        AiVector centre, move;
        bool hit;
    };
    auto surfaced = wallAtXOne();
    // A set bit n in the mask leaves out triangles of surface n, so bit 3 hides this wall and bit
    // 4 does not.
    for (auto& t : surfaced) t.surface = 3;
    // Response 0 leaves only hit or miss to compare. The slope filter drops the floor and keeps
    // the wall, and adding the above bit reverses that. At x 1.2 the box overlaps the wall from
    // behind, since the wall faces -x. The duplicates filter then drops it on layer 2 but not on
    // layer 1, where kSlideFilterLevelPlanes is needed for the same result.
    const Case cases[] = {
        {"no filter", wallAtXOne(), 2, 0, 0, {0, 0, 0}, {0.6f, 0, 0}, true},
        {"masked surface", surfaced, 2, 0, 1u << 3, {0, 0, 0}, {0.6f, 0, 0}, false},
        {"other surface masked", surfaced, 2, 0, 1u << 4, {0, 0, 0}, {0.6f, 0, 0}, true},
        {"steep kept", wallAtXOne(), 2, kSlideFilterSlope, 0, {0, 0, 0}, {0.6f, 0, 0}, true},
        {"steep dropped", wallAtXOne(), 2, kSlideFilterSlope | kSlideFilterSlopeAbove, 0, {0, 0, 0}, {0.6f, 0, 0}, false},
        {"floor dropped", floor, 2, kSlideFilterSlope, 0, {0, 0.3f, 0}, {0, -0.1f, 0}, false},
        {"floor kept", floor, 2, kSlideFilterSlope | kSlideFilterSlopeAbove, 0, {0, 0.3f, 0}, {0, -0.1f, 0}, true},
        {"facing the move", wallAtXOne(), 2, kSlideFilterFacing, 0, {0, 0, 0}, {0.6f, 0, 0}, true},
        {"turned from the move", wallAtXOne(), 2, kSlideFilterFacing, 0, {1.2f, 0, 0}, {-0.1f, 0, 0}, false},
        {"behind the plane", wallAtXOne(), 2, kSlideFilterDuplicates, 0, {1.2f, 0, 0}, {0.1f, 0, 0}, false},
        {"level shape behind its plane", wallAtXOne(), 1, kSlideFilterDuplicates, 0, {1.2f, 0, 0}, {0.1f, 0, 0}, true},
        {"level shape, planes asked", wallAtXOne(), 1, kSlideFilterLevelPlanes, 0, {1.2f, 0, 0}, {0.1f, 0, 0}, false},
        {"not colliding", wallAtXOne(), 0x4, 0, 0, {0, 0, 0}, {0.6f, 0, 0}, false},
        {"excluded layer", wallAtXOne(), 0x82, 0, 0, {0, 0, 0}, {0.6f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const CollisionWorld world = worldOf({entryOf(c.triangles, c.layer)});
        WorldBoxSlide slide = boxAt(c.centre, {0.5f, 0.5f, 0.5f}, c.filter, 0);
        slide.mask = c.mask;
        AiVector move = c.move;
        EXPECT_EQ(slideWorldBox(world, slide, move) != 0, c.hit) << c.name;
    }
    CollisionWorld disabled = worldOf({entryOf(wallAtXOne())});
    disabled.entries[0].enabled = false;
    AiVector move{0.6f, 0, 0};
    // This move reaches the wall, as the "no filter" case shows, so only the disabled flag can
    // explain the zero.
    EXPECT_EQ(slideWorldBox(disabled, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 1), move), 0u);
    const CollisionWorld world = worldOf({entryOf(wallAtXOne())});
    // An unsupported response bit raises an error instead of being ignored.
    EXPECT_NE(ts::errorTextOf<std::logic_error>(
                  [&] { slideWorldBox(world, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, kSlideUnsupported), move); })
                  .find("not supported"),
              std::string::npos);
}

TEST(SlideWorldBox, RepeatedTrianglesCountOnceWhenAsked) {
    // The same wall twice (as two entries) and a third wall 0.1 behind it.
    const CollisionWorld world = worldOf({entryOf(wallAtXOne()), entryOf(wallAtXOne()),
                                          entryOf(ts::wall(1.1f, 5, 1.1f, -5, -2, 2))});
    struct Case {
        std::uint32_t filter;
        std::size_t hits;
    };
    // The box spans x 0.3 to 1.3 and touches all three walls of two triangles each, which makes 6
    // hits. The filter removes the two repeated triangles and leaves 4, because the wall at 1.1 is
    // a different one. The centre at 0.8 is in front of both planes, so the plane check drops
    // nothing here.
    for (const Case& c : {Case{0, 6}, Case{kSlideFilterDuplicates, 4}}) {
        AiVector still{};
        EXPECT_EQ(slideWorldBox(world, boxAt({0.8f, 0, 0}, {0.5f, 0.5f, 0.5f}, c.filter, kSlideEveryHit), still),
                  c.hits)
            << c.filter;
    }
}

TEST(SlideWorldBox, APlacedBoxIsOneWholeCandidate) {
    vorel::assets::ObjectCollision crate;
    crate.name = "crate";
    crate.matrix = ts::translation(2, 0, 0);
    crate.halfExtent = {0.5f, 0.5f, 0.5f};
    CollisionWorld world;
    world.addObject(crate);  // the box spans x 1.5 .. 2.5
    // The front would go from 0.5 to 1.7, past the crate's near side at 1.5. The x part is removed
    // and z is kept, as with a wall of triangles.
    AiVector move{1.2f, 0, 0.5f};
    EXPECT_GE(slideWorldBox(world, boxAt({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, kSlideEveryHit), move), 1u);
    EXPECT_EQ(move, (AiVector{0, 0, 0.5f}));
}

TEST(OrientedBoxPush, APusherThatEnteredThroughAFaceIsPutBackJustOutside) {
    const CollisionWorld empty;
    const AiVector pusherHalf{0.5f, 0.5f, 0.5f}, entryHalf{1, 1, 1};
    // No turn, a quarter turn and an uneven angle must give the same distances when measured along
    // the frame's own axes.
    for (const float turn : {0.0f, 1.5707964f, 0.7f}) {
        const AiPose frame = ts::turnedFrame(turn, {10, 0, 0});
        // 1.6 out along the frame's own x, then pushed 0.3 back in and 0.1 along its z.
        AiVector previous{}, push{};
        for (int i = 0; i < 3; ++i) {
            // Row 3 of the frame is its position, and rows 0 and 2 are its x and z axes. The boxes
            // touch at 1 + 0.5 = 1.5, so 1.6 is outside and the push ends at 1.3, which is 0.2
            // deep.
            previous[i] = frame[3][i] + frame[0][i] * 1.6f;
            push[i] = -frame[0][i] * 0.3f + frame[2][i] * 0.1f;
        }
        AiVector moved{};
        for (int i = 0; i < 3; ++i) moved[i] = previous[i] + push[i];
        // The push is changed in place, while the positions before and after the move are passed
        // in to tell which face was crossed.
        ASSERT_TRUE(orientedBoxPush(empty, pusherHalf, push, {0, 0, 0}, entryHalf, frame, previous, moved, true,
                                    kWalkableNormalY));
        // Where the pusher ends, measured along the frame's axes in double precision.
        double alongX = 0, alongZ = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = double(previous[i]) + push[i] - frame[3][i];
            alongX += d * frame[0][i];
            alongZ += d * frame[2][i];
        }
        // The pusher ends at the touching distance of 1.5 plus a gap of 0.007, so the push along x
        // shrinks from -0.3 to -0.093. The 0.1 along z survives, so it still slides along the
        // face.
        EXPECT_NEAR(alongX, 1.5 + 0.007, 1e-5) << turn;
        EXPECT_NEAR(alongZ, 0.1, 1e-5) << turn;
    }
}

TEST(OrientedBoxPush, HitsWithoutSlideMissesApartAndLeavesAPusherInsideByItsShallowestSide) {
    const CollisionWorld empty;
    const AiPose frame = ts::identityFrame({0, 0, 0});
    const AiVector half{0.5f, 0.5f, 0.5f}, entryHalf{1, 1, 1};
    AiVector push{-0.3f, 0, 0};
    // Without slide the overlap at 1.3 is reported but the push is left as it was.
    EXPECT_TRUE(orientedBoxPush(empty, half, push, {}, entryHalf, frame, {1.6f, 0, 0}, {1.3f, 0, 0}, false, 0.6f));
    EXPECT_EQ(push, (AiVector{-0.3f, 0, 0}));
    // Ending exactly at the touching distance of 1.5 is not a hit.
    EXPECT_FALSE(orientedBoxPush(empty, half, push, {}, entryHalf, frame, {1.8f, 0, 0}, {1.5f, 0, 0}, true, 0.6f));
    // Inside already, 0.1 deep on +x and 1.3 on z: out through +x, the small push kept.
    AiVector small{0, 0, 0.05f};
    EXPECT_TRUE(orientedBoxPush(empty, half, small, {}, entryHalf, frame, {1.4f, 0, 0.2f}, {1.4f, 0, 0.25f}, true, 0.6f));
    // Leaving through +x adds 0.107 to the push, which is 0.1 of depth and the 0.007 gap.
    EXPECT_NEAR(1.4f + small[0], 1.507f, 1e-5f);
    EXPECT_NEAR(small[2], 0.05f, 1e-6f);
}

// Hooks over two owners: a pusher (id 1) and a contact (id 2), both unturned boxes, with the
// moves that reach the node recorded.
struct ShapeScene {
    // The tests choose the path by changing these flags. 0x100 marks an owner as solid, 0x800 a
    // contact made of parts, and 0x200 on the contact leads to the shared push.
    std::uint16_t pusherFlags = 0x1300;
    std::uint16_t contactFlags = 0x200;
    AiPose pusherFrame = ts::identityFrame({0, 0, 0});
    AiPose contactFrame = ts::identityFrame({0, 0, 2});
    TrafficPushBox pusherBox{{0, 0, 0}, {1, 0.5f, 1}};
    // Along z the contact's back is at 2 - 0.4 = 1.6 and the pusher's front at 1, so a push must
    // exceed 0.6 to meet it.
    TrafficPushBox contactBox{{0, 0, 0}, {0.4f, 0.5f, 0.4f}};
    std::vector<std::pair<std::uint32_t, AiVector>> nodeMoves;
    std::vector<std::uint32_t> lastHits;
    CollisionWorld world;
    TrafficPushShapeWorld shapeWorld;
    TrafficPushShapes shapes;

    ShapeScene() {
        // The hooks capture this and read the members on each call. A test can therefore change a
        // flag or frame between calls, but a copied scene would still read from the original.
        shapes.flags = [this](std::uint32_t id) { return id == 1 ? pusherFlags : contactFlags; };
        shapes.kind = [](std::uint32_t id) -> std::uint8_t { return id == 1 ? 183 : 197; };
        shapes.nodeMatrix = [this](std::uint32_t id) { return id == 1 ? pusherFrame : contactFrame; };
        shapes.box = [this](std::uint32_t id) { return id == 1 ? pusherBox : contactBox; };
        shapes.entryMatrix = [this](const TrafficContactEntry& e) { return e.id == 1 ? pusherFrame : contactFrame; };
        // A null entry means the contact has no mesh, which leads to the box and parts paths. The
        // mesh test replaces this hook.
        shapes.meshEntry = [](const TrafficContactEntry&) -> const CollisionWorld::Entry* { return nullptr; };
        // Moves are only recorded and the frames stay put, so repeated calls in one test start
        // from the same positions.
        shapes.moveNode = [this](std::uint32_t id, const AiVector& move) { nodeMoves.emplace_back(id, move); };
        shapes.lastHit = [this](std::uint32_t id) { lastHits.push_back(id); };
        shapeWorld.world = &world;
        // The connected hooks go on reading shapeWorld, so parts, meshOf and world can be set or
        // cleared after this and apply to the next call. shapeWorld has to outlive its use through
        // shapes.
        connectTrafficPushShapes(shapes, shapeWorld);
    }
};

const TrafficContactEntry kContact{4, 2, 2 + 0x100000, 0};

TEST(TrafficPushVector, ABoxContactIsHitOrSharesThePush) {
    ShapeScene scene;
    AiVector push{0, 0, 0.5f};  // the pusher's front reaches z 1.5, the contact's back is at 1.6
    // The nines show that a miss also clears the output vector.
    AiVector out{9, 9, 9};
    EXPECT_FALSE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    EXPECT_EQ(out, (AiVector{0, 0, 0}));
    // A push of 0.8 takes the front to 1.8, which is 0.2 into the contact. Without slide that
    // counts as a hit, but nothing is moved.
    push = {0, 0, 0.8f};
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, false));
    EXPECT_TRUE(scene.nodeMoves.empty());
    EXPECT_EQ(push, (AiVector{0, 0, 0.8f}));
    EXPECT_EQ(ts::errorTextOf<std::logic_error>(
                  [&] { trafficPushVector(scene.shapes, 1, push, kContact, nullptr, true); }),
              "traffic push shapes: the push of a box entry with slide has no output vector");

    // Sliding: each takes half of |push| apart along the ground; nothing in the way.
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    // The contact's share of 0.8 / 2 = 0.4 comes back in the output vector. The pusher's equal
    // share goes the other way through moveNode.
    EXPECT_NEAR(out[2], 0.4f, 1e-6f);
    ASSERT_EQ(scene.nodeMoves.size(), 1u);
    EXPECT_EQ(scene.nodeMoves[0].first, 1u);
    EXPECT_NEAR(scene.nodeMoves[0].second[2], -0.4f, 1e-6f);

    // A wall just behind the contact: it cannot move, so the pusher takes its part too.
    scene.nodeMoves.clear();
    // The contact's front is at 2.4, so its 0.4 share would end at 2.8, beyond the wall at 2.45.
    // Its move becomes 0, and the pusher backs off by 0.4 + 0.4 = 0.8.
    scene.world.entries.push_back(entryOf(ts::wall(-5, 2.45f, 5, 2.45f, -2, 2)));  // faces -z
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    EXPECT_NEAR(out[2], 0.0f, 1e-6f);
    ASSERT_EQ(scene.nodeMoves.size(), 1u);
    EXPECT_NEAR(scene.nodeMoves[0].second[2], -0.8f, 1e-6f);
}

TEST(TrafficPushVector, SolidPartedMeshAndExcludedContacts) {
    ShapeScene scene;
    AiVector out{};
    // An excluded kind is never pushed.
    scene.shapes.excludedKinds = {197};
    AiVector push{0, 0, 0.8f};
    EXPECT_FALSE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    scene.shapes.excludedKinds.clear();

    // A solid contact under a solid pusher: only a hit, the push is not changed.
    scene.contactFlags = 0x100;
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    EXPECT_EQ(push, (AiVector{0, 0, 0.8f}));
    // Exactly one entry shows that the excluded call above reported no hit.
    EXPECT_EQ(scene.lastHits, std::vector<std::uint32_t>{2});
    // A solid contact under a pusher that is not: the pusher is put back before the contact.
    scene.pusherFlags = 0x200;
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    // The pusher may travel the free 0.6 less the 0.007 gap, the same gap that orientedBoxPush
    // leaves.
    EXPECT_NEAR(push[2], 0.6f - 0.007f, 1e-5f);

    // Made of parts: the second part is met, the first is not.
    scene.contactFlags = 0x800;
    // The parts hook is asked for only once a contact has the parts flag, so the earlier cases ran
    // without it.
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] {
                  AiVector p{0, 0, 0.8f};
                  trafficPushVector(scene.shapes, 1, p, kContact, &out, false);
              }),
              "traffic push shapes: missing hook parts");
    // The first part lies 5 to the side, while the pusher reaches only x 1. A hit therefore proves
    // that the search goes on after a part that misses.
    scene.shapeWorld.parts = [](std::uint32_t) {
        return std::optional<std::vector<TrafficPushPart>>(
            {{ts::identityFrame({5, 0, 0}), {{0, 0, 0}, {0.4f, 0.5f, 0.4f}}},
             {ts::identityFrame({0, 0, -0.2f}), {{0, 0, 0}, {0.4f, 0.5f, 0.4f}}}});
    };
    push = {0, 0, 0.8f};
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, false));
    // An owner that returns no part list is a miss, not an error.
    scene.shapeWorld.parts = [](std::uint32_t) { return std::optional<std::vector<TrafficPushPart>>(); };
    EXPECT_FALSE(trafficPushVector(scene.shapes, 1, push, kContact, &out, false));

    // A mesh contact goes to the mesh push against its collision entry.
    const CollisionWorld::Entry mesh = entryOf(ts::wall(-5, 1.6f, 5, 1.6f, -2, 2));  // faces -z
    // The contact still has the parts flag, and its parts hook now returns nothing. The hit
    // further down therefore shows that a mesh entry is used ahead of the parts.
    scene.shapes.meshEntry = [&mesh](const TrafficContactEntry&) { return &mesh; };
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { trafficPushVector(scene.shapes, 1, push, kContact, &out, true); }),
              "traffic push shapes: missing hook meshOf");
    // Once meshEntry has named a mesh, a null answer from meshOf is an error and does not fall
    // back to the box.
    scene.shapeWorld.meshOf = [](const TrafficContactEntry&) -> const CollisionWorld::Entry* { return nullptr; };
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { trafficPushVector(scene.shapes, 1, push, kContact, &out, true); }),
              "traffic push shapes: a mesh entry without its collision item");
    scene.shapeWorld.meshOf = [&mesh](const TrafficContactEntry&) { return &mesh; };
    scene.lastHits.clear();
    push = {0, 0, 0.8f};
    EXPECT_TRUE(trafficPushVector(scene.shapes, 1, push, kContact, &out, true));
    // The mesh slide removes the whole z part, although 0.6 was free. The box path above would
    // have kept 0.593 of it.
    EXPECT_EQ(push[2], 0.0f);  // slid to a stop against the face
    EXPECT_EQ(scene.lastHits, std::vector<std::uint32_t>{2});
}

TEST(TrafficPushVector, MissingHooksAndWorldAreNamed) {
    ShapeScene scene;
    AiVector push{0, 0, 0.8f}, out{};
    scene.shapes.nodeMatrix = nullptr;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { trafficPushVector(scene.shapes, 1, push, kContact, &out, true); }),
              "traffic push world: missing hook nodeMatrix");
    ShapeScene noWorld;
    // The world is cleared after connecting, so it has to be checked when a push runs and not when
    // the hooks are installed.
    noWorld.shapeWorld.world = nullptr;
    noWorld.contactFlags = 0x100;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { trafficPushVector(noWorld.shapes, 1, push, kContact, &out, true); }),
              "traffic push shapes: no collision world");
    AiVector move{1, 0, 0};
    // ShapeScene never sets slideMove itself. connectTrafficPushShapes installs it, and calling it
    // directly runs into the same check for a world.
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { noWorld.shapes.slideMove(1, move, 88, 0.0f); }),
              "traffic push shapes: no collision world");
}

}  // namespace
