/*
 * Builds the list of super build-its for a level and answers lookups by name and by position. load
 * walks the level objects in order and makes a record for a super build-it placed directly, or for
 * each one found inside another object's class. Either way the parameters come first, then mesh
 * name and matrix, and setZone last because it reads the type and the mesh name. inZone later
 * relies on that matrix and zone.
 */
#include "runtime/interactions/super_buildits.hpp"

#include "assets/anim.hpp"
#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/object_references.hpp"
#include "runtime/interactions/switches.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vorel::runtime {
namespace {

using NameMap = LevelObjectNames;

const assets::LevelParam* param(const assets::LevelObject& object, const assets::Level& level, const char* name) {
    return assets::effectiveParam(object, level, assets::nameHash(name));
}

std::string lower(std::string text) { return assets::lowerAscii(std::move(text)); }

// The parameter holds a name hash, looked up in first and then in second, so an object inside the
// instance wins over a level object with the same hash. A missing parameter, a zero key or an
// unknown key gives an empty string.
std::string referenceName(const assets::LevelObject& object, const assets::Level& level, const char* name,
                          const NameMap& first, const NameMap& second) {
    const assets::LevelParam* p = param(object, level, name);
    if (p == nullptr) return {};
    const std::uint32_t key = assets::objectReferenceHash(*p);
    if (key == 0) return {};
    if (const auto hit = first.find(key); hit != first.end()) return hit->second;
    if (const auto hit = second.find(key); hit != second.end()) return hit->second;
    return {};
}

// Takes the first block up to its zero byte, or the whole block when it has none.
std::string textParam(const assets::LevelParam* p) {
    if (p == nullptr || p->type != assets::kParamText || p->blocks.empty()) return {};
    const std::vector<std::uint8_t>& block = p->blocks.front();
    std::string text;
    for (const std::uint8_t byte : block) {
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

// Leaves hasZone false when there is no mesh or its bounds can't be read, and inZone then rejects
// every point. With type 12 a half width of 2.0 becomes 0.5, while 1.5 or less leaves an extent
// that no point can be inside.
void setZone(assets::VaskArchive& archive, SuperBuilditObject& object) {
    if (object.meshName.empty()) return;
    std::array<float, 3> centre{};
    std::array<float, 3> half{};
    if (!assets::modelBounds(archive, assets::meshModelPath(object.meshName), centre.data(), half.data())) return;
    const std::array<float, 3>& margin =
        object.type == 12 ? kSuperBuilditZoneMarginType12 : kSuperBuilditZoneMargin;
    object.zoneCentre = centre;
    for (int i = 0; i < 3; ++i) object.zoneHalfExtents[i] = half[i] + margin[i];
    object.hasZone = true;
}

// The parameters every super build-it reads from itself over the super build-it class.
void readParameters(SuperBuilditObject& record, const assets::LevelObject& object, const assets::Level& superClass,
                    const NameMap& first, const NameMap& levelNames) {
    record.type = switchIntParam(object, superClass, "SuperBuildType", 0);
    // A negative value is raised to 0 before the unsigned cast; otherwise -1 would become
    // 4294967295.
    record.value = static_cast<std::uint32_t>(std::max(0, switchIntParam(object, superClass, "SuperBuildValue", 0)));
    record.textKey = switchIntParam(object, superClass, "TextPopup", -1);
    record.movie = textParam(param(object, superClass, "FMVToPlay"));
    record.builtSound = static_cast<std::uint16_t>(switchIntParam(object, superClass, "ATTR_SFXBuilt", 0));
    // Only bit 0 counts, so 2 means not saved and 3 means saved.
    record.saved = (switchIntParam(object, superClass, "SaveState", 1) & 1) != 0;
    record.revealProp = referenceName(object, superClass, "PropToReveal", first, levelNames);
    record.useObject = referenceName(object, superClass, "UseObject", first, levelNames);
    record.hideObject = referenceName(object, superClass, "HideObject", first, levelNames);
    record.completeTrigger = referenceName(object, superClass, "BuildCompleteTriggerObject", first, levelNames);
}

// The map points into the given vector, so the vector must outlive it unchanged. If an object has
// more than one placement, emplace keeps the first.
std::map<std::uint64_t, const assets::Placement*> byObject(const std::vector<assets::Placement>& placements) {
    std::map<std::uint64_t, const assets::Placement*> out;
    for (const assets::Placement& p : placements) out.emplace(p.objectIndex, &p);
    return out;
}

}  // namespace

void SuperBuilditSet::load(assets::VaskArchive& archive, const assets::Level& level,
                           const std::function<const assets::Level*(const std::string&)>& classLookup) {
    // Cleared before the class lookup, so a failed lookup leaves an empty set and not the last
    // level's records.
    objects.clear();
    prompt.reset();
    shownPrompt.reset();
    questionPending = false;
    givenAnswer = 0;
    const assets::Level* superClass = classLookup(kSuperBuilditClass);
    if (superClass == nullptr) return;

    const NameMap levelNames = levelObjectNames(level);
    const NameMap none;
    const std::vector<assets::Placement> placements = assets::objectPlacements(level, classLookup);
    const auto placed = byObject(placements);

    for (std::size_t i = 0; i < level.objects.size(); ++i) {
        const assets::LevelObject& object = level.objects[i];
        const assets::Level* classLevel = classLookup(object.className);
        if (classLevel == nullptr) continue;
        assets::Placement placement;
        if (const auto hit = placed.find(i); hit != placed.end()) {
            placement = *hit->second;
        } else if (std::optional<assets::Placement> start = assets::objectStart(level, object.name)) {
            placement = *start;
        }
        const std::array<float, 16> m = assets::placementMatrix(placement);

        if (object.className == kSuperBuilditClass) {
            SuperBuilditObject record;
            record.name = lower(object.name);
            readParameters(record, object, *superClass, none, levelNames);
            record.meshName = placement.meshName;
            record.matrix = m;
            setZone(archive, record);
            objects.push_back(std::move(record));
            continue;
        }

        const std::string instance = lower(object.name);
        // Keys are hashes of the bare inner names but the values carry the instance prefix: in an
        // instance Shop, a reference to Door resolves to shop.door.
        NameMap instanceNames;
        for (const assets::LevelObject& inner : classLevel->objects) {
            instanceNames[assets::nameHash(inner.name)] = instance + "." + lower(inner.name);
        }
        const std::vector<assets::Placement> innerPlacements = assets::objectPlacements(*classLevel, classLookup);
        const auto innerPlaced = byObject(innerPlacements);
        const std::uint8_t kind = static_cast<std::uint8_t>(assets::objectKind(object, *classLevel));
        for (std::size_t j = 0; j < classLevel->objects.size(); ++j) {
            const assets::LevelObject& inner = classLevel->objects[j];
            if (inner.className != kSuperBuilditClass) continue;
            SuperBuilditObject record;
            record.name = instance + "." + lower(inner.name);
            record.instanceName = instance;
            readParameters(record, inner, *superClass, instanceNames, levelNames);
            // For this kind the instance can override the inner object's value: 300 replaces it,
            // -1 makes it 0, and 0 or no parameter keeps it.
            if (kind == 253) {
                const int value = switchIntParam(object, *classLevel, "SuperBuildValue", 0);
                if (value > 0) record.value = static_cast<std::uint32_t>(value);
                if (value < 0) record.value = 0;
            }
            record.instanceTrigger = referenceName(object, *classLevel, "TriggerObject", none, levelNames);
            if (switchIntParam(object, *classLevel, "StartBuilt", 0) != 0) record.state = 3;
            if (const auto hit = innerPlaced.find(j); hit != innerPlaced.end()) {
                record.meshName = hit->second->meshName;
                record.matrix = assets::multiply(assets::placementMatrix(*hit->second), m);
            } else {
                // An inner object without a placement takes the instance's matrix; its mesh name
                // stays empty, so it gets no zone.
                record.matrix = m;
            }
            setZone(archive, record);
            objects.push_back(std::move(record));
        }
    }
}

// Compares exactly, so the caller must pass a lower-cased name. The pointer goes into objects and
// must not be kept across a load.
const SuperBuilditObject* SuperBuilditSet::find(const std::string& name) const {
    for (const SuperBuilditObject& object : objects) {
        if (object.name == name) return &object;
    }
    return nullptr;
}

SuperBuilditObject* SuperBuilditSet::findMutable(const std::string& name) {
    return const_cast<SuperBuilditObject*>(std::as_const(*this).find(name));
}

// Dots the offset from the matrix translation with the first three matrix rows to get the point in
// the object's own axes. The test is strict: with centre 0 and half extent 1.5, 1.4 is inside and
// 1.5 is not.
bool SuperBuilditSet::inZone(const SuperBuilditObject& object, const float* point) {
    if (!object.hasZone) return false;
    const std::array<float, 16>& m = object.matrix;
    const float d[3] = {point[0] - m[12], point[1] - m[13], point[2] - m[14]};
    for (int i = 0; i < 3; ++i) {
        const float local = m[4 * i] * d[0] + m[4 * i + 1] * d[1] + m[4 * i + 2] * d[2];
        if (!(object.zoneHalfExtents[i] > std::fabs(local - object.zoneCentre[i]))) return false;
    }
    return true;
}

}  // namespace vorel::runtime
