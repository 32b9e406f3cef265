#pragma once

// The level props that scripts animate ("playanimation", "loadanimation"): each gets its
// skeleton, its animation slots and a current matrix that the clip's root motion moves.
// Clips are read from the archive on first use and shared by every prop that plays them.
// One of the script runner's animation drivers.

#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "runtime/props/prop_nodes.hpp"
#include "runtime/script/animation_driver.hpp"
#include "runtime/script/animation_natives.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

struct AnimatedProp {
    std::string name;       // lower-cased
    std::string modelPath;  // the prop's model in the archive
    std::string mesh;       // the placement's mesh name; its folder holds the clips
    std::array<float, 16> placement{};
};

struct PropPose {
    std::string sceneKey;
    std::vector<std::array<float, 16>> skin;
    std::string name;
    bool placed = false;
    std::array<float, 16> current{};
    std::optional<RootSample> motion;
};

class PropAnimations final : public AnimationDriver {
public:
    struct Clip {
        assets::Animation animation;
        AnimationClipInfo info;
    };
    struct Entry {
        std::string name;
        std::string modelPath;
        std::string mesh;
        std::array<float, 16> placement{};
        std::string sceneKey;
        assets::Skeleton skeleton;
        AnimationSlots slots;
        std::array<float, 16> current{};
        bool placed = false;
        std::optional<RootSample> motion;    // the root motion applied in the latest update
        std::optional<RootSample> previous;  // the last root sample taken
        std::uint32_t previousStart = 0;     // the start serial of the slot that gave it
    };

    // Props whose skeleton is not in the archive are left out; read and parse failures throw.
    PropAnimations(assets::VaskArchive& archive, const std::vector<AnimatedProp>& props);

    void play(const AnimationPlay& play) override;
    void stop(const std::string& object) override;
    std::optional<bool> currentNearEnd(const std::string& object) const override;
    // Advances the clock by the frame time and applies root motion; the first update after a
    // clip (re)starts only records where the root is.
    void update(float dt);
    bool place(const std::string& name, const std::array<float, 16>& matrix);
    std::size_t started() const;
    Entry* find(const std::string& name);
    const Entry* find(const std::string& name) const;
    std::vector<PropPose> poses() const;

    static std::string animationPath(const std::string& mesh, const std::string& clip);
    // The clip's id, loading it on first use; none (and nothing remembered) when the archive
    // has no such clip.
    std::optional<std::uint32_t> clipOf(const std::string& path);

    assets::VaskArchive& archive;
    std::vector<Clip> clips;
    std::map<std::string, std::uint32_t> clipIds;
    std::vector<Entry> entries;
    std::int64_t clock = 0;  // ticks of 1/3000 s

private:
    double frameTime(const Entry& entry) const;
};

// modelPath + "@" + objectName: the scene's cache key of an animated prop's model.
std::string propSceneKey(const std::string& modelPath, const std::string& objectName);
// The lower-cased first arguments of the level's own "playanimation" and "loadanimation" calls.
std::set<std::string> animationTargets(const assets::Level& level);
// Frame seconds as ticks of 1/3000 s, halves away from zero; a non-finite, negative or
// unrepresentable time adds none.
std::int64_t propAnimationTicks(float dt);

}  // namespace vorel::runtime
