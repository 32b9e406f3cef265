// Rooms, the level's collision and the fog of the current room. Streaming stays off until the
// player rig exists, so every room counts as shown and the fog is room 0's.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "qol/settings.hpp"
#include "render/frame_state.hpp"

namespace game_level {

vorel::runtime::CollisionWorld loadCollision(vorel::assets::VaskArchive& archive, const std::string& levelPath,
                                             const std::vector<vorel::assets::ObjectCollision>& objects,
                                             const std::vector<vorel::assets::ObjectCollision>& nested,
                                             std::vector<vorel::runtime::BulletBox>& vehicleBoxes) {
    vorel::runtime::CollisionWorld world;
    const std::string name = levelKeyOf(levelPath);
    const vorel::assets::VaskEntry* entry = archive.find("models/" + name + "/" + name + ".bfnmdl");
    if (entry == nullptr) return world;
    const vorel::assets::Model model = vorel::assets::parseModel(archive.read(*entry));
    for (const vorel::assets::CollisionItem& item : model.collisionItems) {
        vorel::runtime::CollisionWorld::Entry static_;
        static_.item = item;
        static_.layer = 1;  // the value object entries take from their object collision
        static_.defaultEnabled = true;
        static_.enabled = true;
        world.entries.push_back(std::move(static_));
    }
    vehicleBoxes = vorel::runtime::levelVehicleBoxes(model);
    for (const vorel::assets::ObjectCollision& object : objects) world.addObject(object);
    for (const vorel::assets::ObjectCollision& object : nested) world.addObject(object);
    return world;
}

bool LevelSession::roomShown(int /*room*/) const { return true; }

void LevelSession::applyFog(const vorel::runtime::ClipPlanes& planes) const {
    const vorel::runtime::FogSettings fog = vorel::runtime::levelFog(fogs, 0);
    if (!fog.enabled) return;  // the fog set before stays
    const float start = qol::viewDistance(fog.start);
    const float end = qol::viewDistance(fog.end);
    vorel::render::FogParameters parameters;
    parameters.table = vorel::runtime::buildFogLut(start, end, planes);
    parameters.colour = fog.colour;
    parameters.projection = {planes.near, planes.far};
    vorel::render::setFog(parameters);
}

}  // namespace game_level
