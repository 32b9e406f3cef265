/*
 * Builds characters in a scene from separate body, head and hat models and keeps the parts
 * together. placeLevelCharacters takes the whole path: it loads the base appearance, rig and clip,
 * adds the instances, skins the body, then sets the transforms from the matrices that skinning
 * returned. The pose is handed on by the caller and not stored, so placeCharacter needs the same
 * matrices that poseBody last gave the body, or head and hat drift off it.
 */
#include "render/character.hpp"

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/printable_text.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"

#include <map>
#include <stdexcept>

namespace vorel::render {

// Only the joint's name is lower-cased, so asking for "Head" finds nothing. The search is linear;
// CharacterRig keeps the head and hat results so that placing a character does not repeat it.
std::optional<std::uint64_t> jointIndex(const assets::Skeleton& skeleton, const std::string& name) {
    for (std::size_t i = 0; i < skeleton.joints.size(); ++i) {
        if (lower(skeleton.joints[i].name) == name) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

namespace detail {

// Only the last extension goes: "Coat.Upper.TGA" becomes "coat.upper", and a name without a dot is
// kept whole.
std::string lowerStem(const std::string& name) {
    std::string out = lower(name);
    const std::size_t dot = out.rfind('.');
    if (dot != std::string::npos) out.resize(dot);
    return out;
}

std::string idleAnimationPath(const std::string& animationClass, const std::string& clip) {
    return "models/char_pelmin/" + animationClass + "/" + clip + "_pelmin.bfnanm";
}

}  // namespace detail

namespace {

std::string skeletonPath(const std::string& modelPath) {
    const std::size_t dot = modelPath.rfind('.');
    return (dot == std::string::npos ? modelPath : modelPath.substr(0, dot)) + ".bfnskl";
}

// The id the next addModel gives, or the "not in archive" failure when it added nothing.
std::uint64_t addInstance(Scene& scene, const std::string& path, const std::array<float, 16>& transform,
                          const std::map<std::string, std::string>& replacements, const std::string& key) {
    const std::uint64_t id = scene.instances();
    if (!scene.addModel(path, transform, replacements, key, -1)) {
        throw std::runtime_error("not in archive: " + vorel::assets::printableText(path));
    }
    return id;
}

// Covers a missing joint and a pose that is too short: index 5 is outside a pose of 5 matrices.
bool inside(const std::optional<std::uint64_t>& joint, const std::vector<std::array<float, 16>>& pose) {
    return joint.has_value() && *joint < pose.size();
}

}  // namespace

assets::Animation loadAnimation(assets::VaskArchive& archive, const std::string& path) {
    return archive.parseRequired(path, assets::parseAnimation);
}

assets::CharacterAppearance readBaseAppearance(assets::VaskArchive& archive) {
    const assets::Level level = archive.parseRequired(kBaseAppearanceLevel, assets::parseLevel);
    return assets::characterAppearance(level);
}

std::string levelCharacterAnimationPath(assets::VaskArchive& archive, const std::string& animationClass,
                                        const std::string& clip) {
    std::string path = detail::idleAnimationPath(animationClass, clip);
    // A missing generic clip shows up only later, when loadAnimation is given the path.
    if (archive.find(path) != nullptr) return path;
    return detail::idleAnimationPath("class_generic", clip);
}

CharacterRig loadCharacterRig(assets::VaskArchive& archive, const std::string& modelPath) {
    CharacterRig rig;
    rig.skeleton = archive.parseRequired(skeletonPath(modelPath), assets::parseSkeleton);
    // A skeleton without one of these joints is accepted; the index stays empty and
    // attachedModelWorld then answers the root.
    rig.headJoint = jointIndex(rig.skeleton, "head");
    rig.hatJoint = jointIndex(rig.skeleton, "hat");
    return rig;
}

CharacterInstance addCharacter(Scene& scene, const assets::CharacterAppearance& base,
                               const assets::CharacterAppearance& look, const std::string& hatModel,
                               const std::string& keyPrefix, const std::array<float, 16>& transform) {
    const std::string bodyPath = assets::meshModelPath(look.model);
    const std::string headPath = assets::meshModelPath(look.headModel);

    CharacterInstance out;
    // The prefix keeps characters with the same model and textures under separate keys, so that
    // posing one does not pose the other. Callers need a different prefix for each character that
    // is to move on its own.
    out.bodyKey = keyPrefix + "|" + bodyPath + "|" + look.upperTexture + "|" + look.lowerTexture;

    // emplace keeps the first entry, so with equal stems the lower texture wins.
    std::map<std::string, std::string> bodyReplacements;
    // Each key is the stem of a base texture and each value the look's texture as given: a base
    // texture "Shirt.tga" makes "shirt" the key.
    bodyReplacements.emplace(detail::lowerStem(base.lowerTexture), look.lowerTexture);
    bodyReplacements.emplace(detail::lowerStem(base.upperTexture), look.upperTexture);
    const std::map<std::string, std::string> headReplacements{{detail::lowerStem(base.faceTexture), look.faceTexture}};

    out.body = addInstance(scene, bodyPath, transform, bodyReplacements, out.bodyKey);
    // The head's key has no prefix, because heads are never skinned here and differ only by model,
    // face texture and transform.
    out.head = addInstance(scene, headPath, transform, headReplacements, "head|" + headPath + "|" + look.faceTexture);
    if (!hatModel.empty()) out.hat = addInstance(scene, assets::meshModelPath(hatModel), transform, {}, {});
    return out;
}

std::vector<std::array<float, 16>> poseBody(Scene& scene, const CharacterRig& rig, const CharacterInstance& instance,
                                            const assets::Animation& animation, double time) {
    // The pose goes to the model by key and leaves the instance transforms alone; placeCharacter
    // does the moving.
    std::vector<std::array<float, 16>> matrices = assets::skinMatrices(rig.skeleton, animation, time);
    scene.pose(instance.bodyKey, matrices);
    return matrices;
}

void placeCharacter(Scene& scene, const CharacterRig& rig, const CharacterInstance& instance,
                    const std::vector<std::array<float, 16>>& pose, const std::array<float, 16>& root) {
    scene.setTransform(instance.body, root);
    // All three parts take the same root, so moving a character means calling this again with the
    // new root.
    scene.setTransform(instance.head, attachedModelWorld(rig.headJoint, pose, root));
    if (instance.hat) scene.setTransform(*instance.hat, attachedModelWorld(rig.hatJoint, pose, root));
}

std::array<float, 16> attachedModelWorld(const std::optional<std::uint64_t>& joint,
                                         const std::vector<std::array<float, 16>>& pose,
                                         const std::array<float, 16>& root) {
    if (!inside(joint, pose)) return root;
    // The pose matrix is used as it is, while jointWorld first passes it through jointAttachment.
    // The two results are not interchangeable.
    return assets::multiply(pose[static_cast<std::size_t>(*joint)], root);
}

std::optional<std::array<float, 16>> jointWorld(const CharacterRig& rig, const std::string& name,
                                                const std::vector<std::array<float, 16>>& pose,
                                                const std::array<float, 16>& root) {
    const std::optional<std::uint64_t> index = jointIndex(rig.skeleton, name);
    // A pose shorter than the skeleton is outside the contract; answer nothing rather than
    // read past it.
    if (!inside(index, pose)) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(*index);
    return assets::multiply(assets::jointAttachment(rig.skeleton.joints[i], pose[i]), root);
}

std::vector<std::optional<CharacterInstance>> placeLevelCharacters(Scene& scene, assets::VaskArchive& archive,
                                                                   const std::vector<assets::CharacterObject>& objects) {
    // Sized up front so that out[i] belongs to objects[i]; skipped objects keep their empty entry.
    std::vector<std::optional<CharacterInstance>> out(objects.size());
    // With no objects nothing is read, so the base appearance level need not be in the archive.
    if (objects.empty()) return out;

    const assets::CharacterAppearance base = readBaseAppearance(archive);
    std::map<std::string, CharacterRig> rigs;
    std::map<std::string, assets::Animation> animations;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const assets::CharacterObject& object = objects[i];
        const std::string bodyPath = assets::meshModelPath(object.appearance.model);
        // Only a missing body model skips the object. A missing skeleton, head, hat or generic
        // clip throws and ends the whole call, with the characters added so far still in the
        // scene.
        if (archive.find(bodyPath) == nullptr) continue;

        const std::string clipPath = levelCharacterAnimationPath(archive, object.animationClass, "idle");
        // Rigs and clips are cached by path for the length of this call, so ten characters sharing
        // a body parse its skeleton once.
        auto rig = rigs.find(bodyPath);
        if (rig == rigs.end()) rig = rigs.emplace(bodyPath, loadCharacterRig(archive, bodyPath)).first;
        auto animation = animations.find(clipPath);
        if (animation == animations.end()) animation = animations.emplace(clipPath, loadAnimation(archive, clipPath)).first;

        const std::array<float, 16> transform = assets::placementMatrix(object.placement);
        // The order is fixed: poseBody needs the body key made here, and placeCharacter needs the
        // matrices from poseBody. The placement's name serves as the key prefix.
        CharacterInstance instance =
            addCharacter(scene, base, object.appearance, object.hatModel, object.placement.name, transform);
        const std::vector<std::array<float, 16>> pose = poseBody(scene, rig->second, instance, animation->second, 0.0);
        placeCharacter(scene, rig->second, instance, pose, transform);
        out[i] = std::move(instance);
    }
    return out;
}

std::uint64_t addLevelCharacters(Scene& scene, assets::VaskArchive& archive,
                                 const std::vector<assets::CharacterObject>& objects) {
    std::uint64_t added = 0;
    for (const std::optional<CharacterInstance>& entry : placeLevelCharacters(scene, archive, objects)) {
        // Counts characters, not scene instances: one with a hat adds three instances but counts
        // once.
        if (entry) ++added;
    }
    return added;
}

}  // namespace vorel::render
