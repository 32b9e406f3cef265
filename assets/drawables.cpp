/*
 * Settles each placement by a chain of tests in which the first match wins: marker class, stud,
 * small figure, skeletal mesh, missing model, and prop for what is left. A placement is first
 * paired again with its level object and class level, because the deciding parameters are read
 * from those two. The helpers fetch parameters through the class and fall back to 0 or an empty
 * text. Model existence is tested only for markers and for placements about to become props.
 */
#include "assets/drawables.hpp"

#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"

#include <bit>

namespace vorel::assets {

namespace {


// The hashes of the names that are looked up by number, kept together so that the loop over
// placements does not hash these texts again.
struct Names {
    std::uint32_t pickupType = nameHash("pickuptype");
    std::uint32_t disabledOnStartUp = nameHash("DisabledOnStartUp");
    std::uint32_t groupOrder = nameHash("GroupOrder");
    std::uint32_t superBuildValue = nameHash("SuperBuildValue");
    std::uint32_t characterEnum = nameHash("CharacterEnum");
};

const Names& names() {
    // Built on the first call; the language runs this initialisation once even if several threads
    // arrive together.
    static const Names n;
    return n;
}

// Null covers both a parameter the class does not declare and one whose value in force has another
// type, so callers need a single test before they read the raw bits.
const LevelParam* typedParam(const LevelObject& object, const Level& classLevel, std::uint32_t hash,
                             std::uint32_t type) {
    const LevelParam* p = effectiveParam(object, classLevel, hash);
    return p != nullptr && p->type == type ? p : nullptr;
}

std::uint32_t intOr0(const LevelObject& object, const Level& classLevel, std::uint32_t hash) {
    const LevelParam* p = typedParam(object, classLevel, hash, kParamInteger);
    return p != nullptr ? p->value : 0;
}

// A float parameter truncated toward zero, keeping its low bits; 0 when absent or not a float.
std::uint32_t floatLowBits(const LevelObject& object, const Level& classLevel, std::uint32_t hash,
                           unsigned bits) {
    const LevelParam* p = typedParam(object, classLevel, hash, kParamFloat);
    // The value word holds the float's bit pattern, so it is reinterpreted, not converted. With 8
    // bits, 257.9 gives 1 and -1.0 gives 255.
    return p != nullptr ? truncatedLowBits(std::bit_cast<float>(p->value), bits) : 0;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // compare clamps the range to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

StudObject studOf(const Placement& placement, const LevelObject& object, const Level& classLevel) {
    const Names& n = names();
    StudObject stud;
    stud.pickupType = intOr0(object, classLevel, n.pickupType);
    stud.position = placement.position;
    stud.disabledOnStartUp = floatLowBits(object, classLevel, n.disabledOnStartUp, 8);
    stud.groupOrder = floatLowBits(object, classLevel, n.groupOrder, 8);
    stud.name = placement.name;
    stud.roomName = placement.roomName;
    return stud;
}

CharacterObject characterOf(const Placement& placement, const LevelObject& object, const Level& classLevel,
                            std::uint32_t characterEnum) {
    CharacterObject c;
    c.placement = placement;
    c.appearance.model = placement.meshName;
    c.appearance.headModel = effectiveString(object, classLevel, "HeadModel");
    c.appearance.faceTexture = effectiveString(object, classLevel, "FaceTexture");
    c.appearance.lowerTexture = effectiveString(object, classLevel, "LowerTexture");
    c.appearance.upperTexture = effectiveString(object, classLevel, "UpperTexture");
    c.appearance.characterEnum = characterEnum;
    c.hatModel = effectiveString(object, classLevel, "HatModel");
    c.animationClass = effectiveString(object, classLevel, "AnimationClass");
    // The default goes in before the lowering, so a given and a defaulted class end in the same
    // case.
    if (c.animationClass.empty()) c.animationClass = "CLASS_Generic";
    c.animationClass = lowerAscii(c.animationClass);
    c.cutsceneCharacter = effectiveString(object, classLevel, "CSCharacter");
    return c;
}

}  // namespace

DrawableObjects drawableObjects(VaskArchive& archive, const Level& level, const ClassLookup& lookup) {
    const Names& n = names();
    DrawableObjects out;
    for (const Placement& placement : objectPlacements(level, lookup)) {
        // The lowered copy serves the "char_" tests alone; the placement keeps its own spelling
        // for model paths and output.
        const std::string mesh = lowerAscii(placement.meshName);
        // objectPlacements made this placement from this object and class, so both are there
        // for any lookup that answers the same twice; one that does not is skipped, not trusted.
        if (placement.objectIndex >= level.objects.size()) continue;
        const LevelObject& object = level.objects[placement.objectIndex];
        const Level* classLevel = lookup(placement.className);
        if (classLevel == nullptr) continue;

        if (startsWith(placement.className, "props/map_")) {
            ++out.markerObjects;
            // The count above rises either way, so markerObjects less markers.size() is the number
            // of markers without a model; those do not enter withoutModel.
            if (archive.find(meshModelPath(placement.meshName)) != nullptr) out.markers.push_back(placement);
            continue;
        }
        // Studs and figures leave the chain before the model test, so they are listed even when
        // their mesh has no file.
        if (isStudObject(object, *classLevel)) {
            out.studs.push_back(studOf(placement, object, *classLevel));
            continue;
        }
        if (mesh == "char_pelmin") {
            const std::uint32_t characterEnum = intOr0(object, *classLevel, n.characterEnum);
            // A missing or non-integer parameter reads as 0 and so falls outside this range, which
            // makes the figure a listed character.
            if (characterEnum >= 1 && characterEnum <= 8) {
                ++out.customCharacters;
            } else {
                out.characters.push_back(characterOf(placement, object, *classLevel, characterEnum));
            }
            continue;
        }
        if (startsWith(mesh, "char_")) {
            // Only the low eight bits count: a kind of 257 is tested as 1, and -1 as 255.
            const auto kind = static_cast<std::uint8_t>(static_cast<std::uint32_t>(objectKind(object, *classLevel)));
            // A mesh that passes goes on to the model test below and can still become a prop.
            if (!createsModelAsProp(kind)) {
                ++out.otherSkeletal;
                continue;
            }
        }
        if (archive.find(meshModelPath(placement.meshName)) == nullptr) {
            ++out.withoutModel;
            out.withoutModelPlacements.push_back(placement);
            continue;
        }
        if (isSuperBuildBrickObject(object, *classLevel)) {
            SuperBrickObject brick;
            brick.position = placement.position;
            brick.value = static_cast<std::uint16_t>(floatLowBits(object, *classLevel, n.superBuildValue, 16));
            // The size before the push_back below is the slot this placement is about to take:
            // with three props stored, the brick gets index 3. Nothing may leave the loop or add a
            // prop between the two.
            brick.propIndex = out.props.size();
            brick.name = placement.name;
            brick.roomName = placement.roomName;
            out.superBricks.push_back(std::move(brick));
        }
        out.props.push_back(placement);
    }
    return out;
}

DrawableObjects drawableObjects(VaskArchive& archive, const Level& level) {
    return drawableObjects(archive, level, archiveClassLookup(archive));
}

}  // namespace vorel::assets
