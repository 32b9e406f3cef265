// Debris and smoke: the debris field with its piece models, the object smokes, and the
// session's world line test every debris burst finds ground and walls with.
#include "game/session/effects.hpp"

#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "assets/pooled.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"

#include <cstdio>
#include <iostream>

namespace game_effects {

// Resets the debris field and fills the model slots. The field keeps pointers to the generator and
// the plane ring, so both must outlive it or be replaced by another load. The loaded flag is set
// before the level lookup, so an absent level leaves every slot at -1 while update and bursts
// still run.
void LevelEffects::load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
                        const vorel::assets::ClassLookup& classLookup, vorel::runtime::GameRandom& random,
                        vorel::runtime::DebrisPlaneRing& ring) {
    debris = vorel::runtime::DebrisField{};
    debris.random = &random;
    debris.outsideRing = &ring;
    loaded = true;
    debrisSlots.assign(vorel::runtime::kDebrisObjects, -1);
    const std::optional<vorel::assets::Level> bits = archive.parseIfPresent(kCharBitsLevel, vorel::assets::parseLevel);
    if (!bits) return;
    const vorel::assets::Level& charBits = *bits;
    const std::uint32_t meshHash = vorel::assets::nameHash("meshname");
    for (unsigned i = 1; i <= vorel::runtime::kDebrisObjects; ++i) {
        char name[16];
        // Names count from 1 with two digits while slots count from 0: i = 3 looks for "Debris03"
        // and fills slot 2.
        std::snprintf(name, sizeof name, "Debris%02u", i);
        for (const vorel::assets::LevelObject& object : charBits.objects) {
            if (object.name != name) continue;
            // The object's own mesh names only: the pieces have no class defaults worth drawing.
            for (const vorel::assets::LevelParam& param : object.params) {
                if (param.nameHash != meshHash || param.type != vorel::assets::kParamText || param.blocks.empty()) {
                    continue;
                }
                const std::string mesh = vorel::assets::detail::cString(param.blocks.front());
                // The new instance takes the current instance count as its id, so the count must
                // be read before addModel. When addModel fails, the slot keeps its earlier value.
                const std::uint64_t id = scene.instances();
                if (!scene.addModel(vorel::assets::meshModelPath(mesh), vorel::render::identity(), {}, {}, -1)) {
                    continue;
                }
                scene.setInstanceVisible(id, false);
                // With several matching objects or mesh parameters the last model added wins the
                // slot; earlier ones stay in the scene, hidden.
                debrisSlots[i - 1] = static_cast<std::int64_t>(id);
            }
        }
    }
    superDebris.load(scene, archive, charBits, classLookup, debris);
}

std::uint64_t LevelEffects::debrisInstances() const {
    std::uint64_t n = 0;
    for (const std::int64_t id : debrisSlots) n += id >= 0 ? 1 : 0;
    return n;
}

// The debris field advances first because super debris is then updated from that same field.
void LevelEffects::update(float dt, const std::array<float, 3>& player, const vorel::runtime::SuperBrickTint& tint) {
    if (!loaded) return;
    debris.update(dt, player);
    superDebris.update(dt, debris, tint);
}

void LevelEffects::apply(vorel::render::Scene& scene) const {
    if (!loaded) return;
    // Slot i and debris object i belong together; the double bound keeps the loop inside the
    // shorter list.
    for (std::size_t i = 0; i < debrisSlots.size() && i < debris.objects.size(); ++i) {
        if (debrisSlots[i] < 0) continue;
        const auto id = static_cast<std::uint64_t>(debrisSlots[i]);
        const vorel::runtime::DebrisObject& piece = debris.objects[i];
        const bool active = piece.inUse != 0;
        // A piece in use with alpha 0 is hidden but still gets its transform and tint below.
        scene.setInstanceVisible(id, active && piece.alpha != 0);
        if (!active) continue;  // a resting model keeps its last place and tint, hidden
        scene.setTransform(id, piece.matrix);
        // The colour is unpacked lowest byte first: 0x0080FF gives 255, 128 and 0, so the tint is
        // about 1.0, 0.5 and 0.0.
        scene.setInstanceTint(id, {static_cast<float>(piece.colour & 0xFFu) / 255.0f,
                                   static_cast<float>((piece.colour >> 8) & 0xFFu) / 255.0f,
                                   static_cast<float>((piece.colour >> 16) & 0xFFu) / 255.0f});
    }
    superDebris.apply(scene, debris);
}

// The end callback captures this object, so it must stay at its address for as long as the
// particle system can still report the emitter's end.
void LevelEffects::startSmoke(std::uint64_t key, vorel::runtime::ParticleSystem& system, unsigned definition,
                              const std::array<float, 3>& position) {
    stopSmoke(key, system, kSmokeRestartFade);
    vorel::runtime::ParticleStart start;
    start.position = position;
    const std::uint32_t id = system.start(definition, start);
    // Id 0 means no emitter started. The earlier smoke has been stopped by then, so the key is
    // left without one.
    if (id == 0) return;
    smokes[key] = id;
    // An ended emitter forgets its key only while the key still names it: a newer smoke of
    // the same key stays.
    system.setCallback(id, [this, key](std::uint32_t emitter, int event) {
        if (event != vorel::runtime::kParticleEventEnd) return;
        const auto found = smokes.find(key);
        if (found != smokes.end() && found->second == emitter) smokes.erase(found);
    });
}

// The key is forgotten at once, even while the emitter still fades, so smoke() returns nothing for
// it during the fade. An unknown key is ignored.
void LevelEffects::stopSmoke(std::uint64_t key, vorel::runtime::ParticleSystem& system, float fade) {
    const auto found = smokes.find(key);
    if (found == smokes.end()) return;
    system.stop(found->second, fade);
    smokes.erase(found);
}

std::optional<unsigned> LevelEffects::smoke(std::uint64_t key) const {
    const auto found = smokes.find(key);
    if (found == smokes.end()) return std::nullopt;
    return found->second;
}

vorel::runtime::DebrisLineQuery debrisLineQuery(const vorel::runtime::CollisionWorld& world,
                                                std::vector<std::string> boardable) {
    // The world is held by reference and the names are owned by the closure, so the query must not
    // be used after the world is gone.
    return [&world, boardable = std::move(boardable)](const vorel::runtime::DebrisVector& from,
                                                      const vorel::runtime::DebrisVector& to)
               -> std::optional<vorel::runtime::DebrisLineHit> {
        // The predicate returns true for entries the ray must pass through, matched by exact owner
        // name.
        const auto hit = vorel::runtime::castWheelRay(world, from, to, [&boardable](const auto& entry) {
            for (const std::string& name : boardable) {
                if (entry.owner == name) return true;
            }
            return false;
        });
        if (!hit) return std::nullopt;
        return vorel::runtime::DebrisLineHit{hit->point, hit->normal};
    };
}

}  // namespace game_effects

namespace game_level {

void LevelSession::loadWorldObjects() {
    loadBuilditParts();
    loadTrafficLightLooks();
    loadPushables();
    loadSuperBuildits();
    loadFastTravel();
    // The particle system must already exist here, since the debris field keeps a pointer to its
    // generator.
    effects.load(*scene, archive, classLookup, particles->random, debrisPlanes);
    std::cout << "debris objects: " << effects.debrisInstances()
              << ", super debris objects: " << effects.superDebris.instances() << '\n';
}

// The debris fades and blinks by the player's distance; super debris cycles in the super
// bricks' tint.
void LevelSession::updateEffects(float dt) {
    // Without a player there is no position to measure from, so debris holds still until one is
    // present.
    if (!player) return;
    effects.update(dt, player->position(), superBricks.tint);
}

// The frame's draw calls this before the shadow map and the scene are rendered, so the visibility,
// transforms and tints set here count in the same frame.
void LevelSession::applyEffects() {
    effects.apply(*scene);
    applyFallApart();
    applyNearCameraFades();
    drawFootprints();
    drawHandItems();
}

// The vehicle names are gathered on each call, so a query knows only the vehicles boardable when
// it was made.
vorel::runtime::DebrisLineQuery LevelSession::debrisLineStandIn() {
    return game_effects::debrisLineQuery(collision, boardableVehicleNames());
}

void LevelSession::burstScriptDebris(const vorel::runtime::DebrisBurst& burst) {
    // Before load the field has no generator or plane ring set, so a burst is dropped.
    if (!effects.loaded) return;
    const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
    // The burst takes two line tests, and the same one serves for both.
    effects.debris.burst(burst, line, line);
}

}  // namespace game_level
