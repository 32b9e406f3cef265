/*
 * Evaluates parsed animations: clip timing, root motion, pose blending, curve tracks and skinning.
 * skinMatrices turns a time into two neighbouring frames and a fraction, fetches both poses for
 * each joint, applies the joint's orientation, blends, builds a local matrix, chains it to the
 * parent and removes the bind pose; skinVertex then applies the results to a vertex. Unoriented
 * poses are kept in the animation's poseCache, shared by its callers and guarded by its mutex. The
 * public pose functions mostly wrap the inline helpers, so both routes use the same arithmetic.
 */
#include "assets/anim.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vorel::assets {

namespace {

using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The pose of two frames blended by h; the same arithmetic as blendPoses over two
// elements, without building the list (skinning does this for every joint of every call).
JointPose blendTwo(const JointPose& a, float wa, const JointPose& b, float wb) {
    JointPose out;
    out.mask = a.mask | b.mask;
    std::array<float, 4> q{};
    bool haveReference = false;
    std::array<float, 4> reference{};
    const auto addRotation = [&](const JointPose& p, float w) {
        // A pose without animated rotation adds nothing, so after normalising the other pose's
        // rotation applies in full instead of being drawn towards identity.
        if (!(p.mask & kRotationBits)) return;
        if (!haveReference) {
            reference = p.rotation;
            haveReference = true;
        } else {
            const float d = p.rotation[0] * reference[0] + p.rotation[1] * reference[1] +
                            p.rotation[2] * reference[2] + p.rotation[3] * reference[3];
            // q and -q are the same rotation, so a pose on the far side of the reference is
            // subtracted. Equal parts of (0, 0, 0, 1) and (0, 0, 0, -1) would otherwise cancel to
            // nothing.
            if (d < 0) w = -w;
        }
        for (int i = 0; i < 4; ++i) q[i] += w * p.rotation[i];
    };
    addRotation(a, wa);
    addRotation(b, wb);
    // Accumulated from 0 in the list's order, as blendPoses does, so that even the sign of a
    // zero comes out the same.
    out.scale = {};
    for (int i = 0; i < 3; ++i) {
        // Scale tests the combined mask, unlike shear and translation: a pose without scale must
        // still contribute its default 1. Half of scale 3 and half of an unscaled pose give 2, not
        // 1.5.
        if (out.mask & kScaleBits) {
            out.scale[i] += wa * a.scale[i];
            out.scale[i] += wb * b.scale[i];
        }
        if (a.mask & kShearBits) out.shear[i] += wa * a.shear[i];
        if (b.mask & kShearBits) out.shear[i] += wb * b.shear[i];
        if (a.mask & kTranslationBits) out.translation[i] += wa * a.translation[i];
        if (b.mask & kTranslationBits) out.translation[i] += wb * b.translation[i];
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Without rotation, or when the sum has cancelled out, the identity is used rather than a
    // division by about zero.
    if ((out.mask & kRotationBits) && length > 1.1920929e-7f) {
        for (int i = 0; i < 4; ++i) out.rotation[i] = q[i] / length;
    } else {
        out.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return out;
}

// sin and cos of half an angle in double precision. Unanimated axes are 0, and sin(±0) is
// ±0 and cos(±0) is 1 exactly, so they skip the library calls (the costliest part of
// skinning) without changing a bit of the result.
inline void halfAngle(float angle, double& s, double& c) {
    const double half = angle / 2.0;
    if (half == 0) {
        s = half;
        c = 1.0;
    } else {
        s = std::sin(half);
        c = std::cos(half);
    }
}

// Gives the conjugate of the usual quaternion for Rx · Ry · Rz: an x angle alone yields
// (-sin(x/2), 0, 0, cos(x/2)). quaternionMatrix is laid out to match, so element 6 comes out as
// +sin x. Neither may change its sign convention alone.
inline std::array<float, 4> quaternionOf(float x, float y, float z) {
    double sx, cx, sy, cy, sz, cz;
    halfAngle(x, sx, cx);
    halfAngle(y, sy, cy);
    halfAngle(z, sz, cz);
    const double a = sx * cy, b = cx * sy, c = cx * cy, d = sx * sy;
    return {static_cast<float>(-a * cz - b * sz), static_cast<float>(a * sz - b * cz),
            static_cast<float>(-d * cz - c * sz), static_cast<float>(c * cz - d * sz)};
}

inline JointPose poseOf(const JointChannels& channels) {
    JointPose pose;
    pose.rotation = quaternionOf(channels.rotation[0], channels.rotation[1], channels.rotation[2]);
    pose.scale = channels.scale;
    pose.shear = channels.shear;
    pose.translation = channels.translation;
    pose.mask = channels.mask;
    return pose;
}

inline JointPose oriented(JointPose p, const Joint& joint) {
    const std::array<float, 4>& j = joint.orientation;
    // An orientation with w = 1 or -1 (or not a number) counts as none.
    if (j[3] < 1.0f && j[3] > -1.0f) {
        // Sets the rotation bits even if the clip animates no rotation, as matrixOfPose would
        // otherwise ignore the orientation. The product is p times j, which under
        // quaternionMatrix's layout sends a point through the animated rotation first.
        p.mask |= kRotationBits;
        const auto [px, py, pz, pw] = p.rotation;
        p.rotation = {pw * j[0] + px * j[3] + py * j[2] - pz * j[1], pw * j[1] + py * j[3] + pz * j[0] - px * j[2],
                      pw * j[2] + pz * j[3] + px * j[1] - py * j[0], pw * j[3] - px * j[0] - py * j[1] - pz * j[2]};
    }
    return p;
}

inline JointPose orientedPoseOf(const JointChannels& channels, const Joint& joint) {
    return oriented(poseOf(channels), joint);
}

inline Matrix matrixOfPose(const JointPose& pose) {
    Matrix m = (pose.mask & kRotationBits) ? quaternionMatrix(pose.rotation) : kIdentity;
    if (pose.mask & kShearBits) {
        // The order matters, because each step uses the columns as the previous ones left them:
        // the third adds a z column that already contains its own shear.
        for (int r = 0; r < 3; ++r) m[8 + r] += pose.shear[2] * m[4 + r];
        for (int r = 0; r < 3; ++r) m[4 + r] += pose.shear[1] * m[r];
        for (int r = 0; r < 3; ++r) m[r] += pose.shear[0] * m[8 + r];
    }
    // Scaling whole columns after the shear also scales the sheared part. The translation is
    // written last and stays unscaled.
    if (pose.mask & kScaleBits) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) m[4 * c + r] *= pose.scale[c];
    }
    if (pose.mask & kTranslationBits) {
        m[12] = pose.translation[0];
        m[13] = pose.translation[1];
        m[14] = pose.translation[2];
    }
    return m;
}

inline Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Column c of the result is b applied to column c of a, hence b · a.
            out[c * 4 + r] = b[r] * a[c * 4] + b[4 + r] * a[c * 4 + 1] + b[8 + r] * a[c * 4 + 2] +
                             b[12 + r] * a[c * 4 + 3];
        }
    }
    return out;
}

// A clip longer than this is decoded afresh each time rather than kept: a long cutscene's
// every frame of every joint would hold megabytes for frames shown once.
constexpr std::uint32_t kMostCachedFrames = 512;

}  // namespace

namespace detail {

// The bytes are a full copy to compare against later. poses and made both have `frames` elements,
// and poses[f] is only a placeholder while made[f] is 0.
struct BlockPoses {
    std::vector<std::uint8_t> bytes;  // the block the poses were decoded from
    std::uint32_t frames = 0;
    std::vector<JointPose> poses;
    std::vector<std::uint8_t> made;
};

// Indexed by joint block and grown on demand, which moves the elements: a BlockPoses pointer is
// good only until the next blockPoses call.
struct PoseTable {
    std::vector<BlockPoses> blocks;
};

// These members are defined here because the unique_ptr needs the complete PoseTable to destroy
// it.
FramePoseCache::FramePoseCache() = default;
// A mutex cannot be copied, so the copy gets a fresh one and an empty table; this is what keeps
// Animation copyable.
FramePoseCache::FramePoseCache(const FramePoseCache&) {}
FramePoseCache& FramePoseCache::operator=(const FramePoseCache&) {
    // The old poses belong to the value being replaced. No lock is taken, so an animation must not
    // be assigned while another thread is skinning with it.
    table.reset();
    return *this;
}
FramePoseCache::~FramePoseCache() = default;

}  // namespace detail

namespace {

// The kept poses of joint block i, made empty when the block's bytes or frame count are not
// those they were decoded from; none for a clip too long to keep. The caller holds the lock.
detail::BlockPoses* blockPoses(detail::PoseTable& table, std::size_t i, const std::vector<std::uint8_t>& block,
                               std::uint32_t frames) {
    // A null result tells framePose to decode directly.
    if (frames > kMostCachedFrames) return nullptr;
    if (table.blocks.size() <= i) table.blocks.resize(i + 1);
    detail::BlockPoses& b = table.blocks[i];
    // The bytes are compared on each call because jointBlocks is public and may be edited in
    // place. The cheap tests come first, and the empty test keeps null pointers away from memcmp.
    if (b.frames != frames || b.bytes.size() != block.size() ||
        (!block.empty() && std::memcmp(b.bytes.data(), block.data(), block.size()) != 0)) {
        b.bytes = block;
        b.frames = frames;
        b.poses.assign(frames, JointPose{});
        b.made.assign(frames, 0);
    }
    return &b;
}

// The unoriented pose of one frame of a joint block, kept once decoded.
JointPose framePose(detail::BlockPoses* kept, const std::vector<std::uint8_t>& block, std::uint32_t frame,
                    std::uint32_t frames) {
    // A clip of 0 frames is still posed at frame 0, for which the kept arrays have no slot.
    if (!kept || frame >= frames) return poseOf(decodeChannels(block, frame, frames));
    if (!kept->made[frame]) {
        kept->poses[frame] = poseOf(decodeChannels(block, frame, frames));
        // Marked only after the decode succeeded, so an exception leaves the frame to be tried
        // again.
        kept->made[frame] = 1;
    }
    return kept->poses[frame];
}

// Limits a tangent factor to 0.01 to 100. A zero handle length makes the caller's quotient
// infinite, which becomes 100.
float clampTangent(float v) {
    if (!(v >= 0.01f)) return 0.01f;  // negative or NaN
    return std::min(v, 100.0f);
}

}  // namespace

Matrix multiply(const Matrix& a, const Matrix& b) {
    return product(a, b);
}

// ---------------------------------------------------------------------------------------------
// Clip timing

float animationFramesPerSecond(const Animation& animation) {
    // The joint table's rate takes precedence over the header's. Index 3 gives 0, which
    // animationDuration must not divide by.
    const std::uint32_t index = animation.hasJointTable ? (animation.jointFlags >> 13) & 3 : animation.rateIndex & 3;
    static constexpr float kRates[4] = {15.0f, 30.0f, 60.0f, 0.0f};
    return kRates[index];
}

bool animationLoops(const Animation& animation) {
    return animation.hasJointTable && ((animation.jointFlags >> 29) & 1);
}

std::uint16_t animationLength(const Animation& animation) {
    const auto length = static_cast<std::uint16_t>(animation.frames & 0x3FFF);
    // A looping clip also plays the step from its last frame back to the first: 30 frames have
    // length 30 when looping and 29 otherwise.
    return animationLoops(animation) ? length : static_cast<std::uint16_t>(length - 1);
}

float animationDuration(const Animation& animation) {
    const float fps = animationFramesPerSecond(animation);
    // Time is counted between frames, so 31 frames at 30 per second last exactly one second.
    if (fps > 0 && animation.frames > 1) return static_cast<float>(animation.frames - 1) / fps;
    return 0.0f;
}

RootMotion rootMotion(const Animation& animation) {
    RootMotion out;
    if (!animation.hasJointTable || !((animation.jointFlags >> 28) & 1)) return out;
    const std::uint32_t block = animation.jointFlags & 0x1FFF;
    if (block >= animation.jointBlocks.size()) return out;
    // The root motion block has its own frame count, plus one for a looping clip. It must be
    // passed to decodeChannels in place of animation.frames, or the channels are read from the
    // wrong bits.
    const std::uint32_t n = ((animation.jointFlags >> 15) & 0x1FFF) + ((animation.jointFlags >> 29) & 1);
    if (n == 0) return out;

    const std::vector<std::uint8_t>& data = animation.jointBlocks[block];
    const std::array<float, 3> base = decodeChannels(data, 0, n).translation;
    out.offsets.reserve(n);
    out.offsets.push_back({0.0f, 0.0f, 0.0f});
    // Runs one past the last frame, with the index held at n - 1. For n = 3 it reads frames 1, 2
    // and 2; the repeat leaves the bounds alone and is not stored, so offsets has n entries.
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::array<float, 3> t = decodeChannels(data, std::min(i, n - 1), n).translation;
        const std::array<float, 3> d{t[0] - base[0], t[1] - base[1], t[2] - base[2]};
        for (int c = 0; c < 3; ++c) {
            // Both bounds start at 0, so the box includes the starting point even if the motion
            // leads only away from it.
            out.minimum[c] = std::min(out.minimum[c], d[c]);
            out.maximum[c] = std::max(out.maximum[c], d[c]);
        }
        if (i < n) out.offsets.push_back(d);
    }
    out.valid = true;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Poses

std::array<float, 4> eulerToQuaternion(float x, float y, float z) {
    return quaternionOf(x, y, z);
}

JointPose jointPose(const JointChannels& channels) {
    return poseOf(channels);
}

JointPose orientedPose(const JointChannels& channels, const Joint& joint) {
    return orientedPoseOf(channels, joint);
}

JointPose blendPoses(const std::vector<std::pair<JointPose, float>>& poses) {
    // A lone pose is returned as it is; its weight is ignored.
    if (poses.size() == 1) return poses.front().first;
    JointPose out;
    out.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    out.scale = {};
    out.mask = 0;
    // The zero scale is harmless in this result because the mask is 0, and matrixOfPose then gives
    // the identity.
    if (poses.empty()) return out;

    // The union must be complete before the summing starts, since the scale of the first pose
    // already depends on it.
    for (const auto& [pose, weight] : poses) out.mask |= pose.mask;
    std::array<float, 4> q{};
    const std::array<float, 4>* reference = nullptr;
    // Only the rotation is normalised afterwards. Scale, shear and translation are plain weighted
    // sums, so the weights should add up to 1. blendTwo repeats this arithmetic and has to be
    // changed along with it.
    for (const auto& [pose, weight] : poses) {
        if (pose.mask & kRotationBits) {
            float w = weight;
            if (!reference) {
                reference = &pose.rotation;
            } else {
                const std::array<float, 4>& r = *reference;
                const float d = pose.rotation[0] * r[0] + pose.rotation[1] * r[1] + pose.rotation[2] * r[2] +
                                pose.rotation[3] * r[3];
                if (d < 0) w = -w;
            }
            for (int i = 0; i < 4; ++i) q[i] += w * pose.rotation[i];
        }
        for (int i = 0; i < 3; ++i) {
            if (out.mask & kScaleBits) out.scale[i] += weight * pose.scale[i];
            if (pose.mask & kShearBits) out.shear[i] += weight * pose.shear[i];
            if (pose.mask & kTranslationBits) out.translation[i] += weight * pose.translation[i];
        }
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if ((out.mask & kRotationBits) && length > 1.1920929e-7f) {
        for (int i = 0; i < 4; ++i) out.rotation[i] = q[i] / length;
    }
    return out;
}

Matrix poseMatrix(const JointPose& pose) {
    return matrixOfPose(pose);
}

Matrix localMatrix(const JointChannels& channels) { return poseMatrix(jointPose(channels)); }

Matrix objectAnimationMatrix(const Animation& animation, std::uint64_t object, std::uint32_t frame) {
    if (object >= animation.objectBlocks.size()) throw std::out_of_range("animated object index out of range");
    // Only the first block of the pair holds channels. The frame is not wrapped here, so the
    // caller keeps it within the clip.
    return poseMatrix(jointPose(decodeChannels(animation.objectBlocks[object].first, frame, animation.frames)));
}

// ---------------------------------------------------------------------------------------------
// Curve tracks

float evaluateTrack(const AnimTrack& track, float t) {
    const std::vector<CurveKey>& keys = track.keys;
    if (keys.empty()) return 0.0f;
    // Outside the keys the curve holds its end values, with no extrapolation.
    if (keys.size() == 1 || t < keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;

    // Looks for the first key later than t. Then ka.time <= t < kb.time for ordinary numbers, so
    // dt is positive.
    std::size_t b = 1;
    while (b < keys.size() && !(keys[b].time > t)) ++b;
    // Only a NaN time (or NaN key times) gets here without a later key.
    if (b == keys.size()) return keys.back().value;
    const CurveKey& ka = keys[b - 1];
    const CurveKey& kb = keys[b];
    const float dt = kb.time - ka.time;
    // A zero out length with outValue equal to value marks a step: the value holds until the next
    // key. On the key's own time its value is returned exactly.
    if ((ka.outLength == 0 && ka.value == ka.outValue) || t == ka.time) return ka.value;

    // The factors stand where a cubic Bezier has its constant 3. Handles of a third of the
    // interval give exactly that: dt 3 and length 1 make 3, and halfway the weights are 0.125,
    // 0.375, 0.375 and 0.125.
    const float e = clampTangent(dt / ka.outLength);
    const float f = clampTangent(dt / kb.inLength);
    const float a = (t - ka.time) / dt;
    const float g = 1 - a;
    return g * g * g * ka.value + e * ka.outValue * g * g * a + f * kb.inValue * g * a * a + a * a * a * kb.value;
}

// ---------------------------------------------------------------------------------------------
// Skinning

std::vector<Matrix> skinMatrices(const Skeleton& skeleton, const Animation& animation, double time) {
    return skinMatrices(skeleton.joints, animation, time);
}

std::vector<Matrix> skinMatrices(const std::vector<Joint>& joints, const Animation& animation, double time) {
    // A clip of 0 frames counts as one, which keeps the remainders below defined.
    const double n = animation.frames != 0 ? static_cast<double>(animation.frames) : 1.0;
    // A time that is not a number has no frame; it poses frame 0 rather than reaching an
    // undefined float-to-integer conversion.
    double e = std::isfinite(time) ? std::fmod(time, n) : 0.0;
    // fmod keeps the sign, so -0.5 in a 30-frame clip becomes 29.5.
    if (e < 0) e += n;
    const auto frameCount = static_cast<std::uint64_t>(n);
    // The remainder is needed because adding n to a tiny negative e can round to n itself, which
    // must mean frame 0.
    const auto fa = static_cast<std::uint32_t>(static_cast<std::uint64_t>(e) % frameCount);
    // The last frame blends into the first: 29.5 of 30 uses frames 29 and 0, half each.
    const auto fb = static_cast<std::uint32_t>((fa + std::uint64_t{1}) % frameCount);
    const auto h = static_cast<float>(e - std::floor(e));

    std::vector<Matrix> globals(joints.size());
    std::vector<Matrix> out(joints.size());
    // Held until the matrices are done, as the loop reads and fills the shared table. Calls on the
    // same animation therefore run one after another.
    const std::lock_guard<std::mutex> lock(animation.poseCache.mutex);
    if (!animation.poseCache.table) animation.poseCache.table = std::make_unique<detail::PoseTable>();
    detail::PoseTable& table = *animation.poseCache.table;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const Joint& joint = joints[i];
        // A joint without a block of its own keeps its rest matrix.
        Matrix local = joint.bindLocal;
        if (i < animation.jointBlocks.size()) {
            // One block may store an extra frame. The count sets the spacing of the channels, so
            // the plain clip length would misread that block.
            const std::uint32_t frames = animation.frames + (static_cast<std::int64_t>(i) == animation.extraFrameBlock ? 1 : 0);
            const std::vector<std::uint8_t>& block = animation.jointBlocks[i];
            detail::BlockPoses* kept = blockPoses(table, i, block, frames);
            // Orientation is applied after the cache, so the kept poses do not depend on the
            // skeleton and serve any joint list.
            const JointPose p0 = oriented(framePose(kept, block, fa, frames), joint);
            // On a whole frame the second pose would have no weight, so it is not fetched.
            if (h != 0) {
                const JointPose p1 = oriented(framePose(kept, block, fb, frames), joint);
                local = matrixOfPose(blendTwo(p0, 1 - h, p1, h));
            } else {
                local = matrixOfPose(p0);
            }
        }
        // Parsed skeletons list parents first; a hand-built joint list may not, and must not
        // read a global that is not made yet.
        if (joint.parent < 0) {
            globals[i] = local;
        } else if (static_cast<std::size_t>(joint.parent) < i) {
            // This is parent · local: a point passes through the joint's own matrix first.
            globals[i] = product(local, globals[static_cast<std::size_t>(joint.parent)]);
        } else {
            throw std::runtime_error("joint parent out of order");
        }

        const Matrix& b = joint.bindModel;
        Matrix inverse = kIdentity;
        // Transposing inverts the 3x3 part only if it is a pure rotation, so bind matrices are
        // expected without scale or shear. The translation then becomes minus the transposed
        // rotation times the old one.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) inverse[4 * c + r] = b[4 * r + c];
        for (int r = 0; r < 3; ++r)
            inverse[12 + r] = -(inverse[r] * b[12] + inverse[4 + r] * b[13] + inverse[8 + r] * b[14]);
        // A vertex first goes from the bind pose into joint space, then out through the animated
        // joint.
        out[i] = product(inverse, globals[i]);
    }
    return out;
}

void skinVertex(const Vertex& vertex, const std::vector<Matrix>& matrices, std::array<float, 3>& position,
                std::array<float, 3>& normal) {
    const std::uint32_t total = std::uint32_t{vertex.weights[0]} + vertex.weights[1] + vertex.weights[2] + vertex.weights[3];
    // With no weights or no matrices the vertex stays in its bind pose rather than being divided
    // by zero or collapsing to the origin.
    if (total == 0 || matrices.empty()) {
        position = vertex.position;
        normal = vertex.normal;
        return;
    }
    // Cleared before the vertex is read below, so the outputs must not be the vertex's own
    // members.
    position = {};
    normal = {};
    const auto& p = vertex.position;
    const auto& n = vertex.normal;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t weight = vertex.weights[k];
        const std::size_t joint = vertex.joints[k];
        if (weight == 0 || joint >= matrices.size()) continue;
        const Matrix& m = matrices[joint];
        // Dividing by the sum makes the scale of the stored weights irrelevant: 2, 1, 1, 0 act as
        // 0.5, 0.25, 0.25 and 0.
        const float w = static_cast<float>(weight) / static_cast<float>(total);
        for (int r = 0; r < 3; ++r) {
            position[r] += (m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]) * w;
            // Normals are directions, so the translation is left out. The sum is not normalised
            // and may be shorter than 1.
            normal[r] += (m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2]) * w;
        }
    }
}

Matrix jointAttachment(const Joint& joint, const Matrix& m) {
    Matrix t = kIdentity;
    t[12] = joint.bindModel[12];
    t[13] = joint.bindModel[13];
    t[14] = joint.bindModel[14];
    // A point is moved to the bind position first, then through m. With a matrix from skinMatrices
    // the origin lands on the animated joint.
    return multiply(t, m);
}

}  // namespace vorel::assets
