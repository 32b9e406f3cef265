#include "audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vorel::audio {

namespace {

constexpr double kSampleScale = 1.0 / 32768.0;

std::int32_t signedRate(const assets::Sound& sound) { return static_cast<std::int32_t>(sound.sampleRate); }

// A step that is not a finite number of 0 or more would walk the position out of the sound
// (or make it NaN), so such a voice holds its place instead.
double safeStep(double step) { return std::isfinite(step) && step >= 0.0 ? step : 0.0; }

bool finishedAt(const Mixer::Voice& voice) {
    return !voice.sound->loops && voice.position >= static_cast<double>(voice.sound->frames);
}

}  // namespace

Mixer::Mixer(int rate) : rate_(rate) {
    if (rate < 1) throw std::runtime_error("invalid mixer rate");
}

int Mixer::play(std::shared_ptr<const assets::Sound> sound, float gainLeft, float gainRight) {
    if (!sound || sound->channels.empty() || signedRate(*sound) <= 0 || sound->frames == 0) {
        throw std::runtime_error("cannot play an empty sound");
    }
    if (sound->loops && sound->loopStart >= sound->frames) throw std::runtime_error("loop start beyond sound end");
    // The mixer reads channel 0 and, for stereo, channel 1 up to the frame count; a sound
    // built by hand with shorter channels would be read past its end.
    const std::size_t used = std::min<std::size_t>(sound->channels.size(), 2);
    for (std::size_t c = 0; c < used; ++c) {
        if (sound->channels[c].size() < sound->frames) throw std::runtime_error("sound channel shorter than its frames");
    }
    // Ids are never reused while the mixer lives, so a stale id can never reach a newer voice.
    if (nextId_ == std::numeric_limits<int>::max()) throw std::runtime_error("out of voice ids");
    Voice voice;
    voice.id = nextId_;
    voice.step = static_cast<double>(signedRate(*sound)) / static_cast<double>(rate_);
    voice.sound = std::move(sound);
    voice.gainLeft = gainLeft;
    voice.gainRight = gainRight;
    voices_.push_back(std::move(voice));
    ++nextId_;
    return voices_.back().id;
}

int Mixer::play(std::shared_ptr<const assets::Sound> sound, float gain) { return play(std::move(sound), gain, gain); }

Mixer::Voice* Mixer::find(int id) {
    for (Voice& voice : voices_) {
        if (voice.id == id) return &voice;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::find(int id) const {
    for (const Voice& voice : voices_) {
        if (voice.id == id) return &voice;
    }
    return nullptr;
}

bool Mixer::setGains(int id, float left, float right) {
    Voice* voice = find(id);
    if (!voice) return false;
    voice->gainLeft = left;
    voice->gainRight = right;
    return true;
}

bool Mixer::setPitch(int id, float pitch) {
    Voice* voice = find(id);
    if (!voice) return false;
    voice->step = safeStep(static_cast<double>(signedRate(*voice->sound)) * static_cast<double>(pitch) /
                           static_cast<double>(rate_));
    return true;
}

void Mixer::fadeOut(int id, float seconds) {
    // Not "seconds <= 0": a NaN time would otherwise give a NaN fade that never ends.
    if (!(seconds > 0.0f)) {
        stop(id);
        return;
    }
    Voice* voice = find(id);
    if (!voice) return;
    voice->fadeStep = 1.0 / (static_cast<double>(rate_) * static_cast<double>(seconds));
}

void Mixer::stop(int id) {
    std::erase_if(voices_, [id](const Voice& voice) { return voice.id == id; });
}

void Mixer::pauseAll() {
    for (Voice& voice : voices_) voice.paused = true;
}

void Mixer::resumeAll() {
    for (Voice& voice : voices_) voice.paused = false;
}

bool Mixer::playing(int id) const { return find(id) != nullptr; }

bool Mixer::paused(int id) const {
    const Voice* voice = find(id);
    return voice && voice->paused;
}

void Mixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (Voice& voice : voices_) {
        if (voice.paused) continue;
        const assets::Sound& sound = *voice.sound;
        const double n = static_cast<double>(sound.frames);
        const double loopStart = static_cast<double>(sound.loopStart);
        const std::int16_t* left = sound.channels[0].data();
        const std::int16_t* right = sound.channels.size() >= 2 ? sound.channels[1].data() : left;
        // Kept in locals: the output floats could otherwise alias the voice's gains.
        double position = voice.position;
        double fade = voice.fade;
        bool ended = voice.ended;
        const double step = voice.step;
        const double fadeStep = voice.fadeStep;
        const float gainLeft = voice.gainLeft;
        const float gainRight = voice.gainRight;
        for (std::size_t i = 0; i < frames && !ended; ++i) {
            double p = position;
            if (p >= n) {
                if (!sound.loops) break;
                p = p - n + loopStart;
                // A step longer than the loop can overshoot more than once; fold the rest.
                if (p >= n) p = loopStart + std::fmod(p - loopStart, n - loopStart);
                if (p >= n) p = loopStart;
            }
            const auto i0 = static_cast<std::uint32_t>(p);
            const double t = p - static_cast<double>(i0);
            std::uint32_t i1 = i0 + 1;
            if (i1 >= sound.frames) i1 = sound.loops ? sound.loopStart : i0;
            const float fadeGain = static_cast<float>(fade);
            const auto sample = [&](const std::int16_t* channel) {
                const double s0 = channel[i0];
                const double s1 = channel[i1];
                return static_cast<float>(((s1 - s0) * t + s0) * kSampleScale);
            };
            out[2 * i] += sample(left) * gainLeft * fadeGain;
            out[2 * i + 1] += sample(right) * gainRight * fadeGain;
            position = p + step;
            if (fadeStep > 0.0) {
                fade -= fadeStep;
                if (fade <= 0.0) ended = true;
            }
        }
        voice.position = position;
        voice.fade = fade;
        voice.ended = ended;
    }
    std::erase_if(voices_, [](const Voice& voice) { return voice.ended || finishedAt(voice); });
}

}  // namespace vorel::audio
