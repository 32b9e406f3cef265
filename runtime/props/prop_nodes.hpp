#pragma once

#include "assets/anim.hpp"
#include "assets/model.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

// Matrices are 16 floats in column order (translation in 12..14).
using NodeMatrix = std::array<float, 16>;

// a × b for column vectors: b applies first.
NodeMatrix nodeProduct(const NodeMatrix& a, const NodeMatrix& b);

// A node's rotation (quaternion x, y, z, w) and translation.
struct NodePose {
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> translation{};
};

// Note: the matrix of a pose is laid out as the game data expects it, which is the transpose
// of the usual column-vector rotation matrix; `nodePoseOf` reads it back the same way.
NodePose nodePoseOf(const NodeMatrix& m);
NodeMatrix nodeMatrixOf(const NodePose& pose);
std::array<float, 4> nodeSlerp(const std::array<float, 4>& a, const std::array<float, 4>& b, float t);
// The blend of two poses lifted on an arc of 0.2 times their horizontal distance (|dx| + |dz|)
// at the middle, as a brick flying into place.
NodeMatrix nodeFlight(const NodePose& a, const NodePose& b, float t);

// The draw matrices of a model's nodes in model space, and which nodes draw a mesh.
struct PropNodes {
    std::vector<NodeMatrix> matrices;
    std::vector<std::int32_t> meshes;  // negative: the node draws no mesh

    static PropNodes of(const assets::Model& model);
    // placement × matrices[node]; throws std::out_of_range past the last node.
    NodeMatrix world(std::uint64_t node, const NodeMatrix& placement) const;
};

// The matrix in the frame of a parent that carries no scale.
NodeMatrix nodeRelativeTo(const NodeMatrix& m, const NodeMatrix& parent);

// One sample of an animation's root track, or the difference of two samples (translation in
// the first sample's frame, yaw the change of heading).
struct RootSample {
    float x = 0;
    float y = 0;
    float z = 0;
    float yaw = 0;
};

// The root track at a time in frames (clamped to the track; NaN samples frame 0); empty when
// the animation has no usable root track.
std::optional<RootSample> rootSample(const assets::Animation& animation, double time);
RootSample rootDelta(const RootSample& from, const RootSample& to);
// M × T(d) × Ry(d.yaw): the placement moved and turned in its own frame.
NodeMatrix applyRootDelta(const NodeMatrix& m, const RootSample& d);

}  // namespace vorel::runtime
