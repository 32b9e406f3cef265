/*
 * Draws with the scene, particle, glow and shadow programs into a 4x4 target and compares the
 * pixels read back with colours worked out on the CPU. ProgramPixels builds the target and vertex
 * buffer and saves shared GL state around each test. A test makes a program current, sets uniforms
 * by name, draws, and hands a pixel to expectColour. The uniform setters act on the current
 * program, and uniform values persist in programs that live for the whole process, so scene cases
 * start with restScene and change settings after it. Fog and lighting expectations come from table
 * readers written out here.
 */
#include "render/program.hpp"
#include "runtime/world/lighting.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::render {
namespace {

using Colour = std::array<float, 4>;

// Colours come back through an RGBA8 target: a little more than one step of slack.
constexpr float tolerance = 2.5f / 255.0f;
// What a target holds where a fragment was discarded.
constexpr Colour untouched{0.1f, 0.2f, 0.3f, 0.4f};

// One corner as the scene program reads it: position at byte 0, uv at 12, normal at 20, colour at
// 32 and uv1 at 36. drawScene repeats these offsets as plain numbers, so a change here must be
// made there too.
struct SceneVertex {
    float position[3];
    float uv[2];
    float normal[3];
    std::uint8_t colour[4];
    float uv1[2];
};
// Padding or a new field would move the attributes away from the offsets drawScene passes, and
// this stops the build instead.
static_assert(sizeof(SceneVertex) == 44);

// Position at byte 0, uv at 12 and colour at 20, matching the offsets in drawParticle, which also
// feeds the shadow program.
struct ParticleVertex {
    float position[3];
    float uv[2];
    std::uint8_t colour[4];
};
static_assert(sizeof(ParticleVertex) == 24);

std::array<float, 16> identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Asks GL for the current program at each call, so glUseProgram must come first. A name the
// program does not use gives -1, which the glUniform calls ignore without an error; a misspelt
// name therefore shows up just as wrong pixels.
GLint uniform(const char* name) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return glGetUniformLocation(static_cast<GLuint>(program), name);
}
void setInt(const char* name, int value) { glUniform1i(uniform(name), value); }
void setFloat(const char* name, float value) { glUniform1f(uniform(name), value); }
void setVec3(const char* name, std::array<float, 3> v) { glUniform3fv(uniform(name), 1, v.data()); }
// GL_FALSE means the sixteen numbers are taken column by column: each group of four in the
// matrices here is a column, not a row.
void setMatrix(const char* name, const std::array<float, 16>& m) { glUniformMatrix4fv(uniform(name), 1, GL_FALSE, m.data()); }

// Leaves the new texture bound to whichever unit is active, and the caller owns it.
GLuint texture1x1(std::array<std::uint8_t, 4> rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The default minifying filter wants mipmaps; with a single level the texture would be
    // incomplete and would not sample as its texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// Gives each test its own framebuffer, vertex array and buffer, while the context and the programs
// outlive it. Without a context the test is skipped and gl_ stays null, which TearDown relies on.
class ProgramPixels : public ::testing::Test {
protected:
    // With four pixels across, the pixel centres lie at -0.75, -0.25, 0.25 and 0.75 in clip space.
    static constexpr int size = 4;

    void SetUp() override {
        // The programs live for the process: every test draws in the one shared context.
        std::string why;
        gl_ = testsupport::sharedGlContext(why);
        if (!gl_) GTEST_SKIP() << why;
        // The context is shared with other tests: what is switched here is put back afterwards.
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour_.data());
        // wasOn_ runs parallel to switches, and TearDown walks both with the same index.
        for (std::size_t i = 0; i < switches.size(); ++i) wasOn_[i] = glIsEnabled(switches[i]);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        // Allocates the storage without contents; clear fills it before a test draws.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        // A failure here leaves SetUp early. TearDown still works, because names not yet generated
        // are 0 and the glDelete calls ignore 0.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, size, size);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &vertexBuffer_);
        // The vertex array and buffer stay bound for the whole test, since the draw helpers upload
        // data and set attribute pointers without binding anything themselves.
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    }

    void TearDown() override {
        // TearDown runs even after a skip in SetUp, and without this return it would call GL with
        // no context.
        if (!gl_) return;
        // GL keeps an error flag until it is read, so a wrong call anywhere in the test body
        // surfaces here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        // Deletes what texture() handed out during the test; textures a test generated itself must
        // be deleted by that test.
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glClearColor(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3]);
        for (std::size_t i = 0; i < switches.size(); ++i) {
            if (wasOn_[i]) glEnable(switches[i]);
            else glDisable(switches[i]);
        }
        // SetUp does not save the active unit or the program, so they end at fixed values: unit 0
        // and no program.
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
    }

    // The fill colour differs in each channel and is what a discarded fragment leaves in place.
    // TearDown puts the earlier clear colour back.
    static void clear() {
        glClearColor(untouched[0], untouched[1], untouched[2], untouched[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The colour of pixel (x, y), counted from the bottom left.
    static Colour pixel(int x, int y) {
        std::array<std::uint8_t, 4> bytes{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    }

    // Keeps the name in textures_, so a loop can make one texture per case without deleting any.
    GLuint texture(std::array<std::uint8_t, 4> rgba) {
        textures_.push_back(texture1x1(rgba));
        return textures_.back();
    }

    // The scene program with every switch at rest: no stages, lighting, fog, alpha test or tint.
    static void restScene() {
        // Must come before the setters below, which look names up in the current program.
        glUseProgram(sceneProgram());
        setInt("unit0", 0);
        setInt("unit1", 1);
        setInt("unit2", 2);
        // Each sampler gets a unit of its own: GL refuses a draw when samplers of different types
        // point at the same unit.
        setInt("cube0", 3);
        setMatrix("mvp", identityMatrix());
        setMatrix("model", identityMatrix());
        setInt("cubeOn", 0);
        setInt("stageCount", 0);
        setInt("bufferBits", 0);
        // Clears the words of six stages at four integers each. The stage constants are not reset
        // here; setStages writes them together with the words.
        const std::array<GLint, 24> noWords{};
        glUniform4iv(uniform("stageWords"), 6, noWords.data());
        const std::array<GLint, 3> zeros{};
        glUniform1iv(uniform("unitMode"), 3, zeros.data());
        glUniform1iv(uniform("unitUv"), 3, zeros.data());
        setInt("hasNormal", 0);
        // At -1 even alpha 0 is drawn, whereas a reference of 0 would discard it, as AlphaTest
        // checks.
        setFloat("alphaReference", -1.0f);
        setFloat("brightness", 1.0f);
        setInt("lightingOn", 0);
        setInt("clampHighlights", 1);
        setFloat("instanceFade", 1.0f);
        setVec3("instanceTint", {1, 1, 1});
        setInt("fogOn", 0);
        // The tables are uploaded on each call because a test may have replaced one, as the spot
        // table test does, and the program would keep the replacement.
        uploadLightingTable(sceneProgram(), "lutDistribution", runtime::distributionLut());
        uploadLightingTable(sceneProgram(), "lutSpot", runtime::spotLut());
        uploadLightingTable(sceneProgram(), "lutDistance", runtime::distanceLut());
    }

    // A quad over the whole target, every corner alike but for its position.
    void drawScene(SceneVertex corner, const std::array<std::array<float, 3>, 4>& positions) {
        // The four positions must come as bottom left, bottom right, top left, top right, because
        // they are drawn as a triangle strip.
        std::array<SceneVertex, 4> quad{};
        for (std::size_t i = 0; i < 4; ++i) {
            quad[i] = corner;
            std::copy(positions[i].begin(), positions[i].end(), quad[i].position);
        }
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STREAM_DRAW);
        // While a buffer is bound, the pointer argument of glVertexAttribPointer is read as a byte
        // offset into that buffer.
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), at(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), at(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), at(20));
        glEnableVertexAttribArray(3);
        // GL_TRUE maps the bytes 0-255 to 0-1, so 128 arrives in the shader as 0.502.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SceneVertex), at(32));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), at(36));
        // Clearing right before the draw means a pixel that still holds the untouched colour was
        // not drawn by this call.
        clear();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void drawScene(SceneVertex corner) {
        drawScene(corner, {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}});
    }

    // Every corner gets the same colour, and uv stays at zero, which is enough for the one-texel
    // textures used with it.
    void drawParticle(std::array<std::uint8_t, 4> colour, const std::array<std::array<float, 3>, 4>& positions) {
        std::array<ParticleVertex, 4> quad{};
        for (std::size_t i = 0; i < 4; ++i) {
            std::copy(positions[i].begin(), positions[i].end(), quad[i].position);
            std::copy(colour.begin(), colour.end(), quad[i].colour);
        }
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STREAM_DRAW);
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        // An earlier drawScene in the same test may have left attributes 3 and 4 on with a stride
        // of 44. Reading uv1 of the fourth vertex would then end at byte 36 + 3 x 44 + 8 = 176,
        // past the 96 bytes uploaded here.
        for (GLuint a = 3; a < 5; ++a) glDisableVertexAttribArray(a);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), at(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), at(12));
        glEnableVertexAttribArray(2);
        // Attribute 2 is the colour in this layout but the normal in the scene layout, so both
        // draw helpers set their pointers anew each time.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), at(20));
        clear();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    // The order here is the order of wasOn_; a new entry needs wasOn_ to grow with it.
    static constexpr std::array<GLenum, 3> switches{GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE};
    // Stays null when no context could be had, and then TearDown has nothing to undo.
    testsupport::GlContext* gl_ = nullptr;
    std::array<GLint, 4> viewport_{};
    std::array<GLfloat, 4> clearColour_{};
    std::array<GLboolean, 3> wasOn_{};
    GLuint framebuffer_ = 0;
    GLuint target_ = 0;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    std::vector<GLuint> textures_;
};

void expectColour(const Colour& got, const Colour& want, const std::string& what) {
    // The wanted colour is clamped because the target holds just 0 to 1. Case tables can therefore
    // give the raw result, such as 0.9 - 1 = -0.1, and have it compared as 0.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], std::clamp(want[i], 0.0f, 1.0f), tolerance) << what << ", channel " << i;
    }
}

SceneVertex vertexColoured(std::array<std::uint8_t, 4> colour) {
    // Position, uv, normal and uv1 start at zero, so a case sets just the fields it is about.
    SceneVertex v{};
    std::copy(colour.begin(), colour.end(), v.colour);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Building the programs

TEST_F(ProgramPixels, FourProgramsLinkOnceEach) {
    const GLuint programs[] = {sceneProgram(), particleProgram(), glowProgram(), shadowProgram()};
    // A second round of calls must return the same names, which shows that each program is built
    // once and then reused.
    const GLuint again[] = {sceneProgram(), particleProgram(), glowProgram(), shadowProgram()};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(programs[i], 0u);
        EXPECT_EQ(programs[i], again[i]);
        EXPECT_TRUE(glIsProgram(programs[i]));
        GLint linked = GL_FALSE;
        glGetProgramiv(programs[i], GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Compares each program with the ones before it, so two accessors returning the same
        // program would fail.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(programs[i], programs[j]);
    }
}

TEST_F(ProgramPixels, BuildFailuresCarryTheDriversWords) {
    const char* fine = "#version 460 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const std::string broken = testsupport::errorText([] {
        compileProgram("#version 460 core\nvoid main() { gl_Position = undeclared; }\n", "");
    });
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(broken.rfind("shader: ", 0), 0u) << broken;
    EXPECT_NE(broken.find("undeclared"), std::string::npos) << broken;

    const std::string badFragment = testsupport::errorText(
        [&] { compileProgram("#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n", "not a shader"); });
    EXPECT_EQ(badFragment.rfind("shader: ", 0), 0u) << badFragment;
    // The prefix is 8 characters long, so a longer message means that some text of the driver
    // follows; its wording is left open.
    EXPECT_GT(badFragment.size(), 8u);

    // Both stages compile on their own, but a vertex stage without main does not link.
    EXPECT_EQ(testsupport::errorText([&] { compileProgram("#version 460 core\nvoid other() {}\n", fine); }),
              "shader link failed");
    // TearDown expects a clear error flag and would otherwise report the one from these builds.
    glGetError();  // the failed builds may leave an error flag behind; it is theirs, not a fault
}

// ---------------------------------------------------------------------------------------------
// The simple path: vertex colour times unit 0, discarded below alpha 0.25

TEST_F(ProgramPixels, SimplePath) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 4> texel;
        bool hasNormal;
        std::array<float, 3> normal;
        bool drawn;
        float shade;
    };
    // The light direction has components 0.4, 0.8 and 0.45, so its length is the root of 1.0025,
    // about 1.0012. For an upward normal just the 0.8 counts, which gives the shade 0.45 + 0.55 x
    // 0.8 / 1.0012 = 0.889.
    const double lightLength = std::sqrt(0.4 * 0.4 + 0.8 * 0.8 + 0.45 * 0.45);
    // The upward normal has length 2 and still expects the shade of a unit one, so the shader has
    // to normalise it. Facing away leaves the floor of 0.45, and a zero normal is left unshaded
    // instead of being divided by its length.
    const Case cases[] = {
        {"alpha 0.2 is discarded", {200, 100, 50, 51}, false, {0, 0, 0}, false, 1},
        {"alpha 0.3 is drawn", {200, 100, 50, 77}, false, {0, 0, 0}, true, 1},
        {"normal ignored without hasNormal", {200, 100, 50, 255}, false, {0, 1, 0}, true, 1},
        {"upward normal", {200, 100, 50, 255}, true, {0, 2, 0}, true, float(0.45 + 0.55 * 0.8 / lightLength)},
        {"normal facing away", {200, 100, 50, 255}, true, {0, -1, 0}, true, 0.45f},
        {"zero normal", {200, 100, 50, 255}, true, {0, 0, 0}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restScene();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture(c.texel));
        // Turns on unit 0 alone; restScene has set the stage count to 0, which selects the simple
        // path.
        const std::array<GLint, 3> modes{1, 0, 0};
        glUniform1iv(uniform("unitMode"), 3, modes.data());
        setInt("hasNormal", c.hasNormal ? 1 : 0);
        setVec3("instanceTint", {1.0f, 0.5f, 2.0f});
        setFloat("brightness", 1.5f);
        setFloat("instanceFade", 0.6f);
        // Vertex alpha is full, so the texel's alpha alone decides the discard.
        SceneVertex corner = vertexColoured({255, 255, 128, 255});
        std::copy(c.normal.begin(), c.normal.end(), corner.normal);
        drawScene(corner);
        if (!c.drawn) {
            expectColour(pixel(1, 1), untouched, c.what);
            continue;
        }
        const float vb = 128 / 255.0f;
        // The clamp comes before the fade: at shade 1, red is 200/255 x 1.5 = 1.18, cut to 1 and
        // faded to 0.6, where fading first would give 0.71. Alpha is the fade alone, even for the
        // texel with alpha 0.3.
        const Colour want{std::min(200 / 255.0f * 1.0f * c.shade * 1.5f, 1.0f) * 0.6f,
                          std::min(100 / 255.0f * 0.5f * c.shade * 1.5f, 1.0f) * 0.6f,
                          std::min(vb * 50 / 255.0f * 2.0f * c.shade * 1.5f, 1.0f) * 0.6f, 0.6f};
        expectColour(pixel(1, 1), want, c.what);
    }
}

// ---------------------------------------------------------------------------------------------
// Combiner stages

struct Stage {
    // Each source is a four-bit code from the list below, one per argument a0, a1 and a2, chosen
    // separately for colour and alpha.
    std::array<int, 3> colourSources;
    std::array<int, 3> alphaSources;
    // Operands pick what is taken from a source, such as its alpha or one minus its red. Colour
    // and alpha number them differently: code 2 is alpha in a colour operand but red in an alpha
    // operand.
    std::array<int, 3> colourOperands;
    std::array<int, 3> alphaOperands;
    int colourMode;
    int alphaMode;
    // A scale is a power of two: 0 leaves the result alone, 1 doubles it, 2 gives four times and 3
    // eight times.
    int colourScale = 0;
    int alphaScale = 0;
    Colour constant{};
};

// The four words of a stage in the layout the shader reads.
std::array<GLint, 4> stageWords(const Stage& s) {
    std::array<GLint, 4> w{};
    for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Colour sources fill bits 0-11 and alpha sources bits 16-27, four bits each. Sources 0,
        // 14 and 4 for both give 0x4E0 in each half, so the word is 0x04E004E0.
        w[0] |= s.colourSources[i] << (4 * k) | s.alphaSources[i] << (16 + 4 * k);
        // Here the alpha operands follow the colour ones directly at bit 12. Colour operands 9,
        // 12, 0 with alpha operands 4, 5, 0 give 0xC9 and 0x54000, together 0x540C9.
        w[1] |= s.colourOperands[i] << (4 * k) | s.alphaOperands[i] << (12 + 4 * k);
    }
    // Colour goes in the low half and alpha in the high half: modes 9 and 12 become 0x000C0009.
    // The scales share this layout.
    w[2] = s.colourMode | s.alphaMode << 16;
    w[3] = s.colourScale | s.alphaScale << 16;
    return w;
}

// Takes at most six stages, the room in both arrays; a seventh would be written past their end.
// The scene program must be current, and stages that are not given get zero words and constants.
void setStages(const std::vector<Stage>& stages, int bufferBits) {
    std::array<GLint, 24> words{};
    std::array<float, 24> constants{};
    for (std::size_t s = 0; s < stages.size(); ++s) {
        const std::array<GLint, 4> w = stageWords(stages[s]);
        std::copy(w.begin(), w.end(), words.begin() + static_cast<std::ptrdiff_t>(4 * s));
        std::copy(stages[s].constant.begin(), stages[s].constant.end(),
                  constants.begin() + static_cast<std::ptrdiff_t>(4 * s));
    }
    glUniform4iv(uniform("stageWords"), 6, words.data());
    glUniform4fv(uniform("stageConstant"), 6, constants.data());
    setInt("stageCount", static_cast<int>(stages.size()));
    setInt("bufferBits", bufferBits);
}

// Source codes and the sample inputs of the stage cases.
constexpr int vertexSource = 0, primarySource = 1, secondarySource = 2, unit0Source = 3, unit1Source = 4,
              unit2Source = 5, bufferSource = 13, constantSource = 14, previousSource = 15;
constexpr std::array<std::uint8_t, 4> vertexBytes{128, 64, 255, 192};
// The vertex bytes as the shader sees them, so that the expected values can be written as sums and
// products of the inputs.
constexpr float vr = 128 / 255.0f, vg = 64 / 255.0f, vbl = 1.0f, va = 192 / 255.0f;
constexpr Colour k{0.2f, 0.6f, 0.9f, 0.4f};
// These bytes are exact fifths of 255, so the texel reads back as 0.4, 0.8, 0.2 and 0.6 without
// rounding.
constexpr std::array<std::uint8_t, 4> texelBytes{102, 204, 51, 153};
constexpr float tr = 0.4f, tg = 0.8f, tb = 0.2f, ta = 0.6f;

// A stage reading (a0, a1, a2) with plain operands.
Stage stage(std::array<int, 3> sources, int colourMode, int alphaMode, Colour constant = k) {
    // The same sources serve colour and alpha. Slots the mode does not use are passed as 0, which
    // names the vertex colour but has no effect on the result.
    return Stage{sources, sources, {0, 0, 0}, {0, 0, 0}, colourMode, alphaMode, 0, 0, constant};
}

TEST_F(ProgramPixels, CombinerStages) {
    struct Case {
        const char* what;
        std::vector<Stage> stages;
        int bufferBits;
        Colour want;
    };
    // Takes the stage by value and returns the changed copy, so cases can wrap stage() in place.
    const auto withOperands = [](Stage s, std::array<int, 3> colour, std::array<int, 3> alpha) {
        s.colourOperands = colour;
        s.alphaOperands = alpha;
        return s;
    };
    const auto scaled = [](Stage s, int colour, int alpha) {
        s.colourScale = colour;
        s.alphaScale = alpha;
        return s;
    };
    // Both inputs are moved from 0..1 to a range around zero before multiplying. With these inputs
    // the sum is about -0.0006 - 0.0249 + 0.2 = 0.1745, and four times that is 0.698.
    const double dot = 4.0 * ((vr - 0.5) * (k[0] - 0.5) + (vg - 0.5) * (k[1] - 0.5) + (vbl - 0.5) * (k[2] - 0.5));
    // Bit n of bufferBits acts just before stage n. With 0b010, stage 1 first saves stage 0's
    // output, the constant, and then replaces it with the vertex colour; stage 2 multiplies buffer
    // and previous output, so red is 0.2 x 0.502 = 0.1. Wanted values may lie outside 0-1, as
    // expectColour clamps them.
    const std::vector<Case> cases = {
        {"replace with the vertex colour", {stage({vertexSource, 0, 0}, 0, 0)}, 0, {vr, vg, vbl, va}},
        {"replace with the constant", {stage({constantSource, 0, 0}, 0, 0)}, 0, k},
        {"modulate", {stage({vertexSource, constantSource, 0}, 1, 1)}, 0, {vr * k[0], vg * k[1], vbl * k[2], va * k[3]}},
        {"add", {stage({vertexSource, constantSource, 0}, 2, 2)}, 0, {vr + k[0], vg + k[1], 1, va + k[3]}},
        {"add signed",
         {stage({vertexSource, constantSource, 0}, 3, 3)},
         0,
         {vr + k[0] - 0.5f, vg + k[1] - 0.5f, vbl + k[2] - 0.5f, va + k[3] - 0.5f}},
        {"interpolate by the constant's alpha",
         {withOperands(stage({vertexSource, unit1Source, constantSource}, 4, 4), {0, 0, 2}, {0, 0, 0})},
         0,
         {vr * k[3] + tr * (1 - k[3]), vg * k[3] + tg * (1 - k[3]), vbl * k[3] + tb * (1 - k[3]),
          va * k[3] + ta * (1 - k[3])}},
        {"subtract", {stage({constantSource, vertexSource, 0}, 5, 5)}, 0, {k[0] - vr, k[1] - vg, 0, 0}},
        {"subtract the other way", {stage({vertexSource, constantSource, 0}, 5, 5)}, 0, {vr - k[0], 0, vbl - k[2], va - k[3]}},
        {"dot product in colour, (a0 + a1) · a2 in alpha",
         {stage({vertexSource, constantSource, unit1Source}, 6, 6)},
         0,
         {float(dot), float(dot), float(dot), (va + k[3]) * ta}},
        {"mode 7 is a dot product too", {stage({vertexSource, constantSource, unit1Source}, 7, 7)}, 0,
         {float(dot), float(dot), float(dot), (va + k[3]) * ta}},
        {"multiply then add",
         {stage({vertexSource, constantSource, unit1Source}, 8, 8)},
         0,
         {vr * k[0] + tr, vg * k[1] + tg, vbl * k[2] + tb, va * k[3] + ta}},
        {"mode 9 and above add then multiply",
         {stage({vertexSource, constantSource, unit1Source}, 9, 12)},
         0,
         {(vr + k[0]) * tr, (vg + k[1]) * tg, (vbl + k[2]) * tb, (va + k[3]) * ta}},
        {"colour scale 3 multiplies by 8, alpha scale 1 by 2",
         {scaled(stage({vertexSource, constantSource, 0}, 1, 1), 3, 1)},
         0,
         {vr * k[0] * 8, vg * k[1] * 8, vbl * k[2] * 8, va * k[3] * 2}},
        {"scale 2 multiplies by 4", {scaled(stage({constantSource, 0, 0}, 0, 0, {0.1f, 0.2f, 0.3f, 0.1f}), 2, 2)}, 0,
         {0.4f, 0.8f, 1.0f, 0.4f}},
        {"colour operands 1-rgb and alpha, alpha operand 1-alpha",
         {withOperands(stage({vertexSource, vertexSource, 0}, 2, 0), {1, 2, 0}, {1, 0, 0})},
         0,
         {1 - vr + va, 1 - vg + va, 1 - vbl + va, 1 - va}},
        {"colour operands 1-alpha and red, alpha operand red",
         {withOperands(stage({unit1Source, unit1Source, 0}, 2, 0), {3, 4, 0}, {2, 0, 0})},
         0,
         {1 - ta + tr, 1 - ta + tr, 1 - ta + tr, tr}},
        {"colour operands 1-red and green, alpha operand 1-red",
         {withOperands(stage({unit1Source, unit1Source, 0}, 2, 0), {5, 8, 0}, {3, 0, 0})},
         0,
         {1 - tr + tg, 1 - tr + tg, 1 - tr + tg, 1 - tr}},
        {"colour operands 1-green and blue, alpha operands green and 1-green",
         {withOperands(stage({unit1Source, unit1Source, 0}, 2, 2), {9, 12, 0}, {4, 5, 0})},
         0,
         {1 - tg + tb, 1 - tg + tb, 1 - tg + tb, 1}},
        {"any other colour operand is 1-blue, alpha operands blue and 1-blue",
         {withOperands(stage({unit1Source, unit1Source, 0}, 1, 1), {6, 13, 0}, {6, 7, 0})},
         0,
         {(1 - tb) * (1 - tb), (1 - tb) * (1 - tb), (1 - tb) * (1 - tb), tb * (1 - tb)}},
        {"an unused unit reads white", {stage({unit0Source, 0, 0}, 0, 0)}, 0, {1, 1, 1, 1}},
        {"unknown sources, the buffer and the previous output start at zero",
         {stage({7, bufferSource, previousSource}, 9, 9)},
         0,
         {0, 0, 0, 0}},
        {"lighting off leaves primary and secondary at zero",
         {stage({primarySource, secondarySource, 0}, 2, 2)},
         0,
         {0, 0, 0, 0}},
        {"the previous stage feeds the next",
         {stage({constantSource, 0, 0}, 0, 0), stage({previousSource, vertexSource, 0}, 1, 1)},
         0,
         {k[0] * vr, k[1] * vg, k[2] * vbl, k[3] * va}},
        {"a buffer bit latches the previous stage's output before its stage runs",
         {stage({constantSource, 0, 0}, 0, 0), stage({vertexSource, 0, 0}, 0, 0),
          stage({bufferSource, previousSource, 0}, 1, 1)},
         0b010,
         {k[0] * vr, k[1] * vg, k[2] * vbl, k[3] * va}},
        {"without the buffer bit the buffer stays zero",
         {stage({constantSource, 0, 0}, 0, 0), stage({vertexSource, 0, 0}, 0, 0),
          stage({bufferSource, previousSource, 0}, 2, 2)},
         0b000,
         {vr, vg, vbl, va}},
        {"the buffer holds what it latched while later stages move on",
         {stage({constantSource, 0, 0}, 0, 0), stage({vertexSource, 0, 0}, 0, 0),
          stage({unit1Source, 0, 0}, 0, 0), stage({bufferSource, previousSource, 0}, 2, 2)},
         0b0010,
         {k[0] + tr, k[1] + tg, k[2] + tb, k[3] + ta}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restScene();
        // Unit 1 has to be active before texture() is called, because creating the texture binds
        // it as well.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture(texelBytes));
        glActiveTexture(GL_TEXTURE0);
        // Unit 0 is off and must read as white, while unit 1 samples the texel set above.
        const std::array<GLint, 3> modes{0, 1, 3};
        glUniform1iv(uniform("unitMode"), 3, modes.data());
        setStages(c.stages, c.bufferBits);
        drawScene(vertexColoured(vertexBytes));
        expectColour(pixel(2, 1), c.want, c.what);
    }
}

TEST_F(ProgramPixels, UnitModesAndCoordinateSets) {
    // A two-texel texture on unit 1: the first coordinate set points at the left texel, the
    // second at the right one.
    GLuint twoTexels = 0;
    glGenTextures(1, &twoTexels);
    glBindTexture(GL_TEXTURE_2D, twoTexels);
    // The left texel is opaque red and the right one green with alpha 128, so alpha tells them
    // apart as well.
    const std::array<std::uint8_t, 8> texels{255, 0, 0, 255, 0, 255, 0, 128};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Nearest filtering keeps the two texels unmixed; the coordinates 0.25 and 0.75 used below are
    // their centres.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    struct Case {
        int mode;
        int uvSet;
        Colour want;
    };
    const Colour left{1, 0, 0, 1}, right{0, 1, 0, 128 / 255.0f};
    // Set 2 falls back to the first coordinates. Mode 0 reads white whatever the texture holds,
    // mode 3 reads zero, and mode 7 samples like mode 1.
    for (const Case& c : {Case{1, 0, left}, Case{1, 1, right}, Case{1, 2, left}, Case{0, 1, {1, 1, 1, 1}},
                          Case{3, 1, {0, 0, 0, 0}}, Case{7, 1, right}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", set " + std::to_string(c.uvSet));
        restScene();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, twoTexels);
        glActiveTexture(GL_TEXTURE0);
        // The middle entry belongs to unit 1, the one unit the stage reads.
        const std::array<GLint, 3> modes{0, c.mode, 0};
        const std::array<GLint, 3> sets{0, c.uvSet, 0};
        glUniform1iv(uniform("unitMode"), 3, modes.data());
        glUniform1iv(uniform("unitUv"), 3, sets.data());
        setStages({stage({unit1Source, 0, 0}, 0, 0)}, 0);
        SceneVertex corner = vertexColoured(vertexBytes);
        corner.uv[0] = 0.25f;
        corner.uv[1] = 0.5f;
        corner.uv1[0] = 0.75f;
        corner.uv1[1] = 0.5f;
        drawScene(corner);
        expectColour(pixel(1, 1), c.want, "unit 1");
    }
    // This texture was not made by texture(), so TearDown does not know of it.
    glDeleteTextures(1, &twoTexels);
}

TEST_F(ProgramPixels, StageOutputThroughTintBrightnessAndFade) {
    struct Case {
        std::array<float, 3> tint;
        float brightness;
        float fade;
    };
    // The last two cases push channels past 1 before the fade: with tint 2 and brightness 1.5,
    // blue reaches 3, is cut to 1 and fades to 0.8.
    for (const Case& c : {Case{{1, 1, 1}, 1, 1}, Case{{0.5f, 1, 2}, 1.5f, 0.8f}, Case{{3, 3, 3}, 1, 0.5f}}) {
        SCOPED_TRACE(c.brightness);
        restScene();
        setVec3("instanceTint", c.tint);
        setFloat("brightness", c.brightness);
        setFloat("instanceFade", c.fade);
        setStages({stage({vertexSource, 0, 0}, 0, 0)}, 0);
        drawScene(vertexColoured(vertexBytes));
        const float colour[3] = {vr, vg, vbl};
        Colour want{};
        for (std::size_t i = 0; i < 3; ++i) want[i] = std::min(colour[i] * c.tint[i] * c.brightness, 1.0f) * c.fade;
        // Alpha takes the fade but neither tint nor brightness: 0.753 x 0.8 = 0.602 in the second
        // case.
        want[3] = va * c.fade;
        expectColour(pixel(3, 3), want, "tinted");
    }
}

// ---------------------------------------------------------------------------------------------
// Alpha tests

TEST_F(ProgramPixels, AlphaTest) {
    struct Case {
        float reference;
        float alpha;
        bool drawn;
    };
    // A fragment is drawn when its alpha is greater than the reference, so equal values are
    // discarded: 0.5 against 0.5 goes, 0.51 stays.
    const Case cases[] = {{-1.0f, 0.0f, true}, {0.5f, 0.5f, false}, {0.5f, 0.51f, true},
                          {0.0f, 0.0f, false}, {0.0f, 0.01f, true}, {1.0f, 1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reference) + " against " + std::to_string(c.alpha));
        restScene();
        setFloat("alphaReference", c.reference);
        // The alpha comes from the stage constant and not from vertex or texel bytes, so the cases
        // of equality are not upset by eight-bit rounding.
        setStages({stage({constantSource, 0, 0}, 0, 0, {0.3f, 0.6f, 0.9f, c.alpha})}, 0);
        drawScene(vertexColoured(vertexBytes));
        expectColour(pixel(1, 2), c.drawn ? Colour{0.3f, 0.6f, 0.9f, c.alpha} : untouched, "scene");
    }

    // The particle program compares in 0-255 units: alpha 128 passes 127.5 but not 128.5.
    struct ParticleCase {
        bool test;
        float reference;
        bool drawn;
    };
    // The third case has the test switched off and must draw although its reference of 255 is
    // above the alpha.
    for (const ParticleCase& c : {ParticleCase{true, 128.5f, false}, ParticleCase{true, 127.5f, true},
                                  ParticleCase{false, 255.0f, true}}) {
        glUseProgram(particleProgram());
        // restScene covers just the scene program, so what the particle program needs is set here
        // by hand.
        setMatrix("mvp", identityMatrix());
        setInt("diffuse", 0);
        setInt("fogOn", 0);
        setInt("alphaTest", c.test ? 1 : 0);
        setFloat("alphaReference", c.reference);
        glActiveTexture(GL_TEXTURE0);
        // A white texel leaves the vertex colour as the result: 51, 102 and 153 read back as 0.2,
        // 0.4 and 0.6.
        glBindTexture(GL_TEXTURE_2D, texture({255, 255, 255, 255}));
        drawParticle({51, 102, 153, 128}, {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}});
        expectColour(pixel(2, 2), c.drawn ? Colour{0.2f, 0.4f, 0.6f, 128 / 255.0f} : untouched,
                     "particle against " + std::to_string(c.reference));
    }
}

// ---------------------------------------------------------------------------------------------
// Fog

// A quad at view distance d: positions are pre-multiplied by d and the matrix takes clip w from
// z, so the quad covers the target while the shader sees d as its view depth.
std::array<std::array<float, 3>, 4> quadAtDistance(float d) {
    // For d = 20 the bottom left corner is (-20, -20, 20); depthAsW makes it clip (-20, -20, 0,
    // 20), and dividing by w lands it on (-1, -1, 0).
    return {{{-d, -d, d}, {d, -d, d}, {-d, d, d}, {d, d, d}}};
}
// The third column is (0, 0, 0, 1), which moves z into w and leaves clip z at 0, so the quad is
// not clipped at any positive distance.
const std::array<float, 16> depthAsW{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// The share of the unfogged colour the fog table gives at view distance d.
double tableShare(const runtime::FogTable& table, double d, double nearPlane, double farPlane) {
    // Turns view distance into depth, 0 at the near plane and 1 at the far plane, unevenly spaced:
    // with planes 1 and 100, distance 20 already gives 0.96. The distance must not be zero.
    const double depth = std::clamp(farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / d), 0.0, 1.0);
    const double position = 128.0 * depth;
    // Depth 1 gives position 128, one past the last entry, so it reads entry 127 with a fraction
    // of 1. Distance 20 gives position 122.8 and so entry 122.
    const int index = std::min(static_cast<int>(std::floor(position)), 127);
    const std::uint32_t word = table[static_cast<std::size_t>(index)];
    const double value = (word >> 13) & 0x7FFu;
    int difference = static_cast<int>(word & 0x1FFFu);
    // The low 13 bits are a signed difference to the next entry, so 8191 stands for -1.
    if (difference >= 4096) difference -= 8192;
    // Value and difference are both in 2048ths, and the fraction of the position decides how much
    // of the difference is added.
    return std::clamp((value + difference * (position - index)) / 2048.0, 0.0, 1.0);
}

TEST_F(ProgramPixels, FogOnSceneAndParticles) {
    constexpr float nearPlane = 1.0f, farPlane = 100.0f, start = 10.0f, end = 50.0f;
    const runtime::FogTable table = runtime::buildFogLut(start, end, runtime::ClipPlanes{nearPlane, farPlane});
    const std::array<float, 3> fogColour{0.0f, 0.4f, 1.0f};
    const Colour surface{0.8f, 0.6f, 0.2f, 1.0f};
    // The distances lie before the ramp, at its start, inside it and beyond its end, so both full
    // and zero shares occur.
    for (const float d : {2.0f, 10.0f, 20.0f, 30.0f, 45.0f, 60.0f, 99.0f}) {
        for (const bool particles : {false, true}) {
            for (const bool fogOn : {true, false}) {
                const std::string what = std::string(particles ? "particles" : "scene") + " at " + std::to_string(d) +
                                         (fogOn ? "" : " without fog");
                if (particles) {
                    glUseProgram(particleProgram());
                    setInt("diffuse", 0);
                    setInt("alphaTest", 0);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, texture({255, 255, 255, 255}));
                } else {
                    restScene();
                    setStages({stage({constantSource, 0, 0}, 0, 0, surface)}, 0);
                }
                // Has to follow restScene, which sets this matrix to the identity.
                setMatrix("mvp", depthAsW);
                setInt("fogOn", fogOn ? 1 : 0);
                setVec3("fogColour", fogColour);
                glUniform2f(uniform("fogProjection"), nearPlane, farPlane);
                uploadFogTable(particles ? particleProgram() : sceneProgram(), table);
                if (particles) {
                    // The bytes 204, 153 and 51 are the surface colour 0.8, 0.6 and 0.2, so both
                    // programs share one expected result.
                    drawParticle({204, 153, 51, 255}, quadAtDistance(d));
                } else {
                    drawScene(vertexColoured(vertexBytes), quadAtDistance(d));
                }
                const double share = fogOn ? tableShare(table, d, nearPlane, farPlane) : 1.0;
                // The table is a coarse copy of the fog ramp over view distance.
                if (fogOn) {
                    // Checks tableShare itself against the straight ramp, so that a table read
                    // wrongly in the same way on both sides would still be noticed. At distance 20
                    // the ramp gives 1 - 10/40 = 0.75.
                    EXPECT_NEAR(share, 1.0 - std::clamp((d - start) / (end - start), 0.0f, 1.0f), 0.05) << what;
                }
                Colour want{};
                for (std::size_t i = 0; i < 3; ++i) {
                    // Half way, at distance 30, the share is about 0.5 and the colour about 0.4,
                    // 0.5 and 0.6.
                    want[i] = static_cast<float>(fogColour[i] * (1.0 - share) + surface[i] * share);
                }
                want[3] = 1.0f;
                expectColour(pixel(2, 2), want, what);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fragment lighting

// A lighting-table word read at fraction f: value in 4096ths plus the signed difference in 2048ths.
double tableValue(std::uint32_t word, double f) {
    // The low 12 bits hold the value and the next 12 a signed difference, so 4095 there means -1.
    int difference = static_cast<int>((word >> 12) & 0xFFFu);
    if (difference >= 2048) difference -= 4096;
    return (word & 0xFFFu) / 4096.0 + difference / 2048.0 * f;
}
double unsignedLookup(const runtime::LightingTable& table, double x) {
    // There are 256 entries over 0..1. An input of 1 would ask for entry 256, so it reads entry
    // 255 with a fraction of 1, the far end of that entry.
    const int index = std::clamp(static_cast<int>(std::floor(256.0 * x)), 0, 255);
    return tableValue(table[static_cast<std::size_t>(index)], 256.0 * x - index);
}
double signedLookup(const runtime::LightingTable& table, double x) {
    // There are 128 entries on each side of zero, with the negative ones in the second half of the
    // table: index -1 is entry 255 and index -128 is entry 128.
    const int index = std::clamp(static_cast<int>(std::floor(128.0 * x)), -128, 127);
    return tableValue(table[static_cast<std::size_t>((index + 256) % 256)], 128.0 * x - index);
}

using Vec3 = std::array<double, 3>;
double dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector would divide by zero, so expectedLighting replaces a zero normal before calling
// this.
Vec3 unit3(const Vec3& a) {
    const double length = std::sqrt(dot3(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

struct LightingScene {
    runtime::FragmentLighting lighting;
    Vec3 normal;
    Vec3 eye;
    bool clampHighlights;
    // Must match the table the program holds. The default is the one restScene uploads; a test
    // that uploads another passes it here.
    runtime::LightingTable spot = runtime::spotLut();
};

// Primary and secondary colours at a world position, worked through step by step.
std::array<Colour, 2> expectedLighting(const LightingScene& s, const Vec3& position) {
    // With lighting off even alpha is 0, whereas with lighting on both colours have alpha 1.
    if (!s.lighting.on) return {Colour{0, 0, 0, 0}, Colour{0, 0, 0, 0}};
    const runtime::LightingTable distribution = runtime::distributionLut();
    const runtime::LightingTable distanceTable = runtime::distanceLut();
    const Vec3 n = dot3(s.normal, s.normal) == 0 ? Vec3{0, 1, 0} : unit3(s.normal);
    const Vec3 v = unit3({s.eye[0] - position[0], s.eye[1] - position[1], s.eye[2] - position[2]});
    Vec3 diffuseSum{}, specularSum{};
    // At most eight lights are counted; further terms are left out.
    for (std::size_t i = 0; i < std::min<std::size_t>(s.lighting.terms.size(), 8); ++i) {
        const runtime::LightTerm& t = s.lighting.terms[i];
        const Vec3 vector{t.vector[0], t.vector[1], t.vector[2]};
        // A directional vector already points towards the light and is the same everywhere, while
        // a point light's vector is its position, from which the surface position is taken.
        const Vec3 toLight = t.directional ? vector
                                           : Vec3{vector[0] - position[0], vector[1] - position[1], vector[2] - position[2]};
        const Vec3 l = unit3(toLight);
        const double ln = dot3(l, n);
        // A two-sided light counts from either side by its absolute cosine; a one-sided light
        // behind the surface gives 0.
        const double diffuse = t.twoSided ? std::fabs(ln) : std::max(ln, 0.0);
        const double nh = dot3(n, unit3({l[0] + v[0], l[1] + v[1], l[2] + v[2]}));
        const double spread = unsignedLookup(distribution, t.twoSided ? std::fabs(nh) : std::max(nh, 0.0));
        // The spot table gets the signed cosine even for a two-sided light, so light from below
        // reads the table's second half.
        const double spot = t.spot ? signedLookup(s.spot, ln) : 1.0;
        // Distance is scaled to the light's range and held at 1 beyond it: with range 4 the scale
        // is 0.25, so a light 2 away reads the table at 0.5.
        const double attenuation =
            t.distanceAttenuation
                ? unsignedLookup(distanceTable, std::clamp(std::sqrt(dot3(toLight, toLight)) * t.distanceScale, 0.0, 1.0))
                : 1.0;
        // Applies to the specular part alone, and drops it once the light is level with or behind
        // the surface.
        const double highlight = s.clampHighlights && ln <= 0 ? 0.0 : 1.0;
        for (std::size_t c = 0; c < 3; ++c) {
            // The light's own ambient is independent of the angle here, but it is still dimmed by
            // distance and spot.
            diffuseSum[c] += (t.diffuse[c] / 255.0 * diffuse + t.ambient[c] / 255.0) * attenuation * spot;
            specularSum[c] += t.specular[c] / 255.0 * spread * highlight * attenuation * spot;
        }
    }
    Colour primary{0, 0, 0, 1}, secondary{0, 0, 0, 1};
    for (std::size_t c = 0; c < 3; ++c) {
        // The global ambient joins after the loop, untouched by any light's distance or spot, and
        // the clamp comes last, so single lights are not cut off before they are summed.
        primary[c] = static_cast<float>(std::clamp(diffuseSum[c] + s.lighting.ambient[c] / 255.0, 0.0, 1.0));
        secondary[c] = static_cast<float>(std::clamp(specularSum[c], 0.0, 1.0));
    }
    return {primary, secondary};
}

runtime::LightTerm directionalTerm(std::array<std::uint8_t, 3> diffuse, std::array<std::uint8_t, 3> specular,
                                   std::array<float, 3> towards) {
    runtime::LightTerm t;
    t.diffuse = diffuse;
    t.specular = specular;
    // The direction need not have unit length, since the expected value normalises it.
    t.directional = 1;
    t.vector = towards;
    return t;
}

runtime::LightTerm pointTerm(std::array<std::uint8_t, 3> colour, std::array<std::uint8_t, 3> specular,
                             std::array<float, 3> position, float range) {
    runtime::LightTerm t;
    // The colour goes into the ambient part and not the diffuse one, so the angle affects it
    // through the spot table alone.
    t.ambient = colour;
    t.specular = specular;
    t.twoSided = 1;
    t.spot = 1;
    // A range of 0 switches the distance table off and also avoids the division by zero below.
    t.distanceAttenuation = range > 0 ? 1 : 0;
    t.distanceScale = range > 0 ? 1.0f / range : 0.0f;
    t.vector = position;
    return t;
}

// The quad lies in the plane y = 0 over x and z in -1..1; the target shows x across and z up.
const std::array<float, 16> topDown{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
const std::array<std::array<float, 3>, 4> groundQuad{{{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}};

TEST_F(ProgramPixels, FragmentLightingMatchesTheLightRules) {
    struct Case {
        const char* what;
        LightingScene scene;
    };
    runtime::FragmentLighting off;
    runtime::FragmentLighting one;
    one.on = true;
    one.terms.push_back(directionalTerm({255, 128, 64}, {200, 200, 200}, {0.3f, 1.0f, 0.2f}));
    runtime::FragmentLighting ambientOnly;
    ambientOnly.on = true;
    ambientOnly.ambient = {40, 80, 120};
    runtime::FragmentLighting point;
    point.on = true;
    point.terms.push_back(pointTerm({255, 200, 100}, {255, 255, 255}, {0.5f, 1.5f, -0.2f}, 4.0f));
    runtime::FragmentLighting pointBelow;
    pointBelow.on = true;
    // This light is below the ground and has no range, so its cosine is negative and its highlight
    // depends on clampHighlights alone.
    pointBelow.terms.push_back(pointTerm({255, 200, 100}, {255, 255, 255}, {0.0f, -1.0f, 0.0f}, 0.0f));
    runtime::FragmentLighting many;
    many.on = true;
    many.ambient = {30, 30, 30};
    many.terms.push_back(directionalTerm({100, 50, 25}, {60, 60, 60}, {-0.5f, 0.8f, 0.1f}));
    many.terms.push_back(pointTerm({90, 90, 255}, {120, 30, 30}, {-0.3f, 0.7f, 0.9f}, 2.5f));
    many.terms.push_back(directionalTerm({255, 255, 255}, {0, 0, 0}, {0.0f, -1.0f, 0.0f}));  // from below
    runtime::FragmentLighting saturated;
    saturated.on = true;
    saturated.ambient = {200, 200, 200};
    // The light is straight overhead, so red sums to 200/255 + 1 = 1.78 and has to be cut to 1.
    saturated.terms.push_back(directionalTerm({255, 255, 255}, {255, 255, 255}, {0, 1, 0}));

    const std::vector<Case> cases = {
        {"lighting off", {off, {0, 1, 0}, {0, 3, 0}, true}},
        {"global ambient only", {ambientOnly, {0, 1, 0}, {0, 3, 0}, true}},
        {"one directional light", {one, {0, 1, 0}, {1, 3, 0.5}, true}},
        {"tilted normal", {one, {0.3, 1, -0.4}, {1, 3, 0.5}, true}},
        {"zero normal reads as up", {one, {0, 0, 0}, {1, 3, 0.5}, true}},
        {"point light with distance and spot tables", {point, {0, 1, 0}, {-1, 2, 1}, true}},
        {"point light below, two-sided, highlight clamped", {pointBelow, {0, 1, 0}, {0, 2, 0}, true}},
        {"point light below, highlight kept", {pointBelow, {0, 1, 0}, {0, 2, 0}, false}},
        {"three lights and ambient", {many, {0.1, 1, 0.2}, {2, 2, -1}, true}},
        {"sums clamp at one", {saturated, {0, 1, 0}, {0, 2, 0}, true}},
    };
    for (const Case& c : cases) {
        // The target shows one colour at a time, so each case is drawn twice, with a single stage
        // that passes on the primary or the secondary colour.
        for (const int source : {primarySource, secondarySource}) {
            const std::string what = std::string(c.what) + (source == primarySource ? ", primary" : ", secondary");
            SCOPED_TRACE(what);
            restScene();
            setInt("clampHighlights", c.scene.clampHighlights ? 1 : 0);
            setMatrix("mvp", topDown);
            const std::array<float, 3> eye{float(c.scene.eye[0]), float(c.scene.eye[1]), float(c.scene.eye[2])};
            // Has to follow restScene, which switches lighting off.
            uploadLighting(sceneProgram(), c.scene.lighting, eye);
            setVec3("eyePosition", eye);
            setStages({stage({source, 0, 0}, 0, 0)}, 0);
            SceneVertex corner = vertexColoured(vertexBytes);
            // The normal is passed on unnormalised, so the tilted and zero cases test how the
            // shader treats its length.
            for (std::size_t i = 0; i < 3; ++i) corner.normal[i] = static_cast<float>(c.scene.normal[i]);
            drawScene(corner, groundQuad);
            // Pixel (x, y) of the 4x4 target sees the ground at x = (x + 0.5) / 2 - 1, z likewise.
            for (const auto& [x, y] : {std::pair{2, 2}, std::pair{0, 3}, std::pair{3, 0}}) {
                // Pixel 2 sits at 0.25, pixel 3 at 0.75 and pixel 0 at -0.75, so the three samples
                // see different angles and distances.
                const Vec3 position{(x + 0.5) / 2.0 - 1.0, 0.0, (y + 0.5) / 2.0 - 1.0};
                const std::array<Colour, 2> want = expectedLighting(c.scene, position);
                expectColour(pixel(x, y), want[source == primarySource ? 0 : 1],
                             what + " at " + std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
}

TEST_F(ProgramPixels, SpotTableReadsNegativeInputsFromItsSecondHalf) {
    // Only entry 192 of this spot table is lit; a light whose l·n is just above -0.5 reads it.
    runtime::LightingTable spot{};
    spot[192] = 3072;  // 0.75, no difference
    // Times 128 this is -63.7, whose floor is -64, and 256 - 64 = 192.
    const double ln = -0.5 + 0.3 / 128.0;
    // Completes the direction to unit length, so that with an upward normal the cosine is exactly
    // ln.
    const float sideways = static_cast<float>(std::sqrt(1.0 - ln * ln));
    runtime::FragmentLighting lighting;
    lighting.on = true;
    runtime::LightTerm term = directionalTerm({255, 255, 255}, {0, 0, 0}, {sideways, static_cast<float>(ln), 0.0f});
    // The light comes from below, so a one-sided light would have no diffuse part and the table
    // entry would not show.
    term.twoSided = 1;
    term.spot = 1;
    lighting.terms.push_back(term);
    const LightingScene scene{lighting, {0, 1, 0}, {0, 2, 0}, true, spot};

    restScene();
    // Replaces the table restScene has just uploaded, so it has to come after that call.
    uploadLightingTable(sceneProgram(), "lutSpot", spot);
    setMatrix("mvp", topDown);
    uploadLighting(sceneProgram(), lighting, {0, 2, 0});
    setStages({stage({primarySource, 0, 0}, 0, 0)}, 0);
    SceneVertex corner = vertexColoured(vertexBytes);
    corner.normal[1] = 1.0f;
    drawScene(corner, groundQuad);
    // The absolute cosine 0.4977 times the table's 0.75 gives 0.373.
    const float want = static_cast<float>(std::fabs(ln) * 0.75);
    expectColour(pixel(1, 1), {want, want, want, 1}, "entry 192");
    // The same pixel, whose ground position is (-0.25, 0, -0.25), also checks expectedLighting
    // against the number worked out by hand.
    expectColour(pixel(1, 1), expectedLighting(scene, {-0.25, 0, -0.25})[0], "worked through");
}

// ---------------------------------------------------------------------------------------------
// Glow and shadow programs

TEST_F(ProgramPixels, GlowBlurAndComposite) {
    struct Case {
        int pass;
        float centre, side, colour, alpha, blurred, scale;
        Colour want;
    };
    // A one-texel image repeats, so every tap reads the same texel g.
    constexpr float g[3] = {0.4f, 0.2f, 0.8f};
    // Pass 0 adds the centre weight and two side taps: 0.5 + 2 x 0.25 = 1 keeps the texel, 1 + 2 x
    // 0.5 = 2 doubles it. Pass 1 expects red 0.5 x 0.16 x 4 = 0.32, while blue reaches 1.28 and is
    // cut to 1. Pass 2 expects the texel squared. Alpha is 0 throughout.
    const Case cases[] = {
        {0, 0.5f, 0.25f, 0, 0, 0, 0, {g[0] * 1.0f, g[1] * 1.0f, g[2] * 1.0f, 0}},
        {0, 1.0f, 0.5f, 0, 0, 0, 0, {std::min(g[0] * 2.0f, 1.0f), g[1] * 2.0f, 1.0f, 0}},
        {1, 0, 0, 0.25f, 0.5f, 0.5f, 4.0f, {0.5f * g[0] * g[0] * 4.0f, 0.5f * g[1] * g[1] * 4.0f, 1.0f, 0}},
        {2, 0, 0, 2.0f, 0.0f, 0.0f, 1.0f, {g[0] * g[0], g[1] * g[1], g[2] * g[2], 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        glUseProgram(glowProgram());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture({102, 51, 204, 255}));
        setInt("image", 0);
        setInt("pass", c.pass);
        glUniform2f(uniform("tapOffset"), 0.3f, 0.0f);
        setFloat("centreWeight", c.centre);
        setFloat("sideWeight", c.side);
        setFloat("compositeColour", c.colour);
        setFloat("compositeAlpha", c.alpha);
        setFloat("blurredAlpha", c.blurred);
        setFloat("compositeScale", c.scale);
        clear();
        // No attribute array is enabled in this test, so the vertex stage has to place the
        // triangle without vertex data; reading the top right pixel shows that it reaches that
        // corner.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        expectColour(pixel(3, 3), c.want, "glow");
    }
}

TEST_F(ProgramPixels, ShadowReceiving) {
    // A one-texel depth map at 0.5; the receiver's shadow coordinate z decides the compare.
    GLuint depth = 0;
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    const float half = 0.5f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &half);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With this mode a texture read returns the outcome of a comparison instead of the stored
    // depth; GL_LEQUAL makes it 1 when the reference is at most 0.5.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    struct Case {
        bool receiving;
        float shadowZ;  // in clip space; the coordinate is z * 0.5 + 0.5
        float lit;
    };
    const std::array<float, 3> constant{0.25f, 0.5f, 1.0f};
    // Clip z -0.5 becomes 0.25, not above the stored 0.5, so it is lit; 0.5 becomes 0.75 and is in
    // shadow. The last case becomes 1.5, beyond the map's depth range, and is expected lit
    // although it is above 0.5.
    for (const Case& c : {Case{false, 0.5f, 1}, Case{true, -0.5f, 1}, Case{true, 0.5f, 0}, Case{true, 2.0f, 1}}) {
        SCOPED_TRACE(std::to_string(c.receiving) + " " + std::to_string(c.shadowZ));
        glUseProgram(shadowProgram());
        setMatrix("mvp", identityMatrix());
        // Shadow coordinates: x and y squeezed into the map, z fixed.
        const std::array<float, 16> shadowMvp{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, c.shadowZ, 1};
        setMatrix("shadowMvp", shadowMvp);
        setInt("receiving", c.receiving ? 1 : 0);
        setInt("shadowTexture", 0);
        setVec3("shadowConstant", constant);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, depth);
        // The vertex colour is zero while the expected result is not, so the output must not
        // depend on it.
        drawParticle({0, 0, 0, 0}, {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}});
        Colour want{1, 1, 1, 1};
        if (c.receiving) {
            // Lit surfaces come to 1 in each channel. In shadow the constant is taken away, which
            // leaves 0.75, 0.5 and 0.
            for (std::size_t i = 0; i < 3; ++i) want[i] = c.lit * constant[i] + (1 - constant[i]);
        }
        expectColour(pixel(1, 2), want, "shadow");
    }
    // Generated by this test and not by texture(), so TearDown would not delete it.
    glDeleteTextures(1, &depth);
}

}  // namespace
}  // namespace vorel::render
