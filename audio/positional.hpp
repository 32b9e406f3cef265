#pragma once

#include <array>

// What a sound effect's table values and the listener turn into for the mixer: left and right
// gains from distance and bearing, playback rates and a doppler factor. Pure functions in
// single-precision float, so the results follow the game's own arithmetic.
namespace vorel::audio {

using Vec3 = std::array<float, 3>;

struct Listener {
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Vec3 position{};
    Vec3 velocity{};  // level units per second
};

struct EmitterShape {
    float volume = 1.0f;  // gain at full strength
    float inner = 0.0f;   // heard at full volume up to here
    float outer = 0.0f;   // not heard at all from here on
};

struct Gains {
    float left = 0.0f;
    float right = 0.0f;
};

inline constexpr float kPercentToVolume = 0.01f;
inline constexpr float kSpeedOfSoundReciprocal = 1.0f / 343.5f;
inline constexpr float kMinimumDoppler = 0.001f;

Listener listenerFromForward(const Vec3& position, const Vec3& forward);
float distanceVolume(float distance, float inner, float outer);
// The sine of the point's bearing in the listener's horizontal plane: +1 right, -1 left.
float panOf(const Listener& listener, const Vec3& point);
Gains positionalGains(const EmitterShape& shape, const Listener& listener, const Vec3& point, float master);
Gains flatGains(const EmitterShape& shape, float master);
float initialVoiceVolume(unsigned percent);
unsigned boostedRate(unsigned rate);
int scaledRate(float scale, unsigned rate, bool boosted);
// -1 stands for a voice without a rate of its own.
int storedRate(int rate, unsigned baseRate);
float pitchOfRate(int rate, float factor, unsigned baseRate);
// `offset` is the source position minus the listener position.
float dopplerFactor(const Vec3& sourceVelocity, const Vec3& listenerVelocity, const Vec3& offset, float scale);

}  // namespace vorel::audio
