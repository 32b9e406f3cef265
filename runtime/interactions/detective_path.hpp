#pragma once

// Arc length and direction along a level path's smooth curve (the curve of
// sampleDirectorPath): a table of running lengths, the curve parameter at a fraction of the
// whole length, the unit tangent and the orientation at a parameter.

#include "assets/level.hpp"

#include <vector>

namespace vorel::runtime {

// 0, then the running total after each segment (one segment more on a closed path), each
// segment measured as `samples` straight pieces; empty for a path without points.
std::vector<float> detectivePathLengths(const assets::LevelPath& path, unsigned samples);

// The parameter (point units) reached after the fraction |f| of the table's length: 0 for
// no points, an empty table, a fraction of at most 2^-23 or a non-finite one; the point count
// for exactly 1 (or the float just below); past 1 the fraction wraps. Inside a segment the
// parameter moves linearly with length; a segment of no length gives its start.
float detectivePathParameter(const assets::LevelPath& path, const std::vector<float>& lengths, float fraction);

// The unit tangent at t, written to out[0..2]; (0, 0, 1) for a path without points or where
// the curve does not move.
void detectivePathTangent(const assets::LevelPath& path, float t, float* out);

// The orientation at t, written to out[0..3] as x, y, z, w: the spherical blend, the short way
// round, of the rotations of the two points around t (indices kept to the rotations there
// are), not normalised again. (0, 0, 0, 1) without rotations; the first rotation for a path
// with rotations but no points.
void detectivePathOrientation(const assets::LevelPath& path, float t, float* out);

}  // namespace vorel::runtime
