/*
 * Runs a level's build-its: load fills BuilditSet::objects, and update steps each one's state
 * machine once per call and then offers it the player's held use. What happened comes back as
 * actions that index into objects, so they must be used before the next load. builditSounds turns
 * them into sound calls, while applyBuilditActions swaps the pile for the final prop and fires its
 * trigger. BuilditPlayer::update reads the BuilditUse that update leaves behind and so has to run
 * after it.
 */
#include "runtime/interactions/buildits.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/script/script_runner.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace vorel::runtime {

namespace {

constexpr float kDegreesToRadians = 0.0174533f;

// The callers set state to 2 themselves; with only next set, the following call would spend itself
// on a transition. The vectors are zeroed, not cleared, to keep one entry per brick.
void resetBuildit(BuilditState& s, std::vector<BuilditEvent>& events) {
    std::fill(s.progress.begin(), s.progress.end(), 0.0f);
    std::fill(s.shown.begin(), s.shown.end(), 0.0f);
    s.rise = 0;
    s.brick = -1;
    s.speed = 0.1f;
    s.riseAngle = 0;
    s.next = 2;
    events.push_back(3);
}

bool validBrick(const BuilditState& s) {
    return s.brick >= 0 && static_cast<std::size_t>(s.brick) < s.progress.size();
}

// Keeps the low 16 bits, so 0x00012345 gives 0x2345. A missing parameter gives 0, which
// builditSounds takes as silence.
std::uint16_t soundParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    const assets::LevelParam* p = assets::effectiveParam(object, classLevel, assets::nameHash(name));
    return p ? static_cast<std::uint16_t>(p->value & 0xFFFFu) : 0;
}

std::string referencedName(const assets::LevelObject& object, const assets::Level& classLevel, const char* name,
                           const std::unordered_map<std::uint32_t, std::string>& names) {
    const assets::LevelParam* p = assets::effectiveParam(object, classLevel, assets::nameHash(name));
    if (!p) return {};
    const auto it = names.find(assets::objectReferenceHash(*p));
    return it == names.end() ? std::string{} : it->second;
}

}  // namespace

bool builditTakesAction(const BuilditState& state) { return state.state >= 2 && state.state <= 4; }

// Only requests a brick; builditUpdate starts it on its next call. States 8 and 9 ignore held but
// still return 1, so a brick in flight lands after use is released and the build clip carries on
// between bricks.
int builditUse(BuilditState& state, bool held) {
    if (builditTakesAction(state)) {
        if (held) state.next = 8;
        return 1;
    }
    return state.state > 9 ? 2 : 1;
}

float builditPropRise(float angle) { return std::sin(angle * kDegreesToRadians); }

// A difference between next and state is a pending request and takes the whole call; otherwise the
// current state does its work. Steps that change state set next to match, or the following call
// would take the leftover for a new request.
std::vector<BuilditEvent> builditUpdate(BuilditState& s) {
    std::vector<BuilditEvent> events;
    const std::size_t count = s.progress.size();
    if (s.state != s.next) {
        switch (s.next) {
        case 2:
            s.speed = 0.1f;
            s.state = 2;
            break;
        case 8:
            if (s.brick < 0) s.speed = 0.1f;
            // With 3 bricks, 1 becomes 2 and 2 stays. The signed compare keeps a brick of -1 and a
            // count of 0 from wrapping.
            if (static_cast<std::int64_t>(s.brick) + 1 < static_cast<std::int64_t>(count)) s.brick += 1;
            events.push_back(0);
            s.state = 8;
            break;
        case 9:
            if (validBrick(s)) s.progress[s.brick] = s.shown[s.brick] = 1.0f;
            events.push_back(1);
            s.state = 9;
            break;
        case 10:
            events.push_back(2);
            s.state = 10;
            break;
        case 11:
            resetBuildit(s, events);
            s.state = 2;
            break;
        default:
            s.state = s.next;
            break;
        }
        return events;
    }
    switch (s.state) {
    case 8:
        if (validBrick(s)) {
            float& progress = s.progress[s.brick];
            // Checked before the increase, so an overshoot is seen one update later. From speed
            // 0.1, progress runs 0.1, 0.206, 0.318 and on to 0.968 and 1.116; the tenth flight
            // update lands the brick at exactly 1.
            if (progress >= 1.0f) {
                s.next = 9;
                progress = s.shown[s.brick] = 1.0f;
                events.push_back(1);
                s.state = 9;
                return events;
            }
            s.shown[s.brick] = progress;
            progress += s.speed;
        }
        s.speed = std::min(s.speed + 0.006f, 0.5f);
        break;
    case 9:
        if (static_cast<std::int64_t>(s.brick) == static_cast<std::int64_t>(count) - 1) {
            s.next = 10;
            events.push_back(2);
            s.state = 10;
        } else {
            s.next = 2;
            // State 8 resets the speed only before the first brick, so without this the next one
            // would start at the last one's final speed.
            s.speed = 0.1f;
            s.state = 2;
        }
        break;
    case 10:
        s.rise = builditPropRise(s.riseAngle);
        // Climbs by 12 degrees and falls by 24: the angles drawn are 0, 12 and on to 84, then 96,
        // 120 and 144. The twelfth update uses 168, passes 180 and resets, which puts rise back to
        // 0.
        if (s.riseAngle < 90.0f) {
            s.riseAngle += 12.0f;
        } else {
            s.riseAngle += 24.0f;
            if (s.riseAngle >= 180.0f) {
                resetBuildit(s, events);
                s.state = 2;
            }
        }
        break;
    default:
        break;
    }
    return events;
}

// References are registered first because findOwner searches them for each build-it. An object
// with no known class, another kind or no start placement is left out; one without model bounds is
// kept but has no zone, so it cannot be used.
void BuilditSet::load(assets::VaskArchive& archive, const assets::Level& level,
                      const assets::ClassLookup& classLookup) {
    objects.clear();
    registerLevelReferences(references, level, classLookup);

    std::unordered_map<std::uint32_t, std::string> names;
    for (const assets::LevelObject& o : level.objects) names[assets::nameHash(o.name)] = assets::lowerAscii(o.name);

    for (const assets::LevelObject& o : level.objects) {
        const assets::Level* classLevel = classLookup(o.className);
        if (!classLevel || (assets::objectKind(o, *classLevel) & 0xFF) != 21) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, o.name);
        if (!start) continue;

        BuilditObject b;
        b.name = assets::lowerAscii(o.name);
        b.finalProp = referencedName(o, *classLevel, "BuilditFinalProp", names);
        b.triggerObject = referencedName(o, *classLevel, "TriggerObject", names);
        // Only a real-number value counts; an integer "StudValue" leaves the usual 25.
        const assets::LevelParam* stud = assets::effectiveParam(o, *classLevel, assets::nameHash("StudValue"));
        if (stud && stud->type == assets::kParamFloat) b.studValue = std::bit_cast<float>(stud->value);
        b.studSource = studSpawnSource(level, o, *classLevel);
        if (!b.finalProp.empty()) {
            for (const assets::LevelObject& other : level.objects) {
                if (assets::lowerAscii(other.name) != b.finalProp) continue;
                if (const auto finalStart = assets::objectStart(level, other.name)) {
                    b.finalPropMatrix = assets::placementMatrix(*finalStart);
                    b.hasFinalPropMatrix = true;
                }
                break;
            }
        }
        b.bitDoneSound = soundParam(o, *classLevel, "ATTR_SFXBitDone");
        b.builtSound = soundParam(o, *classLevel, "ATTR_SFXBuilt");
        b.position = start->position;
        const std::array<float, 16> m = assets::placementMatrix(*start);
        for (int j = 0; j < 3; ++j) b.rotation[j] = {m[4 * j], m[4 * j + 1], m[4 * j + 2]};

        std::size_t bricks = 0;
        if (!start->meshName.empty()) {
            const std::string path = assets::meshModelPath(start->meshName);
            if (assets::modelBounds(archive, path, b.zoneCentre.data(), b.zoneHalfExtents.data())) {
                b.hasZone = true;
                for (float& h : b.zoneHalfExtents) h += 1.0f;
            }
            if (const assets::VaskEntry* entry = archive.find(path)) {
                const assets::Model model = archive.parse(*entry, assets::parseModel);
                // One progress entry per node that draws a mesh; a model missing from the archive
                // leaves the count at 0.
                for (std::int32_t mesh : model.nodeMeshes) bricks += mesh >= 0 ? 1 : 0;
            }
        }
        b.state.progress.assign(bricks, 0.0f);
        b.state.shown.assign(bricks, 0.0f);
        b.wobble = BuilditWobble(bricks, [this] { return randomUnit(); });
        const auto owner = references.findOwner(b.name);
        if (owner) b.reference = static_cast<std::size_t>(*owner);
        objects.push_back(std::move(b));
    }
}

const BuilditObject* BuilditSet::find(const std::string& name) const {
    for (const BuilditObject& b : objects)
        if (b.name == name) return &b;
    return nullptr;
}

// Projects the offset onto the pile's local axes, so the zone turns with the object. A point
// exactly on a face is outside, and the negated compare puts NaN outside too.
bool BuilditSet::inZone(const BuilditObject& object, const float* point) {
    if (!object.hasZone) return false;
    const float d[3] = {point[0] - object.position[0], point[1] - object.position[1], point[2] - object.position[2]};
    for (int i = 0; i < 3; ++i) {
        const auto& axis = object.rotation[i];
        const float local = axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
        if (!(object.zoneHalfExtents[i] > std::fabs(local - object.zoneCentre[i]))) return false;
    }
    return true;
}

// Reverses the projection in inZone: the local centre is turned into world space and added to the
// position.
void BuilditSet::zoneWorldCentre(const BuilditObject& object, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = object.position[i];
        for (int j = 0; j < 3; ++j) out[i] += object.zoneCentre[j] * object.rotation[j][i];
    }
}

std::vector<BuilditAction> BuilditSet::update(const assets::PlacedObjectState& objectState,
                                              const float* playerPosition, bool held, bool busy) {
    use = {};
    std::vector<BuilditAction> actions;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        BuilditObject& b = objects[i];
        // Skips a disabled build-it only in state 2. Once a brick flies or the hop runs it goes
        // on, because applyBuilditActions hides the pile on event 2 and the hop must still reach
        // event 3.
        if (b.state.state == 2 && objectState.isDisabled(b.name)) continue;
        updateWobble(b, playerPosition);
        bool finished = false;
        for (BuilditEvent e : builditUpdate(b.state)) {
            actions.push_back({e, i});
            // After event 3 the state is 2 again, and a held use would start the build over in the
            // same update.
            finished = finished || e == 3;
        }
        // A build-it without bricks could never land one and would hold the player in the
        // build clip for good, so it takes no use at all.
        if (busy || finished || b.state.progress.empty() || !inZone(b, playerPosition)) continue;
        const bool taken = builditTakesAction(b.state);
        const int kind = builditUse(b.state, held);
        // Where zones overlap, each build-it takes the use but only the first in list order is
        // reported.
        if (!use.inZone) use = {true, static_cast<std::uint32_t>(kind), held && taken, i};
    }
    return actions;
}

std::vector<SoundCall> builditSounds(const BuilditSet& set, const std::vector<BuilditAction>& actions,
                                     std::uint16_t keyBase) {
    std::vector<SoundCall> calls;
    for (const BuilditAction& a : actions) {
        if (a.index >= set.objects.size()) continue;
        const BuilditObject& b = set.objects[a.index];
        const std::uint16_t sound = a.kind == 1 ? b.bitDoneSound : a.kind == 3 ? b.builtSound : 0;
        if (sound == 0) continue;
        SoundCall call;
        call.sound = sound;
        call.position = b.position;
        // Wraps at 16 bits and is read as signed: keyBase 0x8000 and index 2 give 0x8002, or
        // -32766. Both sounds of a build-it share the handle.
        call.handle = static_cast<std::int16_t>(static_cast<std::uint16_t>(keyBase + a.index));
        calls.push_back(call);
    }
    return calls;
}

// Event 2 makes the swap as the hop begins and event 3 repeats it at the end; only event 3 goes on
// to the trigger.
void applyBuilditActions(BuilditSet& set, const std::vector<BuilditAction>& actions,
                         assets::PlacedObjectState& objectState, ScriptRunner& runner) {
    for (const BuilditAction& a : actions) {
        if (a.index >= set.objects.size() || (a.kind != 2 && a.kind != 3)) continue;
        const BuilditObject& b = set.objects[a.index];
        if (!b.finalProp.empty()) objectState.hidden.erase(b.finalProp);
        objectState.hidden.insert(b.name);
        if (a.kind != 3 || !b.reference) continue;
        const std::size_t r = *b.reference;
        if (r >= set.references.entries.size()) continue;
        const std::uint8_t triggerState = set.references.entries[r].state;
        if (triggerState == 1 || triggerState == 2) applyReferenceActivation(set.references.deactivate(r), runner);
        applyReferenceActivation(set.references.activate(r), runner);
    }
}

// The drop needs the final prop's matrix, so a build-it without one yields no request.
std::optional<StudDropRequest> builditFinishStuds(const BuilditObject& object) {
    if (!object.hasFinalPropMatrix) return std::nullopt;
    return builditStudRequest(object.studSource, object.finalPropMatrix, object.studValue);
}

// A press or a held use that asked for a brick starts the clip, and allowed matters only then.
// frames is 0 on the starting update and counts the later ones. Releasing use, leaving the zone or
// reaching state 10, where kind becomes 2, ends the clip; frames then keeps its value.
void BuilditPlayer::update(const BuilditUse& use, bool pressed, bool held, bool allowed) {
    const bool buildable = use.inZone && use.kind == 1;
    if (building) {
        if (buildable && held) {
            frames += 1;
        } else {
            building = false;
        }
    } else if (allowed && buildable && (use.started || pressed)) {
        building = true;
        frames = 0;
    }
}

}  // namespace vorel::runtime
