/*
 * Turns the bytes of a .bwav container into 16-bit samples held in one Sound. decodeSound checks
 * the first block by its size and hands the others in order to decodePart, which follows a part's
 * references to its channel records and picks a decoder by encoding. The first part sets the rate,
 * loop fields and version; later parts append channels and must match the rate. `longest` is
 * passed from part to part and feeds both the size cap and the final zero padding.
 */
#include "assets/audio.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vorel::assets {

namespace {

constexpr std::uint64_t kFirstBlockSize = 44;
constexpr std::uint64_t kPartHeaderSize = 64;
constexpr std::uint32_t kMaxSampleRate = 192000;

constexpr std::uint16_t kInfoReference = 0x7000;
constexpr std::uint16_t kDataReference = 0x7001;
constexpr std::uint16_t kChannelReference = 0x7100;
constexpr std::uint16_t kSamplesReference = 0x1F00;
constexpr std::uint16_t kDspStateReference = 0x0300;
constexpr std::uint16_t kImaStateReference = 0x0301;

constexpr std::int32_t kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// With fewer initialisers the tail of the array would be filled with zeros and still compile, so
// checking the last entry catches a missing step.
static_assert(kImaStepTable[88] == 32767, "IMA step table must hold all 89 entries");
constexpr std::int32_t kImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Takes 64 bits so that a decoder can pass a sum well outside the sample range; 40000 becomes
// 32767 instead of wrapping to -25536.
std::int16_t clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// One CWAV part: a window onto the file's bytes. Every read goes through `need`, so nothing
// outside the part's own block is ever looked at, whatever its offsets say.
class Part {
public:
    Part(const std::vector<std::uint8_t>& bytes, const Block& block)
        : bytes_(bytes), base_(block.offset), size_(block.size) {}

    std::uint64_t size() const { return size_; }

    void need(std::uint64_t offset, std::uint64_t count) const {
        // Compares with the room left instead of adding, since offset + count could wrap past 64
        // bits. With a size of 100, offset 96 and count 4 pass, while count 5 fails.
        if (offset > size_ || count > size_ - offset) fail("CWAV sample data out of bounds");
    }

    std::uint8_t u8(std::uint64_t at) const {
        need(at, 1);
        return bytes_[base_ + at];
    }
    std::uint16_t u16(std::uint64_t at) const {
        need(at, 2);
        return readU16(bytes_, base_ + at);
    }
    std::int16_t s16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const {
        need(at, 4);
        return readU32(bytes_, base_ + at);
    }
    bool tagAt(std::uint64_t at, const char (&tag)[5]) const {
        need(at, 4);
        return std::memcmp(&bytes_[base_ + at], tag, 4) == 0;
    }
    // The offset of an 8-byte reference (u16 type, u16 padding, u32 offset) of the given type.
    std::uint32_t reference(std::uint64_t at, std::uint16_t type) const {
        need(at, 8);
        if (u16(at) != type) fail("unexpected CWAV reference type");
        return u32(at + 4);
    }
    // Byte `at` of the part; only valid after a `need` that covers it.
    std::uint8_t byte(std::uint64_t at) const { return bytes_[base_ + at]; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::uint64_t base_;
    std::uint64_t size_;
};

std::vector<std::int16_t> decodePcm8(const Part& part, std::uint64_t at, std::uint32_t frames) {
    // One check covers the whole run, which lets the loop use `byte`. It also precedes the
    // allocation, so a false frame count fails without reserving memory.
    part.need(at, frames);
    std::vector<std::int16_t> out(frames);
    for (std::uint64_t i = 0; i < frames; ++i) out[i] = static_cast<std::int8_t>(part.byte(at + i));
    return out;
}

std::vector<std::int16_t> decodePcm16(const Part& part, std::uint64_t at, std::uint32_t frames) {
    part.need(at, 2 * std::uint64_t{frames});
    std::vector<std::int16_t> out(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const std::uint32_t lo = part.byte(at + 2 * i);
        const std::uint32_t hi = part.byte(at + 2 * i + 1);
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return out;
}

std::vector<std::int16_t> decodeDsp(const Part& part, std::uint64_t at, std::uint32_t frames, std::uint64_t state) {
    part.need(state, 38);
    std::array<std::int64_t, 16> coefficients{};
    for (std::uint64_t i = 0; i < 16; ++i) coefficients[i] = part.s16(state + 2 * i);
    std::int64_t history1 = part.s16(state + 34);
    std::int64_t history2 = part.s16(state + 36);

    // A block is one control byte and seven data bytes, giving 14 samples, and a partly used last
    // block must still be present in full. For 15 frames this rounds up to 2 blocks, or 16 bytes.
    const std::uint64_t frameCount = (std::uint64_t{frames} + 13) / 14;
    part.need(at, frameCount * 8);
    std::vector<std::int16_t> out(frames);
    std::uint64_t written = 0;
    for (std::uint64_t frame = 0; frame < frameCount; ++frame) {
        const std::uint64_t header = at + 8 * frame;
        const std::uint8_t control = part.byte(header);
        // The high four bits choose one of eight coefficient pairs, so a value above 7 there would
        // index past the 16 coefficients. A control byte of 0x23 gives scale 8 and the pair at 4
        // and 5.
        if (control > 0x7F) fail("invalid DSP-ADPCM predictor");
        const std::int64_t scale = std::int64_t{1} << (control & 0x0F);
        const std::int64_t c1 = coefficients[2 * (control >> 4)];
        const std::int64_t c2 = coefficients[2 * (control >> 4) + 1];
        for (std::uint64_t k = 0; k < 14 && written < frames; ++k) {
            const std::uint8_t packed = part.byte(header + 1 + k / 2);
            const std::int64_t nibble = (k % 2 == 0) ? (packed >> 4) : (packed & 0x0F);
            const std::int64_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
            // Multiplying instead of shifting keeps negative values well defined; the sum
            // needs 64 bits because both coefficient products can reach 2^30.
            const std::int64_t sum = signedNibble * scale * 2048 + c1 * history1 + c2 * history2 + 1024;
            // The 1024 added above is half of 2048, so dropping 11 bits rounds to the nearest
            // value. A nibble of 3 at scale 8 with both histories 0 gives 50176, and 50176 >> 11
            // is 24.
            const std::int16_t sample = clamp16(sum >> 11);
            // The older sample must move on before the newer one is overwritten. Both histories
            // carry over into the next block.
            history2 = history1;
            history1 = sample;
            out[written++] = sample;
        }
    }
    return out;
}

std::vector<std::int16_t> decodeIma(const Part& part, std::uint64_t at, std::uint32_t frames, std::uint64_t state) {
    part.need(state, 3);
    std::int32_t predictor = part.s16(state);
    // The byte is unsigned, so only the upper end needs a limit to stay inside the 89-entry table.
    std::int32_t index = std::min<std::int32_t>(part.u8(state + 2), 88);

    part.need(at, (std::uint64_t{frames} + 1) / 2);
    std::vector<std::int16_t> out(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const std::uint8_t packed = part.byte(at + i / 2);
        const std::uint32_t code = (i % 2 == 0) ? (packed & 0x0F) : (packed >> 4);
        const std::int32_t step = kImaStepTable[index];
        // The three low code bits add a whole, a half and a quarter step to a base of an eighth.
        // With step 7 and code 5 this is 0 + 7 + 1 = 8, and the index then rises by 4.
        std::int32_t difference = step >> 3;
        if (code & 4) difference += step;
        if (code & 2) difference += step >> 1;
        if (code & 1) difference += step >> 2;
        predictor = clamp16((code & 8) ? predictor - difference : predictor + difference);
        index = std::clamp(index + kImaIndexTable[code & 7], 0, 88);
        out[i] = static_cast<std::int16_t>(predictor);
    }
    return out;
}

void decodePart(const Part& part, bool first, Sound& sound, std::uint64_t& longest) {
    if (part.size() < kPartHeaderSize || !part.tagAt(0, "CWAV") || part.u16(4) != 0xFEFF ||
        part.u32(12) != part.size() || part.u16(16) != 2) {
        fail("invalid CWAV header");
    }
    const std::uint64_t info = part.reference(20, kInfoReference);
    const std::uint64_t data = part.reference(32, kDataReference);
    part.need(info, 32);
    part.need(data, 8);
    if (!part.tagAt(info, "INFO") || !part.tagAt(data, "DATA")) fail("missing CWAV INFO/DATA block");

    const std::uint8_t encoding = part.u8(info + 8);
    const bool loops = part.u8(info + 9) != 0;
    const std::uint32_t sampleRate = part.u32(info + 12);
    const std::uint32_t loopStart = part.u32(info + 16);
    const std::uint32_t frames = part.u32(info + 20);
    const std::uint32_t channelCount = part.u32(info + 28);
    // Limiting the encoding to 3 here is what lets the switch below go without a default case.
    if (sampleRate < 1 || sampleRate > kMaxSampleRate || encoding > 3 || frames > kSoundMaxFrames) {
        fail("unsupported CWAV encoding or parameters");
    }

    if (first) {
        sound.sampleRate = sampleRate;
        sound.loops = loops;
        sound.loopStart = loopStart;
        sound.version = part.u32(8);
    } else if (sampleRate != sound.sampleRate) {
        fail("CWAV parts disagree on sample rate");
    }
    sound.encodings.push_back(encoding);

    const auto kind = static_cast<SoundEncoding>(encoding);
    // Channel references start 4 bytes into the table, after the channel count, and their offsets
    // count from the table's start. With INFO at 64 the table is at 92, the first reference at 96,
    // and an offset of 20 leads to a record at 112.
    const std::uint64_t table = info + 28;
    // The channel count needs no limit of its own: `reference` throws once the list runs past the
    // part's end.
    for (std::uint64_t i = 0; i < channelCount; ++i) {
        const std::uint64_t record = table + part.reference(table + 4 + 8 * i, kChannelReference);
        const std::uint64_t samples = data + 8 + part.reference(record, kSamplesReference);

        // Counts the sound as it will be after padding, before the channel is decoded. Two
        // channels with a longest of 1000 and a new one of 400 frames count as 3 * 1000 samples.
        const std::uint64_t total = (sound.channels.size() + 1) * std::max<std::uint64_t>(longest, frames);
        if (total > kSoundMaxSamples) fail("decoded sound too large: " + std::to_string(total) + " samples");

        switch (kind) {
        case SoundEncoding::Pcm8: sound.channels.push_back(decodePcm8(part, samples, frames)); break;
        case SoundEncoding::Pcm16: sound.channels.push_back(decodePcm16(part, samples, frames)); break;
        case SoundEncoding::DspAdpcm: {
            const std::uint64_t state = record + part.reference(record + 8, kDspStateReference);
            sound.channels.push_back(decodeDsp(part, samples, frames, state));
            break;
        }
        case SoundEncoding::ImaAdpcm: {
            const std::uint64_t state = record + part.reference(record + 8, kImaStateReference);
            sound.channels.push_back(decodeIma(part, samples, frames, state));
            break;
        }
        }
        longest = std::max<std::uint64_t>(longest, frames);
    }
}

}  // namespace

Sound decodeSound(const std::vector<std::uint8_t>& bytes) {
    const std::vector<Block> blocks = parsePooled(bytes);
    if (blocks.size() < 2 || blocks[0].size != kFirstBlockSize) fail("unexpected .bwav block layout");

    Sound sound;
    std::uint64_t longest = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) decodePart(Part(bytes, blocks[i]), i == 1, sound, longest);
    if (sound.channels.empty()) fail("sound has no channels");

    sound.frames = static_cast<std::uint32_t>(longest);
    // Padding waits for the last part because a later one can raise `longest`. Channels of 1000
    // and 400 frames both end with 1000.
    for (std::vector<std::int16_t>& channel : sound.channels) channel.resize(longest, 0);
    return sound;
}

}  // namespace vorel::assets
