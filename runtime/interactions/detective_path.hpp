#pragma once

// Arc length and direction along a level path's smooth curve (the curve of
// sampleDirectorPath): a table of running lengths, the curve parameter at a fraction of the
// whole length, and the unit tangent at a parameter.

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

}  // namespace vorel::runtime
