#pragma once

#include "assets/archive.hpp"
#include "audio/mixer.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorel::testsupport {

// A mono 16-bit .bwav whose every frame holds `value`.
inline Bytes constantBwav(std::int16_t value, std::uint32_t frames, std::uint32_t rate, bool loops = false,
                          std::uint32_t loopStart = 0) {
    CwavPart part;
    part.encoding = assets::SoundEncoding::Pcm16;
    part.loops = loops;
    part.sampleRate = rate;
    part.loopStart = loopStart;
    part.frames = frames;
    CwavChannel channel;
    channel.data = pcm16Bytes(std::vector<std::int16_t>(frames, value));
    part.channels.push_back(channel);
    return bwavFile({cwavPart(part)});
}

// An archive written to a temp folder and opened with its name index.
struct OpenArchive {
    explicit OpenArchive(const ArchiveWriter& writer) {
        const auto paths = writer.writeTo(dir.path().string());
        qar = paths.first;
        csv = paths.second;
        archive = std::make_unique<assets::VaskArchive>(qar);
        archive->loadNames(csv);
    }
    // Later reads of the open archive fail, so a test can tell what was read before.
    void truncate() const { std::filesystem::resize_file(qar, 0); }
    // What a read of the named entry says once the archive is cut short.
    std::string cutShort(const std::string& entry) const {
        return "cannot read " + entry + " from " + qar + ": truncated archive";
    }

    TempDir dir;
    std::string qar;
    std::string csv;
    std::unique_ptr<assets::VaskArchive> archive;
};

// What one mix of a constant-level sound sounds like: the first frame's two sides and the
// number of frames in which anything was heard.
struct Heard {
    float left = 0.0f;
    float right = 0.0f;
    std::size_t frames = 0;
};

inline Heard listen(audio::Mixer& mixer, std::size_t frames) {
    std::vector<float> out(2 * frames);
    mixer.mix(out.data(), frames);
    Heard heard;
    if (frames > 0) {
        heard.left = out[0];
        heard.right = out[1];
    }
    for (std::size_t k = 0; k < frames; ++k) {
        if (out[2 * k] != 0.0f || out[2 * k + 1] != 0.0f) ++heard.frames;
    }
    return heard;
}

}  // namespace vorel::testsupport
