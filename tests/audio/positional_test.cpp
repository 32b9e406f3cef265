/*
 * Checks the arithmetic that turns a listener and a sound's place into left and right gains and a
 * playback pitch. The listener's axes come from a forward vector; pan and distance volume are
 * measured against them and combined into gains. Separately, rates are boosted, scaled and divided
 * by the base rate to give a pitch, which the Doppler factor can change. Most checks are tables of
 * inputs and expected results, with edge cases such as zero vectors, infinities, NaN and integer
 * limits beside the ordinary ones.
 */
#include "audio/positional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorel::audio {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute and applies to each component, so it suits unit vectors and small
// positions but not large coordinates.
void expectVec(const Vec3& actual, const Vec3& expected, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " [" << i << "]";
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Right is the world's up (0, 1, 0) crossed with forward, and up is forward crossed with right:
// forward +x gives right -z. A forward of zero or nearly zero length falls back to +z. Straight up
// leaves that first cross product zero, so right falls back to +x and up becomes -z.
TEST(Listener, AxesFromForward) {
    const struct {
        const char* name;
        Vec3 forward;
        Vec3 right, up, unitForward;
    } cases[] = {
        {"ahead", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"zero", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"length 1e-9", {1e-9f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"along x", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"scaled, along -z", {0, 0, -5}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"straight up", {0, 3, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Listener l = listenerFromForward({1, 2, 3}, c.forward);
        expectVec(l.position, {1, 2, 3}, "position");
        expectVec(l.velocity, {0, 0, 0}, "velocity");
        expectVec(l.forward, c.unitForward, "forward");
        expectVec(l.right, c.right, "right");
        expectVec(l.up, c.up, "up");
    }
    // A slanted forward gives an orthonormal frame whose right lies level.
    const Listener slanted = listenerFromForward({0, 0, 0}, {3, -4, 12});
    // The length of (3, -4, 12) is 13, as 9 + 16 + 144 = 169.
    expectVec(slanted.forward, {3.0f / 13, -4.0f / 13, 12.0f / 13}, "forward");
    EXPECT_EQ(slanted.right[1], 0.0f);
    EXPECT_NEAR(dot(slanted.right, slanted.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(slanted.up, slanted.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(slanted.up, slanted.right), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(slanted.up, slanted.up), 1.0f, 1e-6f);
    // The dot products above would also hold for an upside-down frame; this one rules it out.
    EXPECT_GT(slanted.up[1], 0.0f);
}

TEST(Positional, DistanceVolume) {
    // Between inner and outer the volume falls in a straight line: at 15 of 10 to 20 it is (20 -
    // 15) / 10 = 0.5. When inner equals outer, the tests for outer and inner settle every
    // distance, so the zero-width range is never divided by.
    const struct {
        float d, inner, outer, expected;
    } cases[] = {
        {5, 10, 20, 1}, {15, 10, 20, 0.5f}, {20, 10, 20, 0}, {25, 10, 20, 0}, {10, 10, 20, 1},
        {9.9f, 10, 10, 1}, {10, 10, 10, 0}, {11, 10, 10, 0},
        {5, 30, 20, 1}, {25, 30, 20, 0},  // the outer test comes first
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(distanceVolume(c.d, c.inner, c.outer), c.expected) << c.d << " " << c.inner << " " << c.outer;
    }
}

TEST(Positional, Pan) {
    Listener l;  // right +x, forward +z at the origin
    // Pan is the share of the level direction that points along right, with height left out: (-3,
    // 9, 4) has a level length of 5, giving -3 / 5 = -0.6. A point straight above, or too close to
    // have a direction, gives 0.
    const struct {
        Vec3 point;
        float pan;
    } cases[] = {
        {{1, 0, 0}, 1}, {{-2, 0, 0}, -1}, {{0, 0, 5}, 0}, {{0, 0, -5}, 0}, {{0, 7, 0}, 0}, {{0, 0, 0}, 0},
        {{1, 0, 1}, std::sqrt(0.5f)}, {{-3, 9, 4}, -0.6f}, {{1e-8f, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(panOf(l, c.point), c.pan, 1e-6f) << c.point[0] << "," << c.point[1] << "," << c.point[2];
    }
    l = listenerFromForward({10, 0, 10}, {1, 0, 0});  // right is -z
    // The offset from the listener is (0, 0, -10), which lies wholly along right.
    EXPECT_NEAR(panOf(l, {10, 0, 0}), 1.0f, 1e-6f);
    EXPECT_NEAR(panOf(l, {10, 0, 20}), -1.0f, 1e-6f);
}

TEST(Positional, Gains) {
    Listener l;
    // The shape holds volume, inner and outer distance. The side the sound leans to keeps the full
    // gain and the other is scaled by 1 - |pan|, so a pan of 0.707 gives 0.293 and 1. Distance
    // counts height although pan does not: 2 units above with outer 4 gives 0.5 on both sides. A
    // negative volume ends as silence, not as an inverted signal.
    const struct {
        const char* name;
        EmitterShape shape;
        Vec3 point;
        float master;
        float left, right;
    } cases[] = {
        {"right at half distance", {1, 0, 2}, {1, 0, 0}, 1, 0, 0.5f},
        {"left at half distance", {1, 0, 2}, {-1, 0, 0}, 1, 0.5f, 0},
        {"on the listener inside inner", {0.8f, 1, 5}, {0, 0, 0}, 0.5f, 0.4f, 0.4f},
        {"ahead inside inner", {0.8f, 1, 5}, {0, 0, 0.5f}, 1, 0.8f, 0.8f},
        {"half right: far side scaled", {1, 10, 20}, {1, 0, 1}, 1, 1 - std::sqrt(0.5f), 1},
        {"volume 0 near", {0, 10, 20}, {0, 0, 1}, 1, 0, 0},
        {"negative volume", {-1, 10, 20}, {0, 0, 1}, 1, 0, 0},
        {"at outer", {1, 0, 2}, {2, 0, 0}, 1, 0, 0},
        {"beyond outer, big volume", {100, 0, 2}, {0, 3, 0}, 1, 0, 0},
        {"above: the up component does not pan", {1, 0, 4}, {0, 2, 0}, 1, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Gains g = positionalGains(c.shape, l, c.point, c.master);
        EXPECT_NEAR(g.left, c.left, 1e-6f);
        EXPECT_NEAR(g.right, c.right, 1e-6f);
    }
    // No listener is involved, so the distances 1 and 2 have no effect: 0.7 x 0.5 = 0.35.
    const Gains flat = flatGains({0.7f, 1, 2}, 0.5f);
    EXPECT_FLOAT_EQ(flat.left, 0.35f);
    EXPECT_FLOAT_EQ(flat.right, 0.35f);
}

TEST(Positional, RatesAndPitch) {
    EXPECT_FLOAT_EQ(initialVoiceVolume(100), 1.0f);
    EXPECT_FLOAT_EQ(initialVoiceVolume(35), 0.35f);
    EXPECT_FLOAT_EQ(initialVoiceVolume(0xFFFFFFFFu), -0.01f);  // read as a signed value

    EXPECT_EQ(boostedRate(32000), 48000u);
    EXPECT_EQ(boostedRate(32001), 48001u);  // the half rounds down
    // The unsigned sum wraps round to 0x7FFFFFFE instead of stopping at the maximum.
    EXPECT_EQ(boostedRate(0xFFFFFFFFu), 0xFFFFFFFFu + 0x7FFFFFFFu);

    // The product is cut to an int, so 0.5 x 32001 = 16000.5 becomes 16000. Results outside the
    // range of int stick to its limits, as with 65536 x 65536, and NaN becomes 0; a plain cast
    // would be undefined for these.
    const struct {
        float scale;
        unsigned rate;
        bool boosted;
        int expected;
    } scaled[] = {
        {2, 32000, false, 64000}, {1, 32000, true, 48000}, {0.5f, 32001, false, 16000},
        {-1.5f, 1000, false, -1500}, {kInf, 32000, false, 2147483647}, {-kInf, 32000, false, -2147483647 - 1},
        {kNaN, 32000, false, 0}, {65536, 65536, false, 2147483647}, {0, 32000, true, 0},
    };
    for (const auto& c : scaled) {
        EXPECT_EQ(scaledRate(c.scale, c.rate, c.boosted), c.expected) << c.scale << " " << c.rate << " " << c.boosted;
    }

    // Only -1 stands for the sound's own rate; -2 passes through unchanged.
    EXPECT_EQ(storedRate(-1, 32000), 32000);
    EXPECT_EQ(storedRate(16000, 32000), 16000);
    EXPECT_EQ(storedRate(-2, 32000), -2);

    EXPECT_FLOAT_EQ(pitchOfRate(32000, 1, 32000), 1.0f);
    // 48000 x 0.5 / 32000 = 0.75. Negative or NaN results become 0, so a voice is never asked to
    // run backwards.
    EXPECT_FLOAT_EQ(pitchOfRate(48000, 0.5f, 32000), 0.75f);
    EXPECT_EQ(pitchOfRate(-16000, 1, 32000), 0.0f);
    EXPECT_EQ(pitchOfRate(16000, kNaN, 32000), 0.0f);
    EXPECT_EQ(pitchOfRate(16000, -1, 32000), 0.0f);
}

TEST(Positional, Doppler) {
    // The factor is 1 - scale x (source velocity - listener velocity) along the offset / 343.5. A
    // source moving off at 34.35 gives 0.9, and a scale of 2 doubles the change to 0.8. A relative
    // speed of 687 would give -1 and is raised to kMinimumDoppler. A zero offset is taken as +z.
    const struct {
        const char* name;
        Vec3 source, listener, offset;
        float scale;
        float expected;
    } cases[] = {
        {"still", {0, 0, 0}, {0, 0, 0}, {3, 4, 0}, 1, 1},
        {"on the listener", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1},
        {"closing at twice sound speed", {0, 0, 0}, {0, 0, -687}, {0, 0, 10}, 1, kMinimumDoppler},
        {"receding at a tenth", {34.35f, 0, 0}, {0, 0, 0}, {5, 0, 0}, 1, 0.9f},
        {"approaching at a tenth", {-34.35f, 0, 0}, {0, 0, 0}, {5, 0, 0}, 1, 1.1f},
        {"no direction: along +z", {0, 0, 34.35f}, {0, 0, 0}, {0, 0, 0}, 1, 0.9f},
        {"sideways motion", {0, 50, 0}, {0, 0, 0}, {5, 0, 0}, 1, 1},
        {"scaled by 2", {34.35f, 0, 0}, {0, 0, 0}, {1, 0, 0}, 2, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dopplerFactor(c.source, c.listener, c.offset, c.scale), c.expected, 1e-5f);
    }
    // Both velocities zero: exactly 1.
    EXPECT_EQ(dopplerFactor({0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 1), 1.0f);
    // The lower limit does not hide a NaN velocity; it comes out as NaN, which pitchOfRate turns
    // into 0.
    EXPECT_TRUE(std::isnan(dopplerFactor({kNaN, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1)));
}

}  // namespace
}  // namespace vorel::audio
