/*
 * Keeps the markers that lead a player to objectives: active waypoints, groups of objects marked
 * at one centre, and arrows that fade in and out. Script calls enter through
 * ScriptRunner::objectiveNative, which turns text arguments into lower-cased names and numbers for
 * ObjectiveState. The setters only edit lists; dropping hidden or disabled objects, finding
 * centres and running fades wait for ObjectiveState::update, which updateObjectiveMarkers calls
 * after filling in missing queries. Names are compared exactly, so they must arrive lower-cased.
 */
#include "runtime/script/objective_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/traffic/ai_driver_record.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

using assets::lowerAscii;

// Overwrites the entry with the last one and drops the tail, so the list's order changes. The
// index must lie inside the list. Loops that remove this way count down, so the entry moved into
// the gap is one they have already visited.
template <typename T>
void removeBySwap(std::vector<T>& list, std::size_t index) {
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
}

// A fraction of 255 cut to a byte; a NaN gives 0.
std::uint8_t alphaOf(float value) {
    // The negated test also catches NaN, for which every comparison is false; converting NaN or an
    // out-of-range float to a byte is undefined.
    if (!(value > 0)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(value);
}

// One pass over a group's members: flags, removals, the centre and the on-map flag.
void memberPass(SubObjectiveGroup& g, const SubObjectiveWorld& world) {
    g.centre = {0, 0, 0};
    g.onMap = false;
    for (std::size_t m = g.members.size(); m-- > 0;) {
        // A copy, because a removal below overwrites or destroys this slot while the name is still
        // needed for the position query.
        const std::string name = g.members[m];
        if (!g.visible[m]) {
            // A member that starts hidden waits in the group until it is first seen unhidden; only
            // after that does hiding or disabling it remove it.
            if (!world.hidden || !world.hidden(name)) g.visible[m] = true;
        } else if ((world.hidden && world.hidden(name)) || (world.disabled && world.disabled(name))) {
            // The visible flags run parallel to the members, so they get the same swap before the
            // list shrinks. The freed last flag is cleared for the next member added there.
            const std::size_t last = g.members.size() - 1;
            g.visible[m] = g.visible[last];
            g.visible[last] = false;
            removeBySwap(g.members, m);
        }
        // A member removed in this pass still counts toward the centre.
        std::array<float, 3> at{};
        if (world.targetPosition && world.targetPosition(name, at.data())) {
            for (int i = 0; i < 3; ++i) g.centre[static_cast<std::size_t>(i)] += at[static_cast<std::size_t>(i)];
            if (world.onMap && world.onMap(at.data())) g.onMap = true;
        }
    }
    const std::size_t count = g.members.size();
    // A lone member gives its own position, without the group object's share, and replaces
    // whatever the loop summed.
    if (count == 1) {
        std::array<float, 3> at{};
        if (world.targetPosition && world.targetPosition(g.members[0], at.data())) g.centre = at;
        return;
    }
    if (count < 2) return;
    float divisor = static_cast<float>(count);
    // With two members at x 0 and 6 and the group's object at 12, the centre is 18 / 3 = 6; a
    // plain centre would give 6 / 2 = 3.
    if (!(world.plainCentre && world.plainCentre(g.name))) {
        // The group's own object joins the mean when it has a position; without one the
        // mean stays that of the members, instead of being pulled toward the origin.
        std::array<float, 3> at{};
        if (world.targetPosition && world.targetPosition(g.name, at.data())) {
            for (std::size_t i = 0; i < 3; ++i) g.centre[i] += at[i];
            divisor += 1.0f;
        }
    }
    for (float& c : g.centre) c /= divisor;
}

}  // namespace

bool ObjectiveState::waypointActive(const std::string& name) const {
    return std::find(activeWaypoints.begin(), activeWaypoints.end(), name) != activeWaypoints.end();
}

void ObjectiveState::setWaypointActive(const std::string& name, bool active) {
    const auto found = std::find(activeWaypoints.begin(), activeWaypoints.end(), name);
    if (active) {
        if (found == activeWaypoints.end()) activeWaypoints.push_back(name);
    } else if (found != activeWaypoints.end()) {
        // Erased in place rather than by swap, so the remaining waypoints keep their activation
        // order.
        activeWaypoints.erase(found);
    }
}

// A new arrow starts with its full fade time left and so fades in. Switching off removes it at
// once, with no fade. An unknown slot, a repeated object or a full list changes nothing.
void ObjectiveState::setArrow(std::size_t slot, const std::string& object, bool on) {
    if (slot >= kObjectiveArrowSlots) return;
    std::vector<ObjectiveArrow>& list = arrows[slot];
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const ObjectiveArrow& a) { return a.object == object; });
    if (on) {
        if (found == list.end() && list.size() < kMaxObjectiveArrows) list.push_back(ObjectiveArrow{object});
    } else if (found != list.end()) {
        removeBySwap(list, static_cast<std::size_t>(found - list.begin()));
    }
}

// Lasts for one update, which clears the flag again, so a caller that wants the arrow to stay
// hidden must ask before each update.
void ObjectiveState::requestArrowHide(const std::string& object) {
    for (auto& list : arrows) {
        for (ObjectiveArrow& arrow : list) {
            if (arrow.object == object) arrow.hideRequested = true;
        }
    }
}

// The same name may exist once per kind. The pointer leads into the groups vector, so adding or
// removing a group can invalidate it.
SubObjectiveGroup* ObjectiveState::group(const std::string& name, std::uint8_t kind) {
    for (SubObjectiveGroup& g : groups) {
        if (g.name == name && g.kind == kind) return &g;
    }
    return nullptr;
}

// Switching on creates the group when needed; a member already listed keeps its visible flag.
// Switching off may leave an empty group, which the next update removes.
void ObjectiveState::setSubObjective(const std::string& groupName, const std::string& member, std::uint8_t kind,
                                     bool on, bool visible) {
    SubObjectiveGroup* g = group(groupName, kind);
    if (on) {
        if (!g) {
            groups.push_back({});
            g = &groups.back();
            g->name = groupName;
            g->kind = kind;
        }
        if (std::find(g->members.begin(), g->members.end(), member) != g->members.end()) return;
        if (g->members.size() >= kMaxGroupMembers) return;
        // Written before the push, while the size is still the index the new member will get.
        g->visible[g->members.size()] = visible;
        g->members.push_back(member);
        return;
    }
    const auto lists = [&](const SubObjectiveGroup& candidate) {
        return std::find(candidate.members.begin(), candidate.members.end(), member) != candidate.members.end();
    };
    // With no group of that name, the member is taken out of the first group of the same kind that
    // lists it. A group that does exist but lacks the member stops the search below instead.
    if (!g) {
        for (SubObjectiveGroup& candidate : groups) {
            if (candidate.kind == kind && lists(candidate)) {
                g = &candidate;
                break;
            }
        }
        if (!g) return;
    }
    const auto found = std::find(g->members.begin(), g->members.end(), member);
    if (found == g->members.end()) return;
    const auto index = static_cast<std::size_t>(found - g->members.begin());
    const std::size_t last = g->members.size() - 1;
    g->visible[index] = g->visible[last];
    g->visible[last] = false;
    removeBySwap(g->members, index);
}

void ObjectiveState::record(ObjectiveNativeKind kind, const std::vector<float>& values, const std::string& name) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= calls.size()) return;
    // The counter stops at its maximum instead of wrapping to 0.
    if (calls[index] < UINT32_MAX) ++calls[index];
    const float first = values.empty() ? 0.0f : values[0];
    switch (kind) {
    case ObjectiveNativeKind::EnableMinimapWipe: minimapWipe = first != 0; break;
    case ObjectiveNativeKind::EnableScanner: scannerEnabled = first != 0; break;
    case ObjectiveNativeKind::PanMapToObject: panTarget = name; break;
    case ObjectiveNativeKind::SetMapDummyLocObj: mapDummyObject = name; break;
    case ObjectiveNativeKind::ClearMapDummyLocObj: mapDummyObject.clear(); break;
    // Tests the bits, not the value: negative zero turns the blackout on here, while the
    // comparisons with 0 above treat it as off.
    case ObjectiveNativeKind::BlackoutMap: mapBlackout = std::bit_cast<std::uint32_t>(first) != 0; break;
    default: break;
    }
}

void ObjectiveState::update(float dt, const SubObjectiveWorld& world) {
    for (auto& list : arrows) {
        for (std::size_t i = list.size(); i-- > 0;) {
            ObjectiveArrow& arrow = list[i];
            if ((world.hidden && world.hidden(arrow.object)) || (world.disabled && world.disabled(arrow.object))) {
                removeBySwap(list, i);
                // The reference now names a different entry or a removed one, so the rest of the
                // step must be skipped.
                continue;
            }
            bool out = arrow.hideRequested;
            std::array<float, 3> marker{};
            float opacity = 0;
            if (world.useMarker && world.useMarker(arrow.object, marker.data(), opacity)) {
                const float dx = marker[0] - world.playerPosition[0];
                const float dy = marker[1] - world.playerPosition[1];
                const float dz = marker[2] - world.playerPosition[2];
                if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kArrowUseMarkerReach) out = true;
            }
            if (out == arrow.fadingOut) {
                arrow.fadeTime = std::max(arrow.fadeTime - dt, 0.0f);
            } else {
                // The fade turns round from its current opacity.
                arrow.fadingOut = out;
                // Elapsed and remaining time change places. A fade-in with 0.2 s left shows 1 -
                // 0.4 = 0.6; turned round it has 0.3 s left and shows 2 * 0.3 = 0.6, so nothing
                // jumps.
                arrow.fadeTime = kArrowFadeSeconds - arrow.fadeTime;
            }
            arrow.hideRequested = false;
        }
    }

    for (std::size_t gi = groups.size(); gi-- > 0;) {
        SubObjectiveGroup& g = groups[gi];
        if (!g.members.empty()) {
            memberPass(g, world);
            // The second pass starts the sums afresh, so members removed by the first no longer
            // count. It also removes a disabled but unhidden member that the first pass only
            // marked as seen.
            if (!g.members.empty()) memberPass(g, world);
        }
        if (g.members.empty()) {
            removeBySwap(groups, gi);
            continue;
        }
        // The indicator fades in over one second while no member is on the map and fades out once
        // one is. If the group leaves the map mid-fade, it climbs again from the current value.
        // Without an on-map query, groups count as off the map.
        if (!g.onMap) {
            if (!g.shown) {
                g.shown = true;
                g.fade = 0;
            }
            g.fade = std::min(g.fade + dt, 1.0f);
        } else if (g.shown) {
            g.fade -= dt;
            if (g.fade <= 0) g.shown = false;
        }
    }
}

// The factor 2 is one over the half-second fade, so the two must change together. Fading in with
// 0.125 s left gives 255 * 0.75 = 191.25, cut to 191. fullAlpha applies only once a fade-in has
// finished.
std::uint8_t objectiveArrowAlphaByte(const ObjectiveArrow& arrow, std::uint8_t fullAlpha) {
    if (arrow.fadeTime <= 0) return arrow.fadingOut ? 0 : fullAlpha;
    return alphaOf(255.0f * (arrow.fadingOut ? 2.0f * arrow.fadeTime : 1.0f - 2.0f * arrow.fadeTime));
}

// For an object at y 0 with height 2 and no lift, the anchor swings between 3.0 and 3.4. One bob
// takes 0.2 * 2 pi, about 1.26 units of time.
std::array<float, 3> objectiveArrowAnchor(const float* position, float height, float lift, float time) {
    return {position[0], position[1] + height + lift + 1.2f + 0.2f * std::sin(time / 0.2f), position[2]};
}

std::array<float, 3> objectiveArrowUseMarkerAnchor(const float* position, float time) {
    return {position[0], position[1] + 1.2f + 0.2f * std::sin(time / 0.2f), position[2]};
}

std::array<std::array<float, 3>, 4> objectiveArrowQuad(const std::array<float, 3>& anchor, const float* right,
                                                       const float* up) {
    constexpr float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    std::array<std::array<float, 3>, 4> quad{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t i = 0; i < 3; ++i) {
            // With unit axes along x and y and the anchor at the origin, the first corner is
            // (-0.5, 0.5, 0).
            quad[c][i] = anchor[i] + 0.5f * (corners[c][0] * right[i] + corners[c][1] * up[i]);
        }
    }
    return quad;
}

// ---- The runner's entries.

void ScriptRunner::objectiveNative(const assets::ScriptCall& call) {
    const auto kind = objectiveNativeKind(lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    if (!kind || a.size() < objectiveNativeArguments(*kind)) return;
    switch (*kind) {
    case ObjectiveNativeKind::SetActiveWaypoint: {
        const std::string name = lowerAscii(a[0]);
        const bool on = read(a[1]) != 0;
        // For a waypoint the runner knows, the result of setActive is recorded rather than the
        // requested value; other names take the request as it stands.
        const bool state = waypoints.known(name) ? waypoints.setActive(name, on) : on;
        objectives.setWaypointActive(name, state);
        return;
    }
    case ObjectiveNativeKind::SubObjectiveGotoEnable: {
        const std::string member = lowerAscii(a[1]);
        objectives.setSubObjective(lowerAscii(a[0]), member, 0, read(a[2]) != 0, !objects.isHidden(member));
        return;
    }
    case ObjectiveNativeKind::SubObjectiveEnemyEnable: return;
    case ObjectiveNativeKind::SubObjectiveArrowGotoEnable:
        objectives.setArrow(0, lowerAscii(a[0]), read(a[1]) != 0);
        return;
    case ObjectiveNativeKind::SubObjectiveArrowEnemyEnable:
        objectives.setArrow(1, lowerAscii(a[0]), read(a[1]) != 0);
        return;
    // Only natives that reach this branch are counted by record. Each argument is read as a
    // number, and the first is also passed on as a name.
    default: {
        std::vector<float> values;
        values.reserve(a.size());
        for (const std::string& arg : a) values.push_back(read(arg));
        objectives.record(*kind, values, a.empty() ? std::string{} : lowerAscii(a[0]));
        return;
    }
    }
}

// The name is used as given, so it must already be lower-cased. If the carry waypoint has changed
// since switching on, setSubObjective still finds the member through its search by kind.
void ScriptRunner::setCarryGroupTarget(const std::string& name, bool on) {
    const bool hidden = objects.isHidden(name);
    objectives.setSubObjective(waypoints.carryItWaypoint, name, 2, on, !hidden);
    objectives.setArrow(2, name, on);
}

void ScriptRunner::setVorelMarkers(const std::string& name, bool on) {
    const std::string lower = lowerAscii(name);
    setTrafficVorelMarkers(objectives, waypoints.carryItWaypoint, lower, on, !objects.isHidden(lower));
}

// Takes the queries by value so that the gaps can be filled without touching the caller's copy.
// Queries set by the caller win, and the use-marker, on-map and plain-centre ones may stay empty.
void ScriptRunner::updateObjectiveMarkers(float step, SubObjectiveWorld world) {
    if (!world.targetPosition) {
        world.targetPosition = [this](const std::string& name, float* out) {
            return objectPosition && objectPosition(name, out);
        };
    }
    if (!world.hidden) world.hidden = [this](const std::string& name) { return objects.isHidden(name); };
    if (!world.disabled) world.disabled = [this](const std::string& name) { return objects.disabled.count(name) != 0; };
    objectives.update(step, world);
}

// The dialog background follows the map blackout.
bool ScriptRunner::mapBlackedOut() const { return objectives.mapBlackout; }

}  // namespace vorel::runtime
