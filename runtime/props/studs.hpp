#pragma once

// The studs placed in a level: each waits at its spot (hidden until its group is enabled), is
// collected when the player comes close, flies to the stud counter and is banked into a
// running total. Dropped studs bank into the same field.

#include "runtime/props/stud_collected.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

using StudKind = std::uint8_t;  // 0..3
inline constexpr std::array<std::uint32_t, 4> kStudValues{10, 100, 1000, 10000};
inline constexpr std::array<std::int16_t, 4> kStudCollectSounds{64, 64, 63, 63};
inline constexpr std::uint64_t kStudTotalLimit = 4200000000u;
// The sprite colour of each kind: bytes red, green, blue, alpha in memory order (little-endian
// words), shared by the placed studs, the dropped studs and the HUD's counter icon.
inline constexpr std::array<std::uint32_t, 4> kStudTint{0xFFEEEEEEu, 0xFF24BCFFu, 0xFFFF4240u, 0xD0FF42A0u};

enum class StudState : std::uint8_t { hidden = 0, waiting = 1, flying = 2, banked = 3 };

struct StudSpawn {
    StudKind kind = 0;
    std::array<float, 3> position{};
    std::uint32_t group = 0;  // 0: always shown
};

struct Stud {
    StudKind kind = 0;
    StudState state = StudState::hidden;
    std::array<float, 3> position{};
    std::uint32_t group = 0;
    std::int32_t countdown = 0;  // updates until the next distance test
    float timer = 0;             // seconds of flight left
};

struct StudBanked {
    StudKind kind = 0;
    std::uint64_t total = 0;  // the running total after it
};

// The distance test every pickup shares: within 1.5 a pickup is taken; otherwise the updates
// to wait before looking again, min(30, whole part of (d − 1.5) / 0.23).
inline constexpr float kPickupReach = 1.5f;
std::int32_t pickupWait(float distance);

class StudField {
public:
    explicit StudField(const std::vector<StudSpawn>& spawns);

    std::vector<StudCollected> update(float dt, const std::array<float, 3>& point);
    // Adds the kind's value to the total, capped at 4200000000.
    void bank(StudKind kind);
    std::vector<StudBanked> takeBanked();
    std::size_t count(StudState state) const;

    std::vector<Stud> studs;
    std::uint64_t total = 0;
    std::optional<std::array<float, 3>> target;  // where flying studs go
    std::vector<StudBanked> banked;
};

// The frame of the spinning stud sprite: 16 frames at 15 per second, from 1/3000 s ticks.
std::uint32_t studSpriteFrame(std::uint32_t ticks);
// The point near the player where studs are collected.
std::array<float, 3> studPickupPoint(float x, float y, float z, float heading);
// The world point behind a pixel of the 400x240 top screen at a depth in front of the camera.
std::array<float, 3> unprojectTopScreen(float px, float py, float depth, const std::array<float, 3>& camera, float yaw,
                                        float pitch, float verticalFieldOfView);

}  // namespace vorel::runtime
