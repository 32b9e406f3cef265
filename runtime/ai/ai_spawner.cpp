/*
 * Runs spawners that hold characters out of play and release them again under count, time and view
 * limits. Loading builds each spawner from level data, and postLink must then settle which entries
 * start in play before updates begin. Each update applies the player bound, lets the current state
 * choose a next one, and commits that change, which is where a release happens. state is the
 * wanted state and lastState the committed one; heldMask, onScreen and spawned must move together
 * with each hold and release. Outcomes are queued as events until taken.
 */
#include "runtime/ai/ai_spawner.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/props/prop_params.hpp"
#include "runtime/script/script_arguments.hpp"

namespace vorel::runtime {

namespace {

// Each entry owns one bit of the 16-bit heldMask, so this must not exceed 16.
constexpr std::size_t kMaxEntries = 10;

float floatParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    return propFloat(propParam(object, classLevel, name)).value_or(0.0f);
}

// Resolves a reference parameter from its hash to a lower-case object name; a missing parameter or
// unknown hash gives an empty string.
std::string referenceName(const assets::LevelObject& object, const assets::Level& classLevel, const std::string& name,
                          const std::map<std::uint32_t, std::string>& names) {
    const assets::LevelParam* p = propParam(object, classLevel, name);
    if (!p) return {};
    const auto found = names.find(assets::objectReferenceHash(*p));
    return found == names.end() ? std::string() : found->second;
}

// The data's respawn times were tuned with this conversion: anything outside 0..255 frames,
// negative times included, waits the longest.
std::uint8_t respawnFrames(float seconds) {
    // 2 s gives 60 frames; 10 s would be 300 and so becomes 255.
    const std::int32_t t = saturatedInt32(seconds * 30.0f);
    return t >= 0 && t <= 255 ? static_cast<std::uint8_t>(t) : 255;
}

// Kept as the data expects: the low 8 bits of the frame count (10 s is 44 frames).
std::uint8_t staggerFrames(float seconds) { return static_cast<std::uint8_t>(saturatedLowBits(seconds * 30.0f, 8)); }

bool bit(std::uint16_t mask, std::uint64_t i) { return ((mask >> i) & 1) != 0; }

const std::array<float, 16>& placementOf(const AiSpawner& s, std::uint64_t i) {
    return s.spawnFromSpawner ? s.matrix : s.slots[i].matrix;
}

// Zero means no limit in both tests. spawned rises by one per release, so the inequality stops it
// exactly at the limit.
bool belowLimits(const AiSpawner& s) {
    return (s.spawnLimit == 0 || s.spawned != s.spawnLimit) && (s.maxOnScreen == 0 || s.onScreen < s.maxOnScreen);
}

}  // namespace

const char* aiSpawnerStateName(AiSpawnerState state) {
    switch (state) {
    case 0: return "idle";
    case 1: return "active";
    case 2: return "spawn";
    case 3: return "player outside";
    default: return "?";
    }
}

AiSpawner aiSpawnerOf(const assets::LevelObject& object, const assets::Level& classLevel,
                      const std::map<std::uint32_t, std::string>& names, const std::array<float, 16>& matrix) {
    const auto integer = [&](const char* name, int fallback) { return switchIntParam(object, classLevel, name, fallback); };
    AiSpawner s;
    s.name = assets::lowerAscii(object.name);
    s.matrix = matrix;
    s.startActive = integer("StartActive", 1) != 0 ? 1 : 0;
    s.startSpawned = integer("StartSpawned", 1) != 0 ? 1 : 0;
    s.maxSpawn = static_cast<std::int16_t>(integer("MaxSpawn", 0));
    s.maxOnScreen = static_cast<std::uint16_t>(integer("MaxOnScreen", 0));
    s.respawnTime = respawnFrames(floatParam(object, classLevel, "respawntime"));
    s.staggerTime = staggerFrames(floatParam(object, classLevel, "staggertime"));
    s.waitForDead = static_cast<std::uint8_t>(integer("WaitForDead", 0) & 1);
    s.spawnFromSpawner = static_cast<std::uint8_t>(integer("SpawnFromSpawner", 1) & 1);
    s.spawnOnScreen = static_cast<std::uint8_t>(integer("SpawnOnScreen", 1) & 1);
    s.startStateIndex = static_cast<std::uint16_t>(integer("StartState", 0));
    s.sfx = static_cast<std::uint16_t>(integer("ATTR_SFX", 0));
    s.sfxPlayTime = saturatedInt32(floatParam(object, classLevel, "SFXPlayTime") * 30.0f);
    s.startEffect = referenceName(object, classLevel, "StartEffect", names);
    s.revealObject = referenceName(object, classLevel, "RevealObject", names);
    s.playerInsideBound = assets::effectiveString(object, classLevel, "PlayerInsideBound");
    s.meshName = assets::effectiveString(object, classLevel, "MeshName");
    s.startState = aiStartStateOf(s.startStateIndex, object, classLevel, names);
    for (std::size_t i = 1; i <= kMaxEntries; ++i) {
        std::string entry = referenceName(object, classLevel, "target" + std::to_string(i), names);
        // Unresolved targets are left out and later ones close up, so a slot index need not match
        // the number in the parameter name.
        if (!entry.empty()) s.slots.push_back({std::move(entry), 0, {}});
    }
    // Equal states mean the first update sees no pending change and reports none.
    s.lastState = s.state = s.startActive;
    // The working limit is kept apart from maxSpawn because postLink and countHeld rewrite it.
    s.spawnLimit = s.maxSpawn;
    s.revealPending = s.revealObject.empty() ? 0 : 1;
    return s;
}

void AiSpawnerSet::load(const assets::Level& level,
                        const std::function<const assets::Level*(const std::string&)>& classLevelOf,
                        const std::function<std::optional<std::array<float, 16>>(const std::string&)>& characterMatrix) {
    spawners.clear();
    events.clear();
    std::map<std::uint32_t, std::string> names;
    // All names are gathered first, since a spawner may refer to an object later in the list.
    for (const assets::LevelObject& object : level.objects) names[assets::nameHash(object.name)] = assets::lowerAscii(object.name);
    for (const assets::LevelObject& object : level.objects) {
        if (object.flags & 1) continue;
        const assets::Level* classLevel = classLevelOf ? classLevelOf(object.className) : nullptr;
        if (!classLevel || assets::objectKind(object, *classLevel) != 14) continue;
        // Stays all zero when the level gives the object no start.
        std::array<float, 16> matrix{};
        if (const std::optional<assets::Placement> start = assets::objectStart(level, object.name)) {
            matrix = assets::placementMatrix(*start);
        }
        AiSpawner spawner = aiSpawnerOf(object, *classLevel, names, matrix);
        // Entry matrices are needed only when characters return to their own places.
        if (!spawner.spawnFromSpawner && characterMatrix) {
            for (AiSpawnerSlot& slot : spawner.slots) {
                if (const auto placed = characterMatrix(slot.name)) slot.matrix = *placed;
            }
        }
        spawners.push_back(std::move(spawner));
    }
}

// Each spawner starts with its whole list counted as in play, and hold() takes entries off. With
// five entries and maxOnScreen 2, entries 2 to 4 are held and onScreen drops from 5 to 2.
void AiSpawnerSet::postLink(AiSpawnerWorld& world) {
    for (AiSpawner& s : spawners) {
        s.onScreen = static_cast<std::int16_t>(s.slots.size());
        for (std::size_t i = 0; i < s.slots.size(); ++i) {
            s.slots[i].countdown = 0;
            if (!s.startSpawned || (s.maxOnScreen != 0 && i >= s.maxOnScreen)) {
                hold(s, i, world);
            } else if (s.spawnLimit < 1 || s.spawned < s.spawnLimit) {
                // An entry over the limit stays in play uncounted.
                s.slots[i].countdown = s.respawnTime;
                ++s.spawned;
            }
        }
        // A negative MaxSpawn stands for as many spawns as there are entries.
        if (s.spawnLimit < 0) s.spawnLimit = static_cast<std::int16_t>(s.slots.size());
        if (s.revealPending) world.disable(s.revealObject);
    }
}

void AiSpawnerSet::hold(AiSpawner& s, std::uint64_t i, AiSpawnerWorld& world) {
    world.hold(s.slots[i].name);
    // An entry held here is due at once, without a respawn wait.
    s.slots[i].countdown = 0;
    // Only a newly held entry leaves the count of those in play.
    if (bit(s.heldMask, i)) return;
    s.heldMask = static_cast<std::uint16_t>(s.heldMask | (1u << i));
    if (s.maxOnScreen != 0) --s.onScreen;
}

// Acts on the first spawner of that name and returns true even when the message itself is ignored.
// A state set here is committed and reported by a later update.
bool AiSpawnerSet::message(const std::string& name, std::uint8_t message, AiSpawnerWorld& world) {
    for (AiSpawner& s : spawners) {
        if (s.name != name) continue;
        switch (message) {
        case 254: s.state = 0; break;
        // Any state other than idle toggles to idle.
        case 255: s.state = s.state == 0 ? 1 : 0; break;
        case 8: reset(s, world); break;
        case 33: countHeld(s, world); break;
        default: break;
        }
        return true;
    }
    return false;
}

void AiSpawnerSet::reset(AiSpawner& s, AiSpawnerWorld& world) {
    // heldCheck finishes a waitForDead spawner only while its reference is idle, so it is put back
    // here.
    if (!world.referenceIdle(s.name)) world.deactivateReference(s.name);
    s.staggerCountdown = 0;
    s.state = s.startActive;
    s.spawned = 0;
    // Recounted from the whole list as at settling, so repeated resets cannot drift.
    s.onScreen = static_cast<std::int16_t>(s.slots.size());
    // Must be cleared before the loop, because hold() leaves onScreen alone for entries whose bit
    // is already set.
    s.heldMask = 0;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        // With a limit of 3 and five entries, the first three are restored and counted and the
        // last two are held.
        if ((s.spawnLimit > 0 && s.spawned >= s.spawnLimit) || !s.startSpawned) {
            hold(s, i, world);
        } else {
            world.restore(s.slots[i].name);
            s.slots[i].countdown = s.respawnTime;
            ++s.spawned;
        }
    }
}

// Sets the limit so that as many more spawns remain as there are entries held now: 4 spawned and 2
// held give 6.
void AiSpawnerSet::countHeld(AiSpawner& s, AiSpawnerWorld& world) {
    s.state = 1;
    int heldCount = 0;
    for (const AiSpawnerSlot& slot : s.slots) heldCount += world.held(slot.name) ? 1 : 0;
    s.spawnLimit = static_cast<std::int16_t>(s.spawned + heldCount);
}

// An idle spawner stays idle wherever the player is. Leaving the bound replaces any other state, a
// pending spawn included, and coming back resumes at active.
void AiSpawnerSet::preUpdate(AiSpawner& s, AiSpawnerWorld& world) {
    if (s.playerInsideBound.empty() || s.state == 0) return;
    if (world.playerInside(s)) {
        if (s.state == 3) s.state = 1;
    } else {
        s.state = 3;
    }
}

// Runs only when no change is pending. An active spawner looks for one entry to release; one that
// has just spawned decides whether it goes on or is finished.
void AiSpawnerSet::stateUpdate(AiSpawner& s, AiSpawnerWorld& world) {
    if (s.lastState == 1 && belowLimits(s)) {
        for (std::size_t i = 0; i < s.slots.size(); ++i) {
            AiSpawnerSlot& slot = s.slots[i];
            if (!world.held(slot.name)) continue;
            // The countdown runs only while the entry is held, so the respawn wait begins once it
            // is out of play, not at its release.
            if (slot.countdown > 0) {
                --slot.countdown;
            } else if (s.staggerCountdown == 0 && world.controllerAllowsSpawn(slot.name)) {
                // An entry whose place is in view is passed over, and later entries still get
                // their chance this frame.
                if (!s.spawnOnScreen && world.inView(placementOf(s, i))) continue;
                s.spawnIndex = static_cast<std::uint8_t>(i);
                s.state = 2;
                // One release at a time; entries after the chosen one miss this frame's countdown
                // step.
                break;
            }
        }
        // Stepped after the scan, so a stagger of 2 blocks two scans and the third may release.
        if (s.staggerCountdown > 0) --s.staggerCountdown;
    } else if (s.lastState == 2) {
        // With waitForDead the end is left to heldCheck, which waits for the entries to be held
        // again; otherwise reaching the limit finishes the spawner at once.
        if (s.waitForDead) {
            s.state = 1;
        } else if (s.spawnLimit != 0 && s.spawned == s.spawnLimit) {
            world.activateReference(s.name);
            emit(2, s);
            s.state = 0;
        } else {
            s.state = 1;
        }
    }
    heldCheck(s, world);
}

// Notices entries that have become held since the last look, which frees room under maxOnScreen,
// and finishes the spawner once its spawns are used up and each entry is held.
void AiSpawnerSet::heldCheck(AiSpawner& s, AiSpawnerWorld& world) {
    if (!((s.spawnLimit != 0 && s.spawned == s.spawnLimit) || s.maxOnScreen != 0)) return;
    bool allHeld = s.spawned == s.spawnLimit;
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        if (world.held(s.slots[i].name)) {
            if (!bit(s.heldMask, i)) {
                s.heldMask = static_cast<std::uint16_t>(s.heldMask | (1u << i));
                if (s.maxOnScreen != 0) --s.onScreen;
                // Remembered so the reveal below can name the last entry found held.
                s.lastHeldIndex = static_cast<std::uint8_t>(i);
            }
        } else {
            allHeld = false;
        }
    }
    if (!allHeld) return;
    // Happens once per load, and only while the object is still disabled.
    if (s.revealPending && world.disabled(s.revealObject)) {
        const std::string entry = s.lastHeldIndex < s.slots.size() ? s.slots[s.lastHeldIndex].name : std::string();
        world.reveal(s.revealObject, entry);
        emit(3, s);
        s.revealPending = 0;
    }
    // This check also runs in the idle state, so the idle reference is what permits the
    // activation.
    if (s.waitForDead && world.referenceIdle(s.name)) {
        world.activateReference(s.name);
        emit(2, s);
        s.state = 0;
    }
}

// Commits a wanted state by copying it to lastState. For a spawn the release comes first, and the
// counts change only after it succeeds.
void AiSpawnerSet::stateChange(AiSpawner& s, AiSpawnerWorld& world) {
    if (s.state == s.lastState) return;
    if (s.state == 2) {
        const std::uint64_t i = s.spawnIndex;
        AiSpawnerSlot& slot = s.slots.at(i);
        // Declined: the state stays pending and the release is tried again next frame.
        if (!world.release(slot.name, placementOf(s, i))) return;
        // Mirrors hold(): the bit is cleared and onScreen raised together, so the next hold of
        // this entry is counted again.
        s.heldMask = static_cast<std::uint16_t>(s.heldMask & ~(1u << i));
        if (s.maxOnScreen != 0) ++s.onScreen;
        world.startState(s, i);
        world.aiSpawned(s.name);
        world.aiSpawned(slot.name);
        // The stagger delays the spawner's next release of any entry, while the countdown delays
        // only this one.
        s.staggerCountdown = s.staggerTime;
        slot.countdown = s.respawnTime;
        ++s.spawned;
        // Filled in before the state event below, because adding another event may move the vector
        // and invalidate the reference.
        AiSpawnerEvent& ev = emit(1, s);
        ev.other = slot.name;
        ev.index = static_cast<std::uint8_t>(i);
        ev.spawned = s.spawned;
        ev.limit = s.spawnLimit;
    }
    s.lastState = s.state;
    emit(0, s).value = static_cast<std::int16_t>(s.state);
}

// The order matters: stateUpdate is skipped if preUpdate or a message has already asked for a
// change, and committing last lets a chosen entry be released in the same frame.
void AiSpawnerSet::update(AiSpawnerWorld& world) {
    for (AiSpawner& s : spawners) {
        preUpdate(s, world);
        if (s.state == s.lastState) stateUpdate(s, world);
        stateChange(s, world);
    }
}

// Swapping hands over the queue and leaves it empty, so each event is delivered once.
std::vector<AiSpawnerEvent> AiSpawnerSet::takeEvents() {
    std::vector<AiSpawnerEvent> out;
    out.swap(events);
    return out;
}

const AiSpawner* AiSpawnerSet::find(const std::string& name) const {
    for (const AiSpawner& s : spawners) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// The returned reference holds only until the next event is added.
AiSpawnerEvent& AiSpawnerSet::emit(std::uint8_t kind, const AiSpawner& spawner) {
    AiSpawnerEvent& ev = events.emplace_back();
    ev.kind = kind;
    ev.name = spawner.name;
    return ev;
}

}  // namespace vorel::runtime
