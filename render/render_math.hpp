#pragma once

#include <array>
#include <string>

namespace vorel::assets {
struct CutsceneCamera;
}

// The renderer's matrix and camera helpers. Matrices are 16 floats in column order (row r,
// column c at index 4c + r, translation in 12, 13, 14) and transform column vectors.
namespace vorel::render {

std::array<float, 16> identity();

// a·b: b is applied first. The asset layer's multiply is the other way round.
std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b);

// Inverse of a rotation plus a translation: the rotation transposed, the translation -Rᵀ·t.
// A scale or shear in m is not undone.
std::array<float, 16> rigidInverse(const std::array<float, 16>& m);

// View matrix of an in-engine cutscene camera.
std::array<float, 16> cutsceneView(const assets::CutsceneCamera& camera);

// OpenGL projection with the x axis negated; clip depth -1 at the near plane, +1 at the far.
std::array<float, 16> perspective(float verticalFov, float aspect, float nearDistance,
                                  float farDistance);

// Forward and right axes (3 floats each) of a camera turned by yaw and pitch in radians; yaw 0
// and pitch 0 look along +z, positive pitch looks up.
void cameraAxes(float yaw, float pitch, float* forward, float* right);

// View matrix of a free camera at eye (3 floats).
std::array<float, 16> view(const float* eye, float yaw, float pitch);

// The name with every byte passed through ASCII tolower; every name the renderer compares goes
// through it first.
std::string lower(std::string text);

}  // namespace vorel::render
