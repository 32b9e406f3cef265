#pragma once

// Reference triggers: objects the player works (switches, levers, build-its and the like) name
// a reference object they operate and perhaps a navigation node. The reference is triggered
// only when every owner naming it is switched on; each switch turns into an ordered list of
// effects (object events, object messages, an object to enable, navigation node switches).

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

enum class ReferenceEvent : std::uint8_t {
    ObjectTriggered = 0,
    ObjectUntriggered = 1,
    ObjectSwitched = 2,
    ObjectUnswitched = 3,
};

struct ReferenceEffect {
    std::uint8_t kind = 0;  // 0 event, 1 message, 2 enable, 3 navigation node
    ReferenceEvent event = ReferenceEvent::ObjectTriggered;
    std::string object;     // the object the effect is for
    std::string other;      // the object it came from; empty for kinds 2 and 3
    std::uint8_t message = 0;
    std::uint8_t navNode = 255;
    bool navOn = false;
};

struct ReferenceActivation {
    bool changed = false;
    bool completed = false;  // the reference was triggered by this activation
    bool waiting = false;    // other owners of the reference are still off
    std::string reference;
    std::vector<std::uint64_t> completedEntries;
    std::vector<ReferenceEffect> effects;  // in the order they are to be applied
};

class ReferenceTriggers {
public:
    struct Entry {
        std::string owner;      // lower-cased
        std::string reference;  // lower-cased; empty when there is none
        std::uint8_t navNode = 255;  // 255: none
        std::uint8_t state = 0;      // 0 off, 1 on, 2 on with the reference triggered
    };

    std::vector<Entry> entries;  // in registration order; an index stays valid until the next registration

    std::uint64_t add(const std::string& owner, const std::string& reference, std::uint8_t navNode);
    // The first entry whose owner is exactly the name (the caller lower-cases).
    std::optional<std::uint64_t> findOwner(const std::string& name) const;
    bool otherIdleReference(const std::string& reference) const;
    // An index beyond the list is an error.
    ReferenceActivation activate(std::uint64_t index);
    ReferenceActivation deactivate(std::uint64_t index);
    // Nothing changes for an owner that is not registered.
    ReferenceActivation activateOwner(const std::string& name);
    ReferenceActivation deactivateOwner(const std::string& name);

    static ReferenceEffect event(ReferenceEvent event, const std::string& object, const std::string& other);
    static ReferenceEffect message(const std::string& object, std::uint8_t message, const std::string& other);
    static ReferenceEffect navNodeEffect(std::uint8_t node, bool on);
};

// "objecttriggered", "objectuntriggered", "objectswitched", "objectunswitched"; "" otherwise.
std::string referenceEventName(ReferenceEvent event);

// The object kinds whose objects register entries.
inline constexpr std::array<std::int32_t, 18> referenceLoaderKinds = {14, 21, 42, 64, 67, 98, 102, 38, 58,
                                                                     100, 138, 139, 185, 186, 201, 222, 227, 232};
bool kindRegistersReference(std::int32_t kind);

// Replaces the entries by those of the level's objects.
void registerLevelReferences(ReferenceTriggers& triggers, const assets::Level& level,
                             const assets::ClassLookup& lookup);

// Fires the events, queues the messages and enables the objects on the runner; gives the
// navigation node switches (node, on) for the caller's navigation data.
std::vector<std::pair<std::uint8_t, bool>> applyReferenceActivation(const ReferenceActivation& activation,
                                                                    ScriptRunner& runner);

}  // namespace vorel::runtime
