/*
 * Turns a track number into a file path, decodes that file from the archive and gives it to the
 * mixer at track volume times master volume. The voice id the mixer returns is the link to what
 * sounds, and later volume changes go through it. A master volume set while nothing plays is kept
 * for the next start.
 */
#include "audio/music_player.hpp"

#include "assets/audio.hpp"

#include <cmath>
#include <memory>
#include <utility>

namespace vorel::audio {

std::string musicPath(const std::string& name) {
    if (name.empty()) return {};
    return "music/" + name + ".bwav";
}

MusicPlayer::MusicPlayer(assets::VaskArchive& archive, Mixer& mixer, std::vector<std::string> trackNames)
    : archive_(archive), mixer_(mixer), trackNames_(std::move(trackNames)) {}

bool MusicPlayer::start(unsigned track, float volume) {
    stop();
    if (track >= trackNames_.size()) return false;
    const std::string path = musicPath(trackNames_[track]);
    if (path.empty()) return false;
    const assets::VaskEntry* entry = archive_.find(path);
    if (!entry) return false;
    // Set once the file is found, so a failed start leaves the old track volume in place.
    volume_ = volume;
    auto sound = std::make_shared<const assets::Sound>(archive_.parse(*entry, assets::decodeSound));
    voice_ = mixer_.play(std::move(sound), volume_ * masterVolume_);
    return true;
}

void MusicPlayer::stop() {
    if (voice_ >= 0) mixer_.stop(voice_);
    voice_ = -1;
}

void MusicPlayer::applyGains() {
    if (voice_ >= 0 && mixer_.playing(voice_)) mixer_.setGains(voice_, volume_ * masterVolume_, volume_ * masterVolume_);
}

void MusicPlayer::setVolume(float volume) {
    volume_ = volume;
    applyGains();
}

void MusicPlayer::setMasterVolume(float volume) {
    // NaN falls to 0 as well: the master volume always lies within 0 to 1.
    masterVolume_ = volume > 1.0f ? 1.0f : (volume >= 0.0f ? volume : 0.0f);
    applyGains();
}

}  // namespace vorel::audio
