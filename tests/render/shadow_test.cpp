/*
 * Checks shadow rules against hand-worked tables, then the GL pass that applies them. The rules
 * cover the choice of light, the caster and receiver flags, the darkening constant and factor, and
 * the focus, camera and matrix of the light's view; their tests need no GL context. In the GL
 * tests the matrix goes to ShadowPass::render, the scene is drawn, and apply then darkens the
 * drawn pixels by what shadowFactor predicts. That order matters, and apply without an earlier
 * render must leave the target and the GL state alone.
 */
#include "render/shadow.hpp"

#include "assets/path_name_hash.hpp"
#include "render/frame_state.hpp"
#include "render/scene.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel::runtime {
namespace {

using Matrix = std::array<float, 16>;
using Vec3 = std::array<float, 3>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

assets::LightObject light(bool casts, std::int32_t type = 1) {
    assets::LightObject l;
    l.castShadows = casts;
    l.lightType = type;
    return l;
}

// The index counts through the whole list, not just the casters: the light at 2 wins although the
// one at 3 also casts and has type 1.
TEST(ShadowRules, LightChoiceTakesTheFirstCasterWithItsSettings) {
    std::vector<assets::LightObject> onlyThird{light(false), light(false), light(true, 4), light(true)};
    const auto third = shadowLight(onlyThird, 20.0f);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->index, 2u);
    EXPECT_EQ(third->radius, 20.0f);  // not LightType 1: the level's radius

    EXPECT_FALSE(shadowLight({}, 20.0f));
    EXPECT_FALSE(shadowLight({light(false), light(false)}, std::nullopt));

    struct Case {
        const char* what;
        std::optional<float> opacity;
        std::optional<Vec3> colour;
        std::int32_t type;
        std::optional<float> ownRadius;
        std::optional<float> levelRadius;
        float expectedOpacity;
        Vec3 expectedColour;
        float expectedRadius;
    };
    // Unset opacity becomes 0.5, other values are held to 0 to 1, and NaN gives 0. Type 1 uses its
    // own radius or 15 and ignores the level's, so the third case gives 15 despite a level radius
    // of 30. Other types ignore their own radius and use the level's, or 15 without one.
    const Case cases[] = {
        {"defaults", std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, 0.5f, {0, 0, 0}, 15.0f},
        {"negative opacity", -1.0f, Vec3{10, 20, 30}, 1, 7.0f, 30.0f, 0.0f, {10, 20, 30}, 7.0f},
        {"opacity above 1", 3.0f, std::nullopt, 1, std::nullopt, 30.0f, 1.0f, {0, 0, 0}, 15.0f},
        {"NaN opacity", kNaN, std::nullopt, 5, 7.0f, 30.0f, 0.0f, {0, 0, 0}, 30.0f},
        {"other type, no level radius", 0.25f, std::nullopt, 4, 7.0f, std::nullopt, 0.25f, {0, 0, 0}, 15.0f},
    };
    for (const Case& c : cases) {
        assets::LightObject l = light(true, c.type);
        l.shadowOpacity = c.opacity;
        l.shadowColour = c.colour;
        l.shadowRadius = c.ownRadius;
        const auto choice = shadowLight({l}, c.levelRadius);
        ASSERT_TRUE(choice) << c.what;
        EXPECT_EQ(choice->opacity, c.expectedOpacity) << c.what;
        EXPECT_EQ(choice->colour, c.expectedColour) << c.what;
        EXPECT_EQ(choice->radius, c.expectedRadius) << c.what;
    }
}

assets::LevelParam param(const char* name, std::uint16_t flags, std::uint16_t type, std::uint32_t value) {
    assets::LevelParam p;
    p.nameHash = assets::nameHash(name);
    p.flags = flags;
    p.type = type;
    p.value = value;
    return p;
}

TEST(ShadowRules, FlagsAreEffectiveBooleanParameters) {
    struct Case {
        const char* what;
        std::vector<assets::LevelParam> classParams;
        std::vector<assets::LevelParam> classExtra;
        std::vector<assets::LevelParam> objectParams;
        bool caster;
        bool receiver;
    };
    // The class must declare a parameter, in either of its lists, before an object's value counts,
    // and the object replaces it only where the class entry has flags 2. With that, the object's 0
    // turns the caster off and its 9 turns the receiver on, since any nonzero value is true.
    // Entries of a type other than 5 read as false.
    const Case cases[] = {
        {"class defaults", {param("Shadow_Caster", 0, 5, 1), param("Shadow_Receiver", 0, 5, 0)}, {}, {}, true, false},
        {"object replaces where allowed",
         {param("Shadow_Caster", 2, 5, 1), param("Shadow_Receiver", 2, 5, 0)},
         {},
         {param("Shadow_Caster", 0, 5, 0), param("Shadow_Receiver", 0, 5, 9)},
         false,
         true},
        {"object ignored where not allowed", {param("Shadow_Caster", 0, 5, 1)}, {}, {param("Shadow_Caster", 0, 5, 0)},
         true, false},
        {"second class list", {}, {param("Shadow_Receiver", 0, 5, 1)}, {}, false, true},
        {"wrong type", {param("Shadow_Caster", 0, 7, 1), param("Shadow_Receiver", 0, 1, 1)}, {}, {}, false, false},
        {"undeclared by the class", {}, {}, {param("Shadow_Caster", 0, 5, 1)}, false, false},
    };
    for (const Case& c : cases) {
        assets::Level classLevel;
        classLevel.params = c.classParams;
        classLevel.extraParams = c.classExtra;
        assets::LevelObject object;
        object.params = c.objectParams;
        const ShadowFlags flags = shadowFlags(object, classLevel);
        EXPECT_EQ(flags.caster, c.caster) << c.what;
        EXPECT_EQ(flags.receiver, c.receiver) << c.what;
    }
}

TEST(ShadowRules, ConstantAndFactor) {
    struct Case {
        Vec3 colour;
        float strength;
        std::array<std::uint8_t, 3> expected;
    };
    // The constant is (255 - colour) * strength, rounded: 128 at full strength gives 127, and 0 at
    // half strength gives 127.5, stored as 128. NaN ends as 0.
    const Case cases[] = {
        {{255, 0, 128}, 1.0f, {0, 255, 127}},
        {{0, 0, 0}, 0.5f, {128, 128, 128}},
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
        {{-1, 0, 0}, 1.0f, {0, 255, 255}},  // 256 kept to its low byte
        {{kNaN, 0, 0}, 1.0f, {0, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(shadowConstant(c.colour, c.strength), c.expected);

    // Factor worked as 1 - k * (1 - lit), clamped.
    const std::uint8_t constants[] = {0, 1, 128, 200, 255};
    // The values outside 0 to 1 exercise the clamp. With k = 255, lit 2 works out to 2 and is held
    // to 1; with k = 200, lit -1 works out to about -0.57 and is held to 0.
    const float lits[] = {0.0f, 0.25f, 1.0f, 2.0f, -1.0f};
    for (std::uint8_t k : constants) {
        for (float lit : lits) {
            const double expected = std::clamp(1.0 - k / 255.0 * (1.0 - lit), 0.0, 1.0);
            const auto factor = shadowFactor({k, k, k}, lit);
            for (float f : factor) EXPECT_NEAR(f, expected, 1e-6) << int(k) << " " << lit;
        }
    }
    // A NaN lit value gives 0 in all three channels, even the one whose constant is 0 and which
    // any finite value would leave at 1.
    EXPECT_EQ(shadowFactor({128, 0, 255}, kNaN), (Vec3{0, 0, 0}));
}

// Column-major, with forward in the third column and position in the fourth. Right and up stay the
// world axes, so this is generally not a rotation; use it where the expected result depends on
// position and forward alone.
Matrix cameraLooking(Vec3 position, Vec3 forward) {
    Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[8] = forward[0];
    m[9] = forward[1];
    m[10] = forward[2];
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    return m;
}

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-4) << what << " component " << k;
}

TEST(ShadowRules, FocusMeetsTheReferencePlane) {
    const float s = std::sqrt(0.5f);
    // 45 degrees down from 10 units up meets y = 5 five units ahead, then 12 more ahead.
    const auto down45 = shadowFocus(cameraLooking({3, 10, 0}, {0, -s, s}), 0.0f, -1.0f, 5.0f, 15.0f);
    ASSERT_TRUE(down45);
    expectNear(*down45, {3, 5, 17}, "45 degrees");

    // A shallow view reaches the plane far away: the distance stops at 12 along the view.
    const Vec3 shallow{0.6f, -0.1f, 0.8f};
    // The plane is 10 below and the view drops 0.1 per unit, so it would be met at 100. Stopped at
    // 12, the point is (7.2, 8.8, 9.6), and 12 more along the ground gives (14.4, 8.8, 19.2). The
    // vector is slightly longer than 1 and is used as it stands.
    const auto far = shadowFocus(cameraLooking({0, 10, 0}, shallow), 0.0f, -1.0f, 0.0f, 15.0f);
    ASSERT_TRUE(far);
    const double hx = 0.6 / std::hypot(0.6, 0.8);
    const double hz = 0.8 / std::hypot(0.6, 0.8);
    expectNear(*far, {float(12 * 0.6 + 12 * hx), float(10 - 12 * 0.1), float(12 * 0.8 + 12 * hz)}, "clamped");

    struct Case {
        const char* what;
        Matrix camera;
        float referenceHeight;
        float radius;
    };
    // No focus exists when the camera is higher above the plane than the radius, when the view
    // does not descend towards the plane, or when the height is NaN.
    const Case none[] = {
        {"20 above with radius 15", cameraLooking({0, 20, 0}, {0, -s, s}), 0.0f, 15.0f},
        {"level view", cameraLooking({0, 1, 0}, {0, 0, 1}), 0.0f, 15.0f},
        {"looking up", cameraLooking({0, 1, 0}, {0, s, s}), 0.0f, 15.0f},
        {"NaN height", cameraLooking({0, 1, 0}, {0, -s, s}), kNaN, 15.0f},
    };
    for (const Case& c : none) EXPECT_FALSE(shadowFocus(c.camera, 0.0f, -1.0f, c.referenceHeight, c.radius)) << c.what;
}

TEST(ShadowRules, CameraKeepsTheFocusAwayAndBacksOffAlongTheLight) {
    // The light turned 90 degrees about y: it looks along world +x.
    const Matrix lightWorld = testsupport::columnMajor(testsupport::affine(testsupport::rotationY(M_PI / 2)));
    const Matrix camera = cameraLooking({1, 2, 3}, {0, 0, 1});
    const Vec3 lightForward{lightWorld[8], lightWorld[9], lightWorld[10]};

    struct Case {
        const char* what;
        Vec3 focus;
        Vec3 expectedFocus;
    };
    // The camera is at z = 3. A focus 2 units ahead is pushed on to z = 15, 12 units away, while
    // one already 17 away is kept.
    const Case cases[] = {
        {"2 units away moves 10", {1, 2, 5}, {1, 2, 15}},
        {"far enough stays", {1, 2, 20}, {1, 2, 20}},
    };
    for (const Case& c : cases) {
        const ShadowCamera shadow = shadowCamera(lightWorld, c.focus, camera, 15.0f);
        EXPECT_EQ(shadow.halfSize, 15.0f);
        EXPECT_EQ(shadow.near, 1.0f);
        // The eye sits 51 units behind the focus against the light's direction, so the focus lies
        // within the 1 to 76 depth range. For the first case that puts the eye at (-50, 2, 15).
        EXPECT_EQ(shadow.far, 76.0f);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(shadow.world[i], lightWorld[i]) << c.what;
        Vec3 eye{shadow.world[12], shadow.world[13], shadow.world[14]};
        Vec3 expectedEye{};
        for (std::size_t k = 0; k < 3; ++k) expectedEye[k] = c.expectedFocus[k] - 51.0f * lightForward[k];
        expectNear(eye, expectedEye, c.what);
        EXPECT_EQ(shadow.world[15], 1.0f);
    }
}

TEST(ShadowRules, ViewProjectionMapsTheLightBox) {
    const testsupport::Rows3 axes = testsupport::eulerRotation(0.3, -0.7, 1.1);
    ShadowCamera camera;
    camera.world = testsupport::columnMajor(testsupport::affine(axes, {4, -2, 9}));
    camera.halfSize = 8.0f;
    const Matrix m = shadowViewProjection(camera);
    // Points placed along the light's own axes from the eye, and where the box puts them.
    struct Case {
        double right, up, ahead;
        std::array<double, 3> clip;
    };
    // Sideways offsets are divided by the half size of 8, so -4 becomes -0.5. Depth runs from -1
    // at 1 unit to 1 at 76, with 38.5 half-way at 0.
    const Case cases[] = {
        {0, 0, 1, {0, 0, -1}},
        {0, 0, 76, {0, 0, 1}},
        {8, -8, 38.5, {1, -1, 0}},
        {-4, 2, 10, {-0.5, 0.25, 2.0 * 9 / 75 - 1}},
    };
    for (const Case& c : cases) {
        std::array<double, 3> p{4, -2, 9};
        for (std::size_t k = 0; k < 3; ++k) p[k] += axes[k][0] * c.right + axes[k][1] * c.up + axes[k][2] * c.ahead;
        for (std::size_t row = 0; row < 4; ++row) {
            // The matrix is column-major, so a row's terms lie four apart. Row 3 is w, which must
            // stay 1 because the projection is orthographic.
            const double value = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
            const double expected = row < 3 ? c.clip[row] : 1.0;
            EXPECT_NEAR(value, expected, 1e-4) << "row " << row << " ahead " << c.ahead;
        }
    }
}

}  // namespace
}  // namespace vorel::runtime

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

TEST(ShadowPassGl, ApplyBeforeAnyRenderTouchesNothing) {
    REQUIRE_GL();
    FixtureArchive fixture(ArchiveWriter{});
    Scene scene(fixture.archive(), {});
    OffscreenTarget target;
    target.clear({10, 20, 30, 255});
    // Sets state that differs from what the other GL test expects, so a change made by apply would
    // show in the queries below.
    glUseProgram(0);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    const LiveObjects before = liveObjects();
    ShadowPass pass;
    pass.apply(scene, kIdentityMatrix, {255, 255, 255});
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(target.centre(), (Pixel{10, 20, 30, 255}));
    GLint program = -1, depthFunction = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
}

// A white receiver square over the whole view at z = 0 and a caster over the left half at
// z = 0.5, hidden behind it from the camera but nearer to a light that looks along -z.
TEST(ShadowPassGl, CastersDarkenTheReceiversBehindThem) {
    REQUIRE_GL();
    ArchiveWriter writer;
    writer.add("models/t/textures/white.btga", solidTexture({255, 255, 255, 255}));
    writer.add("models/t/receiver.bfnmdl", modelFile(meshModel({{quadPart(plainTextureMaterial(), {"white.btga"})}})));
    writer.add("models/t/caster.bfnmdl",
               modelFile(meshModel({{quadPart(plainTextureMaterial(), {"white.btga"}, {-1, -1, 0, 1}, 0.5f)}})));
    FixtureArchive fixture(writer);
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel("models/t/receiver.bfnmdl", kIdentityMatrix));
    ASSERT_TRUE(scene.addModel("models/t/caster.bfnmdl", kIdentityMatrix));
    // Each square has one role, so the darkening can come only from the caster's depth falling on
    // the receiver.
    scene.setInstanceShadow(0, false, true);
    scene.setInstanceShadow(1, true, false);

    runtime::ShadowCamera camera;
    // From z = 10 the caster is 9.5 units away and the receiver 10, so the caster is the nearer of
    // the two in the shadow map.
    camera.world = columnMajor(affine(rotationY(M_PI), {0, 0, 10}));  // looks along -z from z = 10
    camera.halfSize = 1.0f;
    const auto shadowMatrix = runtime::shadowViewProjection(camera);

    struct Case {
        std::array<std::uint8_t, 3> constant;
    };
    const Case cases[] = {{{128, 128, 128}}, {{255, 0, 64}}};
    for (const Case& c : cases) {
        OffscreenTarget target;
        target.clear({0, 0, 0, 255});
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        beginFrame(1.0f);
        ShadowPass pass;
        pass.render(scene, shadowMatrix);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 32);  // restored after the 512x512 map
        scene.draw(kIdentityMatrix);
        // Checked before apply, so that darkening found afterwards cannot come from the scene's
        // own drawing.
        ASSERT_EQ(target.pixel(24, 16), (Pixel{255, 255, 255, 255}));
        pass.apply(scene, kIdentityMatrix, c.constant);
        // With lit 0 the factor is 1 - constant / 255. On white, 128 leaves 127 in each channel,
        // and {255, 0, 64} leaves 0, 255 and 191.
        const auto factor = runtime::shadowFactor(c.constant, 0.0f);
        const Pixel shadowed = target.pixel(8, 16);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(shadowed[k], 255.0 * factor[k], 1.5) << "channel " << k;
        }
        EXPECT_EQ(target.pixel(24, 16), (Pixel{255, 255, 255, 255}));
        GLint depthFunction = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        EXPECT_EQ(depthFunction, GL_LEQUAL);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    // GL state belongs to the context and outlives this test, so the depth test is switched off
    // again.
    glDisable(GL_DEPTH_TEST);
}

}  // namespace
}  // namespace vorel::render
