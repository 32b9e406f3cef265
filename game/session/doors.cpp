#include "game/session/doors.hpp"

#include "assets/model.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "assets/printable_text.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"

#include <array>
#include <iostream>
#include <map>
#include <set>

namespace game_doors {
namespace {

std::string modelNotFound(const std::string& model) { return "model \"" + model + "\" not found"; }

// Why a door object that gave no collision at all is no door: the first thing its data lacks
// on the way from its class level to a collision box at a position. Objects that did give one
// have their reason recorded where the load skipped it.
std::string missingCollision(vorel::assets::VaskArchive& archive, const vorel::assets::LevelObject& object,
                             const vorel::assets::ClassLookup& classLookup) {
    const vorel::assets::Level* classLevel = classLookup ? classLookup(object.className) : nullptr;
    if (classLevel == nullptr) return "class \"" + object.className + "\" not found";
    // A class the archive lacks reads as an empty class level, in which none of the object's
    // own settings count, not even its model.
    const std::string classPath = "levels/" + object.className + ".blvl";
    if (classLevel->params.empty() && archive.find(classPath) == nullptr) {
        return "class level \"" + classPath + "\" not found";
    }
    static const std::uint32_t positionHash = vorel::assets::nameHash("initialposition");
    if (!vorel::assets::vectorValue(vorel::assets::effectiveParam(object, *classLevel, positionHash))) {
        return "it has no position";
    }
    bool boxed = false;
    for (const vorel::assets::LevelBound& bound : classLevel->bounds) {
        boxed = boxed || vorel::assets::lowerAscii(bound.name) == "collisionbound";
    }
    const std::string mesh = vorel::assets::effectiveString(object, *classLevel, "meshname");
    const std::string model = mesh.empty() ? std::string() : vorel::assets::meshModelPath(mesh);
    if (!boxed && !model.empty() && archive.find(model) != nullptr) {
        std::array<float, 3> centre{};
        std::array<float, 3> halfExtent{};
        boxed = vorel::assets::modelBounds(archive, model, centre.data(), halfExtent.data());
    }
    // With a box, the collision can only have been left out for being mesh-only.
    if (boxed) return "its box collision is off and its model has no collision mesh";
    if (mesh.empty()) return "it names no model";
    if (archive.find(model) == nullptr) return modelNotFound(model);
    return "it has no collision box";
}

}  // namespace

std::vector<DoorObject> loadDoors(vorel::assets::VaskArchive& archive, const vorel::assets::Level& level,
                                  const vorel::assets::ClassLookup& classLookup,
                                  const std::vector<vorel::assets::ObjectCollision>& collisions,
                                  const PlacedInstances& instances, std::ostream& log) {
    std::vector<DoorObject> doors;
    // Door name -> why its last skipped collision made no door.
    std::map<std::string, std::string> skipped;
    for (const vorel::assets::ObjectCollision& collision : collisions) {
        if (!vorel::assets::isDoorClass(collision.className)) continue;
        const auto skip = [&](std::string why) { skipped[collision.name] = std::move(why); };
        // A model that is missing is also why the door is not placed: name the deeper cause.
        if (collision.modelPath.empty()) {
            skip("it names no model");
            continue;
        }
        const vorel::assets::VaskEntry* entry = archive.find(collision.modelPath);
        if (entry == nullptr) {
            skip(modelNotFound(collision.modelPath));
            continue;
        }
        const auto placed = instances.find(collision.name);
        if (placed == instances.end()) {
            skip("its model is not placed");
            continue;
        }
        const vorel::assets::LevelObject* object = nullptr;
        for (const vorel::assets::LevelObject& candidate : level.objects) {
            if (candidate.name == collision.name) object = &candidate;
        }
        if (object == nullptr) continue;  // not one of the level's objects, so never named below
        const vorel::assets::Model model = archive.parse(*entry, vorel::assets::parseModel);
        const vorel::assets::Level* classLevel = classLookup ? classLookup(object->className) : nullptr;
        if (classLevel == nullptr) {  // no settings to open it by
            skip("class \"" + object->className + "\" not found");
            continue;
        }

        DoorObject door;
        door.name = collision.name;
        door.params = vorel::runtime::doorParams(*object, *classLevel, model, collision.centre, collision.halfExtent);
        door.instance = placed->second.first;
        door.matrix = placed->second.second;
        const std::size_t nodes = model.nodeNames.size();
        for (std::size_t leaf = 0; leaf < 2; ++leaf) {
            door.leafMatrices[leaf] = vorel::render::identity();
            if (leaf == 0 || nodes >= 2) door.leafMatrices[leaf] = vorel::assets::nodeDrawMatrix(model, leaf);
            if (leaf < nodes && leaf < model.nodeVectors.size()) door.hinges[leaf] = model.nodeVectors[leaf];
        }
        door.soundPosition = {door.matrix[12], door.matrix[13], door.matrix[14]};
        doors.push_back(std::move(door));
    }
    // Every door object that did not become a door is named once, with what it lacks: it is a
    // static prop at best.
    std::set<std::string> named;
    for (const DoorObject& door : doors) named.insert(door.name);
    for (const vorel::assets::LevelObject& candidate : level.objects) {
        if (!vorel::assets::isDoorClass(candidate.className) || !named.insert(candidate.name).second) continue;
        const auto recorded = skipped.find(candidate.name);
        if (recorded != skipped.end()) {
            log << "door " << vorel::assets::printableText(candidate.name) << " not loaded: "
                << vorel::assets::printableText(recorded->second) << '\n';
            continue;
        }
        const vorel::assets::LevelObject* object = &candidate;
        for (const vorel::assets::LevelObject& later : level.objects) {
            if (later.name == candidate.name) object = &later;
        }
        log << "door " << vorel::assets::printableText(candidate.name) << " not loaded: "
            << vorel::assets::printableText(missingCollision(archive, *object, classLookup)) << '\n';
    }
    return doors;
}

void poseDoor(vorel::render::Scene& scene, const DoorObject& door) {
    const vorel::runtime::DoorLeafPoses poses = vorel::runtime::doorPose(door.state, door.params, door.hinges);
    const int leaves = door.params.twoLeaves ? 2 : 1;
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const auto i = static_cast<std::size_t>(leaf);
        scene.setNodeMatrix(door.instance, leaf, vorel::render::multiply(poses[i], door.leafMatrices[i]));
    }
}

}  // namespace game_doors

namespace game_level {

void LevelSession::loadDoors(const std::vector<vorel::assets::ObjectCollision>& candidates,
                             const game_doors::PlacedInstances& instances) {
    doors = game_doors::loadDoors(archive, level, classLookup, candidates, instances, std::cout);
    for (game_doors::DoorObject& door : doors) {
        door.soundOwner = runner.sound.ownerOf(vorel::render::lower(door.name));
        game_doors::poseDoor(*scene, door);
    }
    std::cout << "doors: " << doors.size() << '\n';
}

void LevelSession::messageDoors(const std::string& name, vorel::runtime::DoorMessage message) {
    for (game_doors::DoorObject& door : doors) {
        if (vorel::render::lower(door.name) == name) vorel::runtime::doorMessage(door.state, door.params, message, 0);
    }
}

// A disabled door, or one whose update a script switched off, keeps its state and pose.
void LevelSession::updateDoors(const float* position, const std::function<void(const vorel::runtime::SoundCall&)>& play) {
    const std::array<float, 3> at{position[0], position[1], position[2]};
    std::vector<vorel::runtime::DoorSoundEvent> events;
    for (game_doors::DoorObject& door : doors) {
        const std::string name = vorel::render::lower(door.name);
        if (objectState.isDisabled(door.name) || runner.objectNatives.entityUpdateSkipped(name)) continue;
        events.clear();
        vorel::runtime::doorUpdate(door.state, door.params, vorel::runtime::doorZoneContains(door.matrix, at, door.params),
                                   events);
        game_doors::poseDoor(*scene, door);
        for (const vorel::runtime::DoorSoundEvent& event : events) {
            if (event.sound == 0) continue;
            if (event.stop == 0) {
                play({event.sound, door.soundPosition, static_cast<std::int16_t>(door.soundOwner), false});
                continue;
            }
            if (!audio || audio->device == 0 || !audio->sounds) continue;
            const std::lock_guard<std::mutex> lock(audio->mutex);
            audio->sounds->stop(event.sound, door.soundOwner, -1);
        }
    }
}

// The world objects of the update's object phase, while the player is present.
void LevelSession::updateWorldObjects(float dt) {
    if (!player) return;
    const std::array<float, 3> position = player->position();
    const auto play = [this](const vorel::runtime::SoundCall& call) { playSoundCall(call); };
    updateDoors(position.data(), play);
    updateSwitches(dt, play);
    updateAiSpawners();
    updatePushables(play);
}

}  // namespace game_level
