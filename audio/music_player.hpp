#pragma once

#include "assets/archive.hpp"
#include "audio/mixer.hpp"

#include <string>
#include <vector>

namespace vorel::audio {

// "music/" + name + ".bwav"; empty for an empty name. The archive lower-cases on lookup.
std::string musicPath(const std::string& name);

// Plays one music track at a time, chosen by its number in a list of track names, at a track
// volume times a master volume. Called only under the mutex that guards the mixer.
class MusicPlayer {
public:
    MusicPlayer(assets::VaskArchive& archive, Mixer& mixer, std::vector<std::string> trackNames);

    // Stops the current track, then starts track `track`; false, with nothing playing, when
    // the number is past the list, the name is empty or the file is not in the archive.
    bool start(unsigned track, float volume);
    void stop();
    void setVolume(float volume);
    void setMasterVolume(float volume);

    // The mixer voice of the current track, -1 when none. A track that ended by itself keeps
    // its id here; the mixer no longer plays it.
    int voice() const { return voice_; }
    float volume() const { return volume_; }
    float masterVolume() const { return masterVolume_; }
    const std::vector<std::string>& trackNames() const { return trackNames_; }

private:
    void applyGains();

    assets::VaskArchive& archive_;
    Mixer& mixer_;
    std::vector<std::string> trackNames_;
    float masterVolume_ = 1.0f;
    float volume_ = 1.0f;
    int voice_ = -1;
};

}  // namespace vorel::audio
