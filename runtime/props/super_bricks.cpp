/*
 * Moves super bricks from waiting through flying to banked, and models the counter that shows
 * their total. updateOne() advances one brick and appends its pickup or banking to the caller's
 * step, adding the value to the field's running total. SuperBrickDisplay runs on its own update
 * count: show() and banked() stamp it, update() advances it and expires the stamps, and view()
 * derives positions and pulse from them without changing anything.
 */
#include "runtime/props/super_bricks.hpp"

#include "runtime/props/studs.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kPi = 3.1415927f;

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::uint8_t channelByte(float value) {
    // Clamping before the narrowing cast keeps out-of-range values from wrapping: 300 gives 255
    // and -5 gives 0.
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(saturatedInt32(value), 0, 255));
}

}  // namespace

SuperBrick& SuperBrickField::add(const std::string& name, const std::array<float, 3>& position, std::uint16_t value) {
    bricks.push_back({name, position, value, SuperBrickState::waiting, 0});
    // The reference is good only until the next add(), which may reallocate the vector.
    return bricks.back();
}

void SuperBrickField::updateOne(std::size_t index, float dt, const std::array<float, 3>& point, bool blocked,
                                const std::optional<std::array<float, 3>>& target, SuperBrickStep& step) {
    SuperBrick& brick = bricks.at(index);
    if (brick.state == SuperBrickState::waiting) {
        // The timer isn't counted down while waiting, so a positive value holds off the pickup for
        // as long as it stays there.
        if (!blocked && brick.timer <= 0 && distance(brick.position, point) < kPickupReach) {
            brick.state = SuperBrickState::flying;
            brick.timer = 1;
            step.collected.push_back(index);
        }
    } else if (brick.state == SuperBrickState::flying) {
        brick.timer -= dt;
        // Testing the timer first keeps the division below from ever seeing zero.
        if (brick.timer > 0) {
            if (target) {
                const float share = 1 / (brick.timer * 30);
                for (int c = 0; c < 3; ++c) brick.position[c] += ((*target)[c] - brick.position[c]) * share;
            }
        } else {
            brick.state = SuperBrickState::banked;
            total += brick.value;
            step.banked.push_back({index, brick.value, static_cast<std::uint16_t>(brick.value < 10 ? 2 : 14), total});
        }
    }
}

std::size_t SuperBrickField::count(SuperBrickState state) const {
    return static_cast<std::size_t>(
        std::count_if(bricks.begin(), bricks.end(), [&](const SuperBrick& b) { return b.state == state; }));
}

void SuperBrickTint::update(float dt) {
    // The phase spans the table: 0.25 gives 3.5, so the tint is halfway between entries 3 and 4.
    const float s = 14 * phase;
    std::int32_t i = 0;
    float f = 0;
    if (s > 0) {
        const std::int32_t whole = saturatedInt32(s);
        // A phase of exactly 1 isn't wrapped below and gives 14 here; the modulo brings it back to
        // entry 0.
        i = whole % 14;
        f = s - static_cast<float>(whole);
    }
    // The last entry blends into the first, so the cycle has no jump.
    const std::size_t j = static_cast<std::size_t>((i + 1) % 14);
    const auto channel = [&](int c) {
        const float a = kSuperBrickTintTable[static_cast<std::size_t>(i)][c] / 255.0f;
        const float b = kSuperBrickTintTable[j][c] / 255.0f;
        return channelByte(((b - a) * f + a) * 255);
    };
    red = channel(0);
    green = channel(1);
    blue = channel(2);
    phase += 0.5f * dt;
    // One subtraction is enough as long as dt is at most 2 seconds.
    if (phase > 1) phase -= 1;
}

std::array<float, 16> superBrickMatrix(const std::array<float, 3>& position, std::uint32_t ticks) {
    const float a = -kPi * static_cast<float>(ticks) / 3000;
    const float c = std::cos(a), s = std::sin(a);
    // The translation sits in elements 12 to 14.
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, position[0], position[1], position[2], 1};
}

// Rounds alpha down to a step of 1/255: 0.5 becomes 127/255.
float superBrickAlpha(float value) { return static_cast<float>(channelByte(value * 255)) / 255; }

void SuperBrickDisplay::show() {
    shownAt = ticks;
    icon.trigger();
}

void SuperBrickDisplay::banked(std::uint32_t total) {
    value = total;
    bankedAt = ticks;
}

void SuperBrickDisplay::update(float dt) {
    icon.update(dt);
    ++ticks;
    pulsePhase += kPi * dt;
    if (pulsePhase > 2 * kPi) pulsePhase -= 2 * kPi;
    // Zero means not shown. A further show() moves the stamp and so restarts the 80 updates.
    if (shownAt != 0) {
        if (ticks == shownAt + 80) {
            shownAt = 0;
            bankedAt = 0;
        }
        // Takes the icon's alpha from the previous update, since iconAlpha is refreshed only at
        // the end; the counter trails the icon by one update.
        counterAlpha = iconAlpha;
    } else {
        icon.hide();
        iconAlpha = 0;
        counterAlpha = 0;
    }
    // Must come last: it overrides the zero set above while the icon is still fading out.
    if (icon.state != CameraLockIcon::kHidden) iconAlpha = icon.alpha();
}

SuperBrickDisplayView SuperBrickDisplay::view() const {
    SuperBrickDisplayView v;
    v.iconVisible = icon.state != CameraLockIcon::kHidden;
    v.iconAlpha = iconAlpha;
    v.iconX = 186.0f;
    // Slides from -3 at alpha 0 to 29 at alpha 1; the counter below goes from -21 to 11.
    v.iconY = 32 * iconAlpha - 3;
    v.pulsePhase = pulsePhase;
    v.counterVisible = shownAt != 0;
    v.counterX = v.counterVisible ? 202.0f : 0.0f;
    v.counterY = v.counterVisible ? 32 * counterAlpha - 21 : 0.0f;
    const std::uint32_t since = ticks - bankedAt;
    // Over the five updates the scale runs 0, 1.18, 1.90, 1.90, 1.18 and then rests at 1. A zero
    // stamp means no pulse is due.
    v.pulse = bankedAt != 0 && since < 5 ? 2 * std::sin(static_cast<float>(since) * 0.2f * kPi) : 1.0f;
    v.value = value;
    return v;
}

}  // namespace vorel::runtime
