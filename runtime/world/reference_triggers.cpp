/*
 * Tracks which owners are switched on and works out what follows when one changes.
 * registerLevelReferences fills the entries from a level; activate and deactivate then move them
 * between states 0, 1 and 2 and return the consequences as a list, touching nothing outside the
 * entries. applyReferenceActivation must be given that list for the script runner to act on it.
 * Owners that share a reference are linked only by equal reference strings, which is why names are
 * lower-cased at registration.
 */
#include "runtime/world/reference_triggers.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/world/effective_param.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <unordered_map>

namespace vorel::runtime {

namespace {

// Byte 10 goes to the reference whenever an owner naming it is newly switched on; 255 and 254 go
// to the owners and the reference when it is triggered and untriggered.
constexpr std::uint8_t kPartlySwitched = 10;
constexpr std::uint8_t kOwnerOn = 255;
constexpr std::uint8_t kOwnerOff = 254;

// The returned reference stays usable only while the vector does not grow, so nothing may be added
// while it is held.
ReferenceTriggers::Entry& entryAt(std::vector<ReferenceTriggers::Entry>& entries, std::uint64_t index) {
    if (index >= entries.size()) {
        throw std::runtime_error("reference trigger index out of range: " + std::to_string(index));
    }
    return entries[static_cast<std::size_t>(index)];
}

}  // namespace

// The new entry starts in state 0, so it holds back its reference until it is switched on too.
std::uint64_t ReferenceTriggers::add(const std::string& owner, const std::string& reference, std::uint8_t navNode) {
    entries.push_back({owner, reference, navNode, 0});
    return entries.size() - 1;
}

std::optional<std::uint64_t> ReferenceTriggers::findOwner(const std::string& name) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].owner == name) return i;
    }
    return std::nullopt;
}

// Counts each entry in state 0, the caller's own included, so activate must set its entry to 1
// before asking.
bool ReferenceTriggers::otherIdleReference(const std::string& reference) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& e) { return e.reference == reference && e.state == 0; });
}

ReferenceActivation ReferenceTriggers::activate(std::uint64_t index) {
    Entry& entry = entryAt(entries, index);
    ReferenceActivation a;
    // Only state 1 stops here: an entry in state 2 runs through the switching again and repeats
    // its effects.
    if (entry.state == 1) return a;
    a.changed = true;
    entry.state = 1;
    a.reference = entry.reference;
    const std::string owner = entry.owner;
    a.effects.push_back(event(ReferenceEvent::ObjectSwitched, owner, owner));
    if (!entry.reference.empty()) {
        // With owners A and B naming one door, activating A ends here in state 1 with waiting set.
        // Its navigation node is not switched, because the return comes before that step.
        if (otherIdleReference(entry.reference)) {
            a.waiting = true;
            a.effects.push_back(message(entry.reference, kPartlySwitched, owner));
            return a;
        }
        a.effects.push_back(message(entry.reference, kPartlySwitched, owner));
        // The last owner has been switched on, so all entries with this reference move to state 2
        // together, this one included. In the example, activating B tells A and B, then enables
        // and triggers the door.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].reference != entry.reference) continue;
            entries[i].state = 2;
            a.completedEntries.push_back(i);
            a.effects.push_back(message(entries[i].owner, kOwnerOn, entries[i].owner));
        }
        ReferenceEffect enable;
        enable.kind = 2;
        enable.object = entry.reference;
        a.effects.push_back(enable);
        a.effects.push_back(message(entry.reference, kOwnerOn, owner));
        a.effects.push_back(event(ReferenceEvent::ObjectTriggered, entry.reference, owner));
        a.completed = true;
    }
    // Reached by an owner without a reference or by the one that completed it; the nodes of the
    // other owners are not switched here.
    if (entry.navNode != 255) a.effects.push_back(navNodeEffect(entry.navNode, true));
    return a;
}

ReferenceActivation ReferenceTriggers::deactivate(std::uint64_t index) {
    Entry& entry = entryAt(entries, index);
    ReferenceActivation a;
    if (entry.state == 0) return a;
    a.changed = true;
    a.reference = entry.reference;
    const std::string owner = entry.owner;
    // State 1 skips this block, since the reference was not triggered and there is nothing to take
    // back.
    if (entry.state == 2 && !entry.reference.empty()) {
        for (Entry& other : entries) {
            if (other.reference != entry.reference) continue;
            // The other owners stay on in state 1, so switching this one on again is enough to
            // trigger the reference once more.
            other.state = 1;
            a.effects.push_back(message(other.owner, kOwnerOff, other.owner));
        }
        a.effects.push_back(message(entry.reference, kOwnerOff, owner));
        a.effects.push_back(event(ReferenceEvent::ObjectUntriggered, entry.reference, owner));
    }
    if (entry.navNode != 255) a.effects.push_back(navNodeEffect(entry.navNode, false));
    a.effects.push_back(event(ReferenceEvent::ObjectUnswitched, owner, owner));
    // Must follow the loop above, which sets this entry to 1 along with the others.
    entry.state = 0;
    return a;
}

ReferenceActivation ReferenceTriggers::activateOwner(const std::string& name) {
    // If several entries have the same owner name, only the first is switched.
    const auto index = findOwner(name);
    return index ? activate(*index) : ReferenceActivation{};
}

ReferenceActivation ReferenceTriggers::deactivateOwner(const std::string& name) {
    const auto index = findOwner(name);
    return index ? deactivate(*index) : ReferenceActivation{};
}

// Fields that do not belong to the kind keep their defaults; applyReferenceActivation picks what
// it reads by kind.
ReferenceEffect ReferenceTriggers::event(ReferenceEvent kind, const std::string& object, const std::string& other) {
    ReferenceEffect e;
    e.kind = 0;
    e.event = kind;
    e.object = object;
    e.other = other;
    return e;
}

ReferenceEffect ReferenceTriggers::message(const std::string& object, std::uint8_t byte, const std::string& other) {
    ReferenceEffect e;
    e.kind = 1;
    e.object = object;
    e.other = other;
    e.message = byte;
    return e;
}

ReferenceEffect ReferenceTriggers::navNodeEffect(std::uint8_t node, bool on) {
    ReferenceEffect e;
    e.kind = 3;
    e.navNode = node;
    e.navOn = on;
    return e;
}

std::string referenceEventName(ReferenceEvent event) {
    switch (event) {
    case ReferenceEvent::ObjectTriggered: return "objecttriggered";
    case ReferenceEvent::ObjectUntriggered: return "objectuntriggered";
    case ReferenceEvent::ObjectSwitched: return "objectswitched";
    case ReferenceEvent::ObjectUnswitched: return "objectunswitched";
    }
    return "";
}

bool kindRegistersReference(std::int32_t kind) {
    return std::find(referenceLoaderKinds.begin(), referenceLoaderKinds.end(), kind) != referenceLoaderKinds.end();
}

void registerLevelReferences(ReferenceTriggers& triggers, const assets::Level& level,
                             const assets::ClassLookup& lookup) {
    // Indexes kept from an earlier level no longer mean the same entries after this.
    triggers.entries.clear();
    std::unordered_map<std::uint32_t, std::string> nameByKey;
    // All names are gathered before any entry is made, because an object may refer to one that
    // comes later in the level. Where two names share a hash, the later object wins.
    for (const assets::LevelObject& object : level.objects) nameByKey[assets::nameHash(object.name)] = assets::lowerAscii(object.name);

    const std::uint32_t triggerKey = assets::nameHash("TriggerObject");
    const std::uint32_t navKey = assets::nameHash("NavNode");
    for (const assets::LevelObject& object : level.objects) {
        // An object with flag bit 0 set gets no entry, but its name can still be found as a
        // reference.
        if (object.flags & 1) continue;
        const assets::Level* classLevel = lookup(object.className);
        if (!classLevel || !kindRegistersReference(assets::objectKind(object, *classLevel))) continue;

        std::string reference;
        if (const assets::LevelParam* p = effectiveParam(object, *classLevel, triggerKey)) {
            // A hash that matches no object leaves the reference empty, and the owner then acts as
            // one without a reference.
            if (const auto it = nameByKey.find(assets::objectReferenceHash(*p)); it != nameByKey.end()) {
                reference = it->second;
            }
        }
        std::uint8_t navNode = 255;
        if (const assets::LevelParam* p = effectiveParam(object, *classLevel, navKey)) {
            if (p->type == 5 || p->type == 7) {
                // Only the low byte is kept, so 0x105 gives node 5 and a low byte of 255 means no
                // node.
                navNode = static_cast<std::uint8_t>(p->value & 0xFF);
            } else if (p->type == assets::kParamFloat) {
                // The value holds the bits of a float and must be read as one: 3.0 is stored as
                // 0x40400000, whose low byte would give 0.
                navNode = static_cast<std::uint8_t>(assets::truncatedLowBits(std::bit_cast<float>(p->value), 8));
            }
        }
        triggers.add(assets::lowerAscii(object.name), reference, navNode);
    }
}

std::vector<std::pair<std::uint8_t, bool>> applyReferenceActivation(const ReferenceActivation& activation,
                                                                    ScriptRunner& runner) {
    std::vector<std::pair<std::uint8_t, bool>> navigation;
    // Effects run strictly in list order; navigation switches are set aside and reach the caller
    // after the runner calls are done.
    for (const ReferenceEffect& effect : activation.effects) {
        switch (effect.kind) {
        case 0: runner.fireObjectEvent(referenceEventName(effect.event), effect.object); break;
        case 1: runner.sendObjectMessage(effect.object, effect.message); break;
        case 2: runner.enableObject(effect.object); break;
        case 3: navigation.emplace_back(effect.navNode, effect.navOn); break;
        default: break;
        }
    }
    return navigation;
}

}  // namespace vorel::runtime
