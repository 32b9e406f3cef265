/*
 * Classifies placed objects and level classes by their class names and integer parameters, and
 * supplies the cached lookup that loads class levels from the archive. `objectBehaviours` combines
 * the single tests into one bit mask, which `behaviourNames` can turn into text. The class level
 * passed in with an object should be the one for its class name, as the parameter tests consult
 * both.
 */
#include "assets/object_classes.hpp"

#include "assets/path_name_hash.hpp"

#include <map>
#include <memory>

namespace vorel::assets {

namespace {

// A text shorter than the prefix compares as unequal, so no length check is needed.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The effective integer parameter of that name, or nothing when it is absent or not of type 7.
const LevelParam* intParam(const LevelObject& object, const Level& classLevel, const char* name) {
    const LevelParam* p = effectiveParam(object, classLevel, nameHash(name));
    return p && p->type == 7 ? p : nullptr;
}

bool isStudClass(const LevelObject& object, const Level& classLevel) {
    const LevelParam* kind = intParam(object, classLevel, "ObjectType");
    if (!kind || kind->value != 61) return false;
    const LevelParam* pickup = intParam(object, classLevel, "pickuptype");
    // A missing pickup type counts as a stud here, whereas the super-brick test below demands one.
    return !pickup || pickup->value <= 3;
}

bool isSuperBuildBrickClass(const LevelObject& object, const Level& classLevel) {
    const LevelParam* kind = intParam(object, classLevel, "ObjectType");
    if (!kind || kind->value != 132) return false;
    const LevelParam* pickup = intParam(object, classLevel, "pickuptype");
    return pickup && pickup->value == 103;
}

}  // namespace

ClassLookup archiveClassLookup(VaskArchive& archive) {
    // std::map never moves its entries, so the pointers handed out stay valid while any copy
    // of the lookup keeps the cache alive.
    auto cache = std::make_shared<std::map<std::string, Level>>();
    // The lambda captures a pointer, so copying the lookup does not copy the archive.
    VaskArchive* source = &archive;
    return [cache, source](const std::string& className) -> const Level* {
        if (const auto found = cache->find(className); found != cache->end()) return &found->second;
        // Stays default-constructed when the archive has no such entry, and is cached like any
        // other, so a missing class is searched for once.
        Level level;
        if (const VaskEntry* entry = source->find("levels/" + className + ".blvl")) {
            level = source->parse(*entry, parseLevel);
        }
        // Runs after parsing has succeeded, so an exception leaves no entry behind and the next
        // call tries again.
        return &cache->emplace(className, std::move(level)).first->second;
    };
}

bool isStudObject(const LevelObject& object, const Level& classLevel) { return isStudClass(object, classLevel); }

bool isSuperBuildBrickObject(const LevelObject& object, const Level& classLevel) {
    return isSuperBuildBrickClass(object, classLevel);
}

bool createsModelAsProp(std::uint8_t kind) { return kind == 0 || kind == 64 || kind == 67; }

bool isVehicleClassFile(const Level& level) {
    const std::uint32_t hash = nameHash("ObjectType");
    for (const auto* list : {&level.params, &level.extraParams}) {
        for (const LevelParam& p : *list) {
            // The first integer declaration decides, even when its value is not 183; one of
            // another type is skipped. No placed object is involved, so its own parameters cannot
            // change the answer.
            if (p.nameHash == hash && p.type == 7) return p.value == 183;
        }
    }
    return false;
}

std::string behaviourNames(std::uint32_t bits) {
    // Each index is the bit position of the matching `kBehaviour` constant, so a new bit needs a
    // name here and a higher loop limit. A mask of 9 gives "collision,vehicle".
    static constexpr const char* kNames[] = {"collision", "door", "stud", "vehicle", "super-brick"};
    std::string out;
    for (unsigned bit = 0; bit < 5; ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        if (!out.empty()) out += ',';
        out += kNames[bit];
    }
    return out;
}

bool isPropClass(const std::string& className) {
    const std::string name = lowerAscii(className);
    return startsWith(name, "props/") || startsWith(name, "koprops/");
}

bool isDoorClass(const std::string& className) {
    const std::string name = lowerAscii(className);
    return name == "props/prop_door" || name == "koprops/koprop_door";
}

bool isPropFamilyClass(const std::string& className) {
    const std::string name = lowerAscii(className);
    // The prefix test already covers "koprops/koprop_door", so the door test adds just
    // "props/prop_door". It lowers the name again, which changes nothing.
    return startsWith(name, "koprops/koprop_") || name == "props/prop_respawnabledestructible" || isDoorClass(name);
}

bool isDummyCollisionClass(const std::string& className) { return lowerAscii(className) == "dummy/dummycollision"; }

std::uint32_t objectBehaviours(const LevelObject& object, const Level& classLevel) {
    const std::string& c = object.className;
    const bool vehicle = isVehicleClassFile(classLevel);
    const std::int32_t kind = objectKind(object, classLevel);
    std::uint32_t bits = 0;
    // These cases collide without any look at the class's bounds, and they take precedence over
    // the prop rule. A vehicle gets 1 + 8 = 9.
    if (isDummyCollisionClass(c) || vehicle || kind == 67 || kind == 98) {
        bits = vehicle ? kBehaviourCollision | kBehaviourVehicle : kBehaviourCollision;
    } else if (isPropClass(c)) {
        // A prop of the family collides by name alone; any other prop needs a bound named
        // "collisionbound", in any letter case.
        bool collides = isPropFamilyClass(c);
        for (const LevelBound& bound : classLevel.bounds) {
            if (collides) break;
            collides = lowerAscii(bound.name) == "collisionbound";
        }
        if (collides) bits = kBehaviourCollision;
    }
    // The remaining bits are added on top of the collision result. A plain "props/prop_door" is in
    // the prop family, so it ends with 1 + 2 = 3.
    if (isDoorClass(c)) bits |= kBehaviourDoor;
    if (isStudObject(object, classLevel)) bits |= kBehaviourStud;
    if (isSuperBuildBrickObject(object, classLevel)) bits |= kBehaviourSuperBrick;
    return bits;
}

}  // namespace vorel::assets
