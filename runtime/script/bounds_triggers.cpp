/*
 * Decides which level triggers fire and starts their scripts. Each check samples where the player,
 * and for object events the trigger's owner, stands relative to the trigger's bound, and compares
 * that with what the trigger remembers from its previous sample. Triggers that fire go into a
 * queue which is drained at the end of the check; object events raised elsewhere join the same
 * queue and wait for that drain. Loaded-room state gates the player's bound tests but not the
 * owner's.
 */
#include "runtime/script/bounds_triggers.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

struct EventName {
    std::string_view name;
    TriggerEvent kind;
};

// Names are lower case because the lookup compares them exactly. Several names may share one kind.
constexpr EventName kEvents[] = {
    {"boundentered", TriggerEvent::Entered},
    {"boundbothentered", TriggerEvent::Entered},
    {"player1boundentered", TriggerEvent::Entered},
    {"boundleft", TriggerEvent::Left},
    {"boundinside", TriggerEvent::Inside},
    {"boundoutside", TriggerEvent::Outside},
    {"playeronfootboundentered", TriggerEvent::OnFootEntered},
    {"playervehicleboundentered", TriggerEvent::VehicleEntered},
    {"player2boundentered", TriggerEvent::PlayerTwoEntered},
    {"objectboundentered", TriggerEvent::ObjectEntered},
    {"objectboundleft", TriggerEvent::ObjectLeft},
    {"objectboundinside", TriggerEvent::ObjectInside},
};

// Object events that other rules fire; a trigger waiting for one is no unknown event.
constexpr std::string_view kFiredEvents[] = {"objecttriggered", "objectuntriggered", "playervehicleentered",
                                             "playervehicleexiting"};

// Fires on the step from outside to inside. The first sample is only recorded, so a player who
// begins inside must leave and come back before it fires.
bool entered(TriggerRecord& record, bool now) {
    const bool fires = !record.first && now && !record.inside;
    record = {0, static_cast<std::uint8_t>(now)};
    return fires;
}

// The mirror of entered(): it needs an earlier sample inside, so starting outside never counts as
// leaving.
bool left(TriggerRecord& record, bool now) {
    const bool fires = !record.first && record.inside && !now;
    record = {0, static_cast<std::uint8_t>(now)};
    return fires;
}

// These kinds need the owner's position, which checkTriggers looks up for them alone.
bool isObjectEvent(TriggerEvent kind) {
    return kind == TriggerEvent::ObjectEntered || kind == TriggerEvent::ObjectLeft ||
           kind == TriggerEvent::ObjectInside;
}

}  // namespace

TriggerEvent classifyTriggerEvent(std::string_view lowerEvent) {
    for (const EventName& e : kEvents) {
        if (e.name == lowerEvent) return e.kind;
    }
    return TriggerEvent::None;
}

bool applyTriggerCheck(TriggerEvent kind, TriggerRecord& record, const TriggerSample& sample) {
    switch (kind) {
    case TriggerEvent::Entered: return entered(record, sample.playerInside);
    case TriggerEvent::Left: return left(record, sample.playerInside);
    case TriggerEvent::Inside:
        // Unlike the object version below, this has no first-sample exception: a player who begins
        // inside fires at once.
        record = {0, static_cast<std::uint8_t>(sample.playerInside)};
        return sample.playerInside;
    case TriggerEvent::Outside:
        record = {0, static_cast<std::uint8_t>(sample.playerInside)};
        return !sample.playerInside;
    // For example, a player last sampled outside on foot who drives in and then gets out fires on
    // the first sample on foot.
    case TriggerEvent::OnFootEntered:
        // A sample that does not apply leaves the record alone, so the entered test
        // resumes from the state before the gap.
        return !sample.playerInVehicle && entered(record, sample.playerInside);
    case TriggerEvent::VehicleEntered: return sample.playerInVehicle && entered(record, sample.playerInside);
    case TriggerEvent::PlayerTwoEntered: record = {0, 0}; return false;
    // The short circuit keeps the record unchanged while the owner's position is unknown.
    case TriggerEvent::ObjectEntered: return sample.objectKnown && entered(record, sample.objectInside);
    case TriggerEvent::ObjectLeft: return sample.objectKnown && left(record, sample.objectInside);
    case TriggerEvent::ObjectInside: {
        if (!sample.objectKnown) return false;
        const bool fires = !record.first && sample.objectInside;
        record = {0, static_cast<std::uint8_t>(sample.objectInside)};
        return fires;
    }
    case TriggerEvent::None: break;
    }
    return false;
}

// Returns the first match, or -1. Only the argument is lowered here, so the stored names must
// already be lower case.
int ScriptRunner::boundIndex(const std::string& name) const {
    const std::string lower = assets::lowerAscii(name);
    for (std::size_t i = 0; i < boundNames_.size(); ++i) {
        if (boundNames_[i] == lower) return static_cast<int>(i);
    }
    return -1;
}

// A bound without a room is active, and so is one whose room lies outside the scene's set once
// such a set is given; otherwise the room must be loaded.
bool ScriptRunner::boundActive(std::size_t index) const {
    if (index >= boundRooms_.size()) return false;
    const std::string& room = boundRooms_[index];
    if (room.empty() || allRoomsLoaded) return true;
    if (sceneRooms && sceneRooms->count(room) == 0) return true;
    return loadedRooms.count(room) != 0;
}

// Moves the point into the bound's own frame and tests it against the shape there. The comparisons
// are strict, so a point exactly on the surface is outside, and an unknown shape contains nothing.
bool ScriptRunner::pointInBound(std::size_t index, const std::array<float, 3>& point, bool checkRoom) const {
    // boundSwitches is indexed without a check of its own, so it must have an entry for every
    // level bound.
    if (index >= level.bounds.size() || boundSwitches[index] == 0) return false;
    if (checkRoom && !boundActive(index)) return false;
    const assets::LevelBound& bound = level.bounds[index];
    float x = point[0] - bound.centre[0];
    float y = point[1] - bound.centre[1];
    float z = point[2] - bound.centre[2];
    // 255 marks a bound without rotation; any other index past the matrix list makes the bound
    // contain nothing.
    if (bound.matrixIndex != 255) {
        if (bound.matrixIndex >= level.boundMatrices.size()) return false;
        // The upper-left 3x3 taken row by row as stored.
        const std::array<float, 16>& m = level.boundMatrices[bound.matrixIndex];
        const float rx = m[0] * x + m[1] * y + m[2] * z;
        const float ry = m[4] * x + m[5] * y + m[6] * z;
        const float rz = m[8] * x + m[9] * y + m[10] * z;
        x = rx;
        y = ry;
        z = rz;
    }
    const float a = bound.extent[0];
    const float b = bound.extent[1];
    const float c = bound.extent[2];
    switch (bound.shape) {
    // A sphere with the first extent as its radius.
    case 2: return a > std::sqrt(x * x + y * y + z * z);
    // A box; the extents are half sizes, measured from the centre.
    case 3: return a > std::fabs(x) && b > std::fabs(y) && c > std::fabs(z);
    case 4:
    // An upright cylinder along the local y axis: a is the radius and b half the height.
    case 6: return a > std::sqrt(x * x + z * z) && b > std::fabs(y);
    default: return false;
    }
}

bool ScriptRunner::playerInNamedBound(const std::string& name, const std::array<float, 3>& point) const {
    const int index = boundIndex(name);
    return index >= 0 && pointInBound(static_cast<std::size_t>(index), point, true);
}

// Only hashes are compared, so the first trigger whose stored hash matches is the answer.
std::optional<std::size_t> ScriptRunner::triggerIndex(const std::string& name) const {
    const std::uint32_t hash = assets::nameHash(name);
    for (std::size_t i = 0; i < level.triggers.size(); ++i) {
        if (level.triggers[i].nameHash == hash) return i;
    }
    return std::nullopt;
}

void ScriptRunner::setRoomLoaded(const std::string& room, bool loaded) {
    std::string lower = assets::lowerAscii(room);
    // An unloaded room stays known: this set records every room ever reported here, whichever
    // state it was in.
    knownRooms.insert(lower);
    if (loaded) {
        loadedRooms.insert(std::move(lower));
    } else {
        loadedRooms.erase(lower);
    }
}

void ScriptRunner::setSceneRooms(const std::set<std::string>& rooms) {
    std::set<std::string> lower;
    for (const std::string& room : rooms) lower.insert(assets::lowerAscii(room));
    // Replaces the former set as a whole. With an empty set, boundActive treats every room as
    // outside the scene and so as active.
    sceneRooms = std::move(lower);
}

void ScriptRunner::setAllRoomsLoaded() { allRoomsLoaded = true; }

bool ScriptRunner::roomKnown(const std::string& room) const { return knownRooms.count(assets::lowerAscii(room)) != 0; }

void ScriptRunner::checkTriggers(const std::array<float, 3>& player, bool playerInVehicle) {
    for (std::size_t i = 0; i < triggerInfo_.size(); ++i) {
        TriggerState& state = triggerStates[i];
        const TriggerInfo& info = triggerInfo_[i];
        if (state.enabled == 0) continue;
        // A skipped trigger keeps its record, so once its owner is enabled again it is compared
        // with the state before the gap.
        if (!info.owner.empty() && objects.isDisabled(info.owner)) continue;
        if (info.kind == TriggerEvent::None) {
            const bool fired = std::find(std::begin(kFiredEvents), std::end(kFiredEvents), info.event) !=
                               std::end(kFiredEvents);
            if (!fired && std::find(unknownTriggerEvents.begin(), unknownTriggerEvents.end(), info.event) ==
                              unknownTriggerEvents.end()) {
                // Each unknown event name is noted once, however many triggers use it or checks
                // run.
                unknownTriggerEvents.push_back(info.event);
            }
            continue;
        }
        TriggerSample sample;
        sample.playerInVehicle = playerInVehicle;
        // Without a bound the sample keeps its defaults: player outside, owner unknown.
        if (info.bound >= 0) {
            const auto bound = static_cast<std::size_t>(info.bound);
            sample.playerInside = pointInBound(bound, player, true);
            // The owner is looked up only for object events on a switched-on bound; otherwise it
            // stays unknown and the record is left alone.
            if (isObjectEvent(info.kind) && boundSwitches[bound] != 0 && objectPosition) {
                std::array<float, 3> where{};
                sample.objectKnown = objectPosition(info.owner, where.data());
                sample.objectInside = sample.objectKnown && pointInBound(bound, where, false);
            }
        }
        // The record is updated before queueTrigger can refuse, so an entry made while the script
        // is still running is dropped, not retried later.
        if (applyTriggerCheck(info.kind, state.record, sample)) queueTrigger(i);
    }
    // Emptied from the end, and each new thread goes to the front of the list: the trigger
    // queued first gets the newest thread and runs first in the next update.
    while (!pendingTriggers.empty()) {
        // With triggers 3 and 7 queued in that order, 7 gets its thread first and 3 is then put in
        // front of it.
        const std::size_t index = pendingTriggers.back();
        pendingTriggers.pop_back();
        if (const assets::LevelScript* script = triggerInfo_[index].script) createAt(*script);
    }
}

void ScriptRunner::queueTrigger(std::size_t index) {
    // Enabled state and owner are tested here as well, because object events arrive without
    // passing through the loop in checkTriggers.
    if (index >= triggerInfo_.size() || triggerStates[index].enabled == 0) return;
    const TriggerInfo& info = triggerInfo_[index];
    if (!info.owner.empty() && objects.isDisabled(info.owner)) return;
    // A trigger script that is still running is not started twice.
    if (info.script && scriptActive(*info.script)) return;
    pendingTriggers.push_back(index);
}

// Both names are compared exactly with the stored ones, so the caller must pass them in the same
// case.
void ScriptRunner::fireObjectEvent(const std::string& event, const std::string& object) {
    for (std::size_t i = 0; i < triggerInfo_.size(); ++i) {
        if (triggerStates[i].enabled == 0) continue;
        if (triggerInfo_[i].event == event && triggerInfo_[i].owner == object) {
            queueTrigger(i);
            // Only the first enabled match is tried, even if queueTrigger turns it down.
            return;
        }
    }
}

void ScriptRunner::fireObjectTriggered(const std::string& object) { fireObjectEvent("objecttriggered", object); }

void ScriptRunner::fireAiMoveEvents() {
    // The names are lowered to match the owner names that fireObjectEvent compares.
    for (const std::string& name : ai_->takeMovesEnded()) fireObjectEvent("aimove", assets::lowerAscii(name));
}

void ScriptRunner::enableObject(const std::string& object) { objects.hidden.erase(object); }

void ScriptRunner::triggerObjectEnabling(const std::string& object) {
    // Enabling comes before the event, since queueTrigger refuses a trigger whose owner is
    // disabled.
    enableObject(object);
    sendObjectMessage(object, 255);
    fireObjectTriggered(object);
}

}  // namespace vorel::runtime
