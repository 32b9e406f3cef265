#pragma once

// The state of the object natives: per lower-cased object name, the kind byte of its class,
// the switches scripts set (usable, targetable, shadow, switch state, ...), the placements a
// reset restores, the objects destroyed by script and the class messages queued for the
// level session. Objects inside class levels are named by their dotted path (bank.door).

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

// What scripts set on one object; a `...Set` byte is 1 once a script wrote the value beside
// it, and a value whose byte is 0 is no override at all.
struct ObjectNativeFlags {
    bool usable = false;
    bool usableSet = false;
    bool targetable = false;
    bool targetableSet = false;
    bool indestructible = false;
    bool indestructibleSet = false;
    bool activeDuringDcam = false;
    bool activeDuringDcamSet = false;
    bool unshovable = false;
    bool unshovableSet = false;
    bool shadow = false;
    bool shadowSet = false;
    std::uint8_t switchState = 0;
    std::uint8_t switchStateExtra = 0;  // written together with the state
    bool switchStateSet = false;
    std::uint8_t switchSetExtra = 0;    // written together with the set byte
    bool updateSkipped = false;
    bool updateSkippedSet = false;
};

// Where a reset puts an object back.
struct PlacementReset {
    std::array<float, 3> position{};
    std::array<float, 3> orientation{};
    bool hasPosition = false;
    bool hasOrientation = false;
};

// A message for the scripts of an object's class: 1 destroyed by script, 8 reset, 54 skip to
// the final state.
struct ObjectClassMessage {
    std::string object;
    std::uint8_t kind = 0;
};

// How the placed-object state takes a destroyed object.
struct ObjectDestroyResult {
    std::int32_t reaction = 0;  // 1: hidden as well as disabled
    std::string enableTarget;   // the object its destruction enables, or empty
};

// Kind lists of the object natives.
bool objectKindRegistersUseZone(std::uint8_t kind);
bool objectKindAnswersFadeMessage(std::uint8_t kind);

class ObjectNativeState {
public:
    using DestroyHook = std::function<void(const std::string&, std::uint8_t)>;

    // Loads kinds, use groups, destroy targets and initial placements from the level and,
    // recursively, its class levels; flags, destroyed objects and messages stay. Throws
    // std::runtime_error when class levels nest too deeply or register too many objects.
    void loadKinds(const assets::Level& level, const assets::ClassLookup& classLookup);

    std::optional<std::uint8_t> kindOf(const std::string& name) const;
    // The flags scripts wrote for an object, null when none did.
    const ObjectNativeFlags* flags(const std::string& name) const;
    // Whether a script switched the object's update off (doors ask before they update).
    bool entityUpdateSkipped(const std::string& name) const;
    // Whether "enableobjectfade" acts as "enableobject" on it: unknown or non-fade kinds.
    bool enableObjectFadeFallsBack(const std::string& name) const;
    std::optional<PlacementReset> restoredPlacement(const std::string& name) const;
    // Stores usable, except for an object of a known kind that registers no use zone.
    void setUsable(const std::string& name, bool usable);
    // Natives 0 to 7, 12 and 13; any other kind does nothing.
    void apply(ObjectNativeKind kind, const std::string& name, float value);
    // 0 nothing to reset, 1 shown again, 2 shown and enabled again (its placement restored).
    int resetMessage(const std::string& name);
    // Nothing when the object is already gone or destroyed; otherwise queues message 1, calls
    // the hook with (name, 1) and answers how the placed-object state takes it.
    std::optional<ObjectDestroyResult> destroy(const std::string& name, bool alreadyGone, const DestroyHook& hook);
    std::vector<ObjectClassMessage> takeMessages();
    // The accepted messages in queue order; the others stay queued in theirs.
    std::vector<ObjectClassMessage> takeMessagesIf(const std::function<bool(const ObjectClassMessage&)>& accept);

    std::map<std::string, ObjectNativeFlags> objectFlags;
    std::map<std::string, std::uint8_t> kinds;
    std::map<std::string, std::vector<std::string>> useGroups;  // kind-71 object -> its kind-72 members
    std::vector<ObjectClassMessage> messages;
    std::set<std::string> destroyed;
    std::map<std::string, PlacementReset> initialPlacements;   // kind-132 objects
    std::map<std::string, PlacementReset> restoredPlacements;  // objects reset since
    std::map<std::string, std::string> destroyTargets;

private:
    ObjectNativeFlags& flagsFor(const std::string& name) { return objectFlags[name]; }
    std::vector<std::string> registerNested(const std::string& prefix, const assets::Level& level,
                                            const assets::ClassLookup& classLookup, int depth,
                                            std::uint32_t& registered);
};

}  // namespace vorel::runtime
