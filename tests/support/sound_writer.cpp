/*
 * Writes sound files byte by byte and encodes sample data for them. `cwavPart` lays out one part
 * front to back, patching sizes and references once the offsets they depend on are known, and
 * `bwavFile` wraps finished parts in a pooled container. The sample builders produce the bytes
 * that go into a channel's `data`; `encodeDsp` also records the decoded result, so a test can
 * compare a decoder against it. `imaWav` puts IMA codes in an ordinary .wav file instead.
 */
#include "tests/support/sound_writer.hpp"

#include "tests/support/pooled_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorel::testsupport {

namespace {

constexpr std::size_t kHeaderSize = 64;

void padTo4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

void putReference(Bytes& out, std::uint16_t type, std::uint32_t offset) {
    putU16(out, type);
    putU16(out, 0);
    putU32(out, offset);
}

// Overwrites eight bytes that already exist, in the same layout that `putReference` appends: type,
// zero, offset.
void setReference(Bytes& out, std::size_t at, std::uint16_t type, std::size_t offset) {
    setU16(out, at, type);
    setU16(out, at + 2, 0);
    setU32(out, at + 4, static_cast<std::uint32_t>(offset));
}

bool isAdpcm(assets::SoundEncoding encoding) {
    return encoding == assets::SoundEncoding::DspAdpcm || encoding == assets::SoundEncoding::ImaAdpcm;
}

std::int16_t clampSample(std::int64_t v) {
    return static_cast<std::int16_t>(std::min<std::int64_t>(32767, std::max<std::int64_t>(-32768, v)));
}

}  // namespace

// Offsets inside the part have different bases: the header's count from the part's start, the
// channel table's from the channel count field, a state's from its own channel record, and a
// sample's from just past the DATA section's name and size.
Bytes cwavPart(const CwavPart& part, CwavLayout* layout) {
    const std::size_t count = part.channels.size();
    const bool adpcm = isAdpcm(part.encoding);
    // A record is an 8-byte sample reference, followed for ADPCM by an 8-byte state reference.
    const std::size_t recordSize = adpcm ? 16 : 8;
    // DSP state is 32 bytes of coefficients, a zero word and two history words, 38 bytes padded to
    // 40. IMA state is 3 bytes padded to 4.
    const std::size_t stateSize = part.encoding == assets::SoundEncoding::DspAdpcm ? 40 : 4;

    CwavLayout where;
    Bytes out(kHeaderSize, 0);
    out[0] = 'C';
    out[1] = 'W';
    out[2] = 'A';
    out[3] = 'V';
    setU16(out, 4, 0xFEFF);
    setU16(out, 6, kHeaderSize);
    setU32(out, kCwavVersion, part.version);
    setU16(out, kCwavSectionCount, 2);

    where.info = out.size();
    putText(out, "INFO", false);
    putU32(out, 0);  // section size, patched below
    putU8(out, static_cast<std::uint8_t>(part.encoding));
    putU8(out, part.loops ? 1 : 0);
    putU16(out, 0);
    putU32(out, part.sampleRate);
    putU32(out, part.loopStart);
    putU32(out, part.frames);
    putU32(out, 0);
    putU32(out, static_cast<std::uint32_t>(count));
    // With two DSP channels, INFO is at 64, the count field at 92 and the records at 112 and 128,
    // so the table stores offsets 20 and 36.
    const std::size_t table = where.info + kInfoChannelCount;
    const std::size_t recordsAt = where.info + kInfoChannelTable + 8 * count;
    for (std::size_t i = 0; i < count; ++i) {
        where.records.push_back(recordsAt + recordSize * i);
        putReference(out, 0x7100, static_cast<std::uint32_t>(where.records.back() - table));
    }
    // Reserves the records as zeros now, because the states and samples they refer to are placed
    // later. For PCM they are complete once the sample references are set.
    out.resize(recordsAt + recordSize * count, 0);
    if (adpcm) {
        for (std::size_t i = 0; i < count; ++i) {
            const CwavChannel& channel = part.channels[i];
            where.states.push_back(out.size());
            if (part.encoding == assets::SoundEncoding::DspAdpcm) {
                for (std::int16_t c : channel.coefficients) putU16(out, static_cast<std::uint16_t>(c));
                putU16(out, 0);
                putU16(out, static_cast<std::uint16_t>(channel.history1));
                putU16(out, static_cast<std::uint16_t>(channel.history2));
            } else {
                putU16(out, static_cast<std::uint16_t>(channel.predictor));
                putU8(out, channel.stepIndex);
            }
            out.resize(where.states.back() + stateSize, 0);
            setReference(out, where.records[i] + 8, part.encoding == assets::SoundEncoding::DspAdpcm ? 0x0300 : 0x0301,
                         where.states.back() - where.records[i]);
        }
    }
    padTo4(out);
    // The size covers the section's name, size field and padding. It is measured before DATA is
    // appended.
    setU32(out, where.info + 4, static_cast<std::uint32_t>(out.size() - where.info));

    where.data = out.size();
    putText(out, "DATA", false);
    putU32(out, 0);
    for (std::size_t i = 0; i < count; ++i) {
        where.samples.push_back(out.size());
        // Two channels of three 16-bit samples hold 6 bytes each, padded to 8, so their offsets
        // are 0 and 8.
        setReference(out, where.records[i], 0x1F00, where.samples.back() - (where.data + 8));
        putBytes(out, part.channels[i].data);
        padTo4(out);
    }
    setU32(out, where.data + 4, static_cast<std::uint32_t>(out.size() - where.data));

    // The header comes last because it needs both section positions and the final length. Each
    // section's size sits right after its 8-byte reference.
    setReference(out, kCwavInfoReference, 0x7000, where.info);
    setU32(out, kCwavInfoReference + 8, static_cast<std::uint32_t>(where.data - where.info));
    setReference(out, kCwavDataReference, 0x7001, where.data);
    setU32(out, kCwavDataReference + 8, static_cast<std::uint32_t>(out.size() - where.data));
    setU32(out, kCwavFileSize, static_cast<std::uint32_t>(out.size()));
    if (layout) *layout = where;
    return out;
}

Bytes bwavFile(const std::vector<Bytes>& parts, assets::Pool partPool) {
    Bytes first(44, 0);
    // A run of distinct bytes from 0xA0 to 0xCB.
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(0xA0 + i);
    PooledWriter writer;
    writer.block(assets::Pool::Static, first);
    for (const Bytes& part : parts) writer.block(partPool, part);
    return writer.finish();
}

Bytes pcm16Bytes(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t s : samples) putU16(out, static_cast<std::uint16_t>(s));
    return out;
}

Bytes dspFrame(std::uint8_t header, const std::array<int, 14>& nibbles) {
    Bytes out{header};
    for (std::size_t i = 0; i < 14; i += 2) {
        // Masking keeps the low four bits of the two's complement value, so the pair -1, 7 becomes
        // 0xF7. Values outside -8 to 7 would lose their upper bits.
        const unsigned hi = static_cast<unsigned>(nibbles[i]) & 0x0F;
        const unsigned lo = static_cast<unsigned>(nibbles[i + 1]) & 0x0F;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

Bytes imaBytes(const std::vector<std::uint8_t>& codes) {
    // An odd count rounds up and leaves the last high nibble 0. Codes 3 and 10 pack to 0xA3.
    Bytes out((codes.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        out[i / 2] |= static_cast<std::uint8_t>((codes[i] & 0x0F) << (i % 2 == 0 ? 0 : 4));
    }
    return out;
}

// Tries all 128 pairs of 8 predictors and 16 exponents on each frame and keeps the pair with the
// smallest squared error. The history left by one frame is the starting point of the next, so
// frames must be encoded in order.
DspEncoding encodeDsp(const std::vector<std::int16_t>& samples, const std::array<std::int16_t, 16>& coefficients,
                      std::int16_t history1, std::int16_t history2) {
    DspEncoding result;
    std::int64_t h1 = history1;
    std::int64_t h2 = history2;
    // Runs one frame with a given header from the current history; fills nibbles and output.
    auto run = [&](std::size_t start, std::size_t length, int predictor, int exponent, std::array<int, 14>& nibbles,
                   std::vector<std::int16_t>& decoded, std::int64_t& a, std::int64_t& b) {
        const std::int64_t c1 = coefficients[2 * predictor];
        const std::int64_t c2 = coefficients[2 * predictor + 1];
        const std::int64_t scale = std::int64_t{1} << exponent;
        double error = 0;
        nibbles.fill(0);
        decoded.clear();
        for (std::size_t k = 0; k < length; ++k) {
            // Predictions carry 11 fraction bits: a coefficient of 2048 means 1.0.
            const std::int64_t predicted = c1 * a + c2 * b;
            // Finds the nibble that best covers the gap between prediction and input. With c1
            // 2048, c2 0, previous sample 100, input 120 and exponent 2, the gap is 40960 and one
            // step is 8192, so the nibble is 5.
            const double wanted = (double(samples[start + k]) * 2048.0 - double(predicted)) / double(scale * 2048);
            const int n = static_cast<int>(std::clamp<long>(std::lround(wanted), -8, 7));
            // Decodes the nibble again, adding 1024 to round to nearest before the shift. In the
            // same example, (40960 + 204800 + 1024) >> 11 gives 120.
            const std::int16_t sample = clampSample((n * scale * 2048 + predicted + 1024) >> 11);
            nibbles[k] = n;
            decoded.push_back(sample);
            // History takes the decoded sample, not the input, since that is what a decoder will
            // have. The older value must be saved before `a` is replaced.
            b = a;
            a = sample;
            const double diff = double(sample) - double(samples[start + k]);
            error += diff * diff;
        }
        return error;
    };
    for (std::size_t start = 0; start < samples.size(); start += 14) {
        // The last frame may be short: 20 samples give two full 8-byte frames, the second padded
        // with zero nibbles, but only 20 decoded samples.
        const std::size_t length = std::min<std::size_t>(14, samples.size() - start);
        double bestError = std::numeric_limits<double>::infinity();
        int bestPredictor = 0;
        int bestExponent = 0;
        std::array<int, 14> nibbles{};
        std::vector<std::int16_t> decoded;
        for (int predictor = 0; predictor < 8; ++predictor) {
            for (int exponent = 0; exponent < 16; ++exponent) {
                // Trials work on copies, so the losing ones leave the real history untouched.
                std::int64_t a = h1;
                std::int64_t b = h2;
                const double error = run(start, length, predictor, exponent, nibbles, decoded, a, b);
                // On a tie the earlier trial stays, which means the lower predictor, then the
                // lower exponent.
                if (error < bestError) {
                    bestError = error;
                    bestPredictor = predictor;
                    bestExponent = exponent;
                }
            }
        }
        // Runs the winner again because `nibbles` and `decoded` still hold the last trial. Passing
        // `h1` and `h2` themselves moves the history on for the next frame.
        run(start, length, bestPredictor, bestExponent, nibbles, decoded, h1, h2);
        putBytes(result.data, dspFrame(static_cast<std::uint8_t>(bestPredictor << 4 | bestExponent), nibbles));
        result.decoded.insert(result.decoded.end(), decoded.begin(), decoded.end());
    }
    return result;
}

Bytes imaWav(std::uint32_t sampleRate, std::int16_t predictor, std::uint8_t stepIndex,
             const std::vector<std::uint8_t>& codes) {
    if (codes.size() % 2 != 0) throw std::invalid_argument("imaWav needs an even number of codes");
    // Four header bytes plus two codes per byte; the predictor counts as an extra sample. Eight
    // codes give a block of 8 bytes and 9 samples.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(4 + codes.size() / 2);
    const std::uint32_t samplesPerBlock = static_cast<std::uint32_t>(codes.size() + 1);
    Bytes block;
    putU16(block, static_cast<std::uint16_t>(predictor));
    putU8(block, stepIndex);
    putU8(block, 0);
    putBytes(block, imaBytes(codes));

    Bytes body;
    putText(body, "WAVE", false);
    putText(body, "fmt ", false);
    // The format chunk is 16 common bytes, a 2-byte extension size and the 2-byte
    // samples-per-block field.
    putU32(body, 20);
    putU16(body, 0x11);
    putU16(body, 1);
    putU32(body, sampleRate);
    // Average bytes per second, multiplied in 64 bits so that a high rate can't overflow: 32000 *
    // 8 / 9 gives 28444.
    putU32(body, static_cast<std::uint32_t>(std::uint64_t{sampleRate} * blockAlign / samplesPerBlock));
    putU16(body, blockAlign);
    putU16(body, 4);
    putU16(body, 2);
    putU16(body, samplesPerBlock);
    putText(body, "fact", false);
    putU32(body, 4);
    putU32(body, samplesPerBlock);
    putText(body, "data", false);
    putU32(body, static_cast<std::uint32_t>(block.size()));
    putBytes(body, block);
    // RIFF chunks are padded to even length. The pad byte counts in the outer RIFF size but not in
    // the data chunk's own size.
    if (body.size() % 2 != 0) body.push_back(0);

    Bytes out;
    putText(out, "RIFF", false);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    putBytes(out, body);
    return out;
}

}  // namespace vorel::testsupport
