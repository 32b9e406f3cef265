#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorel::assets {
class VaskArchive;
}

// Studs drawn as camera-facing squares cut from one animated sprite sheet, all of a frame in
// one indexed draw call with the scene program.
namespace vorel::render {

// One stud: world position and a colour whose bytes in memory order are red, green, blue and
// alpha; the alpha byte is ignored (studs are opaque).
struct StudSprite {
    float x = 0;
    float y = 0;
    float z = 0;
    std::uint32_t colour = 0;
};

// The 4 x 4 sheet of animation frames.
inline constexpr const char* kStudSheetPath = "sprites/commonkolv/pickups_commonstud.btga";

struct StudSpritesImpl;

// Needs the GL context current for its whole life; the destructor deletes the sheet, the
// buffers and the vertex array.
class StudSprites {
public:
    // Throws "not in archive: " + the sheet path when the sheet is missing, and the texture
    // reader's error when it does not decode.
    explicit StudSprites(assets::VaskArchive& archive);
    ~StudSprites();
    StudSprites(const StudSprites&) = delete;
    StudSprites& operator=(const StudSprites&) = delete;

    // Draws every sprite as a square of half-size `size` in frame `frame` of the sheet. The
    // scene program must be current: its uniforms are set, the program is not selected. Face
    // culling is turned off for the draw and restored; depth and blending are left as they
    // are. An empty list does nothing.
    void draw(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection,
              const std::vector<StudSprite>& sprites, std::uint32_t frame, float size) const;

private:
    std::unique_ptr<StudSpritesImpl> impl_;
};

namespace detail {

// The scene program's 44-byte vertex.
struct StudVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<float, 3> normal{};
    std::array<std::uint8_t, 4> colour{};
    std::array<float, 2> uv2{};
};
static_assert(sizeof(StudVertex) == 44);

// Four vertices and six indices per sprite, as draw uploads them.
void studGeometry(const std::array<float, 16>& view, const std::vector<StudSprite>& sprites, std::uint32_t frame,
                  float size, std::vector<StudVertex>& vertices, std::vector<std::uint32_t>& indices);

}  // namespace detail

}  // namespace vorel::render
