#pragma once
// The characters a level places (everyone but the player and the pedestrians): one rig per
// character model, a cache of clips loaded on demand, and per character its scene instances,
// world matrix, animation slots, idle variations and last pose. It is the level's animation
// driver for characters, and the lookup through which the combat, AI and attachment steps
// find, place, animate and inspect a character by its lower-cased name.
#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/drawables.hpp"
#include "render/character.hpp"
#include "runtime/ai/ai.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/animation_slots.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_characters {

inline constexpr std::uint32_t kCharacterSeed = 795581761u;

class LevelCharacters final : public vorel::runtime::AnimationDriver {
public:
    struct Clip {
        std::string path;
        vorel::assets::Animation animation;
        vorel::runtime::AnimationClipInfo info;  // id = its index in `clips`
    };

    struct Entry {
        std::uint64_t object = 0;  // index into the level's character objects
        vorel::render::CharacterInstance instance;
        const vorel::render::CharacterRig* rig = nullptr;
        // The clip indexes of "idle" and "idle2"; empty when neither the character's class
        // folder nor the generic one has the clip, so that no other clip idles in its place.
        std::optional<std::uint32_t> idleClip;
        std::optional<std::uint32_t> idle2Clip;
        std::array<float, 16> world{};
        vorel::runtime::AnimationSlots slots;
        vorel::runtime::NpcIdle idle;
        bool characterClip = false;  // the clip on `slots` was started as a character clip
        bool idleHeld = false;       // no idle variations start while set
        std::vector<std::array<float, 16>> joints;  // of the last pose; empty until posed
    };

    struct BodyPose {
        std::array<float, 16> world{};
        std::optional<std::array<float, 16>> head;
        std::optional<std::array<float, 16>> hat;
    };

    struct JointFrame {
        std::array<float, 16> bind{};
        std::array<float, 16> joint{};
        std::array<float, 16> world{};
    };

    struct Pose {
        std::string clip;  // the clip's archive path
        float frame = 0;
    };

    // `instances` is parallel to `objects`; both must outlive this object. A rig model that
    // cannot be loaded fails with the renderer's error.
    LevelCharacters(vorel::assets::VaskArchive& archive, const std::vector<vorel::assets::CharacterObject>& objects,
                    const std::vector<std::optional<vorel::render::CharacterInstance>>& instances);

    // The name must be lower-case.
    Entry* find(const std::string& name);
    const Entry* find(const std::string& name) const;

    void play(const vorel::runtime::AnimationPlay& request) override;
    void stop(const std::string& name) override;
    std::optional<bool> currentNearEnd(const std::string& name) const override;

    std::optional<bool> clipFinished(const std::string& name) const;
    void holdIdle(const std::string& name, bool held);
    void pauseClip(const std::string& name, bool paused);
    std::optional<std::pair<const vorel::assets::Animation*, float>> currentClip(const std::string& name) const;
    // A clip of the character's own animation class (or the generic one), whole, speed 1,
    // 0.1 s blend; false for an unknown name or a missing clip.
    bool startStateClip(const std::string& name, const std::string& clip);
    bool place(const std::string& name, const std::array<float, 16>& world);
    std::optional<std::array<float, 16>> world(const std::string& name) const;
    std::optional<BodyPose> bodyPose(const std::string& name) const;
    std::optional<std::array<float, 16>> jointBind(const std::string& name, const std::string& joint) const;
    std::optional<JointFrame> jointFrame(const std::string& name, const std::string& joint) const;
    // Lower-cases the name first.
    std::optional<Pose> pose(const std::string& name) const;
    std::uint64_t started() const;
    std::vector<std::pair<std::string, const vorel::assets::CharacterObject*>> characters() const;

    // Re-places the characters the AI moved in its last update.
    void followAi(const vorel::runtime::AiCore& core);
    // Advances the clock for all, then idles and poses each character `shown` accepts.
    void update(vorel::render::Scene& scene, float dt,
                const std::function<bool(const vorel::assets::CharacterObject&)>& shown);

    vorel::assets::VaskArchive* archive = nullptr;
    const std::vector<vorel::assets::CharacterObject>* objects = nullptr;
    std::map<std::string, vorel::render::CharacterRig> rigs;
    // A deque, so that an animation handed out by currentClip stays put while clips load.
    std::deque<Clip> clips;
    std::map<std::string, std::uint32_t> clipIndex;
    std::vector<Entry> entries;
    std::map<std::string, std::uint64_t> byName;
    vorel::runtime::GameRandom random{kCharacterSeed};
    std::int64_t clock = 0;

private:
    std::optional<std::uint32_t> clipOf(const std::string& path);
    void runIdle(Entry& entry);
};

}  // namespace game_characters
