/*
 * Turns skeleton and animation bytes into Skeleton and Animation values, and unpacks single frames
 * of the joint blocks kept inside them. Both parsers take blocks from a BlockReader strictly in
 * sequence, so a block nobody needs must still be consumed or the later reads get the wrong data.
 * Joint and object channel blocks are stored still packed, with raw matrix blocks checked for
 * length at that point. decodeFrames unpacks them later, either by walking the bit fields or by
 * splitting a stored matrix into rotation, scale, shear and translation.
 */
#include "assets/anim.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// The skeleton reader shares the prefix: both files are animation data to their users.
void need(const Bytes& bytes, std::uint64_t size, const char* what) {
    if (bytes.size() < size) throw std::runtime_error(std::string("animation block too small: ") + what);
}

float readF32(const Bytes& bytes, std::uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

template <std::size_t N>
std::array<float, N> readFloats(const Bytes& bytes, std::uint64_t offset) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = readF32(bytes, offset + 4 * i);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Packed fields

// The bytes of a block with its size, for the field reads below.
struct BitSource {
    // Borrowed from the block's vector, which must outlive this view and not be resized meanwhile.
    const std::uint8_t* data;
    std::uint64_t size;
};

// Byte by byte, for the last bytes of a block: bytes past the end read as 0.
[[gnu::noinline]] std::uint64_t gatherTail(BitSource block, std::uint64_t byte) {
    std::uint64_t v = 0;
    // Without this return the unsigned subtraction below would wrap for a position past the end.
    // With size 10 and byte 8, two bytes are read and the other three stay 0.
    if (byte >= block.size) return v;
    const std::uint64_t available = std::min<std::uint64_t>(5, block.size - byte);
    for (std::uint64_t i = 0; i < available; ++i) v |= static_cast<std::uint64_t>(block.data[byte + i]) << (8 * i);
    return v;
}

// Five bytes from `byte` on as a 40-bit little-endian number; bytes past the end read as 0,
// so no field can reach outside its block. Skinning reads every field of two frames of every
// joint, so away from the block's end this is one 8-byte load.
inline std::uint64_t gather40(BitSource block, std::uint64_t byte) {
    if constexpr (std::endian::native == std::endian::little) {
        // The size is tested first because size - 8 would wrap for a shorter block.
        if (block.size >= 8 && byte <= block.size - 8) {
            std::uint64_t v;
            std::memcpy(&v, block.data + byte, 8);
            // Dropping the upper three bytes makes this path return the same number as gatherTail.
            return v & 0xFFFFFFFFFFull;
        }
    }
    return gatherTail(block, byte);
}

// `bits` bits from bit position `bit`; a field of 64 bits or more keeps the whole shifted
// 40-bit number.
inline std::uint64_t field(BitSource block, std::uint64_t bit, std::uint32_t bits) {
    // Bit 11 lies in byte 1 at shift 3. The shift can cost up to seven of the 40 bits, so 33 are
    // certain to remain.
    std::uint64_t v = gather40(block, bit >> 3) >> (bit & 7);
    if (bits < 64) v &= (std::uint64_t{1} << bits) - 1;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Raw matrix decomposition

float normalizeRow(std::array<float, 3>& v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The length found before normalising is returned and becomes a scale. A vector too short to
    // divide by turns into the z axis, which keeps infinities out of the later steps.
    if (len > 1.1920929e-7f) {
        const float inv = 1.0f / len;
        for (float& c : v) c *= inv;
    } else {
        v = {0.0f, 0.0f, 1.0f};
    }
    return len;
}

float dot3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Finds x, y, z of Rx · Ry · Rz. Two angle triples describe the same rotation, (x, y, z) and (x +
// pi, pi - y, z + pi), and the one with the smaller sum of squares is returned. For (-3, 0.1, -3)
// the sums are about 18.0 and 9.3, so (0.14, 3.04, 0.14) wins.
void matrixToEuler(const std::array<float, 16>& m, std::array<float, 3>& out) {
    constexpr float pi = 3.1415927f;
    const float cy = std::sqrt(m[0] * m[0] + m[4] * m[4]);
    std::array<float, 3> first;
    std::array<float, 3> second;
    // cy is |cos y|. Near 0 the elements that separate x from z vanish, so the other branch fixes
    // z at 0 and puts the whole turn into x.
    if (cy > 1.9073486e-6f) {
        first = {std::atan2(-m[9], m[10]), std::atan2(m[8], cy), std::atan2(-m[4], m[0])};
        second = {first[0] + pi, pi - first[1], first[2] + pi};
    } else {
        first = {std::atan2(m[6], m[5]), std::atan2(m[8], cy), 0.0f};
        second = {first[0] + pi, pi - first[1], pi};
    }
    out = dot3(first, first) < dot3(second, second) ? first : second;
}

// Splits a stored matrix by Gram-Schmidt: each axis loses its share along the earlier axes, that
// share becomes shear, and the length left over becomes scale. The descriptor byte precedes the
// 64-byte matrices, so frame 2 starts at byte 129 and needs 193 bytes.
[[gnu::noinline]] JointChannels decodeRawMatrix(const Bytes& block, std::uint32_t frame) {
    if (block.size() < 64 * static_cast<std::uint64_t>(frame) + 65) fail("raw matrix frame out of range");
    const std::array<float, 16> m = readFloats<16>(block, 1 + 64 * static_cast<std::uint64_t>(frame));

    JointChannels out;
    out.translation = {m[12], m[13], m[14]};
    std::array<float, 3> c0{m[0], m[1], m[2]};
    std::array<float, 3> c1{m[4], m[5], m[6]};
    std::array<float, 3> c2{m[8], m[9], m[10]};

    out.scale[0] = normalizeRow(c0);
    out.shear[0] = dot3(c0, c1);
    for (int i = 0; i < 3; ++i) c1[i] -= out.shear[0] * c0[i];
    out.scale[1] = normalizeRow(c1);
    // Shear is expressed relative to the axis's own scale. For a nearly collapsed axis the
    // division is left out, as the quotient would explode.
    if (std::fabs(out.scale[1]) > 1e-5f) out.shear[0] /= out.scale[1];

    const float a = dot3(c0, c2);
    // Must follow the clean-up of c1: removing shares one after the other leaves c2 perpendicular
    // to both only if c0 and c1 are already perpendicular unit vectors.
    for (int i = 0; i < 3; ++i) c2[i] -= a * c0[i];
    const float b = dot3(c2, c1);
    for (int i = 0; i < 3; ++i) c2[i] -= b * c1[i];
    out.shear[1] = a;
    out.shear[2] = b;
    out.scale[2] = normalizeRow(c2);
    if (std::fabs(out.scale[2]) > 1e-5f) {
        out.shear[1] /= out.scale[2];
        out.shear[2] /= out.scale[2];
    }

    const std::array<float, 3> cross{c1[1] * c2[2] - c1[2] * c2[1], c1[2] * c2[0] - c1[0] * c2[2],
                                     c1[0] * c2[1] - c1[1] * c2[0]};
    // A negative triple product means the axes are mirrored, which no Euler angles can express.
    // Negating the axes and the scales together keeps their products: 2 · (1, 0, 0) equals -2 ·
    // (-1, 0, 0). The shears need no change.
    if (dot3(c0, cross) < 0) {
        for (int i = 0; i < 3; ++i) {
            out.scale[i] = -out.scale[i];
            c0[i] = -c0[i];
            c1[i] = -c1[i];
            c2[i] = -c2[i];
        }
    }

    std::array<float, 16> rotation{};
    for (int i = 0; i < 3; ++i) {
        rotation[i] = c0[i];
        rotation[4 + i] = c1[i];
        rotation[8 + i] = c2[i];
    }
    rotation[15] = 1.0f;
    matrixToEuler(rotation, out.rotation);
    // A stored matrix defines all twelve channels, so none is left to its default.
    out.mask = 0xFFF;
    out.raw = true;
    return out;
}

// A raw matrix block is the one kind of block that can fail to decode; it is checked here,
// for every frame that playback will ask of it, so a bad file fails when it is read and
// never in the middle of a frame.
void checkRawFrames(const Bytes& block, std::uint64_t frames) {
    // Packed blocks pass unchecked because their bit reads yield 0 past the end.
    if (block.empty() || block[0] != kRawMatrixBlock) return;
    // At least one matrix is demanded, since skinning poses frame 0 even for a clip of 0 frames.
    // Thirty frames need 1921 bytes.
    if (block.size() < 64 * std::max<std::uint64_t>(frames, 1) + 1) fail("raw matrix frame out of range");
}

// ---------------------------------------------------------------------------------------------
// Tracks

AnimTrack readTrack(detail::BlockReader& reader, const Bytes& table, std::uint64_t i) {
    // Reads row i of a table of 24-byte rows, then takes that track's own blocks from the reader:
    // name, skipped blocks, times, values. Calls must therefore run in track order.
    need(table, 24 * (i + 1), "track");
    const std::uint32_t keyCount = readU16(table, 24 * i + 4);
    const std::uint32_t skipCount = readU16(table, 24 * i + 6);

    const Bytes name = reader.next();
    need(name, 4, "track name");
    AnimTrack track;
    track.id = readU32(name, 0);

    // One block is passed over in any case and skipCount more after it; only then are the key
    // times next in line.
    reader.next();
    for (std::uint32_t c = 0; c < skipCount; ++c) reader.next();

    const Bytes times = reader.next();
    const Bytes values = reader.next();
    // The sizes must match exactly, not just suffice: 3 keys mean 12 bytes of times and 60 of
    // values.
    if (times.size() != 4 * static_cast<std::uint64_t>(keyCount) ||
        values.size() != 20 * static_cast<std::uint64_t>(keyCount))
        fail("track key block size mismatch");

    track.keys.reserve(keyCount);
    for (std::uint32_t k = 0; k < keyCount; ++k) {
        const std::array<float, 5> v = readFloats<5>(values, 20 * static_cast<std::uint64_t>(k));
        // The five floats follow CurveKey's member order after time: inLength, inValue, value,
        // outLength, outValue.
        track.keys.push_back({readF32(times, 4 * static_cast<std::uint64_t>(k)), v[0], v[1], v[2], v[3], v[4]});
    }
    return track;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Skeleton parseSkeleton(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);

    const Bytes header = reader.next();
    need(header, 2, "skeleton header");
    // A single byte, so a skeleton has at most 255 joints.
    const std::uint32_t count = header[1];

    reader.next();
    reader.next();
    const Bytes records = reader.next();
    need(records, 152 * static_cast<std::uint64_t>(count), "joints");

    Skeleton skeleton;
    skeleton.joints.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Joint joint;
        // Names are separate blocks in the same order as the 152-byte records.
        joint.name = detail::cString(reader.next());
        const std::uint64_t at = 152 * static_cast<std::uint64_t>(i);
        joint.parent = static_cast<std::int32_t>(readU32(records, at + 4));
        // Joint 3 may have parent -1, 0, 1 or 2. skinMatrices depends on this order, as it
        // multiplies by the parent's finished matrix.
        if (joint.parent < -1 || joint.parent >= static_cast<std::int32_t>(i)) fail("joint parent out of order");
        joint.bindModel = readFloats<16>(records, at + 8);
        joint.bindLocal = readFloats<16>(records, at + 72);
        joint.orientation = readFloats<4>(records, at + 136);
        skeleton.joints.push_back(std::move(joint));
    }

    reader.pop();
    reader.finish("skeleton");
    return skeleton;
}

Animation parseAnimation(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);

    const Bytes header = reader.next();
    need(header, 36, "animation header");
    Animation animation;
    // The low 14 bits hold the frame count and the top two the rate index: 0x401E is 30 frames at
    // index 1.
    const std::uint32_t frameWord = readU16(header, 4);
    animation.frames = frameWord & 0x3FFF;
    animation.rateIndex = frameWord >> 14;
    const std::uint32_t objectCount = header[1];
    const std::uint32_t sectionA = header[2];
    const std::uint32_t sectionB = header[3];
    const std::uint32_t trackCount = readU16(header, 6);
    const std::uint32_t subCount = readU32(header, 32);

    // This word and those at 12 and 16 are only tested for being nonzero. An absent section
    // contributes no blocks, so nothing may be read for it.
    if (readU32(header, 8) != 0) {
        const Bytes table = reader.next();
        need(table, 4, "joint table");
        const std::uint32_t flags = readU32(table, 0);
        // Bits 0-12 count the joint blocks, 13-14 give the rate, 15-27 the root motion frames, 28
        // announces a root motion block and 29 looping. The timing functions and rootMotion decode
        // the same word again.
        animation.jointFlags = flags;
        animation.hasJointTable = true;
        const std::uint32_t blockCount = flags & 0x1FFF;
        const bool rootBlock = (flags >> 28) & 1;
        const bool loops = (flags >> 29) & 1;
        // The root motion block comes after the joint blocks, so its index equals blockCount.
        // skinMatrices adds one to the frame count of the block named here.
        if (loops) animation.extraFrameBlock = rootBlock ? static_cast<std::int32_t>(blockCount) : 0;
        reader.next();

        // Frames that playback decodes: skinning wraps into max(frames, 1); root motion
        // walks the root-motion block's own count.
        const std::uint64_t rootFrames = ((flags >> 15) & 0x1FFF) + (loops ? 1 : 0);
        const std::uint32_t total = blockCount + (rootBlock ? 1 : 0);
        animation.jointBlocks.reserve(total);
        for (std::uint32_t i = 0; i < total; ++i) {
            Bytes block = reader.next();
            std::uint64_t frames = animation.frames;
            // This block can be read by rootMotion with its own count and by skinMatrices through
            // its index, so the larger demand is checked.
            if (rootBlock && i == blockCount) frames = std::max<std::uint64_t>(frames, rootFrames);
            checkRawFrames(block, frames);
            animation.jointBlocks.push_back(std::move(block));
        }
    }

    if (readU32(header, 12) != 0) {
        reader.next();
        for (std::uint32_t o = 0; o < objectCount; ++o) {
            animation.objectNames.push_back(detail::cString(reader.next()));
            Bytes channels = reader.next();
            checkRawFrames(channels, animation.frames);
            Bytes second = reader.next();
            animation.objectBlocks.emplace_back(std::move(channels), std::move(second));
        }
    }

    // One leading block and two per entry are passed over; a sectionA of 3 skips 7.
    if (readU32(header, 16) != 0) {
        for (std::uint32_t i = 0; i < 1 + 2 * sectionA; ++i) reader.next();
    }
    // Here the count itself decides: at 0 even the leading block is absent.
    if (sectionB != 0) {
        for (std::uint32_t i = 0; i < 1 + 3 * sectionB; ++i) reader.next();
    }

    if (trackCount != 0) {
        const Bytes table = reader.next();
        for (std::uint32_t i = 0; i < trackCount; ++i) animation.tracks.push_back(readTrack(reader, table, i));
    }

    if (subCount != 0) {
        const Bytes aspects = reader.next();
        // Checked before the reserve, so a huge count in the header fails here instead of
        // requesting memory for it.
        need(aspects, 16 * static_cast<std::uint64_t>(subCount), "sub-animation aspect list");
        animation.subAspects.reserve(subCount);
        for (std::uint64_t k = 0; k < subCount; ++k) animation.subAspects.push_back(readU32(aspects, 16 * k + 8));

        // Each pass appends one element to subTracks, subBlocks and subTargets, so index s refers
        // to the same sub-animation in these and in subAspects.
        for (std::uint32_t s = 0; s < subCount; ++s) {
            const Bytes fixups = reader.next();
            const Bytes countBlock = reader.next();
            need(fixups, 4, "fixups");
            need(countBlock, 4, "sub-animation track count");
            const Bytes table = reader.next();
            const std::uint32_t subTrackCount = readU32(countBlock, 0);
            std::vector<AnimTrack> tracks;
            // Nothing is reserved, as the count is unproven; readTrack throws at the first row the
            // table lacks.
            for (std::uint32_t i = 0; i < subTrackCount; ++i) tracks.push_back(readTrack(reader, table, i));
            animation.subTracks.push_back(std::move(tracks));
            animation.subBlocks.push_back(reader.next());

            const std::uint32_t n = readU32(fixups, 0);
            // The exact size test also bounds n before it is used to reserve.
            if (fixups.size() != 4 + 4 * static_cast<std::uint64_t>(n)) fail("sub-animation fixup list size mismatch");
            std::vector<AnimationTarget> targets;
            targets.reserve(n);
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t fixup = readU32(fixups, 4 + 4 * static_cast<std::uint64_t>(j));
                targets.push_back({fixup, detail::cString(reader.next())});
            }
            animation.subTargets.push_back(std::move(targets));
        }
    }

    reader.pop();
    reader.finish("animation");
    return animation;
}

namespace detail {

// The packed decode of `count` frames (1 or 2) of one block in one walk over its fields:
// every frame shares the block's layout, only the delta read differs. Skinning between two
// frames decodes both this way.
void decodeFrames(const std::vector<std::uint8_t>& block, const std::uint32_t* frames, std::size_t count,
                  std::uint32_t frameCount, JointChannels* out) {
    // The walk below keeps two frames' values at a time.
    for (; count > 2; count -= 2, frames += 2, out += 2) decodeFrames(block, frames, 2, frameCount, out);
    // At most two frames remain after the loop; five are handled as 2, 2 and 1.
    const BitSource bits{block.data(), block.size()};
    // An empty block acts as descriptor 0: no channel is present and the defaults come out.
    const auto descriptor = static_cast<std::uint32_t>(block.empty() ? 0 : block[0]);
    if (descriptor == kRawMatrixBlock) {
        for (std::size_t i = 0; i < count; ++i) out[i] = decodeRawMatrix(block, frames[i]);
        return;
    }

    std::uint32_t mask = 0;
    std::uint64_t p = 8;
    // The low four descriptor bits choose groups, and each chosen group stores three axis bits.
    // Descriptor 0x09 with axis bits 5 and 7 gives rotation x and z plus the whole translation:
    // mask 0xE05, with the first channel at bit 14.
    for (std::uint32_t g = 0; g < 4; ++g) {
        if (!((descriptor >> g) & 1)) continue;
        mask |= static_cast<std::uint32_t>(field(bits, p, 3)) << (3 * g);
        p += 3;
    }
    const std::uint32_t shift = (descriptor >> 4) & 7;
    const bool wide = (descriptor >> 7) & 1;
    // Dividing by 2^shift and multiplying by 2^-shift give the same double.
    const double scaleDown = std::ldexp(1.0, -static_cast<int>(shift));

    // rotation x y z, scale x y z, shear 0 1 2, translation x y z
    float values[2][12] = {{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}};
    // Channels are stored in ascending order and vary in length, so each one's position is known
    // only after the one before it.
    for (std::uint32_t left = mask; left != 0; left &= left - 1) {
        const auto k = static_cast<std::uint32_t>(std::countr_zero(left));
        std::uint32_t baseBits = channelFormats[k].baseBits;
        std::uint32_t widthBits = channelFormats[k].widthBits;
        // The shift buys precision with bits: at shift 2 a rotation base grows from 12 to 14 bits
        // while its quantum falls from 0.02 to 0.005. The two extra translation bits apply only
        // with a nonzero shift.
        if (shift != 0) {
            widthBits += shift;
            baseBits += shift + (k >= 9 && wide ? 2 : 0);
        }
        // Base and width together are at most 37 bits; away from the block's end one 8-byte
        // load holds both (the same bits as two five-byte gathers would give).
        std::uint64_t baseRaw;
        std::uint64_t widthRaw;
        const std::uint64_t byte = p >> 3;
        if (std::endian::native == std::endian::little && bits.size >= 8 && byte <= bits.size - 8) {
            std::uint64_t v;
            std::memcpy(&v, bits.data + byte, 8);
            v >>= p & 7;
            baseRaw = v;
            widthRaw = v >> baseBits;
        } else {
            baseRaw = field(bits, p, baseBits);
            widthRaw = field(bits, p + baseBits, widthBits);
        }
        // Moving the field to the top and back extends its sign and discards the bits above it: a
        // 12-bit 0xFFE becomes -2.
        const std::uint32_t up = 64 - baseBits;
        const std::int64_t base = static_cast<std::int64_t>(baseRaw << up) >> up;
        const auto n = static_cast<std::uint32_t>(widthRaw & ((std::uint64_t{1} << widthBits) - 1) & 0xFF);
        const double quantum = channelFormats[k].quantum * scaleDown;
        const std::uint64_t deltas = p + baseBits + widthBits;
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t q = base;
            // Deltas are unsigned steps above the base, n bits per frame; a width of 0 means a
            // constant channel without deltas. For a rotation at shift 0, base -50 and delta 9
            // give -41 steps, or -0.82 radians.
            if (n != 0) q += static_cast<std::int64_t>(field(bits, deltas + static_cast<std::uint64_t>(frames[i]) * n, n));
            double value = static_cast<double>(q) * quantum;
            // Stored scales are held above zero, so a base of 0 or less cannot flatten or mirror
            // the joint.
            if (k >= 3 && k <= 5) value = std::max(value, 0.0001);
            values[i][k] = static_cast<float>(value);
        }
        // The next channel starts after the deltas of all stored frames. A frameCount that differs
        // from the block's own shifts the channels after the first one with a nonzero width.
        p = deltas + static_cast<std::uint64_t>(n) * frameCount;
    }

    for (std::size_t i = 0; i < count; ++i) {
        JointChannels& c = out[i];
        std::memcpy(c.rotation.data(), values[i], sizeof(float) * 3);
        std::memcpy(c.scale.data(), values[i] + 3, sizeof(float) * 3);
        std::memcpy(c.shear.data(), values[i] + 6, sizeof(float) * 3);
        std::memcpy(c.translation.data(), values[i] + 9, sizeof(float) * 3);
        c.mask = mask;
        c.raw = false;
    }
}

}  // namespace detail

JointChannels decodeChannels(const std::vector<std::uint8_t>& block, std::uint32_t frame,
                             std::uint32_t frameCount) {
    JointChannels out;
    detail::decodeFrames(block, &frame, 1, frameCount, &out);
    return out;
}

// Expects a pure rotation; scale or shear is not taken out first, as decodeRawMatrix does before
// using the same routine.
std::array<float, 3> matrixEulerAngles(const std::array<float, 16>& m) {
    std::array<float, 3> out{};
    matrixToEuler(m, out);
    return out;
}

}  // namespace vorel::assets
