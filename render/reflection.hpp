#pragma once

#include "assets/texture.hpp"

namespace vorel::render {

// The texture unit the scene program's "cube0" sampler reads the reflection cube map from.
inline constexpr int kReflectionCubeUnit = 3;

// Cube images hold their six faces stacked vertically, face i in rows i * (height / 6)
// onward; faces follow the GL order +X, -X, +Y, -Y, +Z, -Z.

// A new cube-map texture holding the image's six faces; it is left bound on unit 3 and unit 0
// is active again on return. Throws std::runtime_error when the pixel data is shorter than
// the image's size says.
unsigned uploadCubeTexture(const assets::Image& image);

// Points the program's "cube0" sampler at unit 3 and binds the texture as that unit's cube
// map (0 unbinds); unit 0 is active again on return.
void bindCubeTexture(unsigned program, unsigned texture);

// The GL face offset (0-5) of image face `index`; std::out_of_range "cube face index" outside 0-5.
int cubeFace(int index);

// How a material's texture unit samples, as the scene program's "unitMode": 0 no texture
// (white), 1 a 2D texture, 2 the cube map (unit 0 of a reflecting material), 3 nothing.
int unitSampling(int unit, bool cubeOn, bool hasTexture, bool isCube);

// 1 when the unit samples with the part's second texture-coordinate set: never on unit 0,
// never on unit 1 of a reflecting material, otherwise exactly when the part has that set.
int unitUvSet(int unit, bool cubeOn, bool hasSecondUv);

}  // namespace vorel::render
