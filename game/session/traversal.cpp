// The traversal fixtures of the level: zipline anchors, then the climbing fixtures; and what
// their movers share of the player's clips, position and sounds.
#include "game/session/traversal.hpp"

#include "game/session/level_session.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traversal/clip_rate.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

// Length of a clip in game updates, 30 to the second, rounded up: 47 frames at a rate of 60 make
// 23.5 and so 24 updates. A clip the rig lacks throws from the lookup, so check with rigHasClips
// first.
int clipUpdates(const game_player::PlayerRig& rig, int clip) {
    const vorel::assets::Animation& animation = rig.clips.at(clip);
    const float rate = vorel::runtime::traversalClipRate(vorel::assets::animationFramesPerSecond(animation));
    // The small subtraction keeps a whole result whole: 45 frames at a rate of 30 stay 45 even if
    // float error puts the quotient a hair above.
    return static_cast<int>(std::ceil(static_cast<float>(animation.frames) * 30.0f / rate - 0.001f));
}

// The clip's own rate, without the traversalClipRate adjustment that clipUpdates applies.
float clipRate(const game_player::PlayerRig& rig, int clip) {
    return vorel::assets::animationFramesPerSecond(rig.clips.at(clip));
}

std::uint32_t clipFrames(const game_player::PlayerRig& rig, int clip) { return rig.clips.at(clip).frames; }

// True only if every id is present, and so also true for an empty list.
bool rigHasClips(const game_player::PlayerRig& rig, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (rig.clips.count(id) == 0) return false;
    }
    return true;
}

// Once the slot is filled the clip number is no longer looked at, so a slot must serve one clip
// only. A missing clip or invalid motion gives null and is not remembered, so the next call tries
// again.
const vorel::assets::RootMotion* cachedRootMotion(std::optional<vorel::assets::RootMotion>& slot,
                                                  const game_player::PlayerRig& rig, int clip) {
    if (!slot) {
        const auto found = rig.clips.find(clip);
        if (found == rig.clips.end()) return nullptr;
        vorel::assets::RootMotion motion = vorel::assets::rootMotion(found->second);
        if (motion.valid) slot = std::move(motion);
    }
    return slot ? &*slot : nullptr;
}

// The same cache keyed by clip, for callers with several. Adding to a map does not move its other
// entries, so pointers returned earlier stay good.
const vorel::assets::RootMotion* cachedRootMotion(std::map<int, vorel::assets::RootMotion>& cache,
                                                  const game_player::PlayerRig& rig, int clip) {
    auto cached = cache.find(clip);
    if (cached == cache.end()) {
        const auto found = rig.clips.find(clip);
        if (found == rig.clips.end()) return nullptr;
        vorel::assets::RootMotion motion = vorel::assets::rootMotion(found->second);
        if (!motion.valid) return nullptr;
        cached = cache.emplace(clip, std::move(motion)).first;
    }
    return &cached->second;
}

// The rig keeps its position in two places: x and z in the locomotion, height in the vertical
// state. The point 1, 2, 3 becomes 1 and 3 there and 2 here.
void setRigPosition(game_player::PlayerRig& rig, const std::array<float, 3>& position) {
    rig.locomotion.position = {position[0], position[2]};
    rig.vertical.y = position[1];
}

// The target is set along with the heading, so no old target is left for the player to turn
// towards. The heading is stored unsigned: -16384 is kept as 49152, and readers cast it back.
void setRigHeading(game_player::PlayerRig& rig, std::int16_t heading) {
    rig.locomotion.heading = static_cast<std::uint16_t>(heading);
    rig.locomotion.targetHeading = heading;
}

// The sound takes the rig's position at this moment, so move the player first if it should sound
// from the new place.
void queueStepSound(game_player::PlayerRig& rig, std::uint16_t sound) {
    vorel::runtime::SoundCall call;
    call.sound = sound;
    call.position = rig.position();
    rig.soundCalls.push_back(call);
}

// Probes for ground at the given point, facing the way the player does, with reach as a fixed
// drop. An empty result means no ground was found.
std::optional<float> traversalGround(const vorel::runtime::CollisionWorld& world, const game_player::PlayerRig& rig,
                                     const float* point, float reach) {
    const float h = vorel::runtime::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading));
    vorel::runtime::GroundProbe probe;
    probe.position = {point[0], point[1], point[2]};
    probe.dirX = std::sin(h);
    probe.dirZ = std::cos(h);
    probe.fixedDrop = reach;
    probe.useFixedDrop = true;
    return vorel::runtime::groundHeight(world, probe, vorel::runtime::kPlayerGroundBox);
}

TraversalGroundHeight traversalGroundHeight(const vorel::runtime::CollisionWorld& world,
                                            const game_player::PlayerRig& rig) {
    // Holds references, so the world and the rig must outlive the returned function. The heading
    // is read at each call and follows the player's turns.
    return [&world, &rig](const float* point, float reach) { return traversalGround(world, rig, point, reach); };
}

TraversalGroundContact traversalGroundContact(const vorel::runtime::CollisionWorld& world,
                                              const game_player::PlayerRig& rig) {
    return [&world, &rig](const float* point, float reach) {
        // Tests whether there is a height, not its value, so ground at height 0 still counts as
        // contact.
        return traversalGround(world, rig, point, reach).has_value();
    };
}

// A jump off a pole or a ladder: a standing jump from where the player is, clip 3.
std::pair<int, float> startStandingJump(game_player::PlayerRig& rig) {
    rig.vertical.mode = vorel::runtime::kJumpMode;
    // Points at the jump data inside this same rig, so a copy of the rig would still refer to the
    // original.
    rig.vertical.jump = &rig.jump;
    rig.vertical.jumpTime = 0;
    // The jump rises from the present height, so any change of position has to be made before this
    // call.
    rig.vertical.jumpBaseY = rig.vertical.y;
    rig.runJumpUsed = false;
    return {3, 1.0f};
}

// The outcome of a pole or ladder step: the log line, the vertical kind and the clip.
std::pair<int, float> climbOutcome(game_player::PlayerRig& rig, int leave, int clip, const char* word,
                                   const char* endEvent, std::uint32_t update) {
    // The leave code decides the outcome: 0 stays on with the caller's clip, 1 falls with clip 6,
    // 2 jumps, and 3 ends with the caller's event word in the log and clip 0. Any other code also
    // gives clip 0 but leaves the vertical mode as it was.
    switch (leave) {
    case 0:
        rig.vertical.mode = vorel::runtime::kGroundMode;
        return {clip, 1.0f};
    case 1:
        std::cout << word << "fall at update " << update << '\n';
        rig.vertical.mode = vorel::runtime::kFallMode;
        return {6, 1.0f};
    case 2:
        std::cout << word << "jump at update " << update << '\n';
        return startStandingJump(rig);
    case 3:
        std::cout << word << endEvent << " at update " << update << '\n';
        rig.vertical.mode = vorel::runtime::kGroundMode;
        return {0, 1.0f};
    default:
        return {0, 1.0f};
    }
}

void LevelSession::loadZiplines() {
    ziplineAnchors = vorel::runtime::loadZiplineAnchors(level, classLookup);
    loadZiplineRopes(archive);
    placeZiplinePoles();
    std::cout << "zipline anchors: " << ziplineAnchors.size() << "\n";
}

// Each list is assigned whole, so loading again replaces the fixtures instead of adding to them.
void LevelSession::loadTraversal() {
    grabBricks = vorel::runtime::loadGrabBricks(level, classLookup);
    std::cout << "climbing bricks: " << grabBricks.size() << "\n";
    climbBars = vorel::runtime::loadClimbBars(level, classLookup);
    std::cout << "climb bars: " << climbBars.bars.size() << ", corner rails: " << climbBars.rails.size() << "\n";
    poles = vorel::runtime::loadPoles(level, classLookup);
    std::cout << "poles: " << poles.size() << "\n";
    ladders = vorel::runtime::loadLadders(level, classLookup);
    std::cout << "ladders: " << ladders.size() << "\n";
    fenceVaults = vorel::runtime::loadFenceVaults(level, classLookup);
    std::cout << "fence vaults: " << fenceVaults.size() << "\n";
}

// The movers' input of this update, which the player step reads off the pad and the camera.
void LevelSession::feedTraversalMovers(float cameraYaw, bool aPressed, bool aHeld) {
    traversalCameraYaw = cameraYaw;
    // The press and the hold of the same button are kept apart. Both are overwritten at each call,
    // so this must run before the movers read them in an update.
    usePressed = aPressed;
    pushHeld = aHeld;
}

}  // namespace game_level
