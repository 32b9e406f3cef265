#pragma once

// The path a moving platform follows, its pose at a progress between 0 and 1, and the 3x3
// rotation arithmetic that platforms, carried nodes and riders share.
//
// Path rotations are 9 floats row by row, applied to row vectors: a point p turned by M is
// p·M (component j = p0·M[j] + p1·M[3 + j] + p2·M[6 + j]), so row k is the image of axis k.
// Quaternions are x, y, z, w.

#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorel::runtime {

using PathRotation = std::array<float, 9>;
using PathQuaternion = std::array<float, 4>;
using PathVector = std::array<float, 3>;

inline constexpr PathRotation kIdentityPathRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A level path copied for a platform; `lengths` holds its running arc lengths when it is
// sampled by length, and is empty otherwise. Never changed once built.
struct PlatformPath {
    assets::LevelPath path;
    std::vector<float> lengths;
};

struct PlatformPathPose {
    PathVector position{};
    std::optional<PathRotation> rotation;
};

// Sampling by length needs a smooth path: another type throws std::invalid_argument.
std::shared_ptr<const PlatformPath> platformPathOf(const assets::LevelPath& path, bool byLength);

// The pose at a progress: the curve parameter is the point count times the progress (so an
// open path reaches its last point at (n - 1) / n and a closed one comes back to its start at
// 1), or the parameter at that fraction of the length. The rotation comes from the path's
// keys when it has any, else faces along the path when `faceAlong` is not 0, else is absent.
// A path type without a sampler throws std::invalid_argument.
PlatformPathPose platformPathPose(const PlatformPath& path, float progress, bool byLength, std::uint8_t faceAlong);

// The squad blend of the path's rotation keys and controls at a parameter, normalised.
// Closed paths of more than two points do not wrap the second key, so the closing segment
// holds the last key rather than turning towards the first.
PathQuaternion pathSquadOrientation(const assets::LevelPath& path, float s);
// Mode 0 takes the short arc, 1 the long one, 2 the quaternions as they are; not normalised.
PathQuaternion slerpPathQuaternion(const PathQuaternion& a, const PathQuaternion& b, float t, int mode);
PathRotation pathQuaternionRotation(const PathQuaternion& q);
// Rows: a side axis, forward × side and the forward direction itself (rows 1 and 2 are not
// normalised here).
PathRotation pathForwardRotation(const PathVector& forward);
// a·b, or transpose(a)·b with `transposeFirst`.
PathRotation multiplyPathRotation(const PathRotation& a, const PathRotation& b, bool transposeFirst);
PathRotation transposedPathRotation(const PathRotation& m);
PathVector rotatePathPoint(const PathVector& p, const PathRotation& m);
// Each row made unit length; a row of length 2^-23 or less becomes (0, 0, 1).
PathRotation normalisedPathRotation(const PathRotation& m);

}  // namespace vorel::runtime
