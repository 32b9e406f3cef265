#pragma once
// Draws the zipline ropes as camera-facing four-vertex strips with the particle program.
#include "runtime/traversal/rope_draw.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
}

namespace vorel::render {

struct RopeRendererImpl;

// The archive path of a rope texture: the name without everything from its last "." on, plus
// ".btga" (zip.tga is zip.btga, a.b.c is a.b.btga, rope is rope.btga).
std::string ropeTexturePath(const std::string& name);

// Needs the GL context current from construction to destruction.
class RopeRenderer {
public:
    // The archive must outlive the renderer.
    explicit RopeRenderer(assets::VaskArchive& archive);
    ~RopeRenderer();
    RopeRenderer(const RopeRenderer&) = delete;
    RopeRenderer& operator=(const RopeRenderer&) = delete;

    // Draws the ropes in list order, fogged with the frame's fog when one is set, and leaves
    // the GL state it changes as it found it (the blend factors end as GL_ONE, GL_ZERO). A rope
    // whose texture is not in the archive is skipped; one that does not decode throws the
    // texture reader's error, after the state is restored.
    void draw(const std::array<float, 16>& viewProjection, const std::vector<runtime::RopeDraw>& ropes);

    // Distinct rope texture names that were not found.
    std::uint32_t missingTextures() const;

private:
    std::unique_ptr<RopeRendererImpl> impl_;
};

}  // namespace vorel::render
