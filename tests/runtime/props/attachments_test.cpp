// Node attachments, placed children following their parents in depth order, and the two
// report helpers, checked against schoolbook matrices (column vectors; assets::multiply(a, b)
// is b·a).
#include "runtime/props/attached_children.hpp"
#include "runtime/props/node_attachments.hpp"

#include "assets/placements.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

constexpr double kDegree = 3.14159265358979323846 / 180;

AttachMatrix placed(double yDegrees, std::array<double, 3> at) {
    return ts::columnMajor(ts::affine(ts::rotationY(yDegrees * kDegree), at));
}

ts::Rows4 inverseOf(const ts::Rows4& m) {  // rigid: transpose the turn, move back
    ts::Rows4 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = m[c][r];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][3] -= out[r][c] * m[c][3];
    out[3][3] = 1;
    return out;
}

void expectMatrix(const AttachMatrix& m, const ts::Rows4& expected, const std::string& what) {
    EXPECT_LT(ts::largestDifference(ts::rowsOf(m), expected), 1e-5) << what;
}

TEST(NodeAttachments, RelationFollowAndTranslate) {
    const AttachMatrix parent = placed(30, {1, 2, 3});
    const AttachMatrix child = placed(-50, {4, 0, -2});
    expectMatrix(relativeToParent(child, parent), ts::product(inverseOf(ts::rowsOf(parent)), ts::rowsOf(child)), "relative");
    expectMatrix(childWorld(relativeToParent(child, parent), parent), ts::rowsOf(child), "back again");

    NodeAttachments nodes;
    EXPECT_FALSE(nodes.setWorld("lamp", child, parent));
    EXPECT_FALSE(nodes.translate("lamp", {1, 0, 0}, parent));
    EXPECT_FALSE(nodes.follow("lamp", child, parent));
    nodes.attach("lamp", "post", child, parent);
    ASSERT_TRUE(nodes.find("lamp"));
    EXPECT_EQ(nodes.find("lamp")->parent, "post");
    expectMatrix(*nodes.follow("lamp", child, parent), ts::rowsOf(child), "follow at once");

    // The parent moves: the node goes with it.
    const AttachMatrix moved = placed(120, {-3, 1, 0});
    const AttachMatrix world = *nodes.follow("lamp", nodes.find("lamp")->world, moved);
    const ts::Rows4 carried =
        ts::product(ts::rowsOf(moved), ts::product(inverseOf(ts::rowsOf(parent)), ts::rowsOf(child)));
    expectMatrix(world, carried, "carried");

    // Placed elsewhere by something else: the relation is taken anew from there.
    const AttachMatrix elsewhere = placed(0, {9, 9, 9});
    expectMatrix(*nodes.follow("lamp", elsewhere, moved), ts::rowsOf(elsewhere), "re-related");
    const AttachMatrix further = placed(120, {-2, 1, 0});
    expectMatrix(*nodes.follow("lamp", nodes.find("lamp")->world, further), ts::rowsOf(placed(0, {10, 9, 9})),
                 "follows from the new place");

    // A delta of (1, 0, 0) under a parent turned 90° about y moves the relation along the
    // parent's own axes, so the node moves (1, 0, 0) in the world.
    NodeAttachments turned;
    const AttachMatrix quarter = placed(90, {0, 0, 0});
    const AttachMatrix start = placed(0, {0, 0, 5});
    turned.attach("n", "p", start, quarter);
    EXPECT_TRUE(turned.translate("n", {1, 0, 0}, quarter));
    const AttachMatrix after = *turned.follow("n", start, quarter);
    EXPECT_NEAR(after[12], 1, 1e-6);
    EXPECT_NEAR(after[13], 0, 1e-6);
    EXPECT_NEAR(after[14], 5, 1e-6);
    EXPECT_TRUE(turned.setWorld("n", start, quarter));
    turned.detach("n");
    EXPECT_FALSE(turned.find("n"));
}

TEST(NodeAttachments, BoneHelpers) {
    vorel::assets::Placement p;
    p.rotation = {10, 20, 30};
    EXPECT_EQ(boneAttachArgument({10, 20, 30}), vorel::assets::placementMatrix(p));
    const AttachMatrix a = placed(40, {1, 2, 3});
    const AttachMatrix b = placed(-70, {5, 6, 7});
    const AttachMatrix c = placed(15, {0, 1, 0});
    const AttachMatrix local = boneAttachLocal(a, b);
    EXPECT_EQ(local[12], 6);
    EXPECT_EQ(local[13], 8);
    EXPECT_EQ(local[14], 10);
    EXPECT_EQ(local[0], a[0]);
    // a, then b, then c: c·b·a for column vectors.
    expectMatrix(boneAttachedWorld(a, b, c), ts::product(ts::rowsOf(c), ts::product(ts::rowsOf(b), ts::rowsOf(a))), "a, b, c");
}

TEST(BoneAttachments, RecordsByKindSerialAndOwner) {
    const AttachMatrix bind = placed(0, {0, 1.5, 0.25});
    Attachment onBone;
    onBone.kind = 1;
    onBone.parent = "guard";
    onBone.bone = "hand_r";
    onBone.serial = 4;
    BoneAttachments bones;
    EXPECT_TRUE(bones.attach("torch", onBone, bind));
    EXPECT_FALSE(bones.attach("torch", onBone, bind));  // the same record twice
    ASSERT_TRUE(bones.find("torch"));
    EXPECT_EQ(bones.find("torch")->owner, "guard");
    EXPECT_EQ(bones.find("torch")->bone, "hand_r");
    EXPECT_EQ(bones.find("torch")->local, bind);

    // Attached again by the script (a new serial, same owner): taken again, here with a
    // rotation, which keeps the bind matrix's position.
    Attachment turned = onBone;
    turned.kind = 2;
    turned.serial = 5;
    turned.rotation = {0, 90, 0};
    EXPECT_TRUE(bones.attach("torch", turned, bind));
    const AttachMatrix local = bones.find("torch")->local;
    expectMatrix(local, ts::affine(ts::rotationY(90 * kDegree), {0, 1.5, 0.25}), "rotation at the bone's point");
    Attachment otherOwner = turned;
    otherOwner.parent = "thief";
    EXPECT_TRUE(bones.attach("torch", otherOwner, bind));  // same serial, another owner

    // A record of another kind (3: the world root) drops the link.
    Attachment root;
    root.kind = 3;
    EXPECT_FALSE(bones.attach("torch", root, bind));
    EXPECT_FALSE(bones.find("torch"));
    Attachment toObject = onBone;
    toObject.kind = 0;
    EXPECT_FALSE(bones.attach("lamp", toObject, bind));
    EXPECT_FALSE(bones.find("lamp"));
}

TEST(AttachedChildren, ParentsBeforeChildren) {
    std::map<std::string, AttachMatrix> scene{{"a", placed(0, {0, 0, 0})},
                                              {"b", placed(0, {1, 0, 0})},
                                              {"c", placed(0, {2, 0, 0})},
                                              {"d", placed(0, {0, 0, 3})},
                                              {"lonely", placed(0, {7, 0, 0})}};
    const WorldLookup lookup = [&scene](const std::string& name) -> std::optional<AttachMatrix> {
        const auto found = scene.find(name);
        if (found == scene.end()) return std::nullopt;
        return found->second;
    };
    AttachedChildren children;
    EXPECT_TRUE(children.follow(lookup).empty());
    // C on B, B on A, D on A (named after C, so D comes after B but before C by depth).
    EXPECT_TRUE(children.attach("c", "b", 3, scene["c"], scene["b"]));
    EXPECT_TRUE(children.attach("b", "a", 1, scene["b"], scene["a"]));
    EXPECT_TRUE(children.attach("d", "a", 2, scene["d"], scene["a"]));
    EXPECT_TRUE(children.attach("lonely", "missing", 4, scene["lonely"], scene["a"]));
    EXPECT_FALSE(children.attach("c", "b", 3, scene["c"], scene["b"]));
    EXPECT_TRUE(children.attach("c", "b", 5, scene["c"], scene["b"]));  // a new record is taken again

    EXPECT_TRUE(children.follow(lookup).empty());  // nothing moved
    scene["a"] = placed(0, {0, 5, 0});
    // The lookup still gives B's old matrix: C must use the one computed for B in this call.
    const auto moved = children.follow(lookup);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].first, "b");
    EXPECT_EQ(moved[1].first, "d");
    EXPECT_EQ(moved[2].first, "c");
    EXPECT_EQ(moved[2].second[13], 5);
    EXPECT_EQ(moved[2].second[12], 2);
    EXPECT_TRUE(children.nodes.find("lonely"));  // skipped, link kept

    children.detach("d");
    EXPECT_FALSE(children.nodes.find("d"));
    EXPECT_EQ(children.serials.count("d"), 0u);

    // Mutual parents end.
    AttachedChildren loop;
    loop.attach("x", "y", 1, scene["a"], scene["b"]);
    loop.attach("y", "x", 2, scene["b"], scene["a"]);
    EXPECT_NO_THROW(loop.follow(lookup));
}

TEST(AttachedChildren, DrawnLogAndFinalPropRise) {
    AttachedDrawnLog log;
    const AttachMatrix object = placed(0, {3, 0, 0});
    EXPECT_FALSE(log.observe("crate", object, placed(90, {0, 0, 0})));
    EXPECT_FALSE(log.observe("crate", object, placed(90, {1, 0, 0})));  // 1 unit: not yet
    const std::optional<std::array<float, 3>> at = log.observe("crate", object, placed(90, {1.5, 0, 0}));
    ASSERT_TRUE(at);
    // (3, 0, 0) seen from a parent at (1.5, 0, 0) turned 90° about y: (0, 0, 1.5).
    EXPECT_NEAR((*at)[0], 0, 1e-6);
    EXPECT_NEAR((*at)[2], 1.5, 1e-6);
    EXPECT_FALSE(log.observe("crate", object, placed(90, {9, 0, 0})));  // once per object

    FinalPropRise rise;
    const std::pair<float, bool> steps[] = {{0, false}, {0.5f, true}, {0, true}, {0, false}, {std::nanf(""), true}};
    for (const auto& [value, writes] : steps) EXPECT_EQ(rise.writes(value), writes) << value;
}

}  // namespace
