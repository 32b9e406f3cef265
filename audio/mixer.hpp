#pragma once

#include "assets/audio.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace vorel::audio {

// Holds the voices that are sounding and adds them into interleaved stereo float output.
// It has no lock of its own: its owner calls `mix` on the audio callback thread and all the
// rest on the main thread, holding one mutex of its own around every call.
class Mixer {
public:
    struct Voice {
        int id = 0;
        std::shared_ptr<const assets::Sound> sound;
        double position = 0.0;  // in source frames
        double step = 0.0;      // source frames per output frame
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        double fade = 1.0;
        double fadeStep = 0.0;  // taken off `fade` per output frame; 0 means no fade
        bool ended = false;     // the fade reached zero; dropped at the end of that mix
        bool paused = false;
    };

    explicit Mixer(int rate);

    int play(std::shared_ptr<const assets::Sound> sound, float gainLeft, float gainRight);
    int play(std::shared_ptr<const assets::Sound> sound, float gain);
    bool setGains(int id, float left, float right);
    bool setPitch(int id, float pitch);
    void fadeOut(int id, float seconds);
    void stop(int id);
    void pauseAll();
    void resumeAll();
    bool playing(int id) const;
    bool paused(int id) const;
    std::size_t activeVoices() const { return voices_.size(); }

    // Fills `out` with `frames` stereo frames (2 x frames floats) of every unpaused voice.
    // Runs on the real-time audio thread: it allocates nothing.
    void mix(float* out, std::size_t frames);

    int rate() const { return rate_; }

private:
    Voice* find(int id);
    const Voice* find(int id) const;

    int rate_ = 0;
    int nextId_ = 1;
    std::vector<Voice> voices_;
};

}  // namespace vorel::audio
