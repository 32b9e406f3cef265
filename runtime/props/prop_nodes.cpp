/*
 * Holds the matrix arithmetic for prop nodes and for the root motion of clips. Matrices store
 * their axes in elements 0, 4 and 8 onward and the translation in 12 to 14. For root motion, a
 * clip is sampled at two times, the difference is expressed in the earlier root's own frame, and
 * that step is then applied in the prop's frame, so a prop moves relative to the way it faces.
 */
#include "runtime/props/prop_nodes.hpp"

#include "runtime/props/platform_path.hpp"

#include <cmath>

namespace vorel::runtime {

// The callers rely on b being applied first and a second, which is why world() passes the
// placement as a.
NodeMatrix nodeProduct(const NodeMatrix& a, const NodeMatrix& b) { return assets::multiply(b, a); }

NodeMatrix nodeMatrixOf(const NodePose& pose) {
    NodeMatrix m = assets::quaternionMatrix(pose.rotation);
    m[12] = pose.translation[0];
    m[13] = pose.translation[1];
    m[14] = pose.translation[2];
    return m;
}

// Expects a pure rotation with a translation, as scale would distort the quaternion. The scalar
// part is the last element: the identity has trace 3, so s is 2 and the result is (0, 0, 0, 1).
NodePose nodePoseOf(const NodeMatrix& m) {
    NodePose pose;
    pose.translation = {m[12], m[13], m[14]};
    std::array<float, 4>& q = pose.rotation;
    const float trace = m[0] + m[5] + m[10];
    if (trace > 0) {
        const float s = std::sqrt(trace + 1);
        const float g = 0.5f / s;
        q = {(m[9] - m[6]) * g, (m[2] - m[8]) * g, (m[4] - m[1]) * g, 0.5f * s};
        return pose;
    }
    // With a trace of 0 or less, the largest diagonal element is used so that the root stays well
    // away from zero. A half turn about x has the diagonal (1, -1, -1), giving r = 4, s = 2 and x
    // = 1.
    int i = m[5] > m[0] ? 1 : 0;
    if (m[10] > m[5 * i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = m[5 * i] - (m[5 * j] + m[5 * k]) + 1;
    const float s = std::sqrt(r);
    q[i] = 0.5f * s;
    const float g = s == 0 ? 0.0f : 0.5f / s;
    q[3] = (m[j + 4 * k] - m[k + 4 * j]) * g;
    q[j] = (m[j + 4 * i] + m[i + 4 * j]) * g;
    q[k] = (m[k + 4 * i] + m[i + 4 * k]) * g;
    return pose;
}

std::array<float, 4> nodeSlerp(const std::array<float, 4>& a, const std::array<float, 4>& b, float t) {
    return slerpPathQuaternion(a, b, t, 0);  // the shorter way round
}

NodeMatrix nodeFlight(const NodePose& a, const NodePose& b, float t) {
    NodePose pose;
    pose.rotation = nodeSlerp(a.rotation, b.rotation, t);
    for (int c = 0; c < 3; ++c) {
        pose.translation[c] = a.translation[c] + (b.translation[c] - a.translation[c]) * t;
    }
    NodeMatrix m = nodeMatrixOf(pose);
    // Adds an arc that is zero at both ends and highest at t = 0.5. For a distance of 3 in x and 4
    // in z the lift there is 7 * 0.2 = 1.4; a purely vertical flight gets none.
    const float u = 1 - 2 * t;
    m[13] += (std::fabs(a.translation[0] - b.translation[0]) + std::fabs(a.translation[2] - b.translation[2])) *
             ((1 - u * u) * 0.2f);
    return m;
}

PropNodes PropNodes::of(const assets::Model& model) {
    PropNodes nodes;
    nodes.meshes = model.nodeMeshes;
    nodes.matrices.reserve(nodes.meshes.size());
    // Meshes and matrices share one index, the node number that world() takes; a number out of
    // range throws there.
    for (std::size_t i = 0; i < nodes.meshes.size(); ++i) {
        nodes.matrices.push_back(assets::nodeDrawMatrix(model, i));
    }
    return nodes;
}

NodeMatrix PropNodes::world(std::uint64_t node, const NodeMatrix& placement) const {
    return nodeProduct(placement, matrices.at(node));
}

NodeMatrix nodeRelativeTo(const NodeMatrix& m, const NodeMatrix& parent) {
    // The transpose inverts just a rotation, so the parent must carry no scale. With an unrotated
    // parent at x 5, a node at x 7 comes out at x 2.
    NodeMatrix inverse{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) inverse[col * 4 + row] = parent[row * 4 + col];
    }
    for (int row = 0; row < 3; ++row) {
        inverse[12 + row] = -(inverse[row] * parent[12] + inverse[4 + row] * parent[13] + inverse[8 + row] * parent[14]);
    }
    inverse[15] = 1;
    return nodeProduct(inverse, m);
}

namespace {

RootSample rootFrame(const std::vector<std::uint8_t>& block, std::uint32_t frame, std::uint32_t count) {
    // The count must be at least 1, or count - 1 would wrap; rootSample rules out 0 before
    // calling.
    const assets::JointChannels channels = assets::decodeChannels(block, std::min(frame, count - 1), count);
    const NodeMatrix local = assets::localMatrix(channels);
    return {channels.translation[0], channels.translation[1], channels.translation[2],
            std::atan2(local[8], local[10])};
}

}  // namespace

std::optional<RootSample> rootSample(const assets::Animation& animation, double time) {
    const std::uint32_t word = animation.jointFlags;
    if (!animation.hasJointTable || !((word >> 28) & 1)) return std::nullopt;
    const std::uint32_t track = word & 0x1FFF;
    if (track >= animation.jointBlocks.size()) return std::nullopt;
    // Bits 15 to 27 hold the count, and bit 29 adds one to it.
    const std::uint32_t count = ((word >> 15) & 0x1FFF) + ((word >> 29) & 1);
    if (count == 0) return std::nullopt;

    // A NaN time would make the frame index undefined; it samples the first frame.
    if (std::isnan(time) || time < 0) time = 0;
    if (time > count - 1) time = count - 1;
    // With 10 frames, time 2.25 blends a quarter of the way from frame 2 to frame 3, and time 12
    // is held at frame 9, where the fraction is 0 and one sample is enough.
    const auto frame = static_cast<std::uint32_t>(time);
    const float frac = static_cast<float>(time - frame);
    const std::vector<std::uint8_t>& block = animation.jointBlocks[track];
    const RootSample s0 = rootFrame(block, frame, count);
    if (frac == 0) return s0;
    const RootSample s1 = rootFrame(block, frame + 1, count);
    return RootSample{s0.x + (s1.x - s0.x) * frac, s0.y + (s1.y - s0.y) * frac, s0.z + (s1.z - s0.z) * frac,
                      s0.yaw + (s1.yaw - s0.yaw) * frac};
}

RootSample rootDelta(const RootSample& from, const RootSample& to) {
    const float c = std::cos(from.yaw), s = std::sin(from.yaw);
    const float dx = to.x - from.x, dz = to.z - from.z;
    // Turns the step back by the starting yaw: at a yaw of 90 degrees, a move of 1 along x becomes
    // 1 along the root's own z.
    return {c * dx - s * dz, to.y - from.y, s * dx + c * dz, to.yaw - from.yaw};
}

NodeMatrix applyRootDelta(const NodeMatrix& m, const RootSample& d) {
    const float c = std::cos(d.yaw), s = std::sin(d.yaw);
    NodeMatrix out = m;
    for (int r = 0; r < 3; ++r) {
        out[r] = c * m[r] - s * m[8 + r];
        out[8 + r] = s * m[r] + c * m[8 + r];
        // The step runs along the axes of m from before the turn, matching the frame rootDelta
        // measures in. Any scale in those axes scales the step as well.
        out[12 + r] = m[12 + r] + d.x * m[r] + d.y * m[4 + r] + d.z * m[8 + r];
    }
    return out;
}

}  // namespace vorel::runtime
