#pragma once

// Super bricks: collectables that spin in place in a cycling tint, are collected near the
// player, fly to the counter and add their value to a total; and the model of the counter on
// the top screen.

#include "runtime/player/camera_lock_icon.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

enum class SuperBrickState : std::uint8_t { banked = 0, waiting = 1, flying = 3 };

struct SuperBrick {
    std::string name;
    std::array<float, 3> position{};
    std::uint16_t value = 0;
    SuperBrickState state = SuperBrickState::waiting;
    float timer = 0;
};

struct SuperBrickBanked {
    std::uint64_t index = 0;
    std::uint16_t value = 0;
    std::uint16_t counterKind = 0;  // 2 below 10, else 14
    std::uint32_t total = 0;
};

struct SuperBrickStep {
    std::vector<std::uint64_t> collected;
    std::vector<SuperBrickBanked> banked;
};

struct SuperBrickField {
    std::vector<SuperBrick> bricks;
    std::uint32_t total = 0;

    SuperBrick& add(const std::string& name, const std::array<float, 3>& position, std::uint16_t value);
    // Throws std::out_of_range for an index past the last brick.
    void updateOne(std::size_t index, float dt, const std::array<float, 3>& point, bool blocked,
                   const std::optional<std::array<float, 3>>& target, SuperBrickStep& step);
    std::size_t count(SuperBrickState state) const;
};

inline constexpr std::array<std::array<std::uint8_t, 3>, 14> kSuperBrickTintTable{{
    {138, 47, 161}, {0, 69, 103}, {0, 88, 198}, {78, 180, 227}, {0, 126, 51}, {146, 205, 6}, {255, 211, 11},
    {255, 92, 0}, {211, 0, 0}, {150, 0, 0}, {102, 51, 0}, {211, 185, 132}, {255, 255, 255}, {167, 167, 159},
}};

// The colour cycle of super bricks and super debris: all 14 tints in 2 seconds.
struct SuperBrickTint {
    float phase = 0;
    std::uint8_t red = 0, green = 0, blue = 0;

    void update(float dt);
};

// The brick turned half a turn per second about y at its position, from 1/3000 s ticks.
std::array<float, 16> superBrickMatrix(const std::array<float, 3>& position, std::uint32_t ticks);
float superBrickAlpha(float value);

struct SuperBrickDisplayView {
    bool iconVisible = false;
    float iconAlpha = 0;
    float iconX = 186.0f;
    float iconY = 0;
    float pulsePhase = 0;
    bool counterVisible = false;
    float counterX = 0;
    float counterY = 0;
    float pulse = 1;
    std::uint32_t value = 0;
};

// The counter on the top screen: its icon slides in when shown, the counter hides 80 updates
// later and pulses for 5 updates after a brick is banked.
struct SuperBrickDisplay {
    // The icon's fade times are ours: a quick fade each way, held until the counter hides.
    CameraLockIcon icon{0.25f, 0.25f, -1.0f};
    std::uint32_t ticks = 0;
    std::uint32_t shownAt = 0;
    std::uint32_t bankedAt = 0;
    std::uint32_t value = 0;
    float pulsePhase = 0;
    float counterAlpha = 0;
    float iconAlpha = 0;

    void show();
    void banked(std::uint32_t total);
    void update(float dt);
    SuperBrickDisplayView view() const;
};

}  // namespace vorel::runtime
