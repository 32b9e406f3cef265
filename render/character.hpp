#pragma once

#include "assets/anim.hpp"
#include "assets/drawables.hpp"
#include "assets/placements.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
struct VaskEntry;
}

// Characters as scene instances: a skinned body, a head and an optional hat, each textured for
// the character by replacing the textures of the base appearance; the body posed from its
// skeleton and an animation, head and hat carried by their joints.
namespace vorel::render {

class Scene;

// The skeleton of a character's body model with the joints that carry its head and hat.
struct CharacterRig {
    assets::Skeleton skeleton;
    std::optional<std::uint64_t> headJoint;  // first joint named "head" (lower-cased)
    std::optional<std::uint64_t> hatJoint;   // first joint named "hat"
};

// The scene instances of one added character; they belong to the scene.
struct CharacterInstance {
    std::string bodyKey;  // the key the body model is loaded under; Scene::pose takes it
    std::uint64_t body = 0;
    std::uint64_t head = 0;
    std::optional<std::uint64_t> hat;
};

// The level that names the textures every character appearance replaces.
inline constexpr const char* kBaseAppearanceLevel = "levels/chars/char_player.blvl";

// Every missing archive entry below fails with "not in archive: " + its path; parse errors
// of skeletons, animations and levels pass through.
assets::Animation loadAnimation(assets::VaskArchive& archive, const std::string& path);
assets::CharacterAppearance readBaseAppearance(assets::VaskArchive& archive);
// The class's clip when the archive has it, else the same clip of "class_generic", which is
// not checked.
std::string levelCharacterAnimationPath(assets::VaskArchive& archive, const std::string& animationClass,
                                        const std::string& clip);
// The skeleton beside the body model: its path up to the last "." with ".bfnskl".
CharacterRig loadCharacterRig(assets::VaskArchive& archive, const std::string& modelPath);

// Adds body, head and (when `hatModel` is not empty) hat instances at `transform`, the body
// loaded under `keyPrefix` + "|" + body path + "|" + upper + "|" + lower texture. Instances
// added before a failure stay in the scene. Needs the GL context current.
CharacterInstance addCharacter(Scene& scene, const assets::CharacterAppearance& base,
                               const assets::CharacterAppearance& look, const std::string& hatModel,
                               const std::string& keyPrefix, const std::array<float, 16>& transform);

// Skins the body with the skeleton posed at `time` (frames) and returns the joint matrices.
std::vector<std::array<float, 16>> poseBody(Scene& scene, const CharacterRig& rig, const CharacterInstance& instance,
                                            const assets::Animation& animation, double time);
// The body at `root`, head and hat on their joints (at `root` without one).
void placeCharacter(Scene& scene, const CharacterRig& rig, const CharacterInstance& instance,
                    const std::vector<std::array<float, 16>>& pose, const std::array<float, 16>& root);
// multiply(pose[joint], root) when the joint is present and inside the pose, else root.
std::array<float, 16> attachedModelWorld(const std::optional<std::uint64_t>& joint,
                                         const std::vector<std::array<float, 16>>& pose,
                                         const std::array<float, 16>& root);
// The index of the first joint of the skeleton whose lower-cased name is `name` (lower-case),
// or nothing.
std::optional<std::uint64_t> jointIndex(const assets::Skeleton& skeleton, const std::string& name);
// The world matrix of the first joint with the (lower-case) name, or nothing. The pose holds
// one matrix per joint of the rig's skeleton.
std::optional<std::array<float, 16>> jointWorld(const CharacterRig& rig, const std::string& name,
                                                const std::vector<std::array<float, 16>>& pose,
                                                const std::array<float, 16>& root);

// Adds every level character whose body model the archive has, posed at frame 0 of its idle
// clip; one entry per object in object order, empty for an object without a body model.
std::vector<std::optional<CharacterInstance>> placeLevelCharacters(Scene& scene, assets::VaskArchive& archive,
                                                                   const std::vector<assets::CharacterObject>& objects);
// placeLevelCharacters, answering how many characters were added.
std::uint64_t addLevelCharacters(Scene& scene, assets::VaskArchive& archive,
                                 const std::vector<assets::CharacterObject>& objects);

namespace detail {
// Lower-cased, then cut before its last ".".
std::string lowerStem(const std::string& name);
std::string idleAnimationPath(const std::string& animationClass, const std::string& clip);
}  // namespace detail

}  // namespace vorel::render
