// Prop parts: a build-it's bricks as node instances moved by their build fractions and the
// bricks' jiggle, the build-it's own instance hidden, its final prop raised while the rise
// lasts, and the child props of a waypoint, spinning while hidden.
#include "game/session/prop_parts.hpp"

#include "render/render_math.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using game_prop_parts::PropParts;

// Checks how PropParts turns build-it and waypoint state into scene transforms, visibility and
// fades. SetUp places two build-its and a final prop, then loadBuildits ties the build-it record
// to its placements and makes the brick nodes. After that, apply writes the current state to the
// scene and step advances the clocks of the waypoint children. To learn whether apply wrote an
// instance at all, tests first give it this height, which none of them expects as a result.
constexpr float kUntouched = -77.0f;

// A build-it model of three brick nodes.
GameRunFixture bricksFixture() {
    // One mesh per brick, each a single quad, so the build-it splits into three nodes that can
    // move separately.
    vorel::assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})},
                                            {quadPart(plainTextureMaterial(), {"c.btga"})},
                                            {quadPart(plainTextureMaterial(), {"c.btga"})}});
    // One matrix per node, matching the three meshes; identity adds no offset of its own to a
    // brick.
    model.nodeMatrices.assign(3, vorel::render::identity());
    GameRunFixture fixture = gameRunFixture();
    fixture.with("models", "models/bmesh/bmesh.bfnmdl", modelFile(model))
        .with("models", "models/bmesh/textures/c.btga", solidTexture({10, 200, 10, 255}));
    return fixture;
}

// The class name is left unset; the waypoint test fills it in itself, since its children are
// looked up by class.
vorel::assets::Placement placement(const std::string& name, const std::string& mesh, std::array<float, 3> at) {
    vorel::assets::Placement p;
    p.name = name;
    p.meshName = mesh;
    p.position = at;
    return p;
}

// Holds a scene with three placements and one build-it. The lists placements and instances run in
// parallel, and the indices that PropParts records point into both.
class PropPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        files = std::make_unique<FixtureArchive>(bricksFixture().writer());
        scene = std::make_unique<vorel::render::Scene>(files->archive(), std::vector<std::string>{});
        // The build-it is named twice: the later placement holds it.
        placements = {placement("B1", "bmesh", {9, 0, 9}), placement("Final1", "quad", {0, 0, 5}),
                      placement("b1", "bmesh", {1, 0, 2})};
        for (const vorel::assets::Placement& p : placements) {
            // The instance count before the add is the id the new model receives, so it must be
            // read before addModel.
            instances.push_back(scene->instances());
            // A fatal failure in SetUp also keeps the test body from running on a half-filled
            // scene.
            ASSERT_TRUE(scene->addModel(vorel::assets::meshModelPath(p.meshName), vorel::assets::placementMatrix(p)));
        }
        vorel::runtime::BuilditObject buildit;
        buildit.name = "b1";
        // Written in lower case while the placement is "Final1"; the load is expected to match
        // them regardless of case.
        buildit.finalProp = "final1";
        // One build fraction per brick, all at zero; a test shortens this list to limit how many
        // bricks move.
        buildit.state.shown = {0, 0, 0};
        buildit.wobble.bricks.assign(3, {});
        buildits.objects.push_back(buildit);
        // Must come after the loop above, because it receives the finished placements and the
        // instance ids that go with them.
        parts.loadBuildits(*scene, files->archive(), buildits, placements, instances);
    }

    // Element 13 is the height in the matrix, so the mark sits where a rise or a jiggle would be
    // written.
    void untouch(std::uint64_t id) {
        std::array<float, 16> m = vorel::render::identity();
        m[13] = kUntouched;
        scene->setTransform(id, m);
    }
    // An exact comparison is enough here, as the mark is stored and read back without arithmetic.
    bool touched(std::uint64_t id) const { return scene->instanceTransform(id)[13] != kUntouched; }
    // The flags run parallel to placements. The two empty lists are the waypoints' shown flags and
    // fades, which matter only to tests with waypoint children.
    void apply(const std::vector<bool>& drawn = {true, true, true}) {
        parts.apply(*scene, buildits, placements, instances, drawn, {}, {});
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<vorel::render::Scene> scene;
    std::vector<vorel::assets::Placement> placements;
    std::vector<std::uint64_t> instances;
    vorel::runtime::BuilditSet buildits;
    PropParts parts;
};

TEST_F(PropPartsTest, TheLaterPlacementHoldsTheBuilditWithANodeInstancePerBrick) {
    // Two placements share the name, but there is one build-it and so one record.
    ASSERT_EQ(parts.parts.size(), 1u);
    const PropParts::Parts& record = parts.parts[0];
    EXPECT_EQ(record.placement, 2);
    EXPECT_EQ(record.finalPlacement, 1);
    EXPECT_EQ(record.bricks.bricks.size(), 3u);
    ASSERT_EQ(record.nodes.size(), 3u);
    // Checked before the first apply: loading alone already hides the whole model, which would
    // otherwise be drawn over its bricks.
    EXPECT_FALSE(scene->instanceVisible(instances[2]));
    // The final prop's own rise: brick k's flight ends at the final prop, relative to the build-it.
    apply();
    for (const std::int64_t node : record.nodes) {
        // Node ids are signed, so a negative one must stop the test before the cast turns it into
        // a huge instance id.
        ASSERT_GE(node, 0);
        EXPECT_TRUE(scene->instanceVisible(static_cast<std::uint64_t>(node)));
        // The x of 1 is that of placement 2; the earlier "B1" would give 9 and the final prop 0.
        EXPECT_NEAR(scene->instanceTransform(static_cast<std::uint64_t>(node))[12], 1.0f, 1e-5f);
    }
    // The third flag belongs to placement 2, the build-it, and its brick nodes follow it.
    apply({true, true, false});
    for (const std::int64_t node : record.nodes) EXPECT_FALSE(scene->instanceVisible(static_cast<std::uint64_t>(node)));
}

TEST_F(PropPartsTest, OnlyAsManyBricksAsBuildFractionsMoveAndEachJigglesByItsOffset) {
    // One fraction for three bricks: brick 0 is moved, while bricks 1 and 2 must keep their marked
    // height.
    buildits.objects[0].state.shown = {0};
    buildits.objects[0].wobble.bricks[0].offset = 0.25f;
    const std::vector<std::int64_t>& nodes = parts.parts[0].nodes;
    for (const std::int64_t node : nodes) untouch(static_cast<std::uint64_t>(node));
    apply();
    // The build-it stands at height 0, so the brick's height is the jiggle offset alone: 0 + 0.25.
    EXPECT_NEAR(scene->instanceTransform(static_cast<std::uint64_t>(nodes[0]))[13], 0.25f, 1e-5f);
    EXPECT_FALSE(touched(static_cast<std::uint64_t>(nodes[1])));
    EXPECT_FALSE(touched(static_cast<std::uint64_t>(nodes[2])));
}

TEST_F(PropPartsTest, AFinalPropRisingPointTwoPointOneNoughtNoughtIsWrittenThreeTimes) {
    const std::uint64_t final = instances[1];
    std::vector<float> written;
    // The first zero must still be written, or the prop would stay at 0.1; the second finds it
    // already down and writes nothing.
    for (const float rise : {0.2f, 0.1f, 0.0f, 0.0f}) {
        buildits.objects[0].state.rise = rise;
        // Marked again in each round, so a write from the round before is not counted twice.
        untouch(final);
        apply();
        if (touched(final)) written.push_back(scene->instanceTransform(final)[13]);
    }
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NEAR(written[0], 0.2f, 1e-6f);
    EXPECT_NEAR(written[1], 0.1f, 1e-6f);
    EXPECT_NEAR(written[2], 0.0f, 1e-6f);
}

TEST_F(PropPartsTest, AWaypointsSpinningChildKeepsItsClockWhileHidden) {
    std::map<std::string, vorel::assets::Level> classes;
    // The class gives defaults and the level object overrides them: the empty mesh name becomes
    // "quad", while 30 turns a minute stays. Zero bounce keeps the height out of the result.
    classes["dummymeshbouncer"].params = {levelTextParam("meshname", ""), levelFloatParam("RevsPerMin", 30),
                                          levelFloatParam("BouncePerMin", 0), levelFloatParam("BounceAmount", 0)};
    classes["props/plaque"].params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0})};
    classes["props/waypoint"].objects = {
        levelObject("Spinner", "dummymeshbouncer", {levelTextParam("meshname", "quad")}),
        levelObject("Plaque", "props/plaque", {levelTextParam("meshname", "quad"),
                                               levelVec3Param("initialposition", {0, 1, 0})}),
    };
    const vorel::assets::ClassLookup lookup = classLookupOf(classes);
    vorel::assets::Placement waypoint = placement("wp", "", {4, 0, 0});
    waypoint.className = "props/waypoint";
    // The 0 is the waypoint's index into the shown flags and fades later passed to apply.
    parts.addWaypointChildren(*scene, lookup, 0, waypoint);
    vorel::assets::Placement orphan = waypoint;
    orphan.className = "props/none";
    // The class "props/none" is not in the lookup, so this waypoint adds no children and the total
    // stays at 2.
    parts.addWaypointChildren(*scene, lookup, 1, orphan);
    ASSERT_EQ(parts.children.size(), 2u);
    EXPECT_TRUE(parts.children[0].bounces);
    EXPECT_FALSE(parts.children[1].bounces);
    // Hidden (its waypoint not shown), yet spinning on.
    parts.step(0.5f);
    parts.apply(*scene, buildits, placements, instances, {true, true, true}, {false}, {});
    EXPECT_FALSE(scene->instanceVisible(parts.children[0].instance));
    // The clock moves in step and not in apply, so being hidden does not hold it back.
    EXPECT_FLOAT_EQ(parts.children[0].bouncer.clock, 0.5f);
    EXPECT_FLOAT_EQ(parts.children[1].bouncer.clock, 0.0f);  // a plain child does not bounce
    // No step lies between the two calls, so the angle checked below comes from the same 0.5 s
    // spent hidden.
    parts.apply(*scene, buildits, placements, instances, {true, true, true}, {true}, {0.5f});
    EXPECT_TRUE(scene->instanceVisible(parts.children[0].instance));
    EXPECT_FLOAT_EQ(scene->instanceFade(parts.children[0].instance), 0.5f);
    // Half a turn a second: after 0.5 s a quarter turn about y, at the waypoint.
    const std::array<float, 16>& spun = scene->instanceTransform(parts.children[0].instance);
    // The first element is the cosine of the angle: 30 / 60 * 0.5 s is 0.25 of a turn, or 90
    // degrees, which gives 0.
    EXPECT_NEAR(spun[0], 0.0f, 1e-4f);
    EXPECT_NEAR(spun[12], 4.0f, 1e-5f);
    // The object's initialposition of (0, 1, 0) replaces the class default and is added to the
    // waypoint's height of 0.
    EXPECT_NEAR(scene->instanceTransform(parts.children[1].instance)[13], 1.0f, 1e-5f);
}

}  // namespace
