#pragma once

#include <cstdint>
#include <vector>

namespace vorel::assets {

// The sample encodings a CWAV part can carry, as its INFO section numbers them.
enum class SoundEncoding : std::uint8_t {
    Pcm8 = 0,
    Pcm16 = 1,
    DspAdpcm = 2,
    ImaAdpcm = 3,
};

// A decoded sound: every channel holds `frames` signed 16-bit samples.
struct Sound {
    std::uint32_t sampleRate = 0;  // Hz, of the first part
    bool loops = false;            // of the first part
    std::uint32_t loopStart = 0;   // frames, of the first part
    std::uint32_t frames = 0;      // the longest channel's length; shorter ones are padded with 0
    std::uint32_t version = 0;     // the first part's version word
    std::vector<std::uint8_t> encodings;               // one per part, in part order
    std::vector<std::vector<std::int16_t>> channels;   // all parts' channels in part order
};

// Frames of one channel are capped by the format; the whole sound is capped as well, because
// channels may share sample data and short channels are padded, so a small file could
// otherwise ask for an unbounded amount of memory.
inline constexpr std::uint32_t kSoundMaxFrames = 0x4000000;
inline constexpr std::uint64_t kSoundMaxSamples = 0x8000000;

// Decodes a .bwav sound: a pooled container of one 44-byte block and one or more CWAV parts.
Sound decodeSound(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::assets
