/*
 * Turns a list of coloured points into textured squares that face the camera and draws them in one
 * indexed call. The constructor decodes the sheet, then builds the texture and a vertex array laid
 * out for StudVertex. Each draw rebuilds the vertex and index lists on the CPU in studGeometry,
 * which makes no GL calls, then uploads both and sets uniforms on whatever program is current.
 * StudSpritesImpl has no destructor of its own, so StudSprites deletes the GL names it holds.
 */
#include "render/studs.hpp"

#include "assets/archive.hpp"
#include "assets/texture.hpp"
#include "render/frame_stats.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace vorel::render {

struct StudSpritesImpl {
    GLuint texture = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Scratch lists reused from frame to frame.
    mutable std::vector<detail::StudVertex> vertices;
    mutable std::vector<std::uint32_t> indices;
};

namespace detail {

// Both lists are output only: old contents are dropped and capacity is kept. At the limit of
// 357,913,941 sprites the 2,147,483,646 indices just fit, and so do the vertex numbers in 32
// unsigned bits.
void studGeometry(const std::array<float, 16>& view, const std::vector<StudSprite>& sprites, std::uint32_t frame,
                  float size, std::vector<StudVertex>& vertices, std::vector<std::uint32_t>& indices) {
    // The index count goes to GL as a signed 32-bit count.
    if (sprites.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 6)) {
        throw std::length_error("too many studs: " + std::to_string(sprites.size()));
    }

    // The column wraps every 4 frames but the row does not, so the frame has to stay in 0 to 15.
    // Frame 6 is column 2, row 1, a cell starting at (0.5, 0.25).
    const float cellU = static_cast<float>(frame % 4) * 0.25f;
    const float cellV = static_cast<float>(frame / 4) * 0.25f;
    // The matrix is column-major, so these are the first two rows of its rotation: the camera's x
    // and y axes in world space. Spanning the square with them keeps it parallel to the screen.
    const std::array<float, 3> right{view[0], view[4], view[8]};
    const std::array<float, 3> up{view[1], view[5], view[9]};
    struct Corner {
        float cx, cy, u, v;
    };
    const Corner corners[4] = {
        {-1, 1, cellU, cellV},
        {1, 1, cellU + 0.25f, cellV},
        {1, -1, cellU + 0.25f, cellV + 0.25f},
        {-1, -1, cellU, cellV + 0.25f},
    };

    vertices.clear();
    indices.clear();
    vertices.reserve(sprites.size() * 4);
    indices.reserve(sprites.size() * 6);
    for (std::size_t k = 0; k < sprites.size(); ++k) {
        const StudSprite& s = sprites[k];
        // Shifts take the bytes from the low end up: 0x00336699 gives red 0x99, green 0x66 and
        // blue 0x33.
        const std::array<std::uint8_t, 4> colour{static_cast<std::uint8_t>(s.colour & 0xFFu),
                                                 static_cast<std::uint8_t>((s.colour >> 8) & 0xFFu),
                                                 static_cast<std::uint8_t>((s.colour >> 16) & 0xFFu), 255};
        const std::array<float, 3> centre{s.x, s.y, s.z};
        for (const Corner& c : corners) {
            StudVertex v;
            // The x offset is negated: the corner with cx = -1 lies at +size along right, so u
            // grows in the direction opposite to right.
            for (std::size_t a = 0; a < 3; ++a) v.position[a] = centre[a] + size * (-c.cx * right[a] + c.cy * up[a]);
            v.uv = {c.u, c.v};
            v.colour = colour;
            vertices.push_back(v);
        }
        // Sprite 2 starts at vertex 8 and gets the triangles 8, 9, 10 and 8, 10, 11.
        const std::uint32_t base = static_cast<std::uint32_t>(k) * 4;
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
}

}  // namespace detail

StudSprites::StudSprites(assets::VaskArchive& archive) {
    const assets::VaskEntry* entry = archive.find(kStudSheetPath);
    if (entry == nullptr) throw std::runtime_error(std::string("not in archive: ") + kStudSheetPath);
    // Decoding comes before any GL object is made, so a failure here leaves none to delete.
    const assets::Image image = archive.parse(*entry, assets::decodeTexture);

    auto impl = std::make_unique<StudSpritesImpl>();
    // From here every GL object goes into impl, so a throw below still frees what was made.
    struct Guard {
        std::unique_ptr<StudSpritesImpl>& impl;
        bool done = false;
        // A constructor that throws does not run ~StudSprites, so the deleting is done here. The
        // glDelete calls ignore names that are still 0.
        ~Guard() {
            if (done || !impl) return;
            glDeleteTextures(1, &impl->texture);
            glDeleteBuffers(1, &impl->vertexBuffer);
            glDeleteBuffers(1, &impl->indexBuffer);
            glDeleteVertexArrays(1, &impl->vertexArray);
        }
    } guard{impl};

    glGenTextures(1, &impl->texture);
    glBindTexture(GL_TEXTURE_2D, impl->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // Only level 0 is uploaded; the default minifying filter needs mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &impl->vertexArray);
    glBindVertexArray(impl->vertexArray);
    glGenBuffers(1, &impl->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, impl->vertexBuffer);
    glGenBuffers(1, &impl->indexBuffer);
    // The vertex array records this binding, which is why draw binds only the array buffer before
    // its uploads.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->indexBuffer);
    constexpr GLsizei stride = sizeof(detail::StudVertex);
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(detail::StudVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(detail::StudVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(detail::StudVertex, normal)));
    glEnableVertexAttribArray(3);
    // Normalised, so a byte of 255 reaches the program as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(detail::StudVertex, colour)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(detail::StudVertex, uv2)));
    glBindVertexArray(0);

    guard.done = true;
    impl_ = std::move(impl);
}

StudSprites::~StudSprites() {
    glDeleteTextures(1, &impl_->texture);
    glDeleteBuffers(1, &impl_->vertexBuffer);
    glDeleteBuffers(1, &impl_->indexBuffer);
    glDeleteVertexArrays(1, &impl_->vertexArray);
}

void StudSprites::draw(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection,
                       const std::vector<StudSprite>& sprites, std::uint32_t frame, float size) const {
    if (sprites.empty()) return;
    detail::studGeometry(view, sprites, frame, size, impl_->vertices, impl_->indices);

    glBindVertexArray(impl_->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(impl_->vertices.size() * sizeof(detail::StudVertex)),
                 impl_->vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(impl_->indices.size() * sizeof(std::uint32_t)),
                 impl_->indices.data(), GL_STREAM_DRAW);

    GLint program = 0;
    // The uniforms go to the program the caller selected, so their locations are looked up on each
    // call. The values stay in that program afterwards.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLuint p = static_cast<GLuint>(program);
    glUniformMatrix4fv(glGetUniformLocation(p, "mvp"), 1, GL_FALSE, viewProjection.data());
    const GLint unitMode[3] = {1, 0, 0};
    glUniform1iv(glGetUniformLocation(p, "unitMode"), 3, unitMode);
    glUniform1i(glGetUniformLocation(p, "stageCount"), 0);
    glUniform1i(glGetUniformLocation(p, "fogOn"), 0);
    glUniform1i(glGetUniformLocation(p, "hasNormal"), 0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, impl_->texture);
    const bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    glDisable(GL_CULL_FACE);
    countDrawCall();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(impl_->indices.size()), GL_UNSIGNED_INT, nullptr);
    if (culling) glEnable(GL_CULL_FACE);
}

}  // namespace vorel::render
