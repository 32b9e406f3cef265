// Props that move or appear through the session: props nested inside the classes of placed
// objects, props scripts place, animated props (held back while a cutscene holds them) and
// rocking props.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/props/mesh_bouncer.hpp"
#include "runtime/props/prop_nodes.hpp"
#include "runtime/props/prop_rocking.hpp"
#include "runtime/world/room_number.hpp"
#include "runtime/world/visibility.hpp"

#include <iostream>

namespace game_level {

namespace {

// Places and moves props while keeping the scene, the room lists and the collision in step. Props
// nested in classes are added to the scene by placeNestedProps, which records pairs of outer prop
// index and instance id; showNestedProps later walks those pairs to show or hide them. Script
// placement, animation and rocking instead find a placed prop by its lower-cased name. They all
// rely on placedProps and propInstances sharing one index, so the two lists must keep the same
// order.
const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

void LevelSession::placeNestedProps() {
    // Nested placements are worked out once per class and reused for the other props of that
    // class. A class that cannot be looked up stores an empty list, so it is not tried again.
    std::map<std::string, std::vector<vorel::assets::Placement>> byClass;
    for (std::size_t i = 0; i < placedProps.size(); ++i) {
        const std::string& className = placedProps[i].className;
        auto nested = byClass.find(className);
        if (nested == byClass.end()) {
            const vorel::assets::Level* classLevel = classLookup ? classLookup(className) : nullptr;
            nested = byClass
                         .emplace(className, classLevel != nullptr
                                                 ? vorel::runtime::nestedProps(archive, *classLevel, classLookup)
                                                 : std::vector<vorel::assets::Placement>{})
                         .first;
        }
        const std::array<float, 16> outer = vorel::assets::placementMatrix(placedProps[i]);
        for (const vorel::assets::Placement& q : nested->second) {
            // The instance count before the add serves as the new instance's id: with 40 instances
            // in the scene, the next one is 40. Nothing may be added between this line and
            // addModel.
            const std::uint64_t id = scene->instances();
            // The nested placement is applied first and the outer prop's second, which carries the
            // nested prop along with its owner. Swapping the factors would turn it about the wrong
            // origin.
            const std::array<float, 16> matrix = vorel::assets::multiply(vorel::assets::placementMatrix(q), outer);
            if (scene->addModel(vorel::assets::meshModelPath(q.meshName), matrix, {}, {}, -1)) {
                nestedProps.emplace_back(i, id);
            }
        }
    }
    std::cout << "nested objects drawn: " << nestedProps.size() << '\n';
}

void LevelSession::showNestedProps(const std::vector<bool>& drawn) {
    for (const auto& [i, id] : nestedProps) {
        // A prop index past the end of the drawn list counts as not drawn.
        const bool bit = i < drawn.size() && drawn[i];
        // The range check stands before roomShown so that propRooms is never read past its end.
        scene->setInstanceVisible(id, vorel::runtime::nestedObjectDrawn(bit) && i < propRooms.size() &&
                                          roomShown(propRooms[i]));
    }
}

// Expects a lower-case name, since only the stored names are lowered. The first prop that matches
// is moved, and false means that none did.
bool LevelSession::placeProp(const std::string& name, const vorel::assets::Placement& placement) {
    for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
        if (vorel::assets::lowerAscii(placedProps[i].name) != name) continue;
        const std::array<float, 16> m = vorel::assets::placementMatrix(placement);
        if (propAnimations) propAnimations->place(name, m);
        scene->setTransform(propInstances[i], m);
        const int room = vorel::runtime::roomNumber(placement.roomName);
        // The instance id has to leave the old room's list and join the new one, or the room lists
        // would disagree with propRooms. A prop going from room 3 to room 5 is erased from list 3
        // and appended to list 5.
        if (room != propRooms[i]) {
            std::vector<std::uint64_t>& from = roomInstances[propRooms[i]];
            from.erase(std::remove(from.begin(), from.end(), propInstances[i]), from.end());
            roomInstances[room].push_back(propInstances[i]);
            propRooms[i] = room;
        }
        collision.moveObject(name, m);
        return true;
    }
    return false;
}

void LevelSession::updatePropAnimations(float dt) {
    if (!propAnimations) return;
    // New plays are handed over before the animations advance, so they take part in this same
    // update.
    for (const vorel::runtime::AnimationPlay& play : cats.update(dt)) propAnimations->play(play);
    propAnimations->update(dt);
    for (const vorel::runtime::PropPose& pose : propAnimations->poses()) {
        // Several placed props may share the pose's name. All of them are gathered, and the last
        // one decides whether a cutscene holds the pose.
        std::vector<std::size_t> placed;
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            if (vorel::assets::lowerAscii(placedProps[i].name) == pose.name) placed.push_back(i);
        }
        if (!placed.empty() && cutsceneHolds(placedProps[placed.back()].objectIndex)) {
            // The insert succeeds only the first time, which limits the message to one per prop
            // name.
            if (heldPropsLogged.insert(pose.name).second) {
                std::cout << "prop " << vorel::assets::printableText(pose.name)
                          << ": its own animation is not shown while a cutscene holds it\n";
            }
            continue;
        }
        scene->pose(pose.sceneKey, pose.skin);
        if (!pose.motion) continue;
        for (const std::size_t i : placed) {
            // Root motion is a change on top of the instance's current transform, so props that
            // share a name each move from their own place.
            scene->setTransform(propInstances[i],
                                vorel::runtime::applyRootDelta(scene->instanceTransform(propInstances[i]), *pose.motion));
        }
    }
}

void LevelSession::updatePropRocking() {
    if (levelPlatforms == nullptr) return;
    for (const vorel::runtime::PropRocking& prop : levelPlatforms->rocking.records) {
        const auto seen = rockingLogged.find(prop.name);
        // A prop seen for the first time is only recorded. A line is printed when a later update
        // finds a different rocking flag, so the old value must be read before it is overwritten
        // below.
        if (seen != rockingLogged.end() && seen->second != prop.rocking) {
            std::cout << "prop " << vorel::assets::printableText(prop.name) << ": rocking "
                      << (prop.rocking ? "on" : "off") << " at update " << updates << '\n';
        }
        rockingLogged[prop.name] = prop.rocking;
        if (!prop.rocking || objectState.isDisabled(prop.name)) continue;
        auto instance = rockingInstances.find(prop.name);
        // The search result is kept even when no prop matches. The empty id then stops the search
        // from being repeated on later updates.
        if (instance == rockingInstances.end()) {
            std::optional<std::uint64_t> id;
            for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
                if (vorel::assets::lowerAscii(placedProps[i].name) == prop.name) {
                    id = propInstances[i];
                    break;
                }
            }
            instance = rockingInstances.emplace(prop.name, id).first;
        }
        if (!instance->second) continue;
        // The pose is computed from the update count and not from the previous matrix, so small
        // errors do not build up.
        std::array<float, 16> m = vorel::runtime::rockingMatrix(prop, 2 * updates);
        // When the object's node has a position, it replaces the one in the rocking matrix, which
        // then supplies only the other elements.
        if (const std::optional<std::array<float, 3>> at = objectNodeTranslation(prop.name)) {
            for (std::size_t a = 0; a < 3; ++a) m[12 + a] = (*at)[a];
        }
        scene->setTransform(*instance->second, m);
        collision.moveObject(prop.name, m);
    }
}

}  // namespace game_level
