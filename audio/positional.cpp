/*
 * Works out how loud, how far to one side and how fast an emitter sounds to a listener. The
 * listener's axes come from a forward vector, gains from distance falloff and then pan, and pitch
 * from a playback rate, its base rate and a doppler factor. Nothing is stored between calls.
 * Several comparisons are written so that NaN falls to the quiet or neutral result.
 */
#include "audio/positional.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorel::audio {

namespace {

// Lengths at or below this have no usable direction.
constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

Listener listenerFromForward(const Vec3& position, const Vec3& forward) {
    Listener listener;
    listener.position = position;
    listener.velocity = {0.0f, 0.0f, 0.0f};
    const float l = length(forward);
    const Vec3 f = l > 1e-9f ? Vec3{forward[0] / l, forward[1] / l, forward[2] / l} : Vec3{0.0f, 0.0f, 1.0f};
    listener.forward = f;
    const float h = std::sqrt(f[2] * f[2] + f[0] * f[0]);
    // Right is taken in the horizontal plane, so the listener has no roll. Looking straight up or
    // down leaves no horizontal part, and +x stands in. Forward {0, 0, 1} gives right {1, 0, 0}
    // and up {0, 1, 0}.
    const Vec3 r = h > 1e-9f ? Vec3{f[2] / h, 0.0f, -f[0] / h} : Vec3{1.0f, 0.0f, 0.0f};
    listener.right = r;
    listener.up = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    return listener;
}

float distanceVolume(float distance, float inner, float outer) {
    if (distance >= outer) return 0.0f;
    if (distance <= inner) return 1.0f;
    return (outer - distance) / (outer - inner);
}

float panOf(const Listener& listener, const Vec3& point) {
    const Vec3 d = minus(point, listener.position);
    const float a = dot(d, listener.right);
    const float b = dot(d, listener.forward);
    const float h = std::sqrt(b * b + a * a);
    if (!(h > kTinyLength)) return 0.0f;
    return std::clamp(a / h, -1.0f, 1.0f);
}

Gains positionalGains(const EmitterShape& shape, const Listener& listener, const Vec3& point, float master) {
    const float dist = length(minus(point, listener.position));
    if (dist >= shape.outer) return {0.0f, 0.0f};
    float v = shape.volume;
    // Runs between inner and outer, so the divisor is above zero. Volume 0.8, inner 10, outer 30
    // and distance 20 give 0.8 * 10 / 20 = 0.4.
    if (dist > shape.inner) v = v * (shape.outer - dist) / (shape.outer - shape.inner);
    if (!(v > 0.0f)) return {0.0f, 0.0f};
    const float g = master * v;
    const float p = panOf(listener, point);
    // The near side keeps the full gain and the far side fades: pan 0.25 with g 0.8 gives left 0.6
    // and right 0.8.
    if (p > 0.0f) return {(1.0f - p) * g, g};
    if (p < 0.0f) return {g, (1.0f + p) * g};
    return {g, g};
}

Gains flatGains(const EmitterShape& shape, float master) { return {master * shape.volume, master * shape.volume}; }

float initialVoiceVolume(unsigned percent) {
    return static_cast<float>(static_cast<std::int32_t>(percent)) * kPercentToVolume;
}

// The half is an integer division, rounded down: 11025 becomes 16537.
unsigned boostedRate(unsigned rate) { return rate + rate / 2; }

int scaledRate(float scale, unsigned rate, bool boosted) {
    const float v = static_cast<float>(boosted ? boostedRate(rate) : rate) * scale;
    // Converting NaN or a float outside int's range is undefined, so these cases are settled
    // before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

int storedRate(int rate, unsigned baseRate) { return rate == -1 ? static_cast<int>(baseRate) : rate; }

float pitchOfRate(int rate, float factor, unsigned baseRate) {
    const float v = factor * static_cast<float>(rate) / static_cast<float>(baseRate);
    return v >= 0.0f ? v : 0.0f;
}

float dopplerFactor(const Vec3& sourceVelocity, const Vec3& listenerVelocity, const Vec3& offset, float scale) {
    const float n = length(offset);
    Vec3 direction{0.0f, 0.0f, 1.0f};
    if (n > kTinyLength) {
        const float inverse = 1.0f / n;
        direction = {offset[0] * inverse, offset[1] * inverse, offset[2] * inverse};
    }
    const float closing = dot(minus(sourceVelocity, listenerVelocity), direction);
    // A closing gap makes `closing` negative and raises the factor: a listener heading for a still
    // source at 34.35 units per second, with scale 1, gets 1.1.
    const float factor = 1.0f - scale * (closing * kSpeedOfSoundReciprocal);
    return factor < kMinimumDoppler ? kMinimumDoppler : factor;
}

}  // namespace vorel::audio
