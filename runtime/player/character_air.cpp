/*
 * Moves a character by per-step displacements through the collision world and tracks when it
 * leaves or regains the ground. moveCharacter does the moving, and thrownFlight feeds it a stored
 * velocity with gravity off. moveCharacter records the displacement achieved in lastMove, which
 * startThrownFall and takedownEnterAir copy as the throw velocity, so a throw carries on the
 * motion before it. startThrownFall also needs fallAllowed, which sampleFallAllowed sets from the
 * clip and takedownEnterAir clears.
 */
#include "runtime/player/character_air.hpp"

#include "runtime/player/player_motion.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

CharacterMoveFlags moveCharacter(CharacterAir& air, std::array<float, 3>& position, float dirX, float dirZ,
                                 const CharacterMove& move, const CollisionWorld& world, float dt) {
    CharacterMoveFlags flags;
    const std::array<float, 3> start = position;
    float dx = move.move[0] + move.extra[0];
    float dy = move.move[1] + move.extra[1];
    float dz = move.move[2] + move.extra[2];
    if (move.gravity != 0) dy -= air.fallSpeed;
    if (dx != 0 || dz != 0) {
        if (!world.entries.empty()) {
            slideAlongWalls(world, position[0], position[1], position[2], dirX, dirZ, dx, dz, kPlayerGroundBox,
                            kPlayerIgnoredWallSurfaces, dy);
        }
        position[0] += dx;
        position[2] += dz;
    }
    // Keeps the net vertical step, positive downwards, for the next step under gravity. A rise of
    // 0.2 stores -0.2, the rising branch makes it -0.15, and with no new move the next rise is
    // 0.15.
    air.fallSpeed = -dy;
    const bool still = dx == 0 && dz == 0 && dy == 0;
    if (dy > 0) {
        position[1] += dy;
        air.landed = 0;
        air.onGround = 0;
        if (move.gravity != 0) air.fallSpeed += 0.05f;
        flags.moved = 1;
    } else if (!(still && air.onGround != 0)) {
        // The probe starts at the new x and z but the old height, as dy is not applied yet.
        GroundProbe probe;
        probe.position = position;
        probe.dirX = dirX;
        probe.dirZ = dirZ;
        probe.moveLength = std::sqrt(dx * dx + dz * dz);
        probe.dt = dt;
        probe.minDrop = std::fabs(dy);
        const std::optional<GroundContact> ground =
            world.entries.empty() ? std::nullopt : groundContact(world, probe, kPlayerGroundBox);
        if (ground) {
            position[1] = ground->height;
            flags.moved = 1;
            if (air.landed == 0) flags.landed = 1;
            air.landed = 1;
            air.onGround = 1;
            air.fallSpeed = 0;
            air.fallDistance = 0;
            air.groundY = ground->height;
        } else if (move.gravity != 0) {
            // With dt 1/30 each step gains 0.05, and 0.78 stops at 0.8 instead of 0.83. The
            // vertical move is already part of fallSpeed, so adding dy here would count it twice.
            air.fallSpeed = std::min(1.5f * dt + air.fallSpeed, 0.8f);
            position[1] -= air.fallSpeed;
            air.fallDistance += air.fallSpeed;
            air.onGround = 0;
            flags.moved = 1;
            flags.falling = 1;
            flags.accelerating = 1;
        } else {
            // A throw carries its own sinking velocity instead of gravity.
            position[1] += dy;
            air.onGround = 0;
            flags.moved = 1;
        }
    }
    air.lastMove = {position[0] - start[0], position[1] - start[1], position[2] - start[2]};
    return flags;
}

CharacterMoveFlags thrownFlight(CharacterAir& air, std::array<float, 3>& position, float dirX, float dirZ,
                                const CollisionWorld& world, float dt) {
    if (air.thrown == 0) return {};
    // The step that lands leaves thrown set; the next call clears it without moving.
    if (air.landed != 0) {
        air.thrown = 0;
        return {};
    }
    air.throwVelocity[1] -= 0.05f;
    CharacterMove move;
    move.move = air.throwVelocity;
    return moveCharacter(air, position, dirX, dirZ, move, world, dt);
}

bool startThrownFall(CharacterAir& air, float y) {
    if (air.fallAllowed == 0 || air.thrown != 0 || air.landed != 0) return false;
    // With groundY 2, a grounded character at 2.04 still counts as standing, while one at 1.9 can
    // start the throw. Off the ground the height is not tested.
    if (air.onGround != 0 && std::fabs(y - air.groundY) <= 0.05f) return false;
    air.thrown = 1;
    air.throwVelocity = air.lastMove;
    return true;
}

bool takedownEnterAir(CharacterAir& air, bool launch) {
    air.thrown = 0;
    bool launched = false;
    if (launch && air.landed == 0) {
        air.thrown = 1;
        air.throwVelocity = air.lastMove;
        launched = true;
    }
    // Cleared even without a launch, so a later fall needs the clip to allow it again.
    air.fallAllowed = 0;
    return launched;
}

void sampleFallAllowed(CharacterAir& air, const assets::Animation& clip, float t) {
    float value = 0;
    for (std::size_t s = 0; s < clip.subTracks.size() && s < clip.subAspects.size(); ++s) {
        if (clip.subAspects[s] != kFallAllowedGroup) continue;
        const auto& tracks = clip.subTracks[s];
        const auto track = std::find_if(tracks.begin(), tracks.end(),
                                        [](const assets::AnimTrack& k) { return k.id == kFallAllowedTrack; });
        if (track == tracks.end()) continue;
        // No early exit, so the keys must be in ascending time order. Before the first key the
        // value stays 0.
        for (const assets::CurveKey& key : track->keys) {
            if (key.time <= t) value = key.value;
        }
        break;
    }
    air.fallAllowed = value == 1.0f ? 1 : 0;
}

int takedownMover(std::uint16_t state) {
    if (state == 227) return 1;
    // The gaps matter: 304 to 306, 311 and 312 give 0.
    if ((state >= 290 && state <= 303) || (state >= 307 && state <= 310) || (state >= 313 && state <= 318)) return 2;
    return 0;
}

bool fallArrestHitOnLanding(bool hit, std::uint16_t state) {
    if (!hit) return false;
    return !((state >= 227 && state <= 231) || state == 307 || state == 325 || state == 409);
}

}  // namespace vorel::runtime
