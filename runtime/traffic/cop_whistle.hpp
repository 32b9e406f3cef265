#pragma once

// The player's cop whistle: when the player may whistle and presses for it, every traffic car
// stops for a while (the whistle stop of the traffic drivers) and the player plays the whistle
// for as many updates as the caller's clip lasts.

#include "runtime/traffic/traffic_driver_calls.hpp"
#include "runtime/world/game_random.hpp"

#include <cstdint>
#include <optional>

namespace vorel::runtime {

inline constexpr std::uint32_t kCopWhistleButton = 1u << 19;
inline constexpr std::uint8_t kCopWhistleMode = 3;

struct PlayerCopWhistleInput {
    std::uint32_t buttons = 0;  // the whistle is bit 19
    std::uint16_t playerState = 0;
    std::uint8_t triggerHeld = 0;
    std::uint8_t carrying = 0;
    std::uint32_t clock = 0;  // the update number
};

struct CopWhistleGate {
    bool pressed = false;
    std::uint16_t playerState = 0;
    std::uint8_t triggerHeld = 0;
    std::uint32_t carrying = 0;
    std::uint8_t mode = 0;
};

// The player's whistle clip request.
struct CopWhistleAnimation {
    std::uint32_t clip = 709;
    float blend = 0.1f;
    float speed = 1.0f;
};

struct CopWhistleStep {
    bool started = false;
    bool ended = false;
    std::optional<CopWhistleAnimation> animation;  // the player's clip, when started
};

struct PlayerCopWhistle {
    bool active = false;
    std::uint32_t duration = 0;  // updates; set by the caller from the whistle clip
    std::uint32_t elapsed = 0;

    CopWhistleStep update(const PlayerCopWhistleInput& input, TrafficWhistleStop& stop, GameRandom& random);
};

bool copWhistleRequested(const CopWhistleGate& gate);
// Starts the traffic's whistle stop from the clock and gives the player's clip.
CopWhistleAnimation enterCopWhistle(TrafficWhistleStop& stop, std::uint32_t clock, GameRandom& random);
bool updateCopWhistle(bool done);
// The step clock is the update number: the clock after an update is the one given.
std::uint32_t gameClockAfter(std::uint32_t clock);

}  // namespace vorel::runtime
