/*
 * Exercises decodeSound on .bwav files built in memory, checking both the samples it returns and
 * the exact text of the errors it raises. Sample bytes become a CwavChannel, channels become a
 * CwavPart, cwavPart turns that into bytes, and bwavFile wraps one or more such blocks into the
 * file to decode. Fault tests change the bytes between those last two steps, while decoding tests
 * go straight through decodeParts. Expected samples come from hand calculation, from the test
 * encoder's own reconstruction, or from the external sox program. The tests share helpers but no
 * mutable state, so they can run in any order.
 */
#include "assets/audio.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/pooled_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

using namespace vorel::assets;
using namespace vorel::testsupport;

using Samples = std::vector<std::int16_t>;

// The decoded Sound is dropped, because callers care only about the message text. They compare it
// whole, so rewording an error in the decoder means changing the tables here too.
std::string errorOf(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { decodeSound(bytes); });
}

// Sets nothing but the sample bytes. The DSP and IMA start state keeps the defaults of CwavChannel
// unless dspChannel or imaChannel fills it in afterwards.
CwavChannel channelOf(Bytes data) {
    CwavChannel channel;
    channel.data = std::move(data);
    return channel;
}

// The frame count is stored as given and is not checked against the channel data, which lets a
// test declare 0x4000000 frames over an empty channel. The default rate lets parts built
// separately agree, as parts of one sound must.
CwavPart partOf(SoundEncoding encoding, std::uint32_t frames, std::vector<CwavChannel> channels,
                std::uint32_t sampleRate = 32000) {
    CwavPart part;
    part.encoding = encoding;
    part.frames = frames;
    part.sampleRate = sampleRate;
    part.channels = std::move(channels);
    return part;
}

// A valid one-channel part of each encoding whose sample data ends exactly at the part's end.
CwavPart basePart(SoundEncoding encoding) {
    // The frame counts fill the data completely: 4 PCM8 frames in 4 bytes, 4 PCM16 frames in 8, 14
    // DSP frames in one 8-byte block, and 8 IMA codes in 4 bytes. The bounds rows of PartFaults
    // rely on this, since declaring a single extra frame must already overrun the part. Adding
    // slack here would make those rows stop failing.
    switch (encoding) {
    case SoundEncoding::Pcm8: return partOf(encoding, 4, {channelOf({1, 2, 3, 4})});
    case SoundEncoding::Pcm16: return partOf(encoding, 4, {channelOf(pcm16Bytes({1, 2, 3, 4}))});
    case SoundEncoding::DspAdpcm: return partOf(encoding, 14, {channelOf(dspFrame(0x00, {1, 2, 3}))});
    case SoundEncoding::ImaAdpcm: return partOf(encoding, 8, {channelOf(imaBytes({1, 2, 3, 4, 5, 6, 7, 8}))});
    }
    // Reached only when the value is none of the four encodings above.
    return {};
}

// The one-part file of `basePart(encoding)` with one field changed by `damage`.
Bytes damaged(SoundEncoding encoding, const std::function<void(Bytes&, const CwavLayout&)>& damage) {
    // cwavPart fills in the layout, so it has to run before the callback uses those offsets. They
    // count from the start of the part, not of the finished file. Wrapping comes last, so the
    // container is built around the damaged bytes and the fault stays inside the part.
    CwavLayout layout;
    Bytes part = cwavPart(basePart(encoding), &layout);
    damage(part, layout);
    return bwavFile({part});
}

// Blocks are added in the order of the argument, which matters because the first part supplies the
// sound-wide fields and the channels come out in part order.
Sound decodeParts(const std::vector<CwavPart>& parts) {
    std::vector<Bytes> blocks;
    for (const CwavPart& part : parts) blocks.push_back(cwavPart(part));
    return decodeSound(bwavFile(blocks));
}

// ---------------------------------------------------------------------------------------
// Container and header faults

TEST(Sound, BlockLayoutFaults) {
    const Bytes part = cwavPart(basePart(SoundEncoding::Pcm16));
    // The 43- and 45-byte rows sit on either side of the only accepted size, 44. The part after
    // them is valid, so the first block alone causes the error. The last row shows that an error
    // from the container reader reaches the caller with its text unchanged.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"first block only", bwavFile({}), "unexpected .bwav block layout"},
        {"first block of 43 bytes", PooledWriter().block(Pool::Static, Bytes(43, 0)).block(Pool::Main, part).finish(),
         "unexpected .bwav block layout"},
        {"first block of 45 bytes", PooledWriter().block(Pool::Static, Bytes(45, 0)).block(Pool::Main, part).finish(),
         "unexpected .bwav block layout"},
        // Without a pool -16 block the first listed block is the part, not the 44-byte block.
        {"44-byte block listed after the part in one pool",
         PooledWriter().block(Pool::Main, part).block(Pool::Main, Bytes(44, 0)).finish(),
         "unexpected .bwav block layout"},
        {"container fault passes through", Bytes(7, 0), "truncated resource header"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.what;
}

TEST(Sound, FirstBlockIsTakenInListOrder) {
    const Bytes part = cwavPart(basePart(SoundEncoding::Pcm16));
    // Pool -16 blocks are listed first wherever the header names them, and parts may sit in
    // either of the other pools.
    const Bytes staticLast = PooledWriter().block(Pool::Main, part).block(Pool::Static, Bytes(44, 0)).finish();
    // Here the part moves to another pool while the 44-byte block still comes first, so decoding
    // must give the same samples as for the other file.
    const Bytes inExtra = bwavFile({part}, Pool::Extra);
    for (const Bytes& bytes : {staticLast, inExtra}) {
        const Sound sound = decodeSound(bytes);
        // An ASSERT rather than an EXPECT, because it must end the test before channels[0] is read
        // from an empty vector. The other tests guard their indexing in the same way.
        ASSERT_EQ(sound.channels.size(), 1u);
        EXPECT_EQ(sound.channels[0], (Samples{1, 2, 3, 4}));
    }
}

TEST(Sound, PartFaults) {
    using E = SoundEncoding;
    using L = const CwavLayout&;
    // Several faults share one message, so the rows refer to these constants, and each row's label
    // tells which check failed.
    const char* header = "invalid CWAV header";
    const char* reference = "unexpected CWAV reference type";
    const char* bounds = "CWAV sample data out of bounds";
    const char* sections = "missing CWAV INFO/DATA block";
    const char* parameters = "unsupported CWAV encoding or parameters";
    // Each row spoils one thing in a part that otherwise decodes, so the error can be tied to that
    // change. State offsets count from the channel record: storing size - 37 - record places the
    // DSP state at size - 37, leaving it 37 bytes, which is too few. Likewise 15 DSP frames need a
    // second 8-byte block, and 9 IMA codes need a fifth byte. Header byte 0x80 selects pair 8,
    // while 16 coefficients hold only pairs 0 to 7. Offsets near 0xFFFFFFFF check that adding to
    // them cannot wrap round into the part.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"part of 63 bytes", damaged(E::Pcm16, [](Bytes& p, L) { p.resize(63); }), header},
        {"magic", damaged(E::Pcm16, [](Bytes& p, L) { p[3] = 'X'; }), header},
        {"byte-order mark", damaged(E::Pcm16, [](Bytes& p, L) { setU16(p, 4, 0xFFFE); }), header},
        {"file size field", damaged(E::Pcm16, [](Bytes& p, L) { setU32(p, kCwavFileSize, p.size() + 1); }), header},
        {"section count", damaged(E::Pcm16, [](Bytes& p, L) { setU16(p, kCwavSectionCount, 3); }), header},

        {"INFO reference type", damaged(E::Pcm16, [](Bytes& p, L) { setU16(p, kCwavInfoReference, 0x7001); }),
         reference},
        {"DATA reference type", damaged(E::Pcm16, [](Bytes& p, L) { setU16(p, kCwavDataReference, 0x7000); }),
         reference},
        {"INFO at the end", damaged(E::Pcm16, [](Bytes& p, L) { setU32(p, kCwavInfoReference + 4, p.size()); }),
         bounds},
        {"INFO 31 bytes before the end",
         damaged(E::Pcm16, [](Bytes& p, L) { setU32(p, kCwavInfoReference + 4, p.size() - 31); }), bounds},
        {"DATA 7 bytes before the end",
         damaged(E::Pcm16, [](Bytes& p, L) { setU32(p, kCwavDataReference + 4, p.size() - 7); }), bounds},
        {"DATA offset wrapping", damaged(E::Pcm16, [](Bytes& p, L) { setU32(p, kCwavDataReference + 4, 0xFFFFFFFF); }),
         bounds},
        {"INFO tag", damaged(E::Pcm16, [](Bytes& p, L l) { p[l.info] = 'X'; }), sections},
        {"DATA tag", damaged(E::Pcm16, [](Bytes& p, L l) { p[l.data + 3] = 'X'; }), sections},

        {"sample rate 0", damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoSampleRate, 0); }),
         parameters},
        {"sample rate 192001",
         damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoSampleRate, 192001); }), parameters},
        {"encoding 4", damaged(E::Pcm16, [](Bytes& p, L l) { p[l.info + kInfoEncoding] = 4; }), parameters},
        {"frame count 0x4000001",
         damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoFrames, 0x4000001); }), parameters},

        {"channel reference type", damaged(E::Pcm16, [](Bytes& p, L l) { setU16(p, l.info + 32, 0x7101); }),
         reference},
        {"channel record past the end",
         damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + 36, 0xFFFFFFF0); }), bounds},
        // The count is never trusted: the second entry of the table is the first record.
        {"channel count 0xFFFFFFFF",
         damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoChannelCount, 0xFFFFFFFF); }), reference},
        {"sample reference type", damaged(E::Pcm16, [](Bytes& p, L l) { setU16(p, l.records[0], 0x1F01); }),
         reference},
        {"sample offset wrapping",
         damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.records[0] + 4, 0xFFFFFFFF); }), bounds},
        {"PCM8 one frame short", damaged(E::Pcm8, [](Bytes& p, L l) { setU32(p, l.info + kInfoFrames, 5); }),
         bounds},
        {"PCM16 one frame short", damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoFrames, 5); }),
         bounds},
        {"DSP-ADPCM 15 frames in 8 bytes",
         damaged(E::DspAdpcm, [](Bytes& p, L l) { setU32(p, l.info + kInfoFrames, 15); }), bounds},
        {"IMA-ADPCM 9 frames in 4 bytes",
         damaged(E::ImaAdpcm, [](Bytes& p, L l) { setU32(p, l.info + kInfoFrames, 9); }), bounds},

        {"DSP-ADPCM state reference type",
         damaged(E::DspAdpcm, [](Bytes& p, L l) { setU16(p, l.records[0] + 8, 0x0301); }), reference},
        {"IMA-ADPCM state reference type",
         damaged(E::ImaAdpcm, [](Bytes& p, L l) { setU16(p, l.records[0] + 8, 0x0300); }), reference},
        {"DSP-ADPCM state of 37 bytes",
         damaged(E::DspAdpcm,
                 [](Bytes& p, L l) { setU32(p, l.records[0] + 12, p.size() - 37 - l.records[0]); }),
         bounds},
        {"IMA-ADPCM state of 2 bytes",
         damaged(E::ImaAdpcm, [](Bytes& p, L l) { setU32(p, l.records[0] + 12, p.size() - 2 - l.records[0]); }),
         bounds},
        {"DSP-ADPCM header byte 0x80", damaged(E::DspAdpcm, [](Bytes& p, L l) { p[l.samples[0]] = 0x80; }),
         "invalid DSP-ADPCM predictor"},

        {"no channels", damaged(E::Pcm16, [](Bytes& p, L l) { setU32(p, l.info + kInfoChannelCount, 0); }),
         "sound has no channels"},
    };
    // errorOf returns a std::string, so this compares text and not the pointers held in the table.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.what;
}

TEST(Sound, SampleRateLimits) {
    // 1 and 192000 are the two ends of the accepted range, so a limit that is off by one fails
    // either here or in the fault table.
    for (std::uint32_t rate : {1u, 22050u, 192000u}) {
        const Sound sound = decodeParts({partOf(SoundEncoding::Pcm16, 1, {channelOf(pcm16Bytes({5}))}, rate)});
        EXPECT_EQ(sound.sampleRate, rate);
    }
    // 0 and 192001 are among the part faults.
}

// ---------------------------------------------------------------------------------------
// Sample decoding, with values worked out by hand

struct DecodeCase {
    const char* what;
    CwavPart part;
    // Must hold exactly as many samples as the part declares frames, since the loop also compares
    // sound.frames with its size. That is how the rows ending in the middle of a block show that
    // decoding stops there.
    Samples expected;
};

// Coefficients are eight pairs in units of 1/2048, and the high nibble of each block's header byte
// picks the pair. history1 is the sample just before the first output and history2 the one before
// that. With pair (2, -1) and histories 5 and 3, the first sample is 2 * 5 - 3 = 7 and the next is
// 2 * 7 - 5 = 9.
CwavChannel dspChannel(Bytes data, std::array<std::int16_t, 16> coefficients, std::int16_t history1 = 0,
                       std::int16_t history2 = 0) {
    CwavChannel channel = channelOf(std::move(data));
    channel.coefficients = coefficients;
    channel.history1 = history1;
    channel.history2 = history2;
    return channel;
}

// The predictor is the value the first code is added to and does not itself appear in the output.
// stepIndex may exceed the last table index, 88, and the decoder is expected to treat 200 as 88.
CwavChannel imaChannel(Bytes data, std::int16_t predictor, std::uint8_t stepIndex) {
    CwavChannel channel = channelOf(std::move(data));
    channel.predictor = predictor;
    channel.stepIndex = stepIndex;
    return channel;
}

// Joins DSP blocks end to end, so that a case can check that history carries over from one block
// to the next.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) putBytes(out, p);
    return out;
}

TEST(Sound, DecodesEveryEncoding) {
    using E = SoundEncoding;
    // Coefficients in 1/2048: pair 0 = (1, 0), pair 1 = (2, -1), pair 2 = (0.5, 0), pair 7 = (0, 1).
    const std::array<std::int16_t, 16> k = {2048, 0, 4096, -2048, 1024, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2048};
    // With all coefficients zero, history adds nothing and each sample is just the scaled nibble.
    // That isolates scaling and clamping: 3 << 12 is 12288, while 7 << 15 is 229376 and clamps to
    // 32767.
    const std::array<std::int16_t, 16> none{};
    // Two rows traced: halving a history of 3 gives (3 * 1024 + 1024) >> 11 = 2, but -3 gives
    // -2048 >> 11 = -1, so ties round upwards for either sign. For IMA, code 4 at step 7 adds 7 /
    // 8 + 7 = 7 in whole numbers, taking 100 to 107 and the index to 2. Code 7 at step 9 then adds
    // 1 + 9 + 4 + 2 = 16, giving 123 and index 10.
    const DecodeCase cases[] = {
        {"PCM8 is the signed byte, not scaled", partOf(E::Pcm8, 5, {channelOf({0x00, 0x01, 0x7F, 0x80, 0xFF})}),
         {0, 1, 127, -128, -1}},
        {"PCM16 little-endian",
         partOf(E::Pcm16, 4, {channelOf({0x34, 0x12, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF})}),
         {0x1234, 32767, -32768, -1}},

        {"DSP-ADPCM literal frame, high nibble first, stops mid-frame",
         partOf(E::DspAdpcm, 6, {dspChannel({0x00, 0x12, 0x3F, 0x80, 0, 0, 0, 0}, k)}), {1, 3, 6, 5, -3, -3}},
        {"DSP-ADPCM pair 0 adds to history 1",
         partOf(E::DspAdpcm, 14, {dspChannel(dspFrame(0x00, {1, 1, 1, -2, 7, -8}), k, 10)}),
         {11, 12, 13, 11, 18, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {"DSP-ADPCM pair 1 extrapolates from both histories",
         partOf(E::DspAdpcm, 14, {dspChannel(dspFrame(0x10, {}), k, 5, 3)}),
         {7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33}},
        {"DSP-ADPCM pair 7 repeats history 2",
         partOf(E::DspAdpcm, 5, {dspChannel(dspFrame(0x70, {}), k, 1, 2)}), {2, 1, 2, 1, 2}},
        {"DSP-ADPCM rounds half up from positive history",
         partOf(E::DspAdpcm, 4, {dspChannel(dspFrame(0x20, {}), k, 3)}), {2, 1, 1, 1}},
        {"DSP-ADPCM shifts arithmetically from negative history",
         partOf(E::DspAdpcm, 3, {dspChannel(dspFrame(0x20, {}), k, -3)}), {-1, 0, 0}},
        {"DSP-ADPCM scale and clamping",
         partOf(E::DspAdpcm, 16,
                {dspChannel(concat({dspFrame(0x0C, {3, -8}), dspFrame(0x0F, {7, -8, 7})}), none)}),
         {12288, -32768, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767, -32768}},
        {"DSP-ADPCM 15 frames: a full frame and the first sample of the next, history carried",
         partOf(E::DspAdpcm, 15,
                {dspChannel(concat({dspFrame(0x00, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                                    dspFrame(0x00, {5, 7, 7})}),
                            k)}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19}},

        // step 7 at index 0; 9 at 2; 19 at 10; 23 at 12; 21 at 11; 19 at 10; 17 at 9; 16 at 8.
        {"IMA-ADPCM literal bytes, low nibble first",
         partOf(E::ImaAdpcm, 8, {imaChannel({0x74, 0x0C, 0x21, 0x83}, 100, 0)}),
         {107, 123, 102, 104, 111, 122, 136, 134}},
        {"IMA-ADPCM index stays at 0, odd frame count",
         partOf(E::ImaAdpcm, 3, {imaChannel(imaBytes({3, 3, 3}), 0, 0)}), {4, 8, 12}},
        {"IMA-ADPCM step index 88", partOf(E::ImaAdpcm, 2, {imaChannel(imaBytes({0, 0}), 0, 88)}), {4095, 7819}},
        {"IMA-ADPCM step index 200 starts at 88",
         partOf(E::ImaAdpcm, 2, {imaChannel(imaBytes({0, 0}), 0, 200)}), {4095, 7819}},
        {"IMA-ADPCM clamps high", partOf(E::ImaAdpcm, 2, {imaChannel(imaBytes({7, 0}), 32000, 88)}),
         {32767, 32767}},
        {"IMA-ADPCM clamps low", partOf(E::ImaAdpcm, 2, {imaChannel(imaBytes({15, 8}), -32000, 88)}),
         {-32768, -32768}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Sound sound = decodeParts({c.part});
        ASSERT_EQ(sound.channels.size(), 1u);
        EXPECT_EQ(sound.frames, c.expected.size());
        EXPECT_EQ(sound.channels[0], c.expected);
        // Encodings are reported per part as the plain enum value, not per channel.
        EXPECT_EQ(sound.encodings, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.part.encoding)}));
    }
}

TEST(Sound, DspAdpcmMatchesAnEncodedWave) {
    // Every predictor pair in use, and a signal the encoder can only follow by switching
    // between them and their scales.
    const std::array<std::int16_t, 16> coefficients = {0,    0,     2048, 0,    0,    2048,  1024, 1024,
                                                       4096, -2048, 3584, -1536, 2560, -512, 1536, 512};
    Samples wave;
    // 701 is 50 * 14 + 1, so the last DSP block holds a single sample and the partial block is
    // covered too.
    for (int i = 0; i < 701; ++i) {
        const double t = i / 32000.0;
        // The amplitudes add up to at most 14000 + 9000 + 8000 = 31000, so the rounded value
        // always fits in 16 bits. Keep that sum below 32767 when changing the signal.
        const double v = 14000 * std::sin(2 * std::numbers::pi * 440 * t) + 9000 * std::sin(2 * std::numbers::pi * 3100 * t) +
                         (i > 350 && i < 420 ? 8000.0 : 0.0);
        wave.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
    // The start histories 17 and -4 must match those given to dspChannel below, because each
    // sample is predicted from the ones before it and a different start would make the output
    // drift from encoded.decoded.
    const DspEncoding encoded = encodeDsp(wave, coefficients, 17, -4);
    // Integer division rounds up to whole blocks: 714 / 14 = 51 blocks of 8 bytes, or 408.
    ASSERT_EQ(encoded.data.size(), (701 + 13) / 14 * 8);

    const Sound sound = decodeParts(
        {partOf(SoundEncoding::DspAdpcm, 701, {dspChannel(encoded.data, coefficients, 17, -4)})});
    ASSERT_EQ(sound.channels.size(), 1u);
    EXPECT_EQ(sound.channels[0], encoded.decoded);
    // The exact comparison above would still pass if encoder and decoder shared the same mistake.
    // Measuring the largest distance from the original wave catches that, with room for the loss
    // of 4-bit coding.
    double worst = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) worst = std::max(worst, std::abs(double(sound.channels[0][i]) - wave[i]));
    EXPECT_LT(worst, 1500) << "the decoded wave should follow the encoded one";
}

// ---------------------------------------------------------------------------------------
// IMA-ADPCM against an independent decoder

std::string findSox() {
    // PATH may be unset, and building the stream from a null pointer would be undefined, so an
    // empty string stands in and the loop finds nothing. The first match wins, as in a shell
    // lookup.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / "sox";
        // Empty entries are skipped, since joining one with the name would give a path relative to
        // the working directory.
        if (!dir.empty() && std::filesystem::exists(candidate)) return candidate.string();
    }
    // An empty result means not found, and the caller then skips its test instead of failing it.
    return "";
}

TEST(Sound, ImaAdpcmAgreesWithSox) {
    const std::string sox = findSox();
    if (sox.empty()) GTEST_SKIP() << "sox is not installed; IMA-ADPCM cross-check skipped";

    // Each case supplies a start state and a function producing one 4-bit code per call. Codes 7
    // and 15 are the largest steps up and down, so they run into the clamps. The last case yields
    // only 0 to 2, with or without the sign bit 8, which keeps pulling the step index down to its
    // lower end.
    struct Case {
        const char* what;
        std::int16_t predictor;
        std::uint8_t stepIndex;
        std::function<std::uint8_t(std::mt19937&)> code;
    } cases[] = {
        {"random codes from silence", 0, 0, [](std::mt19937& g) { return std::uint8_t(g() & 15); }},
        {"random codes from a low start", -20000, 40, [](std::mt19937& g) { return std::uint8_t(g() & 15); }},
        {"random codes at the largest step", 1234, 88, [](std::mt19937& g) { return std::uint8_t(g() & 15); }},
        {"rising until clamped", 30000, 60, [](std::mt19937&) { return std::uint8_t(7); }},
        {"falling until clamped", -30000, 60, [](std::mt19937&) { return std::uint8_t(15); }},
        {"small codes only", 500, 20, [](std::mt19937& g) { return std::uint8_t(g() % 3 + (g() & 8)); }},
    };
    TempDir dir;
    // A fixed seed makes failures repeatable. The cases draw from this one generator in turn, so
    // inserting or reordering random cases changes the codes that later ones receive.
    std::mt19937 generator(20240611);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> codes(2000);
        for (std::uint8_t& code : codes) code = c.code(generator);

        const std::string wav = dir.write("in.wav", imaWav(32000, c.predictor, c.stepIndex, codes));
        const std::string raw = (dir.path() / "out.raw").string();
        // -D turns off dithering, which could otherwise add noise and spoil an exact comparison.
        // The remaining options ask for headerless 16-bit signed little-endian samples, the form
        // the loop below reassembles.
        const ProgramResult run =
            runProgram(sox, {"-D", wav, "-e", "signed-integer", "-b", "16", "-L", "-t", "raw", raw});
        // Stops here on failure, because out.raw could still hold the previous case's output.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Bytes pcm = readFileBytes(raw);
        // 2000 codes give 2001 samples, or 4002 bytes, because the WAV block header carries a
        // sample of its own. That is why the loop below starts at byte 2.
        ASSERT_EQ(pcm.size(), 2 * (codes.size() + 1));
        Samples expected;
        // The tool's first sample is the block header's predictor itself.
        for (std::size_t i = 2; i < pcm.size(); i += 2) {
            // The bytes are combined as an int and then narrowed, so FF FF becomes 65535 and
            // finally -1.
            expected.push_back(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8));
        }

        // Uses the same codes and start state as the WAV file, so any difference lies in the
        // decoding.
        const Sound sound = decodeParts({partOf(SoundEncoding::ImaAdpcm, static_cast<std::uint32_t>(codes.size()),
                                                {imaChannel(imaBytes(codes), c.predictor, c.stepIndex)})});
        ASSERT_EQ(sound.channels.size(), 1u);
        EXPECT_EQ(sound.channels[0], expected);
    }
}

// ---------------------------------------------------------------------------------------
// Several parts and channels

TEST(Sound, FirstPartSetsTheSoundFields) {
    CwavPart first = partOf(SoundEncoding::Pcm16, 3, {channelOf(pcm16Bytes({1, 2, 3}))});
    first.loops = true;
    // Lies beyond the 3 frames on purpose or not, the value is expected back unchanged, so
    // loopStart is not limited to the sound's length.
    first.loopStart = 7;
    first.version = 0x02010000;
    CwavPart second = partOf(SoundEncoding::Pcm8, 3, {channelOf({4, 5, 6})});
    second.loops = false;
    second.loopStart = 99;
    second.version = 0x01000000;

    const Sound sound = decodeParts({first, second});
    EXPECT_EQ(sound.sampleRate, 32000u);
    EXPECT_TRUE(sound.loops);
    EXPECT_EQ(sound.loopStart, 7u);
    EXPECT_EQ(sound.version, 0x02010000u);
    EXPECT_EQ(sound.frames, 3u);
    EXPECT_EQ(sound.encodings, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(sound.channels, (std::vector<Samples>{{1, 2, 3}, {4, 5, 6}}));

    // Swapping the parts shows that the fields follow position and not, say, the larger value or
    // the encoding.
    const Sound swapped = decodeParts({second, first});
    EXPECT_FALSE(swapped.loops);
    EXPECT_EQ(swapped.loopStart, 99u);
    EXPECT_EQ(swapped.version, 0x01000000u);
    EXPECT_EQ(swapped.encodings, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(swapped.channels, (std::vector<Samples>{{4, 5, 6}, {1, 2, 3}}));

    // The other fields already differed and decoded without error, so the rate is what makes the
    // two parts incompatible.
    second.sampleRate = 22050;
    EXPECT_EQ(errorOf(bwavFile({cwavPart(first), cwavPart(second)})), "CWAV parts disagree on sample rate");
}

TEST(Sound, ChannelsKeepPartAndChannelOrderAndArePadded) {
    Samples twenty(20), thirty(30);
    for (int i = 0; i < 20; ++i) twenty[i] = static_cast<std::int16_t>(100 + i);
    for (int i = 0; i < 30; ++i) thirty[i] = static_cast<std::int16_t>(-200 - i);
    // Shorter channels are expected to be filled with zeros at the end up to the longest one, here
    // 30 frames.
    Samples twentyPadded = twenty;
    twentyPadded.resize(30, 0);

    // Sets only the first coefficient, so pair 0 is (1, 0) and each sample is the previous one
    // plus the nibble. Fifteen ones therefore decode to 1 to 15, and fifteen twos to 2 to 30,
    // across two blocks.
    const std::array<std::int16_t, 16> adds = {2048};
    const Bytes ones = concat({dspFrame(0x00, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), dspFrame(0x00, {1})});
    const Bytes twos = concat({dspFrame(0x00, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), dspFrame(0x00, {2})});
    Samples dspOnes, dspTwos;
    for (int i = 1; i <= 15; ++i) {
        dspOnes.push_back(static_cast<std::int16_t>(i));
        dspTwos.push_back(static_cast<std::int16_t>(2 * i));
    }
    dspOnes.resize(30, 0);
    dspTwos.resize(30, 0);

    const Sound sound = decodeParts({
        partOf(SoundEncoding::Pcm16, 20, {channelOf(pcm16Bytes(twenty))}),
        partOf(SoundEncoding::Pcm16, 0, {}),  // a part without channels still counts as a part
        partOf(SoundEncoding::DspAdpcm, 15, {dspChannel(ones, adds), dspChannel(twos, adds)}),
        partOf(SoundEncoding::Pcm16, 30, {channelOf(pcm16Bytes(thirty))}),
    });
    EXPECT_EQ(sound.frames, 30u);
    // Four parts give four entries although one has no channels. The channel count is also four,
    // but as 1 + 0 + 2 + 1, so the two lists do not correspond index by index.
    EXPECT_EQ(sound.encodings, (std::vector<std::uint8_t>{1, 1, 2, 1}));
    ASSERT_EQ(sound.channels.size(), 4u);
    EXPECT_EQ(sound.channels[0], twentyPadded);
    EXPECT_EQ(sound.channels[1], dspOnes);
    EXPECT_EQ(sound.channels[2], dspTwos);
    EXPECT_EQ(sound.channels[3], thirty);
}

TEST(Sound, EmptyChannelIsASoundOfNoFrames) {
    // The sample reference of an empty channel points at the very end of the part.
    const Sound sound = decodeParts({partOf(SoundEncoding::ImaAdpcm, 0, {imaChannel({}, 0, 0)})});
    // One channel with no frames is valid, unlike a sound with no channels at all, which
    // PartFaults expects to be rejected.
    EXPECT_EQ(sound.frames, 0u);
    ASSERT_EQ(sound.channels.size(), 1u);
    EXPECT_TRUE(sound.channels[0].empty());
}

TEST(Sound, PaddingCannotBlowUpTheSoundSize) {
    // Empty channels cost a few bytes each but would be padded to the longest channel; the
    // whole sound is capped at 0x8000000 samples before anything is allocated.
    const auto attempt = [](std::size_t emptyChannels) {
        std::vector<CwavChannel> empties(emptyChannels, channelOf({}));
        // The large part declares 0x4000000 frames, the highest count a part may have, but carries
        // no data. The test files thus stay small, and even an allowed total must end in an error.
        return errorOf(bwavFile({cwavPart(partOf(SoundEncoding::Pcm16, 0, empties)),
                                 cwavPart(partOf(SoundEncoding::Pcm16, 0x4000000, {channelOf({})}))}));
    };
    // The bounds message proves the size check was passed, since the missing data is what gets
    // reported.
    EXPECT_EQ(attempt(1), "CWAV sample data out of bounds");  // 2 x 0x4000000 is allowed
    // Three channels of 0x4000000 samples make 201326592, above the cap of 134217728. The data is
    // missing here as well, so getting this message shows that the total is checked before the
    // sample bounds.
    EXPECT_EQ(attempt(2), "decoded sound too large: 201326592 samples");
}

}  // namespace
