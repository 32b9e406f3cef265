/*
 * Lets the player pick up, carry and set down objects. CarrySet::load builds the objects and
 * targets; update, meant to run once per game update, works through one phase at a time on a frame
 * counter and returns actions, which applyCarryActions turns into triggers and visibility changes.
 * carried, pending, target and phaseObject are indices into those two lists, with -1 for none, so
 * the lists must not be reordered between loads. turnTarget, phaseClip and carryingMode read the
 * state that the latest update left.
 */
#include "runtime/interactions/carriables.hpp"

#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/script/script_runner.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kCarriableKind = 122;
constexpr std::uint32_t kTargetKind = 123;
constexpr float kGroundSnap = 3.0f;

// Holds references to the object, class level and name map, so it must not outlive the loop pass
// that makes it.
struct CarriableParams {
    const assets::LevelObject& object;
    const assets::Level& classLevel;
    const std::unordered_map<std::uint32_t, std::string>& names;

    const assets::LevelParam* get(const char* name) const {
        return assets::effectiveParam(object, classLevel, assets::nameHash(name));
    }
    // A parameter that is present decides even when it is 0; the fallback serves only a missing
    // one.
    bool flag(const char* name, bool fallback) const {
        const assets::LevelParam* p = get(name);
        return p ? p->value != 0 : fallback;
    }
    std::string reference(const char* name) const {
        const assets::LevelParam* p = get(name);
        if (!p) return {};
        const auto it = names.find(assets::objectReferenceHash(*p));
        return it == names.end() ? std::string{} : it->second;
    }
};

// Counts 30 updates per second: a float of 2.5 gives 75, an integer 10 gives 300, and a missing
// parameter or another type keeps 5 seconds, which is 150.
std::uint32_t respawnFrames(const assets::LevelParam* p) {
    float seconds = 5.0f;
    if (p && p->type == assets::kParamFloat) seconds = std::bit_cast<float>(p->value);
    else if (p && (p->type == 5 || p->type == assets::kParamInteger))
        seconds = static_cast<float>(static_cast<std::int32_t>(p->value));
    // A huge or NaN reset time must not be cast to an integer unchecked.
    return assets::truncatedLowBits(seconds * 30.0f, 32);
}

// The object leaves the hands at the hand, on the ground below when it is near, or at the
// fallback point when the hand is not known.
void setDown(CarryObject& o, const CarryInput& input, const std::array<float, 3>& fallback) {
    o.carried = false;
    if (!input.handValid) {
        o.position = fallback;
        return;
    }
    o.position = input.hand;
    // The ground may be up to 3 above or below the hand: a hand at 1.2 over ground at 0 puts the
    // object at 0, while ground at -4 leaves it at 1.2.
    if (input.groundValid && std::fabs(input.groundHeight - input.hand[1]) <= kGroundSnap)
        o.position[1] = input.groundHeight;
    o.placed = true;
    o.heading = input.heading;
}

}  // namespace

void CarrySet::load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classLookup) {
    objects.clear();
    targets.clear();
    phase = 0;
    // Old indices would point into the emptied lists.
    carried = target = pending = phaseObject = -1;

    std::unordered_map<std::uint32_t, std::string> names;
    for (const assets::LevelObject& o : level.objects) names[assets::nameHash(o.name)] = assets::lowerAscii(o.name);
    std::unordered_map<std::string, std::string> meshes;
    for (const assets::Placement& p : assets::objectPlacements(level, classLookup))
        meshes[assets::lowerAscii(p.name)] = p.meshName;

    const std::uint32_t kindHash = assets::nameHash("ObjectType");
    for (const assets::LevelObject& o : level.objects) {
        const assets::Level* classLevel = classLookup(o.className);
        if (!classLevel) continue;
        // Carry objects name their kind in the class level's second list only.
        const assets::LevelParam* kind = nullptr;
        for (const assets::LevelParam& p : classLevel->extraParams) {
            if (p.nameHash == kindHash) {
                kind = &p;
                break;
            }
        }
        if (!kind || (kind->value != kCarriableKind && kind->value != kTargetKind)) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, o.name);
        if (!start) continue;
        const CarriableParams params{o, *classLevel, names};

        if (kind->value == kCarriableKind) {
            CarryObject c;
            c.name = assets::lowerAscii(o.name);
            c.triggerPickup = params.reference("TriggerPickup");
            c.triggerOnRespawn = params.reference("TriggerOnRespawn");
            c.home = c.position = start->position;
            const auto mesh = meshes.find(c.name);
            // Without a mesh or bounds the object gets no zone and useAt passes over it. The
            // margins widen the box on both sides: a half height of 0.5 becomes 1.7.
            if (mesh != meshes.end() && !mesh->second.empty() &&
                assets::modelBounds(archive, assets::meshModelPath(mesh->second), c.zoneCentre.data(),
                                    c.zoneHalf.data())) {
                c.zoneHalf[0] += 1.0f;
                c.zoneHalf[1] += 1.2f;
                c.zoneHalf[2] += 1.0f;
                c.hasZone = true;
            }
            c.small = params.flag("ATTR_SmallObject", true);
            c.strengthOnly = params.flag("ATTR_StrengthOnly", false);
            c.freeplay = params.flag("FreeplayObject", false);
            c.useStartActive = params.flag("UseStartActive", true);
            c.respawnFrames = respawnFrames(params.get("ResetTime"));
            objects.push_back(std::move(c));
        } else {
            CarryTarget t;
            t.name = assets::lowerAscii(o.name);
            t.useObject = params.reference("UseObject");
            t.placedObject = params.reference("PlacedObject");
            t.triggerObject = params.reference("TriggerObject");
            t.position = start->position;
            for (const assets::LevelBound& b : classLevel->bounds) {
                // Compared in lower case; if several bounds match, the last one stays.
                if (assets::lowerAscii(b.name) != "usebound") continue;
                t.zoneCentre = b.centre;
                t.zoneHalf = b.extent;
                t.hasZone = true;
            }
            targets.push_back(std::move(t));
        }
    }
}

// The box is aligned to the world axes and ignores rotation. With position 10, centre 0.5 and half
// 2 it spans 8.5 to 12.5 on that axis; the ends, and NaN, are outside.
bool CarrySet::inZone(const float* centre, const float* half, const float* position, const float* point) {
    for (int i = 0; i < 3; ++i)
        if (!(half[i] > std::fabs(point[i] - position[i] - centre[i]))) return false;
    return true;
}

// With full hands only an unfilled target whose useObject is the carried object qualifies; with
// empty hands, only an object that is enabled and not strengthOnly. The first match in list order
// wins, not the nearest.
std::optional<std::pair<bool, std::size_t>> CarrySet::useAt(const assets::PlacedObjectState& state,
                                                            const float* point) const {
    if (carried >= 0) {
        const std::string& name = objects[static_cast<std::size_t>(carried)].name;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const CarryTarget& t = targets[i];
            if (t.filled || !t.hasZone || t.useObject.empty() || t.useObject != name) continue;
            if (inZone(t.zoneCentre.data(), t.zoneHalf.data(), t.position.data(), point)) return std::pair{true, i};
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const CarryObject& o = objects[i];
        if (o.carried || !o.hasZone || o.strengthOnly || state.isDisabled(o.name)) continue;
        if (inZone(o.zoneCentre.data(), o.zoneHalf.data(), o.position.data(), point)) return std::pair{false, i};
    }
    return std::nullopt;
}

std::vector<CarryAction> CarrySet::update(const assets::PlacedObjectState& state, const CarryInput& input) {
    std::vector<CarryAction> actions;
    // Lasts for one update, so turnTarget has an answer only right after the update that starts a
    // pickup or a placement.
    turnPending = false;
    playerPosition = input.position;
    facing = input.facing;

    // A target fills one update after its object is released, so action 3 follows action 1 on the
    // next call.
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (!targets[t].justFilled) continue;
        targets[t].filled = true;
        targets[t].justFilled = false;
        actions.push_back({3, 0, t});
    }
    for (std::size_t o = 0; o < objects.size(); ++o) {
        CarryObject& c = objects[o];
        if (c.carried || c.countdown == 0) continue;
        // Runs on during any phase. A count of 150 set at a drop reaches 0 on the 150th update
        // after it, and the object jumps home.
        if (--c.countdown == 0) {
            c.placed = false;
            c.position = c.home;
            actions.push_back({4, o, 0});
        }
    }
    // Follows the hand from the update after the attach. With no known hand the object floats half
    // a unit ahead and 0.9 up: a player at the origin facing +z holds it at (0, 0.9, 0.5).
    if (carried >= 0) {
        CarryObject& c = objects[static_cast<std::size_t>(carried)];
        if (input.handValid) {
            c.position = input.hand;
        } else {
            for (int i = 0; i < 3; ++i) c.position[i] = playerPosition[i] + 0.5f * facing[i];
            c.position[1] += 0.9f;
        }
    }

    if (phase == 0) {
        if (!input.canUse || !input.usePressed) return actions;
        const auto r = useAt(state, playerPosition.data());
        if (carried < 0) {
            if (r && !r->first) {
                phase = 1;
                phaseFrame = 0;
                turnPending = true;
                pending = phaseObject = static_cast<int>(r->second);
                turnPoint = objects[r->second].position;
            }
        } else {
            // A drop, unless a matching target is in reach and turns it into phase 2.
            phase = 3;
            if (r && r->first) {
                phase = 2;
                turnPending = true;
                target = static_cast<int>(r->second);
                turnPoint = targets[r->second].position;
            }
            phaseFrame = 0;
            // Kept apart from carried, which becomes -1 at the release while the phase still needs
            // the object's size for its timing and clip.
            phaseObject = carried;
        }
        return actions;  // the new phase counts from the next update
    }

    // The first call of a phase compares 1, so an attach or release time must be at least 1 and no
    // later than the phase's end, or it is passed over. With the default timing a pickup attaches
    // on the 16th call after the press and ends on the 48th.
    phaseFrame += 1;
    const bool small = phaseObject >= 0 && static_cast<std::size_t>(phaseObject) < objects.size() &&
                       objects[static_cast<std::size_t>(phaseObject)].small;
    const CarryTiming& timing = timings[small ? 1 : 0];
    if (phase == 1) {
        if (phaseFrame == timing.pickupAttach && pending >= 0) {
            carried = pending;
            CarryObject& c = objects[static_cast<std::size_t>(carried)];
            // Cancels a return still pending from an earlier drop; an object later put on a target
            // therefore has none running.
            c.countdown = 0;
            c.carried = true;
            actions.push_back({0, static_cast<std::size_t>(carried), 0});
        }
        if (phaseFrame >= timing.pickupEnd) phase = 0;
    } else if (phase == 2) {
        if (phaseFrame == timing.putdownRelease && carried >= 0 && target >= 0) {
            CarryObject& c = objects[static_cast<std::size_t>(carried)];
            CarryTarget& t = targets[static_cast<std::size_t>(target)];
            // A known hand leaves the object at the hand, or on near ground; the target's own
            // position is only the fallback.
            if (input.handValid) {
                setDown(c, input, t.position);
            } else {
                c.carried = false;
                c.position = t.position;
            }
            t.justFilled = true;
            actions.push_back({1, static_cast<std::size_t>(carried), static_cast<std::size_t>(target)});
            carried = -1;
        }
        if (phaseFrame >= timing.putdownEnd) phase = 0;
    } else {
        if (phaseFrame == timing.dropRelease && carried >= 0) {
            CarryObject& c = objects[static_cast<std::size_t>(carried)];
            setDown(c, input, playerPosition);
            // Only a drop starts the return home. With respawnFrames at 0 the countdown never runs
            // and the object stays where it was set down.
            c.countdown = c.respawnFrames;
            actions.push_back({2, static_cast<std::size_t>(carried), 0});
            carried = -1;
        }
        if (phaseFrame >= timing.dropEnd) phase = 0;
    }
    return actions;
}

const CarryObject* CarrySet::find(const std::string& name) const {
    for (const CarryObject& o : objects)
        if (o.name == name) return &o;
    return nullptr;
}

// Writes three floats, and leaves out untouched when the name is unknown.
bool CarrySet::position(const std::string& name, float* out) const {
    const CarryObject* o = find(name);
    if (!o) return false;
    std::copy(o->position.begin(), o->position.end(), out);
    return true;
}

// Putting down and dropping share one clip per size; 0 means none. The size comes from
// phaseObject, so the clip holds on after the release.
int CarrySet::phaseClip() const {
    if (phase == 0 || phaseObject < 0 || static_cast<std::size_t>(phaseObject) >= objects.size()) return 0;
    const bool small = objects[static_cast<std::size_t>(phaseObject)].small;
    if (phase == 1) return small ? 155 : 556;
    return small ? 157 : 558;
}

bool CarrySet::turnTarget(float* out) const {
    if (!turnPending) return false;
    std::copy(turnPoint.begin(), turnPoint.end(), out);
    return true;
}

// Follows the attach and release, not the phase: 0 until the object is in hand, and 0 again while
// the rest of a put-down plays.
int CarrySet::carryingMode() const {
    if (carried < 0) return 0;
    return objects[static_cast<std::size_t>(carried)].small ? 1 : 2;
}

// Indices refer to the set that produced the actions. Kinds 1 and 2 change nothing here; the
// carried object is swapped for placedObject only on kind 3.
void applyCarryActions(const CarrySet& set, const std::vector<CarryAction>& actions,
                       assets::PlacedObjectState& state, ScriptRunner& runner) {
    for (const CarryAction& a : actions) {
        if (a.kind == 0 || a.kind == 4) {
            if (a.object >= set.objects.size()) continue;
            const CarryObject& o = set.objects[a.object];
            const std::string& trigger = a.kind == 0 ? o.triggerPickup : o.triggerOnRespawn;
            if (!trigger.empty()) runner.triggerObjectEnabling(trigger);
        } else if (a.kind == 3) {
            if (a.target >= set.targets.size()) continue;
            const CarryTarget& t = set.targets[a.target];
            if (!t.useObject.empty()) state.hidden.insert(t.useObject);
            if (!t.placedObject.empty()) state.hidden.erase(t.placedObject);
            if (!t.triggerObject.empty()) runner.triggerObjectEnabling(t.triggerObject);
        }
    }
}

}  // namespace vorel::runtime
