/*
 * Checks the per-frame GL state and the scene program's uniforms after beginFrame, setFog and
 * setFrontFace by reading them back from GL. The tests share one GL context, so state left by one
 * is still there for the next; the first two therefore spoil the state on purpose or start with
 * beginFrame before they look. Small helpers read uniforms back, and wordsOf with asVector turns
 * the packed tables on both sides into flat word lists that compare with ==. A test skips with the
 * reason when there is no context.
 */
#include "render/frame_state.hpp"

#include "render/program.hpp"
#include "runtime/world/lighting.hpp"
#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace vorel::render {
namespace {

using testsupport::sharedGlContext;

// The start value shows up in a failure message when the name has no active uniform: the location
// is then -1, the query raises a GL error and value stays untouched.
GLint intUniform(GLuint program, const char* name) {
    GLint value = -12345;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

// count must be at least the number of components the uniform has, since GL writes them without
// knowing the vector's size.
std::vector<GLfloat> floatUniform(GLuint program, const char* name, std::size_t count) {
    std::vector<GLfloat> value(count, -12345.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), value.data());
    return value;
}

// The words of an unsigned-vector array uniform, element by element.
std::vector<std::uint32_t> wordsOf(GLuint program, const std::string& name, std::size_t vectors, std::size_t width) {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < vectors; ++i) {
        // GL writes as many components as the uniform's type has, up to four, so the buffer has
        // room for four even when width is 1; the first width of them are kept.
        std::array<GLuint, 4> element{};
        const std::string elementName = name + "[" + std::to_string(i) + "]";
        glGetUniformuiv(program, glGetUniformLocation(program, elementName.c_str()), element.data());
        words.insert(words.end(), element.begin(), element.begin() + static_cast<std::ptrdiff_t>(width));
    }
    return words;
}

template <std::size_t N>
std::vector<std::uint32_t> asVector(const std::array<std::uint32_t, N>& words) {
    return {words.begin(), words.end()};
}

FogParameters sampleFog() {
    FogParameters fog;
    // Multiplying by a large odd number scatters the entries, so a shifted or swapped word shows;
    // the mask keeps 24 bits. Entry 0 is 0 and entry 1 is 0x9E3779B1 & 0xFFFFFF = 0x3779B1.
    for (std::size_t i = 0; i < fog.table.size(); ++i) fog.table[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    fog.colour = {51, 102, 255};
    fog.projection = {0.5f, 750.0f};
    return fog;
}

TEST(FrameState, BeginFrameResetsTheSceneProgramAndState) {
    std::string why;
    auto* gl = sharedGlContext(why);
    if (!gl) GTEST_SKIP() << why;
    const GLuint program = sceneProgram();
    // Leave everything the other way round first.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "lightingOn"), 1);
    glUniform1i(glGetUniformLocation(program, "stageCount"), 3);
    glUniform1i(glGetUniformLocation(program, "fogOn"), 1);
    glUniform1f(glGetUniformLocation(program, "alphaReference"), 0.5f);
    glUniform1f(glGetUniformLocation(program, "instanceFade"), 0.25f);
    // Unbound so that the check below shows beginFrame binding the scene program itself rather
    // than finding it in use.
    glUseProgram(0);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);

    beginFrame(0.75f);

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LEQUAL);

    struct IntCase {
        const char* name;
        GLint value;
    };
    for (const IntCase c : {IntCase{"unit0", 0}, IntCase{"unit1", 1}, IntCase{"unit2", 2}, IntCase{"clampHighlights", 1},
                            IntCase{"lightingOn", 0}, IntCase{"stageCount", 0}, IntCase{"cubeOn", 0},
                            IntCase{"fogOn", 0}}) {
        EXPECT_EQ(intUniform(program, c.name), c.value) << c.name;
    }
    EXPECT_EQ(floatUniform(program, "brightness", 1), std::vector<GLfloat>{0.75f});
    EXPECT_EQ(floatUniform(program, "instanceFade", 1), std::vector<GLfloat>{1.0f});
    EXPECT_EQ(floatUniform(program, "instanceTint", 3), (std::vector<GLfloat>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(floatUniform(program, "alphaReference", 1), std::vector<GLfloat>{-1.0f});
    // Word k of a table is component k mod 4 of vector k / 4.
    EXPECT_EQ(wordsOf(program, "lutDistribution", 64, 4), asVector(runtime::distributionLut()));
    EXPECT_EQ(wordsOf(program, "lutSpot", 64, 4), asVector(runtime::spotLut()));
    EXPECT_EQ(wordsOf(program, "lutDistance", 64, 4), asVector(runtime::distanceLut()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FrameState, FogLastsUntilTheNextFrame) {
    std::string why;
    auto* gl = sharedGlContext(why);
    if (!gl) GTEST_SKIP() << why;
    beginFrame(1.0f);
    EXPECT_EQ(currentFog(), nullptr);
    const FogParameters fog = sampleFog();
    const GLuint program = sceneProgram();
    // No glUseProgram is needed here: beginFrame left the scene program in use. The switch goes on
    // before the unbinding below, which makes setFog bind the program again.
    glUniform1i(glGetUniformLocation(program, "fogOn"), 1);
    glUseProgram(0);
    setFog(fog);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program);
    ASSERT_NE(currentFog(), nullptr);
    EXPECT_EQ(currentFog()->table, fog.table);
    EXPECT_EQ(currentFog()->colour, fog.colour);
    EXPECT_EQ(currentFog()->projection, fog.projection);
    EXPECT_EQ(wordsOf(program, "fogLut", 128, 1), asVector(fog.table));
    const std::vector<GLfloat> colour = floatUniform(program, "fogColour", 3);
    EXPECT_FLOAT_EQ(colour[0], 51 / 255.0f);
    EXPECT_FLOAT_EQ(colour[1], 102 / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_EQ(floatUniform(program, "fogProjection", 2), (std::vector<GLfloat>{0.5f, 750.0f}));
    // The fog switch belongs to the part drawing; setting the fog leaves it as it was.
    EXPECT_EQ(intUniform(program, "fogOn"), 1);

    beginFrame(1.0f);
    EXPECT_EQ(currentFog(), nullptr);
    EXPECT_EQ(intUniform(program, "fogOn"), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FrameState, FrontFaceWinding) {
    std::string why;
    auto* gl = sharedGlContext(why);
    if (!gl) GTEST_SKIP() << why;
    // Counter-clockwise comes last, which is GL's default, so the shared context goes on with its
    // usual winding.
    for (auto [clockwise, expected] : {std::pair{true, GL_CW}, std::pair{false, GL_CCW}}) {
        setFrontFace(clockwise);
        GLint face = 0;
        glGetIntegerv(GL_FRONT_FACE, &face);
        EXPECT_EQ(face, expected);
    }
}

}  // namespace
}  // namespace vorel::render
