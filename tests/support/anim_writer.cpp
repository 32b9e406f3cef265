/*
 * Writes skeleton and animation files for tests as a sequence of blocks, all placed in the Extra
 * pool. An animation first becomes a list of blocks with a name index, which a test can edit
 * before the second step joins them into file bytes. Joint motion is packed separately into bit
 * streams, and those become blocks of the animation. Block order carries the structure, so even
 * empty names and payloads get a block. Options can make the header counts disagree with the data.
 */
#include "tests/support/anim_writer.hpp"

#include "tests/support/pooled_writer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::testsupport {

namespace {

// Content for blocks that must exist to keep the order but for which the caller supplies no data.
const Bytes kFiller{0xA5, 0xA5, 0xA5, 0xA5};

Bytes nameBlock(const std::string& name) {
    Bytes out;
    if (!name.empty()) putText(out, name);
    return out;
}

// Appends bits little-endian first, bit 0 of byte 0 first.
class BitWriter {
public:
    // Example: put(5, 3) then put(1, 2) sets bits 0, 2 and 3, giving the byte 0x0D. A byte is
    // added only when its first bit arrives, so unused high bits of the last byte stay zero.
    void put(std::uint64_t value, std::uint32_t bits) {
        for (std::uint32_t i = 0; i < bits; ++i) {
            if (bit_ % 8 == 0) bytes_.push_back(0);
            // Fields wider than 64 bits (delta widths up to 255) carry zeros above bit 63.
            if (i < 64 && ((value >> i) & 1)) bytes_.back() |= static_cast<std::uint8_t>(1u << (bit_ % 8));
            ++bit_;
        }
    }
    // Call once, after the last put: the bytes move out but the bit position is not reset.
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    std::uint64_t bit_ = 0;
};

// The number of bits needed to hold v: 0 gives 0, 5 gives 3, 8 gives 4. A result of 0 marks a
// channel that does not change.
std::uint32_t bitsFor(std::uint64_t v) {
    std::uint32_t bits = 0;
    while (v != 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// Writes the id, a filler, the skipped blocks, the times and the values, in that order. Skipped
// blocks get no name in the index. Two keys give 2 floats of times and 10 floats of values.
void putTrack(AnimationBlocks& out, const assets::AnimTrack& track, const std::string& prefix, std::uint16_t skip) {
    auto add = [&](const std::string& name, Bytes bytes) {
        out.at[prefix + name] = out.blocks.size();
        out.blocks.push_back(std::move(bytes));
    };
    Bytes id;
    putU32(id, track.id);
    add(" name", id);
    add(" filler", kFiller);
    for (std::uint16_t c = 0; c < skip; ++c) out.blocks.push_back(kFiller);
    Bytes times;
    Bytes values;
    for (const assets::CurveKey& key : track.keys) {
        putF32(times, key.time);
        for (float v : {key.inLength, key.inValue, key.value, key.outLength, key.outValue}) putF32(values, v);
    }
    add(" times", times);
    add(" values", values);
}

// Each entry takes 24 bytes, with the key count at offset 4 and the skip count at offset 6.
// Entries beyond the given tracks stay zero, and tracks beyond the entries are left out.
Bytes trackTable(const std::vector<assets::AnimTrack>& tracks, std::size_t entries, std::uint16_t skip) {
    Bytes table(24 * entries, 0);
    for (std::size_t i = 0; i < tracks.size() && i < entries; ++i) {
        setU16(table, 24 * i + 4, static_cast<std::uint32_t>(tracks[i].keys.size()));
        setU16(table, 24 * i + 6, skip);
    }
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Bytes skeletonFile(const std::vector<assets::Joint>& joints, const SkeletonFileOptions& options) {
    PooledWriter writer;
    // The count is one byte, so without an override the list should hold at most 255 joints.
    Bytes header{0, options.jointCount.value_or(static_cast<std::uint8_t>(joints.size()))};
    writer.block(assets::Pool::Extra, header);
    writer.block(assets::Pool::Extra, kFiller);
    writer.block(assets::Pool::Extra, kFiller);

    Bytes records;
    for (const assets::Joint& joint : joints) {
        putU32(records, 0);
        putU32(records, static_cast<std::uint32_t>(joint.parent));
        for (float v : joint.bindModel) putF32(records, v);
        for (float v : joint.bindLocal) putF32(records, v);
        for (float v : joint.orientation) putF32(records, v);
    }
    // Cuts the records short or pads them with zeros, so a test can give the block a size that
    // does not match the joint count.
    if (options.recordBytes) records.resize(*options.recordBytes, 0);
    writer.block(assets::Pool::Extra, records);

    for (const assets::Joint& joint : joints) writer.block(assets::Pool::Extra, nameBlock(joint.name));
    if (options.extraBlock) writer.block(assets::Pool::Extra, kFiller);
    return writer.finish();
}

// Both matrices are identity apart from the translation in elements 12 to 14. The two positions
// are stored as given and not derived from each other, so the caller must keep them consistent
// with the parent chain.
assets::Joint translatedJoint(const std::string& name, std::int32_t parent, std::array<float, 3> bindPosition,
                              std::array<float, 3> restOffset) {
    assets::Joint joint;
    joint.name = name;
    joint.parent = parent;
    joint.bindModel = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bindPosition[0], bindPosition[1], bindPosition[2], 1};
    joint.bindLocal = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, restOffset[0], restOffset[1], restOffset[2], 1};
    joint.orientation = {0, 0, 0, 1};
    return joint;
}

// ---------------------------------------------------------------------------------------------

Bytes packedBlock(const PackedBlockSpec& spec, std::uint32_t frameCount) {
    // The stream holds an 8-bit descriptor, a 3-bit mask for each group in use, then for each
    // channel its base, its width and one offset per frame.
    BitWriter bits;
    std::uint32_t mask = 0;
    for (const auto& [k, channel] : spec.channels) {
        if (k > 11) throw std::invalid_argument("packedBlock: channel past 11");
        if (channel.quanta.empty()) throw std::invalid_argument("packedBlock: channel without values");
        mask |= 1u << k;
    }
    // Bits 0 to 3 mark the groups in use, bits 4 to 6 hold the shift and bit 7 is the wide flag.
    // Channels 0 and 9 with shift 1 give 0x19. The shift must stay within 0 to 7 to fit.
    std::uint32_t descriptor = (spec.shift & 7) << 4 | (spec.wide ? 0x80 : 0);
    for (std::uint32_t g = 0; g < 4; ++g)
        if ((mask >> (3 * g)) & 7) descriptor |= 1u << g;
    bits.put(descriptor, 8);
    for (std::uint32_t g = 0; g < 4; ++g)
        if ((mask >> (3 * g)) & 7) bits.put((mask >> (3 * g)) & 7, 3);

    for (const auto& [k, channel] : spec.channels) {
        std::uint32_t baseBits = assets::channelFormats[k].baseBits;
        std::uint32_t widthBits = assets::channelFormats[k].widthBits;
        // A shift widens both fields, and wide adds two more base bits for channels 9 to 11. With
        // shift 2 and wide set, channel 10 gains 4 base bits and 2 width bits. With shift 0, wide
        // changes no field size.
        if (spec.shift != 0) {
            widthBits += spec.shift;
            baseBits += spec.shift + (k >= 9 && spec.wide ? 2 : 0);
        }
        // Taking the smallest value as base keeps all offsets non-negative. Quanta -3, 1, 4 give
        // base -3, offsets 0, 4, 7 and a width of 3 bits.
        const std::int64_t base = *std::min_element(channel.quanta.begin(), channel.quanta.end());
        std::uint64_t largest = 0;
        for (std::int64_t q : channel.quanta) largest = std::max(largest, static_cast<std::uint64_t>(q - base));
        const std::uint32_t width = channel.width.value_or(bitsFor(largest));
        bits.put(static_cast<std::uint64_t>(base), baseBits);
        bits.put(width, widthBits);
        // Only the low byte of the width sets the bits per frame. At zero no offsets follow, and
        // the base alone stands for the whole channel.
        const std::uint32_t n = width & 0xFF;
        if (n == 0) continue;
        for (std::uint32_t f = 0; f < frameCount; ++f) {
            // A list shorter than the frame count repeats its last value, so a single quantum is
            // enough for a constant channel.
            const std::int64_t q = channel.quanta[std::min<std::size_t>(f, channel.quanta.size() - 1)];
            bits.put(static_cast<std::uint64_t>(q - base), n);
        }
    }
    return bits.take();
}

Bytes packedBlock(const std::vector<assets::JointChannels>& frames, std::uint32_t shift) {
    PackedBlockSpec spec;
    spec.shift = shift;
    std::uint32_t mask = 0;
    // A channel used in one frame is written for all of them, taking the stored value even from
    // frames whose own mask lacks it.
    for (const assets::JointChannels& f : frames) mask |= f.mask;
    for (std::uint32_t k = 0; k < 12; ++k) {
        if (!((mask >> k) & 1)) continue;
        // Each step of shift halves the quantum, so the same value becomes a larger integer: a
        // quantum of 0.5 with shift 1 turns 3.0 into 12 instead of 6.
        const double quantum = assets::channelFormats[k].quantum / static_cast<double>(1u << (shift & 7));
        PackedChannel channel;
        for (const assets::JointChannels& f : frames) {
            // Channels come in threes: k / 3 picks the group and k % 3 the component, so channel
            // 10 is the second component of the translation.
            const std::array<float, 3>* group[4] = {&f.rotation, &f.scale, &f.shear, &f.translation};
            channel.quanta.push_back(std::llround((*group[k / 3])[k % 3] / quantum));
        }
        spec.channels[k] = channel;
    }
    return packedBlock(spec, static_cast<std::uint32_t>(frames.size()));
}

Bytes rawMatrixBlock(const std::vector<std::array<float, 16>>& frames) {
    // One marker byte comes first, then 16 floats per frame, so two frames take 129 bytes.
    Bytes out{assets::kRawMatrixBlock};
    for (const auto& m : frames)
        for (float v : m) putF32(out, v);
    return out;
}

// ---------------------------------------------------------------------------------------------

std::uint32_t jointFlagsWord(std::uint32_t jointBlocks, std::uint32_t rateIndex, std::uint32_t rootFrames,
                             bool rootBlock, bool loops) {
    // Packs the joint blocks into bits 0 to 12, the rate into 13 and 14, the root frames into 15
    // to 27, and the two flags into 28 and 29. Values 2, 1, 3, true, false give 0x1001A002. Larger
    // numbers are masked to their field.
    return (jointBlocks & 0x1FFF) | (rateIndex & 3) << 13 | (rootFrames & 0x1FFF) << 15 |
           (rootBlock ? 1u << 28 : 0) | (loops ? 1u << 29 : 0);
}

AnimationBlocks animationBlocks(const assets::Animation& animation, const AnimationFileOptions& options) {
    AnimationBlocks out;
    auto add = [&](const std::string& name, Bytes bytes) {
        out.at[name] = out.blocks.size();
        out.blocks.push_back(std::move(bytes));
    };

    // Overrides replace the counts written to the header and also decide whether a section
    // appears: a track or sub-animation count of 0 leaves out its blocks, even if the animation
    // has some.
    const std::size_t subCount = options.subCount.value_or(static_cast<std::uint32_t>(animation.subTracks.size()));
    const std::uint16_t trackCount = options.trackCount.value_or(static_cast<std::uint16_t>(animation.tracks.size()));
    const bool objects = options.objectSection.value_or(!animation.objectBlocks.empty());

    Bytes header(36, 0);
    header[1] = options.objectCount.value_or(static_cast<std::uint8_t>(animation.objectBlocks.size()));
    header[2] = options.sectionACount;
    header[3] = options.sectionBCount;
    // The frame count takes the low 14 bits and the rate the top two, so 30 frames at rate index 1
    // give 0x401E.
    setU16(header, 4, options.frameWord.value_or(static_cast<std::uint16_t>((animation.frames & 0x3FFF) | animation.rateIndex << 14)));
    setU16(header, 6, trackCount);
    setU32(header, 8, animation.hasJointTable ? 1 : 0);
    setU32(header, 12, objects ? 1 : 0);
    setU32(header, 16, options.sectionA ? 1 : 0);
    setU32(header, 32, static_cast<std::uint32_t>(subCount));
    add("header", header);

    if (animation.hasJointTable) {
        Bytes table;
        putU32(table, animation.jointFlags);
        add("joint table", table);
        add("joint filler", kFiller);
        for (std::size_t i = 0; i < animation.jointBlocks.size(); ++i)
            add("joint" + std::to_string(i), animation.jointBlocks[i]);
    }

    if (objects) {
        add("objects", kFiller);
        for (std::size_t o = 0; o < animation.objectBlocks.size(); ++o) {
            const std::string name = o < animation.objectNames.size() ? animation.objectNames[o] : "";
            add("object name" + std::to_string(o), nameBlock(name));
            add("object channels" + std::to_string(o), animation.objectBlocks[o].first);
            add("object second" + std::to_string(o), animation.objectBlocks[o].second);
        }
    }

    // This section follows its flag and appears even with a count of 0, while the next one follows
    // its count alone. Counts of 2 add four extra blocks here and six there.
    if (options.sectionA) {
        add("section a", kFiller);
        for (std::uint32_t i = 0; i < 2u * options.sectionACount; ++i) out.blocks.push_back(kFiller);
    }
    if (options.sectionBCount != 0) {
        add("section b", kFiller);
        for (std::uint32_t i = 0; i < 3u * options.sectionBCount; ++i) out.blocks.push_back(kFiller);
    }

    if (trackCount != 0) {
        // The table is sized by the header count, but the blocks below follow the real tracks. A
        // count of 3 with one track gives two zero entries and blocks for that one track.
        add("track table", trackTable(animation.tracks, trackCount, options.skipBlocks));
        for (std::size_t t = 0; t < animation.tracks.size(); ++t) {
            const std::string prefix = "track" + std::to_string(t);
            putTrack(out, animation.tracks[t], prefix, options.skipBlocks);
        }
    }

    if (subCount != 0) {
        // Each sub-animation has a 16-byte entry with its name hash at offset 8; the other bytes
        // stay zero.
        Bytes aspects(16 * subCount, 0);
        for (std::size_t s = 0; s < subCount && s < animation.subAspects.size(); ++s)
            setU32(aspects, 16 * s + 8, animation.subAspects[s]);
        add("aspects", aspects);
        for (std::size_t s = 0; s < animation.subTracks.size(); ++s) {
            const std::string prefix = "sub" + std::to_string(s);
            // A named empty list lets the reference below bind to either choice without a copy.
            const std::vector<assets::AnimationTarget> none;
            const auto& targets = s < animation.subTargets.size() ? animation.subTargets[s] : none;
            Bytes fixups;
            putU32(fixups, static_cast<std::uint32_t>(targets.size()));
            for (const auto& target : targets) putU32(fixups, target.fixup);
            add(prefix + " fixups", fixups);
            const auto& tracks = animation.subTracks[s];
            Bytes count;
            putU32(count, static_cast<std::uint32_t>(tracks.size()));
            add(prefix + " track count", count);
            add(prefix + " track table", trackTable(tracks, tracks.size(), 0));
            for (std::size_t t = 0; t < tracks.size(); ++t) putTrack(out, tracks[t], prefix + " track" + std::to_string(t), 0);
            add(prefix + " payload", s < animation.subBlocks.size() ? animation.subBlocks[s] : Bytes{});
            // The target names come after the payload, in the same order as their fixups in the
            // first block.
            for (std::size_t j = 0; j < targets.size(); ++j)
                add(prefix + " target" + std::to_string(j), nameBlock(targets[j].name));
        }
    }
    return out;
}

// Accepts blocks that a test has already changed; they are written in list order and the name
// index is not consulted.
Bytes animationFile(const AnimationBlocks& blocks) {
    PooledWriter writer;
    for (const Bytes& block : blocks.blocks) writer.block(assets::Pool::Extra, block);
    return writer.finish();
}

Bytes animationFile(const assets::Animation& animation, const AnimationFileOptions& options) {
    return animationFile(animationBlocks(animation, options));
}

// Positions are rounded to hundredths, so 1.234 is stored as 123. They fill channels 9 to 11, the
// translation. The joint table then holds a single block for the root and counts no other joints.
// At least one position is required, as a channel cannot be packed without values.
assets::Animation rootMotionAnimation(const std::vector<std::array<double, 3>>& positions, std::uint32_t rateIndex) {
    if (positions.empty()) throw std::invalid_argument("rootMotionAnimation: no frames");
    PackedBlockSpec spec;
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        PackedChannel& channel = spec.channels[9 + axis];
        for (const auto& p : positions) channel.quanta.push_back(std::llround(p[axis] * 100));
    }
    const auto frames = static_cast<std::uint32_t>(positions.size());
    assets::Animation animation;
    animation.frames = frames;
    animation.hasJointTable = true;
    animation.jointFlags = jointFlagsWord(0, rateIndex, frames, true, false);
    animation.jointBlocks = {packedBlock(spec, frames)};
    return animation;
}

}  // namespace vorel::testsupport
