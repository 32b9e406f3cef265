/*
 * Darkens the scene where one light is blocked, using a depth map drawn from that light. The
 * runtime half picks the light, places a box-shaped view along it near the camera and turns that
 * view into a matrix. ShadowPass::render draws the casters' depth with this matrix and keeps it;
 * apply then redraws the receivers with the same matrix and multiplies the window's colour down.
 * render has to come first, and the scene's depth must still be in the depth buffer when apply
 * runs.
 */
#include "render/shadow.hpp"

#include "assets/path_name_hash.hpp"
#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "runtime/world/effective_param.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorel::runtime {

namespace {

// A parameter that is missing or of another type counts as false, even when its value is not zero.
bool booleanParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    const assets::LevelParam* param = effectiveParam(object, classLevel, assets::nameHash(name));
    return param != nullptr && param->type == 5 && param->value != 0;
}

using Vec3 = std::array<float, 3>;

// Matrices are column-major: columns 0 to 2 are the axes and elements 12 to 14 the position, so k
// = 1 reads elements 4, 5 and 6.
Vec3 column(const std::array<float, 16>& m, std::size_t k) { return {m[4 * k], m[4 * k + 1], m[4 * k + 2]}; }

}  // namespace

// The two flags are independent; an object may cast, receive, do both or do neither.
ShadowFlags shadowFlags(const assets::LevelObject& object, const assets::Level& classLevel) {
    return {booleanParam(object, classLevel, "Shadow_Caster"), booleanParam(object, classLevel, "Shadow_Receiver")};
}

// The first light in list order that casts shadows wins and later ones are not looked at, so
// reordering the list can change the shadow. The index refers to the whole list, not to the
// casting lights alone.
std::optional<ShadowLightChoice> shadowLight(const std::vector<assets::LightObject>& lights,
                                             const std::optional<float>& levelRadius) {
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const assets::LightObject& light = lights[i];
        if (!light.castShadows) continue;
        ShadowLightChoice choice;
        choice.index = i;
        const float opacity = light.shadowOpacity.value_or(0.5f);
        // NaN fails both tests and ends as 0, like a negative value.
        choice.opacity = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
        choice.colour = light.shadowColour.value_or(Vec3{0, 0, 0});
        // Type 1 brings its own radius; other types share the level's. Either falls back to 15
        // when absent.
        if (light.lightType == 1) {
            choice.radius = light.shadowRadius.value_or(15.0f);
        } else {
            choice.radius = levelRadius.value_or(15.0f);
        }
        return choice;
    }
    return std::nullopt;
}

// Gives the amount of light to take away per channel, not the shadow's colour: black at strength
// 0.5 gives 255 * 0.5 + 0.5 = 128.
std::array<std::uint8_t, 3> shadowConstant(const std::array<float, 3>& colour, float strength) {
    std::array<std::uint8_t, 3> constant{};
    for (std::size_t c = 0; c < 3; ++c) {
        // The added half makes the cut to an integer round to the nearest value.
        constant[c] = static_cast<std::uint8_t>(assets::truncatedLowBits((255.0f - colour[c]) * strength + 0.5f, 8));
    }
    return constant;
}

// The same blend as the last line of the shadow fragment shader, for one lit value: constant 255
// gives a factor equal to lit, constant 0 gives 1 whatever lit is.
std::array<float, 3> shadowFactor(const std::array<std::uint8_t, 3>& constant, float lit) {
    std::array<float, 3> factor{};
    for (std::size_t c = 0; c < 3; ++c) {
        const float k = static_cast<float>(constant[c]) / 255.0f;
        const float value = k * lit + (1.0f - k);
        // A NaN fails the comparison and ends as 0.
        factor[c] = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    }
    return factor;
}

// Follows a ray from the camera to the horizontal plane at referenceHeight, then pushes the point
// ahead along the camera's heading. Empty when the plane is radius or more away in height, or when
// the ray does not point down.
std::optional<std::array<float, 3>> shadowFocus(const std::array<float, 16>& cameraWorld, float upWeight,
                                                float forwardWeight, float referenceHeight, float radius) {
    const Vec3 position{cameraWorld[12], cameraWorld[13], cameraWorld[14]};
    const Vec3 up = column(cameraWorld, 1);
    const Vec3 forward = column(cameraWorld, 2);
    Vec3 direction{};
    for (std::size_t c = 0; c < 3; ++c) direction[c] = upWeight * up[c] - forwardWeight * forward[c];
    const float dy = referenceHeight - position[1];
    // Written as a negated test so that a NaN is turned away too.
    if (!(radius > std::fabs(dy))) return std::nullopt;
    // This also keeps a zero out of the division below.
    if (!(direction[1] < 0.0f)) return std::nullopt;
    // radius > |dy| >= 0 here, so the clamp's bounds are in order.
    const float t = std::clamp(dy / direction[1], -0.8f * radius, 0.8f * radius);
    // The heading is flattened and scaled to length 1, so the push is equally long at any pitch. A
    // camera facing straight up or down has no heading and gets no push.
    float hx = forward[0];
    float hz = forward[2];
    const float length = std::sqrt(hx * hx + hz * hz);
    if (length != 0.0f) {
        hx /= length;
        hz /= length;
    }
    const float push = 0.8f * radius;
    // The push leaves the height alone, so an unclamped ray keeps the focus on the reference
    // plane. With radius 15 the clamp is at 12: a camera 5 above the plane and a direction y of
    // -0.25 would need t = 20 and stops at 12.
    return std::array<float, 3>{position[0] + t * direction[0] + push * hx, position[1] + t * direction[1],
                                position[2] + t * direction[2] + push * hz};
}

// Takes its axes from the light and its place from the focus, so moving the camera slides the box
// without turning it.
ShadowCamera shadowCamera(const std::array<float, 16>& lightWorld, const std::array<float, 3>& focus,
                          const std::array<float, 16>& cameraWorld, float radius) {
    ShadowCamera camera;
    camera.halfSize = radius;
    camera.near = 1.0f;
    camera.far = 76.0f;
    Vec3 centre = focus;
    const float dx = centre[0] - cameraWorld[12];
    const float dy = centre[1] - cameraWorld[13];
    const float dz = centre[2] - cameraWorld[14];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A focus too close to the camera is moved on by the shortfall: at radius 15 and distance 7 it
    // goes 12 - 7 = 5 units along the camera's forward axis.
    if (0.8f * radius > distance) {
        const Vec3 forward = column(cameraWorld, 2);
        for (std::size_t c = 0; c < 3; ++c) centre[c] += (0.8f * radius - distance) * forward[c];
    }
    for (std::size_t i = 0; i < 12; ++i) camera.world[i] = lightWorld[i];
    const Vec3 lightForward = column(lightWorld, 2);
    // Standing 51 units back puts the centre at depth 51 of the range 1 to 76, leaving 50 units
    // towards the light and 25 beyond for casters and receivers.
    for (std::size_t c = 0; c < 3; ++c) camera.world[12 + c] = centre[c] - 51.0f * lightForward[c];
    camera.world[15] = 1.0f;
    return camera;
}

// An orthographic projection times the inverse of the camera's matrix. The inverse is built from
// dot products with the axes, which requires them to be perpendicular and of unit length.
std::array<float, 16> shadowViewProjection(const ShadowCamera& camera) {
    const Vec3 eye{camera.world[12], camera.world[13], camera.world[14]};
    const std::array<float, 3> scale{1.0f / camera.halfSize, 1.0f / camera.halfSize,
                                     2.0f / (camera.far - camera.near)};
    std::array<float, 16> m{};
    for (std::size_t row = 0; row < 3; ++row) {
        const Vec3 axis = column(camera.world, row);
        m[row] = scale[row] * axis[0];
        m[4 + row] = scale[row] * axis[1];
        m[8 + row] = scale[row] * axis[2];
        m[12 + row] = -scale[row] * (axis[0] * eye[0] + axis[1] * eye[1] + axis[2] * eye[2]);
    }
    // Added after the loop, which has already stored the eye's share in m[14]. With near 1 and far
    // 76, depth 1 maps to -1 and depth 76 to 1.
    m[14] += -(camera.near + camera.far) / (camera.far - camera.near);
    m[15] = 1.0f;
    return m;
}

}  // namespace vorel::runtime

namespace vorel::render {

// The GL names mean something only once created is set. The matrix is kept beside the map because
// apply must look up with the one the map was drawn with.
struct ShadowPassImpl {
    bool created = false;
    bool rendered = false;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    std::array<float, 16> shadowViewProjection = identity();
};

namespace {

constexpr GLsizei kMapSize = 512;

// The program must already be in use, since glUniform writes to the current one. Ends with no
// vertex array bound, whatever was bound before.
void drawParts(const std::vector<ShadowPart>& parts, GLuint program, const std::array<float, 16>& viewProjection,
               const std::array<float, 16>& shadowViewProjection) {
    const GLint mvp = glGetUniformLocation(program, "mvp");
    const GLint shadowMvp = glGetUniformLocation(program, "shadowMvp");
    for (const ShadowPart& part : parts) {
        const std::array<float, 16> drawn = multiply(viewProjection, part.world);
        const std::array<float, 16> mapped = multiply(shadowViewProjection, part.world);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, drawn.data());
        glUniformMatrix4fv(shadowMvp, 1, GL_FALSE, mapped.data());
        glBindVertexArray(part.vertexArray);
        countDrawCall();
        // The offset is in bytes: firstIndex 300 with 16-bit indices starts at byte 600.
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(std::uintptr_t{part.firstIndex} * sizeof(std::uint16_t)),
                                 part.baseVertex);
    }
    glBindVertexArray(0);
}

}  // namespace

// Makes no GL call, so the object can exist before a context does; the map is made at the first
// render.
ShadowPass::ShadowPass() : impl_(std::make_unique<ShadowPassImpl>()) {}

// Once the map exists, its context must be current here.
ShadowPass::~ShadowPass() {
    if (impl_->created) {
        glDeleteFramebuffers(1, &impl_->framebuffer);
        glDeleteTextures(1, &impl_->texture);
    }
}

// The caller must have the depth test enabled, because GL writes no depth without it. Most state
// touched is put back, but depth writes stay on and the depth function stays GL_LEQUAL.
void ShadowPass::render(const Scene& scene, const std::array<float, 16>& shadowViewProjection) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    const bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;

    if (!impl_->created) {
        GLint previousTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glGenTextures(1, &impl_->texture);
        glBindTexture(GL_TEXTURE_2D, impl_->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kMapSize, kMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Filtering at the map's rim also reads the border, whose depth of 1 is the farthest, so
        // the edge does not gain a dark outline.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        // The shader reads this texture through a shadow sampler, which is defined only with
        // comparison switched on.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
        glGenFramebuffers(1, &impl_->framebuffer);
        // A generated name becomes a framebuffer object at its first bind, which the named calls
        // below depend on.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, impl_->texture, 0);
        // Through the object itself, so the read buffer of whatever is bound for reading stays.
        glNamedFramebufferDrawBuffer(impl_->framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(impl_->framebuffer, GL_NONE);
        impl_->created = true;
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->framebuffer);
    glViewport(0, 0, kMapSize, kMapSize);
    // The scissor would also limit the clear and leave old depth outside its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);  // casters draw both faces
    glDisable(GL_BLEND);
    // Must come before the clear, which leaves depth untouched while writes are off.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_DEPTH_BUFFER_BIT);

    const GLuint shadow = shadowProgram();
    glUseProgram(shadow);
    glUniform1i(glGetUniformLocation(shadow, "receiving"), 0);
    impl_->shadowViewProjection = shadowViewProjection;
    // The light's matrix takes the camera's place, so the depth stored is the one seen from the
    // light.
    drawParts(scene.shadowParts(true), shadow, shadowViewProjection, impl_->shadowViewProjection);
    // Set even when there are no casters; the map is then just cleared and apply finds everything
    // lit.
    impl_->rendered = true;

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (culling) glEnable(GL_CULL_FACE);
    if (blending) glEnable(GL_BLEND);
    glUseProgram(static_cast<GLuint>(program));
}

// Draws into whatever framebuffer is bound and does nothing before the first render. Later calls
// keep using the latest map and its matrix.
void ShadowPass::apply(const Scene& scene, const std::array<float, 16>& viewProjection,
                       const std::array<std::uint8_t, 3>& constant) {
    if (!impl_->rendered) return;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    const bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    // The sampler is pointed at unit 0, so that unit is made active before its binding is saved
    // and replaced.
    glActiveTexture(GL_TEXTURE0);
    GLint unitTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitTexture);
    glBindTexture(GL_TEXTURE_2D, impl_->texture);

    const GLuint shadow = shadowProgram();
    glUseProgram(shadow);
    glUniform1i(glGetUniformLocation(shadow, "receiving"), 1);
    glUniform1i(glGetUniformLocation(shadow, "shadowTexture"), 0);
    glUniform3f(glGetUniformLocation(shadow, "shadowConstant"), constant[0] / 255.0f, constant[1] / 255.0f,
                constant[2] / 255.0f);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // A window value of 200 under an output of 0.5 becomes 100, and a lit output of 1 leaves it as
    // it was. The equation and factors stay set after the call.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);  // the window colour times the program's output
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);  // only what the scene pass left on top
    drawParts(scene.shadowParts(false), shadow, viewProjection, impl_->shadowViewProjection);

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    if (!blending) glDisable(GL_BLEND);
    if (culling) glEnable(GL_CULL_FACE);
    // Unit 0 is still active here, so its texture goes back before the caller's unit is selected
    // again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitTexture));
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glUseProgram(static_cast<GLuint>(program));
}

}  // namespace vorel::render
