// Shadows: the one shadow light a level takes, the focus that follows the camera, and a drawn
// frame in which a caster's shadow darkens the floor under it.
#include "game/session/level_session.hpp"

#include "render/render_math.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/shadow_level_fixture.hpp"
#include "tests/support/window_gl_fixture.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using Matrix = std::array<float, 16>;

TEST(ShadowView, FlipsTheCamerasFirstAndThirdAxes) {
    Matrix camera{};
    for (std::size_t k = 0; k < 16; ++k) camera[k] = static_cast<float>(k + 1);
    const Matrix v = game_shadows::shadowView(camera);
    for (std::size_t k = 0; k < 16; ++k) {
        const bool flipped = k == 0 || k == 1 || k == 2 || k == 8 || k == 9 || k == 10;
        EXPECT_EQ(v[k], flipped ? -camera[k] : camera[k]) << k;
    }
}

assets::LightObject light(std::int32_t type, bool casts, std::optional<float> opacity = std::nullopt,
                          std::optional<float> radius = std::nullopt, float x = 0) {
    assets::LightObject l;
    l.lightType = type;
    l.castShadows = casts;
    l.shadowOpacity = opacity;
    l.shadowRadius = radius;
    l.placement.position = {x, 7, 0};
    return l;
}

TEST(ShadowLoad, TakesTheFirstCastingLightWithItsRadiusAndClampedStrength) {
    struct Case {
        const char* name;
        std::vector<assets::LightObject> lights;
        std::optional<float> levelRadius;
        bool lit;
        float radius, strength, x;
    };
    const std::vector<Case> cases = {
        {"no light", {}, 20.0f, false, 0, 0, 0},
        {"none casts", {light(2, false), light(1, false, 0.3f, 4.0f)}, 20.0f, false, 0, 0, 0},
        {"the first of two", {light(2, false), light(5, true, 0.25f, 3.0f, 1), light(5, true, 0.9f, 8.0f, 2)}, 20.0f,
         true, 20, 0.25f, 1},
        {"type 5 without a level radius", {light(5, true)}, std::nullopt, true, 15, 0.5f, 0},
        {"a directional light's own radius", {light(1, true, 1.7f, 6.0f)}, 20.0f, true, 6, 1, 0},
        {"a negative strength", {light(4, true, -0.2f)}, 9.0f, true, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_shadows::LevelShadows shadows;
        shadows.load(c.lights, c.levelRadius);
        EXPECT_EQ(shadows.light.has_value(), c.lit);
        EXPECT_EQ(shadows.pass.has_value(), c.lit);
        if (!c.lit) continue;
        EXPECT_EQ(shadows.radius, c.radius);
        EXPECT_EQ(shadows.light->opacity, c.strength);
        EXPECT_EQ(shadows.lightMatrix[12], c.x);
        EXPECT_EQ(shadows.lightMatrix[13], 7);
    }
}

// A camera world matrix at `eye` turned by yaw and pitch, as a frame's view gives it.
Matrix cameraAt(std::array<float, 3> eye, float yaw, float pitch) {
    return vorel::render::rigidInverse(vorel::render::view(eye.data(), yaw, pitch));
}

class ShadowFrames : public WindowGlTest {};

TEST_F(ShadowFrames, AFrameWithoutAFocusKeepsTheLastAndNothingRendersWhileScanning) {
    FixtureArchive files(ArchiveWriter{});
    vorel::render::Scene scene(files.archive(), {});
    game_shadows::LevelShadows shadows;
    shadows.load({light(5, true)}, std::nullopt);
    const Matrix down = cameraAt({0, 6, -6}, 0.0f, -0.7f);
    const Matrix up = cameraAt({0, 6, -6}, 0.0f, 0.7f);

    // No player height yet: no focus, no map.
    shadows.render(scene, down, std::nullopt, true);
    EXPECT_FALSE(shadows.rendered);
    EXPECT_FALSE(shadows.focused);
    // A camera looking up finds no focus either.
    shadows.render(scene, up, 0.0f, true);
    EXPECT_FALSE(shadows.rendered);

    shadows.render(scene, down, 0.0f, true);
    ASSERT_TRUE(shadows.rendered);
    const std::array<float, 3> focus = shadows.focus;
    EXPECT_NEAR(focus[1], 0.0f, 1e-4f);
    EXPECT_GT(focus[2], -6.0f);  // ahead of the camera, which looks towards +z

    // The next frame looks up: the last focus stays and the map is still made.
    shadows.render(scene, up, 0.0f, true);
    EXPECT_TRUE(shadows.rendered);
    EXPECT_EQ(shadows.focus, focus);
    // Without the player's height the last focus serves as well.
    shadows.render(scene, down, std::nullopt, true);
    EXPECT_TRUE(shadows.rendered);
    // Scanning: no map, and so nothing to apply.
    shadows.render(scene, down, 0.0f, false);
    EXPECT_FALSE(shadows.rendered);
    shadows.apply(scene, vorel::render::identity());  // does nothing without a map
}

// The window's pixels after one drawn frame of the session, RGBA rows.
std::vector<std::uint8_t> drawnPixels(game_level::LevelSession& session, int w, int h) {
    session.draw(w, h);
    glFinish();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(ShadowFrames, ATypeFiveLightsCasterDarkensTheFloorAndBrightensNothing) {
    const int w = gl_->width(), h = gl_->height();
    const auto frame = [&](bool sun, bool shadows, bool floorReceives = true) {
        FixtureArchive files(shadowLevel(sun, floorReceives).writer());
        SessionInputs inputs(files.archive());
        inputs.options.levelPath = kGameRunPlayerLevel;
        std::unique_ptr<game_level::LevelSession> session = quietSession(inputs);
        EXPECT_EQ(session->shadows.light.has_value(), sun);
        if (!shadows) session->shadows.light.reset();
        std::vector<std::uint8_t> pixels = drawnPixels(*session, w, h);
        session->releaseOverlays();
        return pixels;
    };
    const std::vector<std::uint8_t> shadowed = frame(true, true);
    const std::vector<std::uint8_t> plain = frame(true, false);
    const std::vector<std::uint8_t> noLight = frame(false, true);
    // Without the light the frame is the frame with its shadows left out.
    EXPECT_EQ(noLight, plain);
    // The light's default strength of 0.5 with a black shadow colour about halves the floor
    // under the caster (the window is 64 x 64, the top view a part of it).
    std::size_t halved = 0, brighter = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        bool dark = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const int lit = plain[i + k], shade = shadowed[i + k];
            if (lit < 100 || std::abs(2 * shade - lit) > 6) dark = false;
            if (shade > lit) ++brighter;
        }
        halved += dark ? 1 : 0;
    }
    EXPECT_GT(halved, 40u);
    EXPECT_EQ(brighter, 0u);
    // A floor whose class does not receive shadows stays as it is.
    EXPECT_EQ(frame(true, true, false), plain);
}

}  // namespace
