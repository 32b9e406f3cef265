#pragma once

#include "assets/audio.hpp"
#include "assets/pooled.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::testsupport {

// Builds .bwav sounds: a pooled container of one 44-byte block and CWAV parts, each part
// laid out as header, INFO (channel table, channel records, decoder states) and DATA.

// One channel of a part: its encoded sample bytes and, for the ADPCM encodings, the decoder
// state the part stores for it.
struct CwavChannel {
    Bytes data;
    std::array<std::int16_t, 16> coefficients{};  // DSP-ADPCM: eight pairs (c1, c2)
    std::int16_t history1 = 0;                    // DSP-ADPCM
    std::int16_t history2 = 0;                    // DSP-ADPCM
    std::int16_t predictor = 0;                   // IMA-ADPCM
    std::uint8_t stepIndex = 0;                   // IMA-ADPCM
};

struct CwavPart {
    assets::SoundEncoding encoding = assets::SoundEncoding::Pcm16;
    bool loops = false;
    std::uint32_t sampleRate = 32000;
    std::uint32_t loopStart = 0;
    std::uint32_t frames = 0;
    std::uint32_t version = 0x02010000;
    std::vector<CwavChannel> channels;
};

// Where the writer put each piece, counted from the part's first byte, so a test can damage
// exactly one field.
struct CwavLayout {
    std::size_t info = 0;                // "INFO"
    std::size_t data = 0;                // "DATA"
    std::vector<std::size_t> records;    // channel records (sample reference, state reference)
    std::vector<std::size_t> states;     // decoder states; empty for PCM
    std::vector<std::size_t> samples;    // first sample byte of each channel
};

// Part-relative offsets of the fixed fields.
inline constexpr std::size_t kCwavVersion = 8;
inline constexpr std::size_t kCwavFileSize = 12;
inline constexpr std::size_t kCwavSectionCount = 16;
inline constexpr std::size_t kCwavInfoReference = 20;
inline constexpr std::size_t kCwavDataReference = 32;
// INFO-relative offsets.
inline constexpr std::size_t kInfoEncoding = 8;
inline constexpr std::size_t kInfoLoops = 9;
inline constexpr std::size_t kInfoSampleRate = 12;
inline constexpr std::size_t kInfoLoopStart = 16;
inline constexpr std::size_t kInfoFrames = 20;
inline constexpr std::size_t kInfoChannelCount = 28;
inline constexpr std::size_t kInfoChannelTable = 32;

Bytes cwavPart(const CwavPart& part, CwavLayout* layout = nullptr);

// The 44-byte first block in pool -16, then every part as one block of `partPool`.
Bytes bwavFile(const std::vector<Bytes>& parts, assets::Pool partPool = assets::Pool::Main);

// Sample data builders.
Bytes pcm16Bytes(const std::vector<std::int16_t>& samples);
// One 8-byte DSP-ADPCM frame: the header byte (predictor << 4 | scale exponent) and 14
// signed 4-bit values, the first in the high nibble of each byte.
Bytes dspFrame(std::uint8_t header, const std::array<int, 14>& nibbles);
// IMA-ADPCM codes (0-15) packed two to a byte, the first in the low nibble.
Bytes imaBytes(const std::vector<std::uint8_t>& codes);

// A DSP-ADPCM encoder: per 14-sample frame it tries every predictor and scale and keeps the
// one closest to the input. `decoded` is what a decoder must give back for `data`, worked
// out while encoding.
struct DspEncoding {
    Bytes data;
    std::vector<std::int16_t> decoded;
};
DspEncoding encodeDsp(const std::vector<std::int16_t>& samples, const std::array<std::int16_t, 16>& coefficients,
                      std::int16_t history1 = 0, std::int16_t history2 = 0);

// A mono IMA ADPCM .wav file (format tag 0x11) of one block holding the given codes, so
// a general-purpose audio tool can decode the same codes. Its first output sample is the
// block header's predictor; the codes' samples follow.
Bytes imaWav(std::uint32_t sampleRate, std::int16_t predictor, std::uint8_t stepIndex,
             const std::vector<std::uint8_t>& codes);

}  // namespace vorel::testsupport
