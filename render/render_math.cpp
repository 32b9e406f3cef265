/*
 * Builds the matrices that take world points to clip space, for free and cutscene cameras. A view
 * matrix goes on the right of a projection in multiply. view and perspective belong together:
 * view's x row is minus the right axis and perspective negates x again, so a point to the camera's
 * right ends at positive clip x.
 */
#include "render/render_math.hpp"

#include "assets/cutscene.hpp"
#include "assets/path_name_hash.hpp"

#include <cmath>
#include <cstddef>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vorel::render {

std::array<float, 16> identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Each element is 0 + a(r,0)·b(0,c) + a(r,1)·b(1,c) + … summed in that order, each product
// and sum rounded on its own; the four-wide form does the same operations per lane, so both
// give the same bits.
std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
#if defined(__SSE__)
    std::array<float, 16> out;
    // Unaligned loads, because a float array promises no 16-byte alignment.
    const __m128 a0 = _mm_loadu_ps(&a[0]);
    const __m128 a1 = _mm_loadu_ps(&a[4]);
    const __m128 a2 = _mm_loadu_ps(&a[8]);
    const __m128 a3 = _mm_loadu_ps(&a[12]);
    const auto column = [&](std::size_t c) {
        // The leading zero matters for the bits: 0 plus a product of -0 is +0, as in the scalar
        // loop, while starting from the product would keep -0.
        __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(a0, _mm_set1_ps(b[4 * c])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(b[4 * c + 1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(b[4 * c + 2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(b[4 * c + 3])));
        _mm_storeu_ps(&out[4 * c], sum);
    };
    column(0);
    column(1);
    column(2);
    column(3);
#else
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
#endif
    return out;
}

std::array<float, 16> rigidInverse(const std::array<float, 16>& m) {
    std::array<float, 16> out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[4 * c + r] = m[4 * r + c];
        // Minus the dot product of the rotation's column r with the translation; an unrotated
        // matrix at (1, 2, 3) gives -1, -2, -3.
        out[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
    }
    out[15] = 1;
    return out;
}

std::array<float, 16> cutsceneView(const assets::CutsceneCamera& camera) {
    std::array<float, 16> world = assets::cameraMatrix(camera);
    // A cutscene camera's x and z axes point opposite to the free camera's, so both are flipped
    // before the inverse.
    for (std::size_t i : {0u, 1u, 2u, 8u, 9u, 10u}) world[i] = -world[i];
    // Elements 12 to 14 were not negated, so the axes turn but the camera keeps its place.
    return rigidInverse(world);
}

std::array<float, 16> perspective(float verticalFov, float aspect, float nearDistance,
                                  float farDistance) {
    // A vertical field of 90 degrees gives f = 1.
    const float f = 1.0f / std::tan(verticalFov / 2.0f);
    std::array<float, 16> out{};
    out[0] = -f / aspect;
    out[5] = f;
    // With near 1 and far 3 this is -2 and out[14] is -3: view z -1 gives -1 / 1 = -1, and view z
    // -3 gives 3 / 3 = 1. The two distances must differ.
    out[10] = (farDistance + nearDistance) / (nearDistance - farDistance);
    out[11] = -1;
    out[14] = 2.0f * farDistance * nearDistance / (nearDistance - farDistance);
    return out;
}

// The right axis depends on yaw alone, so it stays level at any pitch.
void cameraAxes(float yaw, float pitch, float* forward, float* right) {
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    forward[0] = cp * sy;
    forward[1] = sp;
    forward[2] = cp * cy;
    right[0] = cy;
    right[1] = 0;
    right[2] = -sy;
}

std::array<float, 16> view(const float* eye, float yaw, float pitch) {
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    // The rows are minus right, up and minus forward; the last column is minus each row's dot
    // product with the eye.
    return {-cy, -sy * sp, -cp * sy, 0,
            0, cp, -sp, 0,
            sy, -cy * sp, -cp * cy, 0,
            cy * ex - sy * ez, sy * sp * ex - cp * ey + cy * sp * ez, cp * sy * ex + sp * ey + cp * cy * ez, 1};
}

std::string lower(std::string text) {
    return assets::lowerAscii(std::move(text));
}

}  // namespace vorel::render
