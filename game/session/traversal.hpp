#pragma once
// What the traversal movers share: the lengths, rates and root motion of the player's clips,
// the step position written back to the rig, the step sounds queued on it and the ground probe
// the climbing fixtures look down with.
#include "assets/anim.hpp"
#include "game/session/player.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

namespace game_level {

// The clip's length in 30 Hz updates: the ceiling of frames x 30 / rate - 0.001. A rate below
// 1 fps (a clip whose rate field reads none) counts as 15, so the length stays finite. A clip
// the rig lacks throws std::out_of_range.
int clipUpdates(const game_player::PlayerRig& rig, int clip);
// The clip's frame rate as its file gives it (0 for none).
float clipRate(const game_player::PlayerRig& rig, int clip);
std::uint32_t clipFrames(const game_player::PlayerRig& rig, int clip);
bool rigHasClips(const game_player::PlayerRig& rig, std::initializer_list<int> ids);

// The cached root motion of a clip: computed on first need and kept once the clip has some;
// null while it has none (the next call tries again).
const vorel::assets::RootMotion* cachedRootMotion(std::optional<vorel::assets::RootMotion>& slot,
                                                  const game_player::PlayerRig& rig, int clip);
const vorel::assets::RootMotion* cachedRootMotion(std::map<int, vorel::assets::RootMotion>& cache,
                                                  const game_player::PlayerRig& rig, int clip);

// A step's position: x and z to the locomotion state, y to the vertical state.
void setRigPosition(game_player::PlayerRig& rig, const std::array<float, 3>& position);
void setRigHeading(game_player::PlayerRig& rig, std::int16_t heading);
// A step's sound at the rig's position, owner 0, flag 0.
void queueStepSound(game_player::PlayerRig& rig, std::uint16_t sound);

// The ground under a point, searched `reach` down, with the player's box facing the player's
// heading; the climbing fixtures' look down.
std::optional<float> traversalGround(const vorel::runtime::CollisionWorld& world, const game_player::PlayerRig& rig,
                                     const float* point, float reach);
// The same look down as the probes a climbing mover's input takes: the height found, or only
// whether there is ground. Both keep references to `world` and `rig`, so they live no longer
// than the step they are handed to.
using TraversalGroundHeight = std::function<std::optional<float>(const float* point, float reach)>;
using TraversalGroundContact = std::function<bool(const float* point, float reach)>;
TraversalGroundHeight traversalGroundHeight(const vorel::runtime::CollisionWorld& world,
                                            const game_player::PlayerRig& rig);
TraversalGroundContact traversalGroundContact(const vorel::runtime::CollisionWorld& world,
                                              const game_player::PlayerRig& rig);

// A jump off a pole or a ladder: a standing jump from where the player is, with the rig's
// standing jump profile; clip 3.
std::pair<int, float> startStandingJump(game_player::PlayerRig& rig);
// A pole or ladder step's outcome (0 climbing, 1 fell off, 2 jumped off, 3 got off at the end):
// its log line under `word`, the vertical kind and the answered clip.
std::pair<int, float> climbOutcome(game_player::PlayerRig& rig, int leave, int clip, const char* word,
                                   const char* endEvent, std::uint32_t update);

}  // namespace game_level
