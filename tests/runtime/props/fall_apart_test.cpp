/*
 * Checks the pool that breaks a figure into falling bodies, from taking a slot to giving it back.
 * A started slot first falls, then blinks, then frees itself, driven by repeated pool updates that
 * take a ground query and a counter. The later tests call the single-body step and the matrix
 * carry directly, with a flat floor and independently built matrices as references. The pool needs
 * its random generator set before the first start.
 */
#include "runtime/props/fall_apart.hpp"

#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

const DebrisMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The plane y = 0 as a line query.
const DebrisLineQuery kFloor = [](const DebrisVector& from, const DebrisVector& to) -> std::optional<DebrisLineHit> {
    // A hit needs a start on or above the floor and an end strictly below it, so the divisor in
    // the next line is above 0. From y 0.5 to y -0.5, t is 0.5.
    if (!(from[1] >= 0 && to[1] < 0)) return std::nullopt;
    const float t = from[1] / (from[1] - to[1]);
    return DebrisLineHit{{from[0] + (to[0] - from[0]) * t, 0, from[2] + (to[2] - from[2]) * t}, {0, 1, 0}};
};

TEST(FallApart, FourBreakdownsAtOnce) {
    GameRandom random(9);
    FallApartPool pool;
    pool.random = &random;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pool.start("guard", kIdentity, std::nullopt), i);
    EXPECT_FALSE(pool.start("guard", kIdentity, std::nullopt));
    // Freeing slot 2 while the others stay taken shows that a start reuses the free index.
    pool.release(2);
    EXPECT_EQ(pool.start("thug", kIdentity, std::nullopt), 2u);
    EXPECT_THROW(pool.release(4), std::out_of_range);

    const FallApartSlot& slot = pool.slots[0];
    EXPECT_TRUE(slot.variant == 3 || slot.variant == 4);
    int visible = 0;
    for (const FallApartBody& body : slot.bodies) visible += body.visible;
    EXPECT_EQ(visible, 4);
    EXPECT_FLOAT_EQ(slot.bodies[0].matrix[13], -0.6f);
    EXPECT_FLOAT_EQ(slot.bodies[1].matrix[13], 0.8f);
}

TEST(FallApart, FallsThenBlinksOnEvenCountersThenEnds) {
    GameRandom random(2);
    FallApartPool pool;
    pool.random = &random;
    pool.start("guard", ts::columnMajor(ts::affine(ts::rotationY(0), {0, 100, 0})), std::nullopt);
    FallApartSlot& slot = pool.slots[0];
    float previousSpeed = slot.bodies[1].velocity[1];
    for (std::uint32_t u = 0; u < 32; ++u) {
        pool.update(nullptr, u);
        // Without ground each body falls faster by 0.075 per update.
        EXPECT_NEAR(slot.bodies[1].velocity[1], previousSpeed - 0.075f, 1e-5) << u;
        previousSpeed = slot.bodies[1].velocity[1];
    }
    EXPECT_EQ(slot.phase, 2);
    pool.update(nullptr, 33);  // odd: no change
    EXPECT_TRUE(slot.bodies[0].visible);
    pool.update(nullptr, 34);
    EXPECT_FALSE(slot.bodies[0].visible);
    // Blinking lasts 32 updates here: counters 33 and 34 above, 35 to 63 in this loop, and 64,
    // which frees the slot.
    for (std::uint32_t u = 35; u < 35 + 29; ++u) pool.update(nullptr, u);
    EXPECT_TRUE(slot.inUse);
    pool.update(nullptr, 64);
    EXPECT_FALSE(slot.inUse);
    EXPECT_FALSE(slot.bodies[0].visible);
}

TEST(FallApart, BodyRestsAfterABounceOnFlatGround) {
    GameRandom random(4);
    FallApartBody body;
    body.matrix[13] = 0.5f;
    body.velocity = {0.1f, -0.6f, 0.05f};
    FallApartBounds bounds;
    bounds.halfSize = {0.2f, 0.2f, 0.2f};
    EXPECT_TRUE(fallApartStep(body, bounds, 0.5f, 0.075f, kFloor, random));
    // Moved so that the point a radius ahead touches the ground; the bounce halves the speed.
    EXPECT_NEAR(body.velocity[1], 0.3f, 1e-6);
    // The speed is sqrt(0.3725), about 0.6103, so a radius of 0.2 along the motion reaches 0.1966
    // down, and the centre rests at that height.
    EXPECT_NEAR(body.matrix[13], -0.2f * (-0.6f / std::sqrt(0.01f + 0.36f + 0.0025f)), 1e-5);
    // A fast sideways body bounces on, spinning anew.
    body.velocity = {1.0f, -0.6f, 0};
    body.matrix[13] = 0.5f;
    EXPECT_FALSE(fallApartStep(body, bounds, 0.5f, 0.075f, kFloor, random));
}

TEST(FallApart, CarriedMatrixFollowsItsParent) {
    const ts::Rows4 from = ts::affine(ts::rotationY(0.3), {1, 2, 3});
    const ts::Rows4 to = ts::affine(ts::rotationY(1.1), {-4, 0, 2});
    const ts::Rows4 child = ts::affine(ts::eulerRotation(0.2, 0.1, -0.3), {2, 2, 2});
    // The child's pose relative to the parent stays the same.
    const DebrisMatrix moved = fallApartCarried(ts::columnMajor(child), ts::columnMajor(from), ts::columnMajor(to));
    // Undoes the parent by hand: the product applies its right factor first, so the translation by
    // (-1, -2, -3) comes before the turn by -0.3.
    const ts::Rows4 fromInverse = ts::affine(ts::rotationY(-0.3), {0, 0, 0});
    const ts::Rows4 relative = ts::product(ts::product(fromInverse, ts::affine(ts::rotationY(0), {-1, -2, -3})), child);
    EXPECT_LT(ts::largestDifference(ts::rowsOf(moved), ts::product(to, relative)), 1e-5);
}

}  // namespace
