#pragma once
// Draws the particle system's quad batches with the particle program, loading each texture
// from the archive the first time a batch needs it.
#include "runtime/props/particle_batch.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
struct Image;
}  // namespace vorel::assets

namespace vorel::render {

// A decoded image as a GL_RGBA8 2D texture without mipmaps, linear filters, clamped in s and
// wrapped in t as given; left bound to the active unit. The sprite renderers share it.
// Throws std::runtime_error when the pixels are shorter than the size says.
unsigned uploadSpriteTexture(const assets::Image& image, int wrapT);

// The particle program's vertex layout (position, texture coordinates, RGBA bytes; 24 bytes a
// vertex) on the vertex array and array buffer bound now.
void describeParticleVertices();

struct ParticleRendererImpl;

// Needs the GL context current from construction to destruction.
class ParticleRenderer {
public:
    // Texture i is textureDirectory + textureNames[i] + ".btga". The archive must outlive the
    // renderer.
    ParticleRenderer(assets::VaskArchive& archive, std::vector<std::string> textureNames,
                     std::string textureDirectory);
    ~ParticleRenderer();
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    // Draws the batches in list order and leaves the GL state it changes as it found it (the
    // blend equation and factors end as GL_FUNC_ADD with GL_ONE, GL_ZERO). A batch whose
    // texture is not in the archive is skipped; one that does not decode throws the texture
    // reader's error, after the state is restored.
    void draw(const std::array<float, 16>& viewProjection, const std::vector<runtime::ParticleBatch>& batches);

    // Texture indices that were looked up and not found.
    std::uint64_t missingTextures() const;

private:
    std::unique_ptr<ParticleRendererImpl> impl_;
};

}  // namespace vorel::render
