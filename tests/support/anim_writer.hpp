#pragma once

#include "assets/anim.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {

// ---------------------------------------------------------------------------------------------
// Skeletons

struct SkeletonFileOptions {
    std::optional<std::uint8_t> jointCount = std::nullopt;  // header byte 1; default the number of joints
    std::optional<std::size_t> recordBytes = std::nullopt;  // joint record block size (cut or zero-padded)
    bool extraBlock = false;                 // one more block after the names
};

// A .bfnskl file: header, two filler blocks, 152-byte joint records, one name block per
// joint (name + 0 byte; an empty name gives an empty block). Every block in pool -14.
Bytes skeletonFile(const std::vector<assets::Joint>& joints, const SkeletonFileOptions& options = {});

// A joint whose bind and rest matrices are translations, orientation (0, 0, 0, 1).
assets::Joint translatedJoint(const std::string& name, std::int32_t parent, std::array<float, 3> bindPosition,
                              std::array<float, 3> restOffset);

// ---------------------------------------------------------------------------------------------
// Packed channel blocks

// One channel of a packed block, in integer quanta: the value at frame f is quanta[f] x Qk
// (Qk after the precision shift). The writer stores base = the smallest value and one delta
// per frame in the narrowest width that holds them; a single value (or all values equal)
// gives width 0 and no deltas.
struct PackedChannel {
    std::vector<std::int64_t> quanta;
    std::optional<std::uint32_t> width = std::nullopt;  // forces the width field (and delta width)
};

struct PackedBlockSpec {
    std::uint32_t shift = 0;  // descriptor bits 4-6
    bool wide = false;        // descriptor bit 7
    std::map<std::uint32_t, PackedChannel> channels;  // by channel k (0-11)
};

// The block for `frameCount` frames; every present channel writes exactly frameCount deltas
// of its width (a channel with fewer quanta than frames repeats its last one).
Bytes packedBlock(const PackedBlockSpec& spec, std::uint32_t frameCount);

// The block of per-frame channel values: the channels in the union of the frames' masks,
// each value rounded to the nearest quantum at the given shift.
Bytes packedBlock(const std::vector<assets::JointChannels>& frames, std::uint32_t shift = 0);

// Byte 250 followed by one column-major matrix per frame.
Bytes rawMatrixBlock(const std::vector<std::array<float, 16>>& frames);

// ---------------------------------------------------------------------------------------------
// Animations

// The joint flags word from its fields.
std::uint32_t jointFlagsWord(std::uint32_t jointBlocks, std::uint32_t rateIndex, std::uint32_t rootFrames,
                             bool rootBlock, bool loops);

struct AnimationFileOptions {
    std::optional<std::uint8_t> objectCount = std::nullopt;  // header byte 1; default the number of objects
    std::optional<bool> objectSection = std::nullopt;        // header word 12; default: objects exist
    bool sectionA = false;                    // header word 16
    std::uint8_t sectionACount = 0;           // header byte 2
    std::uint8_t sectionBCount = 0;           // header byte 3
    std::optional<std::uint16_t> trackCount = std::nullopt;  // header u16 at 6; default the number of tracks
    std::uint16_t skipBlocks = 0;             // skip count C of every track
    std::optional<std::uint32_t> subCount = std::nullopt;    // header u32 at 32; default the number of subs
    // Header u16 at 4; default frames | rateIndex << 14.
    std::optional<std::uint16_t> frameWord = std::nullopt;
};

// The blocks of an animation file before they go into the container, for tests that break
// one. `at` names the blocks: "header", "joint table", "joint filler", "joint<i>",
// "objects", "object name<o>", "object channels<o>", "object second<o>", "section a",
// "section b", "track table", "track<t> name", "track<t> filler", "track<t> times",
// "track<t> values",
// "aspects", "sub<s> fixups", "sub<s> track count", "sub<s> track table",
// "sub<s> track<t> name", "sub<s> track<t> times", "sub<s> track<t> values",
// "sub<s> payload", "sub<s> target<j>".
struct AnimationBlocks {
    std::vector<Bytes> blocks;
    std::map<std::string, std::size_t> at;

    Bytes& block(const std::string& name) { return blocks.at(at.at(name)); }
};

// Written from the record's values: header frames/rateIndex, the joint table when
// `hasJointTable` (its flags word as given: keep N and bit 28 consistent with jointBlocks),
// objects, tracks and sub-animations (aspects, payloads and targets default to 0/empty when
// their lists are shorter than `subTracks`).
AnimationBlocks animationBlocks(const assets::Animation& animation, const AnimationFileOptions& options = {});
// Every block in pool -14.
Bytes animationFile(const AnimationBlocks& blocks);
Bytes animationFile(const assets::Animation& animation, const AnimationFileOptions& options = {});

// A clip whose only joint block is its root track: one root position per frame (units, kept
// to whole 0.01 quanta), not looping, at the rate of `rateIndex` (0 15 fps, 1 30, 2 60, 3 none).
assets::Animation rootMotionAnimation(const std::vector<std::array<double, 3>>& positions, std::uint32_t rateIndex);

}  // namespace vorel::testsupport
