#pragma once

// The animation driver that lets level scripts play character clips on the player ("player1").
// While a scripted clip runs the player is in state 80: the level session takes the stick away,
// poses the player with the clip and moves it by the clip's root motion through the normal
// ground and wall handling; when the clip ends the player returns to state 1. Clips load on
// first use from "models/char_pelmin/" and stay for the level.

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "runtime/player/locomotion.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/props/prop_nodes.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/animation_slots.hpp"
#include "runtime/world/collision_world.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

using AnimationLoader = std::function<std::optional<assets::Animation>(const std::string& path)>;

// Reads a clip from the archive: empty when the path is not there; read and parse failures
// throw.
AnimationLoader archiveAnimationLoader(assets::VaskArchive& archive);

// One update's scripted move of the player, in world axes.
struct ScriptRootStep {
    float x = 0, y = 0, z = 0;
    std::int16_t heading = 0;
    bool hasHeading = false;
};

inline constexpr std::int32_t kPlayerNormalState = 1;
inline constexpr std::int32_t kPlayerScriptedState = 80;

class PlayerScriptAnimation final : public AnimationDriver {
public:
    struct Clip {
        assets::Animation animation;
        AnimationClipInfo info;
    };

    explicit PlayerScriptAnimation(AnimationLoader loader);
    PlayerScriptAnimation(const PlayerScriptAnimation&) = delete;
    PlayerScriptAnimation& operator=(const PlayerScriptAnimation&) = delete;

    void play(const AnimationPlay& request) override;
    void stop(const std::string& name) override;
    std::optional<bool> currentNearEnd(const std::string& name) const override;

    static std::string clipPath(const std::string& folder, const std::string& clip);
    const Clip* clipOf(const std::string& path);

    // 0 the player is not script-animated, 1 a state was entered, 2 the clip drives the player.
    std::uint8_t update(float dt);
    const assets::Animation* animation() const;
    double frame() const;
    double frameAt(std::int64_t tick) const;
    std::optional<ScriptRootStep> rootMotion(std::int16_t heading);
    // Failures of clips that could not be read, for the level session to report; the plays
    // that asked for them were ignored.
    std::vector<std::string> takeFaults();

    AnimationLoader loader;
    std::map<std::string, Clip> clips;
    std::map<std::uint32_t, const Clip*> clipsById;
    AnimationSlots slots;
    bool scriptOwned = false;
    std::int32_t state = kPlayerNormalState;
    std::int32_t requestedState = kPlayerNormalState;
    bool pending = false;
    std::int32_t enteredState = 0;
    bool entered = false;
    std::int64_t clock = 0;
    std::int64_t previousClock = 0;
    std::optional<RootSample> lastSample;
    std::uint32_t lastSerial = 0;
    float cachedYaw = 0;
    std::int16_t cachedHeading = 0;
    bool cacheValid = false;

private:
    void advance(float dt);
    std::vector<std::string> faults_;
};

// On entering a state: no fall speed; back to normal also forgets the fall.
void applyScriptStateEnter(std::int32_t state, VerticalState& vertical);
// Turns the player to the step's heading when it has one and moves it through the player's
// root step (its result is not used).
void applyScriptRootStep(const ScriptRootStep& step, LocomotionState& locomotion, VerticalState& vertical,
                         const CollisionWorld& collision, float dt);

}  // namespace vorel::runtime
