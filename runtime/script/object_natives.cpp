/*
 * Applies the script natives that act on one named object, and answers what they have left behind
 * for it. loadKinds first walks the level and records kinds under lower-cased names, with nested
 * objects under dotted names; the later calls look names up in those tables. A script call enters
 * at objectNative, which either destroys, shows or hides the object or passes the call to apply,
 * where flags are written and numbered messages queued. Destroying and resetting also change the
 * runner's hidden and disabled sets, so that bookkeeping is split between the state and the
 * runner. Queued messages wait until takeMessages or takeMessagesIf removes them.
 */
#include "runtime/script/object_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/props/destroy_reaction.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/script/script_thread_log.hpp"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace vorel::runtime {

namespace {

constexpr std::uint8_t kUseGroupKind = 71;
constexpr std::uint8_t kUseGroupMemberKind = 72;
constexpr std::uint8_t kResetMessageOnlyKind = 64;
constexpr std::uint8_t kPlacementResetKind = 132;

// Message numbers put in the queue beside the object name; destroy also hands the first one to its
// hook.
constexpr std::uint8_t kMessageDestroyed = 1;
constexpr std::uint8_t kMessageReset = 8;
constexpr std::uint8_t kMessageFinalState = 54;

// The order carries no meaning, since the lookup is a linear search. 72 is listed and 71 is not,
// so a use group can only be switched through its members.
constexpr std::uint8_t kUseZoneKinds[] = {
    15,  17,  20,  21,  30,  56,  58,  72,  91,  94,  96,  98,  101, 114, 122, 123, 124, 126,
    127, 130, 131, 133, 144, 145, 146, 149, 150, 156, 159, 165, 173, 182, 185, 186, 187, 190,
    191, 195, 199, 200, 201, 206, 209, 210, 215, 225, 227, 231, 232, 233, 238, 242,
};

bool among(std::uint8_t kind, std::initializer_list<std::uint8_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool shadowKind(std::uint8_t kind) { return among(kind, {121, 159, 242, 27, 149}); }
bool switchKind(std::uint8_t kind) { return among(kind, {94, 139, 100, 58}); }

// Keeps the low byte of the kind, which is the width the tables above compare.
std::uint8_t kindByte(const assets::LevelObject& object, const assets::Level& classLevel) {
    return static_cast<std::uint8_t>(assets::objectKind(object, classLevel));
}

}  // namespace

bool objectKindRegistersUseZone(std::uint8_t kind) {
    return std::find(std::begin(kUseZoneKinds), std::end(kUseZoneKinds), kind) != std::end(kUseZoneKinds);
}

bool objectKindAnswersFadeMessage(std::uint8_t kind) { return kind == 27 || kind == 102; }

// Rebuilds the tables derived from the level. Flags, queued messages and the destroyed set are not
// touched here. An object whose class cannot be looked up gets no kind, which later calls treat as
// unknown rather than as kind 0.
void ObjectNativeState::loadKinds(const assets::Level& level, const assets::ClassLookup& classLookup) {
    kinds.clear();
    useGroups.clear();
    destroyTargets.clear();
    initialPlacements.clear();
    restoredPlacements.clear();

    // Filled before the main loop because a TriggerObject parameter may refer to an object that
    // comes later in the level. Objects without a known class are included, so they can be targets
    // too; when two names share a hash, the later one wins.
    std::unordered_map<std::uint32_t, std::string> byHash;
    for (const assets::LevelObject& object : level.objects) {
        byHash[assets::nameHash(object.name)] = assets::lowerAscii(object.name);
    }

    // One count shared by all the top-level calls below, so the entity limit holds for the nested
    // objects of the whole scene and not for one object alone.
    std::uint32_t registered = 0;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup ? classLookup(object.className) : nullptr;
        if (!classLevel) continue;
        const std::string name = assets::lowerAscii(object.name);
        const std::uint8_t kind = kindByte(object, *classLevel);
        kinds[name] = kind;
        if (destroyRunsPropHandler(kind)) {
            if (const assets::LevelParam* p = assets::effectiveParam(object, *classLevel, assets::nameHash("TriggerObject"))) {
                const auto target = byHash.find(assets::objectReferenceHash(*p));
                if (target != byHash.end()) destroyTargets[name] = target->second;
            }
        }
        // The entry is stored even when neither parameter is present; the two has flags tell a
        // reader which parts were given.
        if (kind == kPlacementResetKind) {
            PlacementReset reset;
            if (const auto p = assets::vectorValue(assets::effectiveParam(object, *classLevel, assets::nameHash("initialposition")))) {
                reset.position = *p;
                reset.hasPosition = true;
            }
            if (const auto o = assets::vectorValue(assets::effectiveParam(object, *classLevel, assets::nameHash("initialorientation")))) {
                reset.orientation = *o;
                reset.hasOrientation = true;
            }
            initialPlacements[name] = reset;
        }
        const std::vector<std::string> nested = registerNested(name, *classLevel, classLookup, 0, registered);
        if (kind == kUseGroupKind) {
            std::vector<std::string>& members = useGroups[name];
            // A repeated group name replaces the earlier member list instead of adding to it.
            members.clear();
            // The nested list covers all depths, so a member two classes down also joins the
            // group. registerNested has already set the kinds, so this lookup adds no entries.
            for (const std::string& inner : nested) {
                if (kinds[inner] == kUseGroupMemberKind) members.push_back(inner);
            }
        }
    }
}

// Registers the objects inside a class and returns their full names, a parent before its own
// contents. An object Door inside bay becomes bay.door, and a Lock inside that becomes
// bay.door.lock. Only kinds are recorded at these levels: destroy targets and initial placements
// come from top-level objects alone.
std::vector<std::string> ObjectNativeState::registerNested(const std::string& prefix, const assets::Level& level,
                                                           const assets::ClassLookup& classLookup, int depth,
                                                           std::uint32_t& registered) {
    // Also ends the recursion when a class contains itself, directly or through others.
    if (depth >= kMaxEntityNesting) throw std::runtime_error("object classes nest too deeply at " + prefix);
    std::vector<std::string> names;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup ? classLookup(object.className) : nullptr;
        if (!classLevel) continue;
        const std::string name = prefix + "." + assets::lowerAscii(object.name);
        // Classes that hold many objects of classes that hold many more multiply; a scene
        // beyond what entity ids can number is a fault of the data, not a load to wait for.
        if (++registered > kMaxSceneEntities) throw std::runtime_error("object classes hold too many objects at " + name);
        kinds[name] = kindByte(object, *classLevel);
        names.push_back(name);
        std::vector<std::string> inner = registerNested(name, *classLevel, classLookup, depth + 1, registered);
        names.insert(names.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
    }
    return names;
}

std::optional<std::uint8_t> ObjectNativeState::kindOf(const std::string& name) const {
    const auto found = kinds.find(name);
    if (found == kinds.end()) return std::nullopt;
    return found->second;
}

const ObjectNativeFlags* ObjectNativeState::flags(const std::string& name) const {
    const auto found = objectFlags.find(name);
    return found == objectFlags.end() ? nullptr : &found->second;
}

// Both fields are needed: an object no script has toggled counts as updated.
bool ObjectNativeState::entityUpdateSkipped(const std::string& name) const {
    const ObjectNativeFlags* f = flags(name);
    return f && f->updateSkippedSet && f->updateSkipped;
}

// True for an unknown kind as well, so the runner then shows or hides the object directly.
bool ObjectNativeState::enableObjectFadeFallsBack(const std::string& name) const {
    const auto kind = kindOf(name);
    return !kind || !objectKindAnswersFadeMessage(*kind);
}

std::optional<PlacementReset> ObjectNativeState::restoredPlacement(const std::string& name) const {
    const auto found = restoredPlacements.find(name);
    if (found == restoredPlacements.end()) return std::nullopt;
    return found->second;
}

// An unknown kind is accepted and gets the flag; only a known kind outside the use-zone table is
// ignored.
void ObjectNativeState::setUsable(const std::string& name, bool usable) {
    const auto kind = kindOf(name);
    if (kind && !objectKindRegistersUseZone(*kind)) return;
    ObjectNativeFlags& f = flagsFor(name);
    f.usable = usable;
    f.usableSet = true;
}

// The value tests differ by native: some take only positive numbers as on, others anything but
// zero. With -1, ToggleUseable turns off while SetIndestructible turns on.
void ObjectNativeState::apply(ObjectNativeKind kind, const std::string& name, float value) {
    switch (kind) {
    case ObjectNativeKind::ToggleUseable: {
        const auto group = useGroups.find(name);
        if (kindOf(name) == kUseGroupKind && group != useGroups.end()) {
            for (const std::string& member : group->second) setUsable(member, value > 0);
        }
        // Does nothing for a group itself, as kind 71 has no use zone; it serves the objects named
        // directly.
        setUsable(name, value > 0);
        break;
    }
    case ObjectNativeKind::EnableTargetable: {
        // Fractions below 1 count as 0; the saturated integer is cut to a byte.
        ObjectNativeFlags& f = flagsFor(name);
        // With 256 the low byte is 0 and the object is not targetable; 257 leaves 1 and -1 leaves
        // 255, which both make it targetable.
        f.targetable = (static_cast<std::uint32_t>(saturatedInt32(value)) & 0xffu) != 0;
        f.targetableSet = true;
        break;
    }
    case ObjectNativeKind::SetIndestructible: {
        ObjectNativeFlags& f = flagsFor(name);
        f.indestructible = value != 0;
        f.indestructibleSet = true;
        break;
    }
    case ObjectNativeKind::ActiveDuringDcam: {
        ObjectNativeFlags& f = flagsFor(name);
        f.activeDuringDcam = value != 0;
        f.activeDuringDcamSet = true;
        break;
    }
    case ObjectNativeKind::ObjectUnshovable: {
        ObjectNativeFlags& f = flagsFor(name);
        f.unshovable = value != 0;
        f.unshovableSet = true;
        break;
    }
    case ObjectNativeKind::ToggleUpdateFlag: {
        ObjectNativeFlags& f = flagsFor(name);
        // The sense is inverted: the script passes 0 to stop updates, and the flag stores that
        // they are skipped.
        f.updateSkipped = value == 0;
        f.updateSkippedSet = true;
        break;
    }
    case ObjectNativeKind::ResetObject: messages.push_back({name, kMessageReset}); break;
    case ObjectNativeKind::SkipToFinalState: messages.push_back({name, kMessageFinalState}); break;
    case ObjectNativeKind::EnableShadow: {
        const auto k = kindOf(name);
        if (!k || !shadowKind(*k)) break;
        ObjectNativeFlags& f = flagsFor(name);
        f.shadow = value > 0;
        f.shadowSet = true;
        break;
    }
    case ObjectNativeKind::EnableSwitch: {
        ObjectNativeFlags& f = flagsFor(name);
        // Switching on is a reset plus usable. The runner's objectNative repeats this test to run
        // resetEntity, so the two conditions must stay the same.
        if (value > 0) {
            messages.push_back({name, kMessageReset});
            setUsable(name, true);
            break;
        }
        const auto k = kindOf(name);
        // Kinds 139 and 100 take the switch state but have no use zone, so for them the setUsable
        // call below changes nothing.
        if (k && switchKind(*k)) {
            f.switchState = 3;
            f.switchStateExtra = 0;
            f.switchStateSet = true;
            f.switchSetExtra = 0;
        }
        setUsable(name, false);
        break;
    }
    // DestroyProp, KillObject and EnableObjectFade are dealt with in objectNative before it calls
    // apply; the remaining kinds change no state here.
    default: break;
    }
}

// Tells the runner how far a reset goes: 0 changes nothing, 1 only makes the object visible, 2
// also enables it again and has its initial placement recorded as restored. Erasing the name from
// destroyed lets the object be destroyed a second time. A nested object of kind 132 gives 0,
// because it has no initial placement.
int ObjectNativeState::resetMessage(const std::string& name) {
    const auto kind = kindOf(name);
    if (kind == kResetMessageOnlyKind) return 1;
    const auto initial = initialPlacements.find(name);
    // The kind is checked again because names can repeat: a later object of the same name may have
    // replaced the kind while the earlier placement stayed.
    if (initial == initialPlacements.end() || kind != kPlacementResetKind) return 0;
    restoredPlacements[name] = initial->second;
    destroyed.erase(name);
    return 2;
}

// Gives nothing when the object is already gone, so one destruction queues one message until
// resetMessage clears the name. An unknown kind leaves the reaction at its default, and an empty
// enableTarget means there is nothing to trigger.
std::optional<ObjectDestroyResult> ObjectNativeState::destroy(const std::string& name, bool alreadyGone,
                                                              const DestroyHook& hook) {
    if (alreadyGone || destroyed.count(name) != 0) return std::nullopt;
    messages.push_back({name, kMessageDestroyed});
    if (hook) hook(name, kMessageDestroyed);
    destroyed.insert(name);
    ObjectDestroyResult result;
    if (const auto kind = kindOf(name)) result.reaction = destroyReaction(*kind);
    const auto target = destroyTargets.find(name);
    if (target != destroyTargets.end()) result.enableTarget = target->second;
    return result;
}

std::vector<ObjectClassMessage> ObjectNativeState::takeMessages() { return std::exchange(messages, {}); }

// Splits the queue and keeps the order within both parts. Without a predicate nothing is taken.
// The predicate must not queue messages itself, since the loop is walking the same vector and the
// assignment afterwards replaces it.
std::vector<ObjectClassMessage> ObjectNativeState::takeMessagesIf(
    const std::function<bool(const ObjectClassMessage&)>& accept) {
    std::vector<ObjectClassMessage> taken;
    std::vector<ObjectClassMessage> kept;
    for (ObjectClassMessage& message : messages) {
        (accept && accept(message) ? taken : kept).push_back(std::move(message));
    }
    messages = std::move(kept);
    return taken;
}

}  // namespace vorel::runtime

// ---- The runner side of the object natives.

namespace vorel::runtime {

void ScriptRunner::showObject(const std::string& name, float value) {
    if (value != 0) {
        objects.hidden.erase(name);
    } else {
        objects.hidden.insert(name);
    }
}

// Calls with too few arguments are dropped before any state changes. Natives that take no value
// reach apply with 0.
void ScriptRunner::objectNative(const assets::ScriptCall& call) {
    const auto kind = objectNativeKind(assets::lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    if (!kind || a.empty()) return;
    const std::string name = assets::lowerAscii(a[0]);
    switch (*kind) {
    case ObjectNativeKind::DestroyProp:
    case ObjectNativeKind::KillObject: destroyNative(name); return;
    case ObjectNativeKind::EnableObjectFade:
        // Kinds 27 and 102 are left alone here, since they answer the fade message instead of
        // being shown or hidden.
        if (a.size() >= 2 && objectNatives.enableObjectFadeFallsBack(name)) showObject(name, read(a[1]));
        return;
    default: break;
    }
    float value = 0;
    if (objectNativeTakesValue(*kind)) {
        if (a.size() < 2) return;
        value = read(a[1]);
    }
    // The reset message is queued before resetEntity restores the placement and visibility.
    objectNatives.apply(*kind, name, value);
    if (*kind == ObjectNativeKind::ResetObject || (*kind == ObjectNativeKind::EnableSwitch && value > 0)) {
        resetEntity(name);
    }
    if (*kind == ObjectNativeKind::ResetObject) platforms_->reset(name);
}

void ScriptRunner::destroyNative(const std::string& name) { destroyEntity(name); }

// An object already hidden or disabled is skipped, so it fires no second dead event. The event
// goes out while the object is still enabled, and the target is triggered before the object is
// disabled. Only reaction 1 hides it; with any other the object stays visible but disabled.
void ScriptRunner::destroyEntity(const std::string& name) {
    if (objects.hidden.count(name) != 0 || objects.disabled.count(name) != 0) return;
    fireObjectEvent("dead", name);
    const std::optional<ObjectDestroyResult> result = objectNatives.destroy(name, false, destroyHook);
    if (!result) return;
    if (!result->enableTarget.empty()) triggerObjectEnabling(result->enableTarget);
    objects.disabled.insert(name);
    if (result->reaction == 1) objects.hidden.insert(name);
}

void ScriptRunner::resetEntity(const std::string& name) {
    const int message = objectNatives.resetMessage(name);
    if (message != 0) objects.hidden.erase(name);
    if (message == 2) objects.disabled.erase(name);
}

}  // namespace vorel::runtime
