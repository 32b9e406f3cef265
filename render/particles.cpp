/*
 * Draws batches of textured quads, one draw call per batch, in the order given. For each batch the
 * renderer fetches the texture, loading it on first use, sets blending and alpha test, builds
 * triangle indices and streams vertices and indices into two reused buffers. The vertex array made
 * in the constructor ties those buffers to the vertex layout. The scene's depth hides particles,
 * but they write no depth themselves.
 */
#include "render/particles.hpp"

#include "assets/archive.hpp"
#include "assets/texture.hpp"
#include "render/frame_stats.hpp"
#include "render/pass_state.hpp"
#include "render/program.hpp"
#include "render/scene_textures.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace vorel::render {

unsigned uploadSpriteTexture(const assets::Image& image, int wrapT) {
    const unsigned texture = newRgbaTexture(image);
    // The image has no mipmaps, so the minifying filter must be one that does not ask for them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    return texture;
}

struct ParticleRendererImpl {
    assets::VaskArchive* archive = nullptr;
    std::vector<std::string> textureNames;
    std::string textureDirectory;
    std::vector<GLuint> textures;  // 0 = not loaded yet
    // Runs parallel to textureNames, as textures does; it marks names the archive did not have.
    std::vector<bool> missing;
    // Scratch space for one batch at a time, kept as a member so its capacity is reused.
    std::vector<std::uint32_t> indices;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;

    // Returns 0 when the batch should be skipped: index out of range or entry not found. Hits and
    // misses are both remembered, so the archive is searched once for each. If decoding throws,
    // neither is recorded and the next request tries again.
    GLuint texture(std::int32_t index) {
        // The negative test comes first, because the cast would turn -1 into a huge index.
        if (index < 0 || static_cast<std::size_t>(index) >= textureNames.size()) return 0;
        const auto i = static_cast<std::size_t>(index);
        if (missing[i]) return 0;
        if (textures[i] != 0) return textures[i];
        const assets::VaskEntry* entry = archive->find(textureDirectory + textureNames[i] + ".btga");
        if (entry == nullptr) {
            missing[i] = true;
            return 0;
        }
        const assets::Image image = archive->parse(*entry, assets::decodeTexture);
        textures[i] = uploadSpriteTexture(image, GL_CLAMP_TO_EDGE);
        return textures[i];
    }
};

// The particle program's vertex layout over the array buffer bound now.
void describeParticleVertices() {
    // Three floats take bytes 0 to 11, two floats 12 to 19 and four colour bytes 20 to 23. The
    // runtime::ParticleVertex layout must agree with this.
    constexpr GLsizei stride = 24;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(20));
}

namespace {

// Each case sets the equation as well as the factors, or the subtraction of mode 2 would carry
// over into the next batch. With source 0.5, alpha 0.6 and picture 0.8, mode 1 gives 1.1 before
// clamping, mode 2 gives 0.5, mode 3 gives 0.4 and any other value gives 0.62.
void setBlendMode(std::int32_t mode) {
    switch (mode) {
    case 1:
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case 2:
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case 3:
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}


}  // namespace

ParticleRenderer::ParticleRenderer(assets::VaskArchive& archive, std::vector<std::string> textureNames,
                                   std::string textureDirectory)
    : impl_(std::make_unique<ParticleRendererImpl>()) {
    impl_->archive = &archive;
    impl_->textureNames = std::move(textureNames);
    impl_->textureDirectory = std::move(textureDirectory);
    impl_->textures.assign(impl_->textureNames.size(), 0);
    impl_->missing.assign(impl_->textureNames.size(), false);
    GLint previousArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArray);
    glGenVertexArrays(1, &impl_->vertexArray);
    glGenBuffers(1, &impl_->vertexBuffer);
    glGenBuffers(1, &impl_->indexBuffer);
    glBindVertexArray(impl_->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
    // The index buffer binding is stored in the vertex array, so it is made while that array is
    // bound; draw then gets it back with the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->indexBuffer);
    describeParticleVertices();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousArray));
}

ParticleRenderer::~ParticleRenderer() {
    for (GLuint texture : impl_->textures) {
        if (texture != 0) glDeleteTextures(1, &texture);
    }
    glDeleteBuffers(1, &impl_->vertexBuffer);
    glDeleteBuffers(1, &impl_->indexBuffer);
    glDeleteVertexArrays(1, &impl_->vertexArray);
}

// Counts distinct names, however many batches asked for them. Indices out of range are not
// included.
std::uint64_t ParticleRenderer::missingTextures() const {
    std::uint64_t count = 0;
    for (bool m : impl_->missing) count += m ? 1 : 0;
    return count;
}

void ParticleRenderer::draw(const std::array<float, 16>& viewProjection,
                            const std::vector<runtime::ParticleBatch>& batches) {
    if (batches.empty()) return;
    // Restores the state when it goes out of scope, which also covers the exceptions thrown inside
    // the loop.
    const KeptPassState kept;

    const GLuint particles = particleProgram();
    glUseProgram(particles);
    glUniformMatrix4fv(glGetUniformLocation(particles, "mvp"), 1, GL_FALSE, viewProjection.data());
    glUniform1i(glGetUniformLocation(particles, "diffuse"), 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Without depth writes, a particle cannot cut away others drawn later behind it.
    glDepthMask(GL_FALSE);
    glBindVertexArray(impl_->vertexArray);

    const GLint alphaTest = glGetUniformLocation(particles, "alphaTest");
    const GLint alphaReference = glGetUniformLocation(particles, "alphaReference");
    for (const runtime::ParticleBatch& batch : batches) {
        const GLuint texture = impl_->texture(batch.texture);
        if (texture == 0) continue;
        glBindTexture(GL_TEXTURE_2D, texture);
        setBlendMode(batch.blend);
        glUniform1i(alphaTest, batch.alphaTest ? 1 : 0);
        glUniform1f(alphaReference, batch.alphaReference);

        // Six 32-bit indices per quad must fit GL's signed count.
        const std::size_t quads = batch.vertices.size() / 4;
        if (quads > static_cast<std::size_t>(std::numeric_limits<GLsizei>::max() / 6)) {
            throw std::length_error("particle batch too large");
        }
        impl_->indices.clear();
        for (std::size_t q = 0; q < quads; ++q) {
            const auto base = static_cast<std::uint32_t>(4 * q);
            // Splits each quad into two triangles along the diagonal from corner 0 to 2; quad 1
            // gives 4, 5, 6 and 4, 6, 7.
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) impl_->indices.push_back(base + corner);
        }
        // The vertex array does not hold this binding, so it is set before the upload; the index
        // upload below goes to the buffer the array carries.
        glBindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
        // Fresh storage for each batch lets earlier draws keep reading their own data.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(runtime::ParticleVertex)),
                     batch.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(impl_->indices.size() * sizeof(std::uint32_t)),
                     impl_->indices.data(), GL_STREAM_DRAW);
        countDrawCall();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(impl_->indices.size()), GL_UNSIGNED_INT, nullptr);
    }
}

}  // namespace vorel::render
