#pragma once

#include <cstdint>

namespace vorel::runtime {

// Headings are 16-bit angles, 65536 to a full turn: heading 0 points along +Z and heading
// 16384 along +X, so a move of length d along heading h is (d sin h, 0, d cos h).
inline constexpr float kRadiansPerHeading = 9.58738e-5f;
inline constexpr float kHeadingsPerRadian = 10430.378f;

// The system's own single-precision sine and cosine: a polynomial after reduction into a
// quadrant, not a table. Past |x| = 12867.57 (and for NaN or infinities) they fall back to
// the standard library.
float gameSin(float radians);
float gameCos(float radians);

// The angle of the vector (x, y) in radians, -pi..pi, positive toward +y. For headings pass
// the X offset first and the Z offset second, so that heading 0 points along +Z.
float gameAtan2(float y, float x);

float headingRadians(std::int16_t heading);
// The low 16 bits as a heading.
std::uint16_t wrapHeading(int heading);
// Radians as a heading: the product with kHeadingsPerRadian truncated toward zero, keeping its
// low 16 bits; NaN and infinities give 0.
std::uint16_t radiansHeading(float radians);

}  // namespace vorel::runtime
