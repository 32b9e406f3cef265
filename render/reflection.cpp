/*
 * Uploads a stacked six-face image as a cube map, binds it for the program that samples it, and
 * works out how each texture unit of a material samples. The two GL functions work on the cube
 * unit and then make unit 0 active again, so later code can bind to unit 0 without selecting it.
 * The unit helpers depend on their arguments alone.
 */
#include "render/reflection.hpp"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace vorel::render {

namespace {

// Image face i goes to GL face kFaceOrder[i]: the image already stacks them in GL order.
constexpr std::array<int, 6> kFaceOrder{0, 1, 2, 3, 4, 5};

constexpr GLint kCubeUnit = kReflectionCubeUnit;

}  // namespace

int cubeFace(int index) {
    if (index < 0 || index > 5) throw std::out_of_range("cube face index");
    return kFaceOrder[static_cast<std::size_t>(index)];
}

int unitSampling(int unit, bool cubeOn, bool hasTexture, bool isCube) {
    if (!hasTexture) return 0;
    if (!isCube) return 1;
    // A cube texture in any other position gives 3 instead of 1, so it is not sampled as a 2D
    // texture.
    return unit == 0 && cubeOn ? 2 : 3;
}

int unitUvSet(int unit, bool cubeOn, bool hasSecondUv) {
    if (unit == 0) return 0;
    if (unit == 1 && cubeOn) return 0;
    return hasSecondUv ? 1 : 0;
}

unsigned uploadCubeTexture(const assets::Image& image) {
    if (image.width < 0 || image.height < 0) throw std::runtime_error("cube image size is negative");
    const std::uint64_t width = static_cast<std::uint64_t>(image.width);
    // Leftover rows are dropped: a height of 100 gives 16 rows a face, and rows 96 to 99 stay
    // unused.
    const std::uint64_t faceHeight = static_cast<std::uint64_t>(image.height) / 6;
    const std::uint64_t faceBytes = width * faceHeight * 4;
    // A 4 by 24 image has 64-byte faces and needs 384 bytes; with 383 the division gives 63 and
    // the image is refused.
    if (image.rgba.size() / 6 < faceBytes) throw std::runtime_error("cube image pixels shorter than its size");

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + kCubeUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int i = 0; i < 6; ++i) {
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + cubeFace(i)), 0, GL_RGBA8,
                     static_cast<GLsizei>(width), static_cast<GLsizei>(faceHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data() + static_cast<std::size_t>(i) * faceBytes);
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glActiveTexture(GL_TEXTURE0);
    return texture;
}

void bindCubeTexture(unsigned program, unsigned texture) {
    // Writes into the named program, which need not be the one in use.
    glProgramUniform1i(program, glGetUniformLocation(program, "cube0"), kCubeUnit);
    glActiveTexture(GL_TEXTURE0 + kCubeUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace vorel::render
