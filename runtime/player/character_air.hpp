#pragma once
// Moving a character through the air with collision: a throw that keeps its own velocity, or a
// fall when its clip lets it drop off a ledge during a takedown.
#include "assets/anim.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstdint>

namespace vorel::runtime {

// The name hashes of the clip track that allows a fall, and of the track group holding it.
inline constexpr std::uint32_t kFallAllowedTrack = 0xc87674da;
inline constexpr std::uint32_t kFallAllowedGroup = 0xc39ee40;

struct CharacterAir {
    std::uint8_t fallAllowed = 0;
    std::uint8_t thrown = 0;
    std::uint8_t landed = 0;
    float groundY = 0;
    std::uint8_t onGround = 1;  // a new character stands
    float fallSpeed = 0;
    float fallDistance = 0;
    std::array<float, 3> throwVelocity{};
    std::array<float, 3> lastMove{};  // the last displacement
};

struct CharacterMove {
    std::array<float, 3> move{};
    std::array<float, 3> extra{};
    std::uint8_t gravity = 0;
};

struct CharacterMoveFlags {
    std::uint8_t moved = 0;
    std::uint8_t landed = 0;  // landed in this step
    std::uint8_t falling = 0;
    std::uint8_t accelerating = 0;
};

CharacterMoveFlags moveCharacter(CharacterAir& air, std::array<float, 3>& position, float dirX, float dirZ,
                                 const CharacterMove& move, const CollisionWorld& world, float dt);
// One step of a throw: the velocity sinks by 0.05 each update until the character lands.
CharacterMoveFlags thrownFlight(CharacterAir& air, std::array<float, 3>& position, float dirX, float dirZ,
                                const CollisionWorld& world, float dt);
// Starts a throw with the last displacement when a fall is allowed and the character is not
// standing at its ground height; true when it started one.
bool startThrownFall(CharacterAir& air, float y);
bool takedownEnterAir(CharacterAir& air, bool launch);
// Reads the fall-allowed track of the clip at time t (the last key at or before t).
void sampleFallAllowed(CharacterAir& air, const assets::Animation& clip, float t);
// 1 thrown flight, 2 moved with collision, 0 none.
int takedownMover(std::uint16_t state);
bool fallArrestHitOnLanding(bool hit, std::uint16_t state);

}  // namespace vorel::runtime
