#include "render/render_math.hpp"

#include "assets/anim.hpp"
#include "assets/cutscene.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorel::render {
namespace {

using testsupport::affine;
using testsupport::columnMajor;
using testsupport::eulerRotation;
using testsupport::largestDifference;
using testsupport::product;
using testsupport::Rows4;
using testsupport::rowsOf;
using Matrix = std::array<float, 16>;

// Rotations with translations, a scale and a general matrix with a projective row: products
// of these do not commute.
std::vector<Matrix> sampleMatrices() {
    Rows4 general{{{1, 2, 3, 4}, {-2, 0.5, 1, 0}, {0.25, -1, 2, 3}, {0.1, 0.2, -0.3, 1}}};
    Rows4 scaled = affine(eulerRotation(0.2, -0.4, 0.9), {5, -6, 7});
    for (auto& row : scaled) row[1] *= 3;
    return {columnMajor(affine(eulerRotation(0.3, 1.1, -0.7), {1, 2, 3})),
            columnMajor(affine(eulerRotation(-2.0, 0.25, 2.5), {-4, 0.5, 9})), columnMajor(scaled),
            columnMajor(general)};
}

std::array<double, 4> transform(const Matrix& m, std::array<double, 4> p) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(r)] += m[4 * static_cast<std::size_t>(c) + static_cast<std::size_t>(r)] * p[static_cast<std::size_t>(c)];
    return out;
}

TEST(RenderMatrices, MultiplyIsTheSchoolbookProductAThenBFirst) {
    const std::vector<Matrix> samples = sampleMatrices();
    for (const Matrix& a : samples) {
        for (const Matrix& b : samples) {
            const Rows4 expected = product(rowsOf(a), rowsOf(b));
            EXPECT_LT(largestDifference(rowsOf(multiply(a, b)), expected), 1e-4);
            // The asset side's product of the same name runs the other way round.
            EXPECT_LT(largestDifference(rowsOf(assets::multiply(b, a)), expected), 1e-4);
            if (&a != &b) {
                EXPECT_GT(largestDifference(rowsOf(assets::multiply(a, b)), expected), 1e-2);
            }
        }
    }
}

TEST(RenderMatrices, IdentityIsExactOnBothSides) {
    for (const Matrix& m : sampleMatrices()) {
        EXPECT_EQ(multiply(identity(), m), m);
        EXPECT_EQ(multiply(m, identity()), m);
    }
}

// The product's bits are part of what is drawn (matrices go to the shader as they are): every
// element is the plain left-to-right sum of its four products, with signed zeros, infinities
// and NaNs where they fall. Which of two NaNs an addition passes on is the compiler's choice
// (it may swap the operands, and does in the sanitizer build), so any NaN stands for any other.
TEST(RenderMatrices, ProductsAreTheOrderedSumsBitForBit) {
    std::vector<Matrix> inputs = sampleMatrices();
    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(seed >> 8) - (1 << 23)) / 8192.0f;
    };
    for (int n = 0; n < 40; ++n) {
        Matrix m{};
        for (float& v : m) v = next();
        inputs.push_back(m);
    }
    Matrix special{};
    special.fill(-0.0f);
    special[1] = INFINITY;
    special[6] = NAN;
    special[11] = 1e-40f;
    special[15] = 3.0e38f;
    inputs.push_back(special);
    const auto bits = [](const Matrix& m) {
        std::array<std::uint32_t, 16> out{};
        for (std::size_t i = 0; i < 16; ++i) {
            std::memcpy(&out[i], &m[i], 4);
            if (std::isnan(m[i])) out[i] = 0x7FC00000u;
        }
        return out;
    };
    for (const Matrix& a : inputs) {
        for (const Matrix& b : inputs) {
            Matrix expected{};
            for (std::size_t c = 0; c < 4; ++c) {
                for (std::size_t r = 0; r < 4; ++r) {
                    volatile float sum = 0.0f;
                    for (std::size_t k = 0; k < 4; ++k) {
                        volatile float term = a[4 * k + r] * b[4 * c + k];
                        sum = sum + term;
                    }
                    expected[4 * c + r] = sum;
                }
            }
            ASSERT_EQ(bits(multiply(a, b)), bits(expected));
        }
    }
}

TEST(RenderMatrices, RigidInverseUndoesRotationAndTranslation) {
    const std::vector<Rows4> rigid = {affine(eulerRotation(0.3, 1.1, -0.7), {1, 2, 3}),
                                      affine(eulerRotation(-2.0, 0.25, 2.5), {-40, 0.5, 90}),
                                      affine(eulerRotation(0, 0, 0), {7, 8, 9})};
    for (const Rows4& rows : rigid) {
        const Matrix m = columnMajor(rows);
        const Matrix inverse = rigidInverse(m);
        EXPECT_LT(largestDifference(rowsOf(multiply(inverse, m)), rowsOf(identity())), 1e-5);
        EXPECT_LT(largestDifference(rowsOf(multiply(m, inverse)), rowsOf(identity())), 1e-5);
        EXPECT_EQ(inverse[3], 0.0f);
        EXPECT_EQ(inverse[7], 0.0f);
        EXPECT_EQ(inverse[11], 0.0f);
        EXPECT_EQ(inverse[15], 1.0f);
    }
    // A scale stays in: the inverse of a doubled axis is its transpose, not its reciprocal.
    Matrix scaled = identity();
    scaled[0] = 2;
    EXPECT_EQ(rigidInverse(scaled)[0], 2.0f);
}

TEST(RenderMatrices, PerspectiveNegatesXAndMapsNearAndFarToClipDepth) {
    struct Case {
        float fov, aspect, nearDistance, farDistance;
    };
    const Case cases[] = {{1.0f, 400.0f / 240.0f, 1.0f, 500.0f}, {0.3f, 1.0f, 0.1f, 10.0f},
                          {2.5f, 0.5f, 5.0f, 6.0f}};
    for (const Case& c : cases) {
        const Matrix p = perspective(c.fov, c.aspect, c.nearDistance, c.farDistance);
        const double f = 1.0 / std::tan(c.fov / 2.0);
        EXPECT_LT(p[0], 0.0f);
        EXPECT_NEAR(p[0], -f / c.aspect, 1e-4 * f);
        EXPECT_NEAR(p[5], f, 1e-4 * f);
        EXPECT_EQ(p[11], -1.0f);
        for (std::size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u}) EXPECT_EQ(p[i], 0.0f) << i;
        // A point straight ahead at the near plane lands at clip depth -1, at the far plane +1.
        const auto nearPoint = transform(p, {0, 0, -c.nearDistance, 1});
        const auto farPoint = transform(p, {0, 0, -c.farDistance, 1});
        EXPECT_NEAR(nearPoint[2] / nearPoint[3], -1.0, 1e-4);
        EXPECT_NEAR(farPoint[2] / farPoint[3], 1.0, 1e-3);
    }
}

TEST(RenderMatrices, CameraAxesAndViewAgreeWithTheAxesTheyDescribe) {
    float forward[3];
    float right[3];
    cameraAxes(0, 0, forward, right);
    EXPECT_EQ((std::array<float, 3>{forward[0], forward[1], forward[2]}), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ((std::array<float, 3>{right[0], right[1], right[2]}), (std::array<float, 3>{1, 0, 0}));

    const float origin[3] = {0, 0, 0};
    const Matrix still = view(origin, 0, 0);
    const auto ahead = transform(still, {0, 0, 5, 1});
    const auto side = transform(still, {1, 0, 0, 1});
    EXPECT_NEAR(ahead[0], 0, 1e-6);
    EXPECT_NEAR(ahead[1], 0, 1e-6);
    EXPECT_NEAR(ahead[2], -5, 1e-6);
    EXPECT_NEAR(side[0], -1, 1e-6);
    EXPECT_NEAR(side[2], 0, 1e-6);

    struct Case {
        float eye[3];
        float yaw, pitch;
    };
    const Case cases[] = {{{0, 0, 0}, 0.7f, 0.3f}, {{10, -2, 5}, -2.2f, -0.6f}, {{-3, 4, 100}, 3.0f, 1.2f}};
    for (const Case& c : cases) {
        cameraAxes(c.yaw, c.pitch, forward, right);
        EXPECT_GT(forward[1] * c.pitch, 0.0f);  // positive pitch looks up
        const Matrix v = view(c.eye, c.yaw, c.pitch);
        const std::array<double, 3> f{forward[0], forward[1], forward[2]};
        const std::array<double, 3> r{right[0], right[1], right[2]};
        EXPECT_NEAR(f[0] * r[0] + f[1] * r[1] + f[2] * r[2], 0, 1e-6);
        // A point one unit ahead of the eye lies on the view's -z axis; one unit to the camera's
        // right lies on its -x axis (the projection flips x back).
        const auto a = transform(v, {c.eye[0] + f[0], c.eye[1] + f[1], c.eye[2] + f[2], 1});
        const auto s = transform(v, {c.eye[0] + r[0], c.eye[1] + r[1], c.eye[2] + r[2], 1});
        EXPECT_NEAR(a[0], 0, 1e-4);
        EXPECT_NEAR(a[1], 0, 1e-4);
        EXPECT_NEAR(a[2], -1, 1e-4);
        EXPECT_NEAR(s[0], -1, 1e-4);
        EXPECT_NEAR(s[1], 0, 1e-4);
        EXPECT_NEAR(s[2], 0, 1e-4);
        // The camera's world matrix, the view's rigid inverse, carries the eye as translation.
        const Matrix world = rigidInverse(v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[12 + static_cast<std::size_t>(i)], c.eye[i], 1e-3);
        // Through the projection the camera's right is the screen's right.
        const auto clip = transform(multiply(perspective(1.0f, 1.0f, 0.1f, 100.0f), v),
                                    {c.eye[0] + 5 * f[0] + r[0], c.eye[1] + 5 * f[1] + r[1], c.eye[2] + 5 * f[2] + r[2], 1});
        EXPECT_GT(clip[0] / clip[3], 0.0);
    }
}

TEST(RenderMatrices, CutsceneViewInvertsTheCameraWithFlippedAxes) {
    struct Case {
        std::array<float, 3> position;
        std::array<float, 3> rotation;
    };
    const Case cases[] = {{{0, 0, 0}, {0, 0, 0}}, {{3, -4, 12}, {0, 0, 0}}, {{1, 2, 3}, {0.4f, -1.1f, 2.0f}}};
    for (const Case& c : cases) {
        assets::CutsceneCamera camera;
        camera.position = c.position;
        camera.rotation = c.rotation;
        Matrix expectedWorld = assets::cameraMatrix(camera);
        for (std::size_t i : {0u, 1u, 2u, 8u, 9u, 10u}) expectedWorld[i] = -expectedWorld[i];
        const Matrix v = cutsceneView(camera);
        EXPECT_LT(largestDifference(rowsOf(multiply(v, expectedWorld)), rowsOf(identity())), 1e-5);
    }
    // Without rotation the camera's matrix turns x and z over and the flips turn them back, so
    // the view is the translation that takes the camera's world position (-x, y, z) to the
    // origin.
    assets::CutsceneCamera still;
    still.position = {3, -4, 12};
    const Matrix v = cutsceneView(still);
    EXPECT_LT(largestDifference(rowsOf(v), affine(eulerRotation(0, 0, 0), {3, 4, -12})), 1e-6);
}

TEST(RenderNames, LowerTouchesOnlyAsciiLetters) {
    EXPECT_EQ(lower("Models/Car/Textures/Body.BTGA"), "models/car/textures/body.btga");
    EXPECT_EQ(lower(std::string("\xC4\xD6Z@[`{", 7)), std::string("\xC4\xD6z@[`{", 7));
    EXPECT_EQ(lower(""), "");
}

}  // namespace
}  // namespace vorel::render
