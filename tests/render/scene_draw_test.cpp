/*
 * Draws small scenes into an offscreen target and compares pixels, depth and GL state with values
 * worked out by hand. Models are described as recipes, written into an in-memory archive by
 * drawArchive, loaded into a Scene by path and then adjusted through their instance ids, which
 * count up from 0 in the order of adding. The tints and full-view quads make the centre pixel tell
 * which part was drawn last or how it was blended. Frame state such as fog is set between
 * beginFrame and the draw, and tests that switch on depth testing or culling switch it off again,
 * since the GL context outlives a single scene.
 */
#include "render/scene.hpp"

#include "assets/archive.hpp"
#include "render/frame_state.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "render/render_math.hpp"
#include "tests/render/scene_gl.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorel::render {
namespace {

using namespace vorel::testsupport;

using Matrix = std::array<float, 16>;

Matrix translation(float x, float y, float z) {
    // The matrix is column-major, as GL expects, so the translation sits in elements 12 to 14, the
    // last column.
    Matrix m = kIdentityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A camera at the origin looking down -z: instances at z = -5 and -10 both cover the centre.
Matrix depthProjection() { return perspective(1.0f, 1.0f, 1.0f, 100.0f); }

// The two numbers are the record's own codes, not GL enums. The tests below rely on 1, 1 being
// ONE, ONE, the additive case.
MaterialValues blendedMaterial(std::uint8_t source, std::uint8_t destination) {
    MaterialValues m = plainTextureMaterial();
    m.blendSource = source;
    m.blendDestination = destination;
    return m;
}

struct ModelRecipe {
    std::string name;
    MaterialValues material;
    std::string texture = "white.btga";
    std::uint16_t meshFlags = 0;
};

// Every model is one full-view quad under models/t/<name>.bfnmdl; white.btga is white,
// brick.btga (200, 100, 50).
ArchiveWriter drawArchive(const std::vector<ModelRecipe>& models) {
    ArchiveWriter w;
    w.add("models/t/textures/white.btga", solidTexture({255, 255, 255, 255}));
    w.add("models/t/textures/brick.btga", solidTexture({200, 100, 50, 255}));
    for (const ModelRecipe& recipe : models) {
        assets::Model model = meshModel({{quadPart(recipe.material, {recipe.texture})}});
        // The flags must be set before modelFile turns the model into bytes; a change to the model
        // afterwards would not reach the archive.
        model.meshes[0].flags = recipe.meshFlags;
        w.add("models/t/" + recipe.name + ".bfnmdl", modelFile(model));
    }
    return w;
}

// Has to build the same path that drawArchive writes, or addModel finds no entry.
std::string path(const std::string& name) { return "models/t/" + name + ".bfnmdl"; }

// The colour a white texture gives under a tint: each channel is 255 times the tint, rounded. A
// tint of 0.8, 0.2 therefore gives 204 and 51 in the first two channels.
Pixel scaled(const std::array<float, 3>& tint) {
    return {static_cast<int>(std::lround(tint[0] * 255)), static_cast<int>(std::lround(tint[1] * 255)),
            static_cast<int>(std::lround(tint[2] * 255)), 255};
}

constexpr std::array<float, 3> kRedTint{0.8f, 0.2f, 0.1f};
constexpr std::array<float, 3> kGreenTint{0.1f, 0.7f, 0.2f};

TEST(SceneDraw, AFixtureQuadShowsItsTexture) {
    REQUIRE_GL();
    FixtureArchive fixture(drawArchive({{"brick", plainTextureMaterial(), "brick.btga"}}));
    OffscreenTarget target;
    ASSERT_TRUE(target.complete());
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel(path("brick"), kIdentityMatrix));
    // The second quad, shifted by half a unit, still covers the centre, so the pixel has the brick
    // colour whichever of the two is on top. Two quads of two triangles give the count of 4.
    ASSERT_TRUE(scene.addModel(path("brick"), translation(0.5f, 0, 0)));
    EXPECT_EQ(scene.instances(), 2u);
    EXPECT_EQ(scene.triangles(), 4u);
    const Pixel centre = drawnCentre(scene, target, {0, 0, 255, 255});
    EXPECT_TRUE(nearRgb(centre, {200, 100, 50, 255})) << rgbText(centre);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A bit of everything a part can switch: blending, fades, depth writes off, front culling,
// alpha test, lighting, additive blending, a reflection, a hidden node.
std::vector<ModelRecipe> mixedModels() {
    MaterialValues noWrite = plainTextureMaterial();
    noWrite.depthWrite = false;
    noWrite.depthFunction = 3;
    noWrite.cull = 1;
    MaterialValues tested = blendedMaterial(4, 5);
    tested.alphaTest = true;
    tested.alphaReference = 20;
    tested.alphaValue = 128;
    MaterialValues lit = plainTextureMaterial();
    lit.lighting = 2;
    MaterialValues shiny = plainTextureMaterial();
    shiny.texture = 6;
    // "shiny" names cube.btga, so a test using this list has to add that cube texture to the
    // archive before the scene loads it.
    return {{"plain", plainTextureMaterial()}, {"nowrite", noWrite}, {"tested", tested}, {"lit", lit},
            {"additive", blendedMaterial(1, 1)}, {"shiny", shiny, "cube.btga"}};
}

TEST(SceneDraw, DrawingLeavesTheStateBeginFrameLeft) {
    REQUIRE_GL();
    ArchiveWriter w = drawArchive(mixedModels());
    w.add("models/t/textures/cube.btga", cubeTexture({Rgba{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255},
                                                      {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}}));
    FixtureArchive fixture(w);
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    for (const ModelRecipe& recipe : mixedModels()) {
        // Each recipe is added twice, first for the world and then for the sky. World instances
        // therefore have even ids and sky instances odd ones, and both draw and drawSky meet the
        // whole mix of materials.
        for (int sky = 0; sky < 2; ++sky) {
            ASSERT_TRUE(scene.addModel(path(recipe.name), translation(0, 0, -5)));
            if (sky) scene.setInstanceSky(scene.instances() - 1);
        }
    }
    // Ids 0 and 1 are the world and sky copies of "plain", so either pass has a faded part. Id 2
    // is the world "nowrite" and id 4 the world "tested", whose node 0 is shown at alpha 100.
    scene.setInstanceFade(0, 0.5f);
    scene.setInstanceFade(1, 0.5f);
    scene.setInstanceTint(2, {0.5f, 0.5f, 0.5f});
    scene.setInstanceNodeShown(4, 0, true, 100);
    runtime::LightSet lights;
    lights.ambient = {0.3f, 0.3f, 0.3f};
    const float eye[3] = {0, 0, 2};
    scene.setLighting(lights, eye);

    const unsigned program = sceneProgram();
    const struct {
        bool sky;
        bool culling;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sky ? "drawSky" : "draw") + (c.culling ? " with culling" : " without culling"));
        target.clear({0, 0, 0, 255});
        glEnable(GL_DEPTH_TEST);
        beginFrame(1.0f);
        if (c.culling) {
            glEnable(GL_CULL_FACE);
            // Set after beginFrame, so a cull mode of GL_BACK after the draw can only come from
            // the draw itself. Culling stays on or off as the caller had it, while the mode is put
            // to GL_BACK and not restored.
            glCullFace(GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (c.sky) {
            scene.drawSky(depthProjection());
        } else {
            scene.draw(depthProjection());
        }
        GLint value = 0;
        GLboolean writes = GL_FALSE;
        // The scene program stays bound after the draw, so the next user inherits both the GL
        // switches and the uniforms checked here. Something left over from the last part would
        // leak into whatever is drawn next.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        EXPECT_TRUE(writes);
        glGetIntegerv(GL_DEPTH_FUNC, &value);
        EXPECT_EQ(value, GL_LEQUAL);
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        EXPECT_EQ(value, static_cast<GLint>(program));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.culling);
        if (c.culling) {
            glGetIntegerv(GL_CULL_FACE_MODE, &value);
            EXPECT_EQ(value, GL_BACK);
        }
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
        EXPECT_EQ(value, 0) << "no part's vertex array is left bound";

        const auto intUniform = [&](const char* name) {
            // The value -7 is none of the expected results. If the uniform name does not exist, GL
            // leaves the variable untouched and raises an error, so the comparison and the
            // glGetError check below both fail.
            GLint v = -7;
            glGetUniformiv(program, glGetUniformLocation(program, name), &v);
            return v;
        };
        // The buffer holds three floats, so count must stay within 1 to 3.
        const auto floatUniform = [&](const char* name, int count) {
            std::array<GLfloat, 3> v{-7, -7, -7};
            glGetUniformfv(program, glGetUniformLocation(program, name), v.data());
            return std::vector<float>(v.begin(), v.begin() + count);
        };
        // The values at rest: no texture stages, no lighting, full fade and a white tint. The
        // mixed models and the fades and tints set above move several of these away from rest
        // during the draw.
        EXPECT_EQ(intUniform("stageCount"), 0);
        EXPECT_EQ(intUniform("lightingOn"), 0);
        EXPECT_EQ(floatUniform("alphaReference", 1), std::vector<float>{-1.0f});
        EXPECT_EQ(floatUniform("instanceFade", 1), std::vector<float>{1.0f});
        EXPECT_EQ(floatUniform("instanceTint", 3), (std::vector<float>{1, 1, 1}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// Two instances at z = -5 (near, red) and -10 (far, green) drawn without a depth test: the
// one drawn last shows.
struct OrderCase {
    const char* what;
    std::string nearModel;
    std::string farModel;
    // Applies to the near instance; the far one is always added at fade 1.
    float nearFade;
    bool farFirst;  // add the far instance first, so id order is not the answer
    std::array<float, 3> shows;
};

TEST(SceneDraw, PartsAreDrawnInTheHandheldsOrder) {
    REQUIRE_GL();
    // The alpha of 254 makes this part blended while keeping it almost opaque. Whichever instance
    // is drawn last hides the other to within about one step per channel, so the centre still
    // names the last part.
    MaterialValues translucent = blendedMaterial(1, 0);
    translucent.alphaValue = 254;
    MaterialValues ninth = blendedMaterial(4, 5);  // byte 9 set: blended even though opaque
    FixtureArchive fixture(drawArchive({{"plain", plainTextureMaterial()},
                                        {"translucent", translucent},
                                        {"unsorted", translucent, "white.btga", 0x100},
                                        {"ninth", ninth}}));
    OffscreenTarget target;
    // Near is red and far is green, so green means the far part came last. Opaque parts go nearer
    // first and end green, sorted blended parts go farther first and end red. In the unsorted case
    // the near part goes before the sorted far one, so green shows where distance order would give
    // red. The fades turn on rounding to a byte: 0.999 * 255 is 254.7, which rounds to 255, while
    // 0.99 * 255 is 252.5 and stays below it.
    const OrderCase cases[] = {
        {"opaque: nearer first", "plain", "plain", 1.0f, false, kGreenTint},
        {"opaque: nearer first, ids swapped", "plain", "plain", 1.0f, true, kGreenTint},
        {"blended: farther first", "translucent", "translucent", 1.0f, false, kRedTint},
        {"blended: farther first, ids swapped", "translucent", "translucent", 1.0f, true, kRedTint},
        {"unsorted blended part before the sorted ones", "unsorted", "translucent", 1.0f, false, kGreenTint},
        {"byte 9 set: after every opaque part", "plain", "ninth", 1.0f, false, kGreenTint},
        {"fade 0.999 rounds to 255: still opaque", "plain", "plain", 0.999f, false, kGreenTint},
        {"fade 0.99: blended, after the opaque part", "plain", "plain", 0.99f, false, kRedTint},
    };
    for (const OrderCase& c : cases) {
        Scene scene(fixture.archive(), {});
        // The ASSERT inside leaves the lambda, not the test, and needs the lambda to return void.
        // The instance just added always has id instances() - 1.
        const auto add = [&](const std::string& name, float z, const std::array<float, 3>& tint, float fade) {
            ASSERT_TRUE(scene.addModel(path(name), translation(0, 0, z)));
            scene.setInstanceTint(scene.instances() - 1, tint);
            scene.setInstanceFade(scene.instances() - 1, fade);
        };
        if (c.farFirst) add(c.farModel, -10, kGreenTint, 1.0f);
        add(c.nearModel, -5, kRedTint, c.nearFade);
        if (!c.farFirst) add(c.farModel, -10, kGreenTint, 1.0f);
        // The tolerance of 4 takes in the slight mixing of nearly opaque parts. At fade 0.99 the
        // red channel is 204 * 0.99 + 26 * 0.01, about 202 rather than 204.
        const Pixel centre = drawnCentre(scene, target, {0, 0, 0, 255}, depthProjection());
        EXPECT_TRUE(nearRgb(centre, scaled(c.shows), 4)) << c.what << ": " << rgbText(centre);
    }
}

// One white quad tinted (200, 100, 50) over a background: what blending makes of it.
TEST(SceneDraw, BlendFactorsFollowFadeAndRecord) {
    REQUIRE_GL();
    // Taken as they stand, these record factors would replace the background and give red 200. The
    // expected 120 shows that the material's alpha overrules them.
    MaterialValues half = blendedMaterial(1, 0);
    half.alphaValue = 128;
    MaterialValues reverse = blendedMaterial(1, 1);
    reverse.blendEquation = 2;
    FixtureArchive fixture(drawArchive({{"plain", plainTextureMaterial()},
                                        {"additive", blendedMaterial(1, 1)},
                                        {"half", half},
                                        {"reverse", reverse}}));
    OffscreenTarget target;
    const std::array<float, 3> tint{200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
    // The first channel of each row, with the part at 200: fade 0.5 gives 100 + 40 * 0.5 = 120,
    // additive at fade 0.5 gives 100 + 40 = 140, additive gives 200 + 40 = 240, and reverse
    // subtract gives 250 - 200 = 50. The reverse case has a bright background because a result
    // below 0 would be clamped and hide the difference.
    const struct {
        const char* what;
        std::string model;
        float fade;
        Pixel background;
        Pixel expected;
    } cases[] = {
        // ONE, ONE_MINUS_SRC_ALPHA over a colour the shader already faded.
        {"fade 0.5", "plain", 0.5f, {40, 40, 40, 255}, {120, 70, 45, 255}},
        // ONE, ONE for an additive destination.
        {"additive fade 0.5", "additive", 0.5f, {40, 40, 40, 255}, {140, 90, 65, 255}},
        // The material's own factors ONE, ONE.
        {"additive", "additive", 1.0f, {40, 40, 40, 255}, {240, 140, 90, 255}},
        // Alpha 128 swaps the record factors for SRC_ALPHA, ONE_MINUS_SRC_ALPHA.
        {"alpha 128", "half", 1.0f, {40, 40, 40, 255}, {120, 70, 45, 255}},
        // Equation 2: the background minus the part.
        {"reverse subtract", "reverse", 1.0f, {250, 250, 250, 255}, {50, 150, 200, 255}},
        {"opaque", "plain", 1.0f, {40, 40, 40, 255}, {200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        Scene scene(fixture.archive(), {});
        ASSERT_TRUE(scene.addModel(path(c.model), kIdentityMatrix));
        scene.setInstanceTint(0, tint);
        scene.setInstanceFade(0, c.fade);
        const Pixel centre = drawnCentre(scene, target, c.background);
        EXPECT_TRUE(nearRgb(centre, c.expected, 3)) << c.what << ": " << rgbText(centre);
    }
}

TEST(SceneDraw, HiddenNodesAreNeitherDrawnNorShadowed) {
    REQUIRE_GL();
    FixtureArchive fixture(drawArchive({{"brick", plainTextureMaterial(), "brick.btga"}}));
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel(path("brick"), kIdentityMatrix));
    // The instance both casts and receives shadows, so the empty lists below come from the hidden
    // node and not from missing flags.
    scene.setInstanceShadow(0, true, true);
    scene.setInstanceNodeShown(0, 0, false, 255);
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target, {0, 0, 255, 255}), {0, 0, 255, 255}));
    EXPECT_TRUE(scene.shadowParts(true).empty());
    EXPECT_TRUE(scene.shadowParts(false).empty());
    // A node alpha below 255 fades the node's parts.
    scene.setInstanceNodeShown(0, 0, true, 51);
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target, {0, 0, 255, 255}), {40, 20, 214, 255}, 3)) << rgbText(target.centre());
    EXPECT_EQ(scene.shadowParts(true).size(), 1u);
    scene.setInstanceNodeShown(0, 0, true, 255);
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target), {200, 100, 50, 255}));
}

TEST(SceneDraw, SkyInstancesDrawApartWithoutDepth) {
    REQUIRE_GL();
    FixtureArchive fixture(drawArchive({{"plain", plainTextureMaterial()}}));
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(scene.addModel(path("plain"), kIdentityMatrix));
    // Sky: instance 0 blended green at half fade, instance 1 opaque red; 2 is the world.
    scene.setInstanceSky(0);
    scene.setInstanceSky(1);
    scene.setInstanceTint(0, kGreenTint);
    scene.setInstanceFade(0, 0.5f);
    scene.setInstanceTint(1, kRedTint);
    scene.setInstanceTint(2, {1, 1, 1});

    // The world pass leaves the sky alone.
    EXPECT_TRUE(nearRgb(drawnCentre(scene, target), {255, 255, 255, 255}));
    float b[3];
    float radius = 0;
    scene.bounds(b, radius);
    EXPECT_EQ(radius, 1.0f);

    // Depth cleared to 0 fails every GL_LEQUAL test, yet the sky draws and writes no depth.
    scene.setInstanceVisible(2, false);
    target.clear({0, 0, 0, 255}, 0.0f);
    glEnable(GL_DEPTH_TEST);
    beginFrame(1.0f);
    scene.drawSky(kIdentityMatrix);
    glDisable(GL_DEPTH_TEST);
    Pixel expected{};
    // Half green over opaque red: the first channel is (0.1 * 0.5 + 0.8 * 0.5) * 255, about 115,
    // against 204 if red had been drawn last.
    for (std::size_t k = 0; k < 3; ++k) expected[k] = static_cast<int>(std::lround((kGreenTint[k] * 0.5f + kRedTint[k] * 0.5f) * 255));
    EXPECT_TRUE(nearRgb(target.centre(), expected, 3)) << "opaque sky first, then blended: " << rgbText(target.centre());
    EXPECT_EQ(target.depth(16, 16), 0.0f);

    // Without the sky pass the same depth buffer hides the world instance.
    scene.setInstanceVisible(2, true);
    // The world quad lies at depth 0.5, which is not less than or equal to 0, so the background
    // stays black. This proves that the sky above got through by ignoring depth and not because
    // the cleared buffer let everything pass.
    target.clear({0, 0, 0, 255}, 0.0f);
    glEnable(GL_DEPTH_TEST);
    beginFrame(1.0f);
    scene.draw(kIdentityMatrix);
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(nearRgb(target.centre(), {0, 0, 0, 255})) << rgbText(target.centre());
}

TEST(SceneDraw, DepthAndCullFollowTheMaterial) {
    REQUIRE_GL();
    const auto material = [](std::uint8_t function, bool write, std::uint8_t cull) {
        MaterialValues m = plainTextureMaterial();
        m.depthFunction = function;
        m.depthWrite = write;
        m.cull = cull;
        return m;
    };
    FixtureArchive fixture(drawArchive({{"lequal", material(0, true, 0)},
                                        {"nowrite", material(0, false, 0)},
                                        {"notest", material(6, true, 0)},
                                        {"front", material(0, true, 1)},
                                        {"nocull", material(0, true, 2)}}));
    // Function 0 behaves as less-or-equal: the quad shows over a depth of 1 and is hidden by 0.25.
    OffscreenTarget target;
    // The quad lies at window depth 0.5 and faces the viewer (counter-clockwise).
    const struct {
        std::string model;
        float clearDepth;
        bool culling;
        bool drawn;
        float depthAfter;
    } cases[] = {
        {"lequal", 1.0f, false, true, 0.5f},   {"lequal", 0.25f, false, false, 0.25f},
        {"nowrite", 1.0f, false, true, 1.0f},  {"notest", 0.25f, false, true, 0.5f},
        {"front", 1.0f, true, false, 1.0f},    {"front", 1.0f, false, true, 0.5f},
        {"nocull", 1.0f, true, true, 0.5f},    {"lequal", 1.0f, true, true, 0.5f},
    };
    for (const auto& c : cases) {
        Scene scene(fixture.archive(), {});
        ASSERT_TRUE(scene.addModel(path(c.model), kIdentityMatrix));
        target.clear({0, 0, 0, 255}, c.clearDepth);
        glEnable(GL_DEPTH_TEST);
        beginFrame(1.0f);
        // Culling is the caller's choice and is made here before the draw; it is switched off
        // after it so that the next case starts without it.
        if (c.culling) glEnable(GL_CULL_FACE);
        scene.draw(kIdentityMatrix);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        const bool white = nearRgb(target.centre(), {255, 255, 255, 255});
        EXPECT_EQ(white, c.drawn) << c.model << " depth " << c.clearDepth << " culling " << c.culling;
        EXPECT_NEAR(target.depth(16, 16), c.depthAfter, 1e-3) << c.model;
    }
}

TEST(SceneDraw, OverridesAndWhiteMaterials) {
    REQUIRE_GL();
    FixtureArchive fixture(drawArchive({{"brick", plainTextureMaterial(), "brick.btga"},
                                        {"additive", blendedMaterial(1, 1), "brick.btga"}}));
    OffscreenTarget target;
    const Pixel background{10, 10, 10, 255};
    // The override colour has red in its low byte: 0xCC6633 gives 0x33 = 51, 0x66 = 102 and 0xCC =
    // 204. Additive rows add the background of 10 to the brick colour, so 200, 100, 50 becomes
    // 210, 110, 60. A part hidden by bit 6 leaves the background as it was.
    const struct {
        const char* what;
        std::string model;
        std::optional<assets::MaterialOverride> override;
        bool white;
        Pixel expected;
    } cases[] = {
        {"no override", "brick", std::nullopt, false, {200, 100, 50, 255}},
        {"mode 3 constant colour", "brick", assets::MaterialOverride{0x01, 3, 0, 0, 0, 0, 0xCC6633}, false, {51, 102, 204, 255}},
        {"white materials", "brick", std::nullopt, true, {255, 255, 255, 255}},
        {"white wins over an override", "brick", assets::MaterialOverride{0x01, 3, 0, 0, 0, 0, 0xCC6633}, true, {255, 255, 255, 255}},
        {"bit 6 hides additive parts", "additive", assets::MaterialOverride{0x40, 0, 0, 0, 0, 0, 0}, false, background},
        {"additive parts show without bit 6", "additive", assets::MaterialOverride{}, false, {210, 110, 60, 255}},
        {"bit 6 keeps other parts", "brick", assets::MaterialOverride{0x40, 0, 0, 0, 0, 0, 0}, false, {200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        Scene scene(fixture.archive(), {});
        ASSERT_TRUE(scene.addModel(path(c.model), kIdentityMatrix));
        // White materials belong to one instance, the override to the whole scene. The row with
        // both set shows that white wins.
        scene.setInstanceWhiteMaterials(0, c.white);
        scene.setMaterialOverride(c.override);
        const Pixel centre = drawnCentre(scene, target, background);
        EXPECT_TRUE(nearRgb(centre, c.expected, 3)) << c.what << ": " << rgbText(centre);
        // Clearing the override brings the part's own state back.
        scene.setMaterialOverride(std::nullopt);
        scene.setInstanceWhiteMaterials(0, false);
        const Pixel own = drawnCentre(scene, target, background);
        EXPECT_TRUE(nearRgb(own, c.model == "brick" ? Pixel{200, 100, 50, 255} : Pixel{210, 110, 60, 255}, 3))
            << c.what << " cleared: " << rgbText(own);
    }
}

// The part's overridden material is worked out again when the override changes between draws.
TEST(SceneDraw, AChangedOverrideIsDrawnAtTheNextDraw) {
    REQUIRE_GL();
    FixtureArchive fixture(drawArchive({{"brick", plainTextureMaterial(), "brick.btga"}}));
    OffscreenTarget target;
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel(path("brick"), kIdentityMatrix));
    // The third step returns to the first colour. It catches a result kept from the second step as
    // well as one that is worked out just once. Red is the low byte, so 0x3366CC is drawn as 204,
    // 102, 51.
    const struct {
        std::uint32_t colour;
        Pixel expected;
    } steps[] = {{0xCC6633, {51, 102, 204, 255}}, {0x3366CC, {204, 102, 51, 255}}, {0xCC6633, {51, 102, 204, 255}}};
    // The scene is made once, outside the loop, because anything remembered between draws lives as
    // long as the scene does.
    for (const auto& step : steps) {
        scene.setMaterialOverride(assets::MaterialOverride{0x01, 3, 0, 0, 0, 0, step.colour});
        const Pixel centre = drawnCentre(scene, target);
        EXPECT_TRUE(nearRgb(centre, step.expected, 3)) << std::hex << step.colour << ": " << rgbText(centre);
    }
}

// Parts of one state across instances go to GL as one multi-draw; drawn one instance at a time
// they go as single draws. Instances that do not overlap on screen must come out the same,
// pixel for pixel, either way.
TEST(SceneDraw, RunsOfPartsInOneStateDrawAsSingleDrawsWould) {
    REQUIRE_GL();
    MaterialValues culled = plainTextureMaterial();  // the plain part's sort key, another state
    culled.cull = 2;
    MaterialValues lit = plainTextureMaterial();
    lit.lighting = 2;
    MaterialValues translucent = blendedMaterial(1, 0);
    translucent.alphaValue = 128;
    ArchiveWriter w;
    w.add("models/t/textures/white.btga", solidTexture({255, 255, 255, 255}));
    w.add("models/t/textures/brick.btga", solidTexture({200, 100, 50, 255}));
    w.add("models/t/textures/moss.btga", solidTexture({40, 160, 90, 200}));
    // Builds one layer of a small stack. A larger inset makes a smaller quad, although the last
    // edge stays at 0.1, and a lower z lies nearer to the viewer under the identity matrix. Later
    // parts of a model can thus pass the depth test over earlier ones, and the layers stay visible
    // side by side.
    const auto part = [](const MaterialValues& m, const char* texture, float inset, float z) {
        return quadPart(m, {texture}, {-0.1f + inset, -0.1f + inset, 0.1f - inset, 0.1f}, z);
    };
    for (int m = 0; m < 3; ++m) {
        // Models 0 and 2 have the same parts in separate files, while model 1 takes another
        // texture for its plain and lit parts. The scene so has parts that share a state across
        // models and parts that do not.
        const char* texture = m == 1 ? "moss.btga" : "brick.btga";
        std::vector<assets::ModelPart> parts{part(plainTextureMaterial(), texture, 0.0f, 0.0f),
                                             part(culled, "white.btga", 0.02f, -0.01f),
                                             part(lit, texture, 0.04f, -0.02f),
                                             part(translucent, "moss.btga", 0.03f, -0.03f),
                                             part(blendedMaterial(1, 1), "white.btga", 0.06f, -0.04f)};
        w.add("models/t/m" + std::to_string(m) + ".bfnmdl", modelFile(meshModel({parts})));
    }
    FixtureArchive fixture(w);
    OffscreenTarget target(64, 64);
    Scene scene(fixture.archive(), {});
    constexpr int kInstances = 16;
    for (int i = 0; i < kInstances; ++i) {
        // A 4 by 4 grid with centres at -0.675, -0.225, 0.225 and 0.675. The spacing of 0.45 is
        // more than twice the quads' width of 0.2, so no two instances overlap and the order
        // between instances cannot change a pixel.
        const float x = static_cast<float>(i % 4) * 0.45f - 0.675f;
        const float y = static_cast<float>(i / 4) * 0.45f - 0.675f;
        ASSERT_TRUE(scene.addModel(path("m" + std::to_string(i % 3)), translation(x, y, 0)));
        // Instances 0 and 8 are faded, and 0, 7 and 14 are tinted. Instance 0 has both, so
        // per-instance values have to stay right inside a run of parts drawn together.
        if (i % 8 == 0) scene.setInstanceFade(static_cast<std::uint64_t>(i), 0.5f);
        if (i % 7 == 0) scene.setInstanceTint(static_cast<std::uint64_t>(i), kGreenTint);
    }
    runtime::LightSet lights;
    lights.ambient = {0.3f, 0.2f, 0.4f};
    const float eye[3] = {0, 0, 2};
    scene.setLighting(lights, eye);

    const auto frame = [&]() {
        std::vector<std::uint8_t> pixels(64 * 64 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Clears the target once per picture, not once per draw. In the second picture the sixteen
    // separate draws build up on the same colour and depth.
    const auto start = [&]() {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        target.clear({10, 20, 30, 255});
    };
    const auto draw = [&]() {
        beginFrame(1.0f);
        scene.draw(kIdentityMatrix);
    };

    GpuFrameTimer timer;
    start();
    // The timer brackets the draws alone, and its draw call count is read before the pixels are.
    timer.begin();
    draw();
    const int together = timer.end().drawCalls;
    const std::vector<std::uint8_t> all = frame();

    start();
    timer.begin();
    for (int i = 0; i < kInstances; ++i) {
        // Leaves just instance i visible, so nothing can be joined across instances in this draw.
        for (int k = 0; k < kInstances; ++k) scene.setInstanceVisible(static_cast<std::uint64_t>(k), k == i);
        draw();
    }
    const int alone = timer.end().drawCalls;
    const std::vector<std::uint8_t> single = frame();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Sixteen instances of five parts make 80 draws. The second check keeps the pixel comparison
    // meaningful: if nothing had been joined in the first picture, equal pixels would prove
    // nothing about joined draws.
    EXPECT_EQ(alone, kInstances * 5) << "one draw per part";
    EXPECT_LT(together, alone) << "parts in one state are drawn together";
    int differing = 0;
    for (std::size_t at = 0; at < all.size(); ++at) differing += all[at] != single[at] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // These pixels are the instance centres on a 64-pixel target: (-0.675 + 1) * 32 is 10.4, and
    // the others follow at about 24.8, 39.2 and 53.6. The background's red is 10, so any other
    // value means something was drawn. Without this, two empty pictures would count as equal.
    for (const int x : {10, 25, 39, 54}) {
        for (const int y : {10, 25, 39, 54}) EXPECT_NE(all[4 * (64 * y + x)], 10) << "an instance shows at " << x << ", " << y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

Matrix fromRows(const Rows4& rows) {
    // Turns row-first doubles into column-major floats: row 0, column 3, the x translation, lands
    // in element 12. Rounding to float is one reason why the comparison below allows 1e-5.
    Matrix m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) m[4 * c + r] = static_cast<float>(rows[r][c]);
    return m;
}

TEST(SceneDraw, ShadowPartsPlaceNodesAndPickReceivers) {
    REQUIRE_GL();
    ArchiveWriter w = drawArchive({{"plain", plainTextureMaterial()}, {"translucent", blendedMaterial(4, 5)}});
    const Rows4 nodeRows = affine(eulerRotation(0.3, -0.2, 0.1), {1, 2, 3});
    assets::Model placed = meshModel({{quadPart(plainTextureMaterial(), {"white.btga"})}});
    // The model carries its own node matrix, unlike the ones from drawArchive, so placement by
    // node and placement by instance can be told apart.
    placed.nodeMatrices = {fromRows(nodeRows)};
    w.add("models/t/placed.bfnmdl", modelFile(placed));
    FixtureArchive fixture(w);

    const Rows4 instanceRows = affine(eulerRotation(-0.5, 0.7, 0.0), {-4, 0.5, 9});
    const Rows4 overrideRows = affine(eulerRotation(0.0, 0.0, 1.1), {0, -1, 0});
    const Matrix instance = fromRows(instanceRows);

    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel(path("placed"), instance));
    // Picks out a single mesh of the model. Such an instance is placed by its own matrix alone,
    // without the node's.
    ASSERT_TRUE(scene.addModel(path("placed"), instance, {}, "one mesh", 0));
    ASSERT_TRUE(scene.addModel(path("placed"), instance));
    // Replaces the node matrix from the model for this instance and does not multiply onto it.
    scene.setNodeMatrix(2, 0, fromRows(overrideRows));
    for (std::uint64_t id = 0; id < 3; ++id) scene.setInstanceShadow(id, true, false);
    const std::vector<ShadowPart> parts = scene.shadowParts(true);
    ASSERT_EQ(parts.size(), 3u);
    // One matrix for each way of placing a part. In the products the node's matrix is on the
    // right, so a vertex goes through the node first and the instance second. The parts are
    // expected in the order of the instance ids.
    const Matrix expected[] = {fromRows(product(instanceRows, nodeRows)), instance,
                               fromRows(product(instanceRows, overrideRows))};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(parts[i].world[k], expected[i][k], 1e-5) << i << " " << k;
    }

    // Receivers: opaque parts with a material only; a fade below 1 makes a part blended.
    Scene receivers(fixture.archive(), {});
    ASSERT_TRUE(receivers.addModel(path("plain"), kIdentityMatrix));
    ASSERT_TRUE(receivers.addModel(path("translucent"), kIdentityMatrix));
    ASSERT_TRUE(receivers.addModel(path("plain"), kIdentityMatrix));
    ASSERT_TRUE(receivers.addModel(path("plain"), kIdentityMatrix));
    // Added geometry counts as an instance too and gets id 4, so the loop below also makes it a
    // receiver.
    receivers.addGeometry("bare", quadPart(plainTextureMaterial(), {}));
    // Five instances are asked to receive, and two remain. Id 1 is blended by its material, id 2
    // by its fade of 0.5, and id 3 is not visible, which leaves ids 0 and 4. None was marked as a
    // caster, so the other list is empty.
    for (std::uint64_t id = 0; id < receivers.instances(); ++id) receivers.setInstanceShadow(id, false, true);
    receivers.setInstanceFade(2, 0.5f);
    receivers.setInstanceVisible(3, false);
    const std::vector<ShadowPart> received = receivers.shadowParts(false);
    ASSERT_EQ(received.size(), 2u) << "the plain part, and the bare geometry whose material is its own";
    EXPECT_TRUE(receivers.shadowParts(true).empty());
}

TEST(SceneDraw, FogLightingAndReflection) {
    REQUIRE_GL();
    MaterialValues foggy = plainTextureMaterial();
    MaterialValues clear = plainTextureMaterial();
    clear.noFog = true;
    MaterialValues lit = plainTextureMaterial();
    lit.lighting = 2;
    lit.raw = {{16, 255}, {17, 255}, {18, 255}};
    MaterialValues shiny = plainTextureMaterial();
    shiny.texture = 6;
    ArchiveWriter w = drawArchive({{"foggy", foggy}, {"clear", clear}, {"lit", lit}, {"shiny", shiny, "sky.btga"}});
    const Rgba face{60, 30, 90, 255};
    w.add("models/t/textures/sky.btga", cubeTexture({face, face, face, face, face, face}));
    FixtureArchive fixture(w);
    OffscreenTarget target;

    // A fog table of zeros fogs every depth completely.
    FogParameters fog;
    fog.colour = {10, 200, 10};
    fog.projection = {1, 100};
    // Both models are drawn in the same fog, so the different colours come from the material's
    // noFog alone.
    for (const auto& [model, fogged] : {std::pair<std::string, bool>{"foggy", true}, {"clear", false}}) {
        Scene scene(fixture.archive(), {});
        ASSERT_TRUE(scene.addModel(path(model), kIdentityMatrix));
        target.clear({0, 0, 0, 255});
        beginFrame(1.0f);
        // Has to follow beginFrame, because a new frame starts without fog.
        setFog(fog);
        scene.draw(kIdentityMatrix);
        EXPECT_TRUE(nearRgb(target.centre(), fogged ? Pixel{10, 200, 10, 255} : Pixel{255, 255, 255, 255}))
            << model << ": " << rgbText(target.centre());
        // Fog is per frame: the next frame without setFog draws the part's own colour.
        EXPECT_TRUE(nearRgb(drawnCentre(scene, target), {255, 255, 255, 255})) << model;
    }

    // More ambient light, a brighter lit part; the eye sits in front of the quad.
    Scene scene(fixture.archive(), {});
    ASSERT_TRUE(scene.addModel(path("lit"), kIdentityMatrix));
    const float eye[3] = {0, 0, 3};
    // Starts below every possible channel value, so the first step passes with any result and the
    // later ones must be strictly brighter than the step before.
    int previous = -1;
    for (const float ambient : {0.1f, 0.4f, 0.8f}) {
        runtime::LightSet lights;
        lights.ambient = {ambient, ambient, ambient};
        // The same scene is lit again between draws, so lighting must take effect at the next draw
        // without adding the model anew.
        scene.setLighting(lights, eye);
        const Pixel centre = drawnCentre(scene, target);
        EXPECT_GT(centre[0], previous) << "ambient " << ambient;
        previous = centre[0];
    }

    // Texture mode 6 reflects the cube on unit 0 and adds it once more: twice its colour.
    Scene reflecting(fixture.archive(), {});
    ASSERT_TRUE(reflecting.addModel(path("shiny"), kIdentityMatrix));
    // The six faces have one colour, so the result does not depend on where the eye is or which
    // way the reflection points. Twice 60, 30, 90 gives the expected 120, 60, 180, with no channel
    // reaching 255.
    reflecting.setLighting(runtime::LightSet{}, eye);
    const Pixel centre = drawnCentre(reflecting, target);
    EXPECT_TRUE(nearRgb(centre, {120, 60, 180, 255}, 3)) << rgbText(centre);
}

}  // namespace
}  // namespace vorel::render
