/*
 * Draws rope strips with the shared particle program, loading each texture from the archive on
 * first use. draw keeps the caller's state, sets the program, fog and vertex array once, then for
 * each rope picks its texture and blending and refills one shared vertex buffer. The textures and
 * GL objects live in the implementation struct until the renderer is destroyed.
 */
#include "render/rope.hpp"

#include "assets/archive.hpp"
#include "assets/texture.hpp"
#include "render/frame_state.hpp"
#include "render/frame_stats.hpp"
#include "render/particles.hpp"
#include "render/pass_state.hpp"
#include "render/program.hpp"

#include <epoxy/gl.h>

#include <map>

namespace vorel::render {

std::string ropeTexturePath(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".btga";
}

struct RopeRendererImpl {
    assets::VaskArchive* archive = nullptr;
    std::map<std::string, GLuint> textures;  // 0 for a name that was not found
    std::uint32_t missing = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;

    // Entries are keyed by the name as the rope gives it, before ropeTexturePath changes it, so
    // two names that differ after the last dot are two entries.
    GLuint texture(const std::string& name) {
        const auto known = textures.find(name);
        if (known != textures.end()) return known->second;
        const assets::VaskEntry* entry = archive->find(ropeTexturePath(name));
        if (entry == nullptr) {
            // Remembering the failure spares an archive search on each draw and makes `missing`
            // count names, not ropes or frames.
            textures.emplace(name, 0);
            ++missing;
            return 0;
        }
        // Decoded before the name goes into the map, so a file that fails to decode is not
        // remembered as a missing texture and fails again on the next draw.
        const assets::Image image = archive->parse(*entry, assets::decodeTexture);
        // The rope texture repeats along the rope's length.
        const GLuint made = uploadSpriteTexture(image, GL_REPEAT);
        textures.emplace(name, made);
        return made;
    }
};

RopeRenderer::RopeRenderer(assets::VaskArchive& archive) : impl_(std::make_unique<RopeRendererImpl>()) {
    impl_->archive = &archive;
    GLint previousArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArray);
    glGenVertexArrays(1, &impl_->vertexArray);
    glGenBuffers(1, &impl_->vertexBuffer);
    glBindVertexArray(impl_->vertexArray);
    // Bound before the layout is described, because GL attribute pointers record the buffer bound
    // at the time they are set.
    glBindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
    describeParticleVertices();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousArray));
}

RopeRenderer::~RopeRenderer() {
    for (const auto& [name, texture] : impl_->textures) {
        if (texture != 0) glDeleteTextures(1, &texture);
    }
    glDeleteBuffers(1, &impl_->vertexBuffer);
    glDeleteVertexArrays(1, &impl_->vertexArray);
}

std::uint32_t RopeRenderer::missingTextures() const { return impl_->missing; }

void RopeRenderer::draw(const std::array<float, 16>& viewProjection, const std::vector<runtime::RopeDraw>& ropes) {
    // Returns before any GL call, so an empty list costs no state reads.
    if (ropes.empty()) return;
    // Made before the first state change, so it reads the caller's values. Locals are destroyed in
    // reverse order, so it also goes after `fogOff`, which relies on that.
    const KeptPassState kept;

    const GLuint particles = particleProgram();
    glUseProgram(particles);
    glUniformMatrix4fv(glGetUniformLocation(particles, "mvp"), 1, GL_FALSE, viewProjection.data());
    glUniform1i(glGetUniformLocation(particles, "diffuse"), 0);
    // Uniforms stay in a program between uses, so even zeros are written, to replace what another
    // pass may have left.
    glUniform1i(glGetUniformLocation(particles, "alphaTest"), 0);
    glUniform1f(glGetUniformLocation(particles, "alphaReference"), 0.0f);
    const GLint fogOn = glGetUniformLocation(particles, "fogOn");
    if (const FogParameters* fog = currentFog()) {
        glUniform1i(fogOn, 1);
        uploadFogTable(particles, fog->table);
        glUniform3f(glGetUniformLocation(particles, "fogColour"), fog->colour[0] / 255.0f, fog->colour[1] / 255.0f,
                    fog->colour[2] / 255.0f);
        glUniform2f(glGetUniformLocation(particles, "fogProjection"), fog->projection[0], fog->projection[1]);
    } else {
        glUniform1i(fogOn, 0);
    }
    // Matches the 0 given to "diffuse"; the texture binds in the loop act on the active unit.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(impl_->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);

    // Fog is switched off again while the particle program is still in use (before `kept`
    // puts the caller's program back), so the particle pass draws without it.
    struct FogOff {
        GLint at;
        ~FogOff() { glUniform1i(at, 0); }
    } fogOff{fogOn};

    for (const runtime::RopeDraw& rope : ropes) {
        const GLuint texture = impl_->texture(rope.texture);
        if (texture == 0) continue;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Alpha 255 draws opaque and writes depth. From 254 down the rope blends with what is
        // behind it and is depth-tested without writing depth, so it does not hide what is drawn
        // later. Both branches set the switch and the mask, since the rope before may have taken
        // the other one.
        if (rope.alpha == 255) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // Replaces the buffer's whole storage for each rope, so a draw still in progress can go on
        // reading the former contents.
        glBufferData(GL_ARRAY_BUFFER, sizeof(rope.vertices), rope.vertices.data(), GL_STREAM_DRAW);
        countDrawCall();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

}  // namespace vorel::render
