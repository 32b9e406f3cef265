// The level particles: the definitions, the one particle system every effect of the level
// starts emitters on, its update against the last drawn camera and its draw.
#include "game/session/particles.hpp"

#include "assets/particles.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"

#include <stdexcept>
#include <string>

namespace game_particles {

// The translation of the inverted view is the eye point, read from elements 12 to 14. The axes
// come from the view itself: its rotation rows lie at steps of four, so the up row is elements 1,
// 5 and 9. For an identity view the eye is the origin, right is (-1, 0, 0), up is (0, 1, 0) and
// forward is (0, 0, -1).
vorel::runtime::ParticleCamera cameraOf(const std::array<float, 16>& view) {
    const std::array<float, 16> eye = vorel::render::rigidInverse(view);
    vorel::runtime::ParticleCamera camera;
    camera.position = {eye[12], eye[13], eye[14]};
    camera.right = {-view[0], -view[4], -view[8]};
    camera.up = {view[1], view[5], view[9]};
    camera.forward = {-view[2], -view[6], -view[10]};
    return camera;
}

vorel::runtime::ParticleObjectDefinition particleObjectDefinition(const vorel::runtime::ParticleSystem& system,
                                                                  int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system.definitions.size()) return {-1, 0};
    const vorel::assets::ParticleDef& definition = system.definitions[static_cast<std::size_t>(index)];
    return {vorel::runtime::particleDuration(definition), vorel::runtime::particleLifeMax(definition)};
}

LevelParticles::LevelParticles(vorel::assets::VaskArchive& archive,
                               const std::vector<game_options::ParticleRequest>& requests) {
    const vorel::assets::ParticleDefs defs = archive.parseRequired(kParticleDefsPath, vorel::assets::parseParticleDefs);
    system = std::make_unique<vorel::runtime::ParticleSystem>(defs, random, kParticleEmitterCapacity);
    renderer.emplace(archive, defs.textures, "particles/");
    for (const game_options::ParticleRequest& request : requests) {
        // A negative number wraps to a large unsigned one, -1 to 4294967295, so the single range
        // test below catches it as well.
        const auto index = static_cast<std::uint32_t>(request.definition);
        if (index >= system->definitions.size()) {
            throw std::runtime_error("--particle: definition " + std::to_string(index) + " is outside the " +
                                     std::to_string(system->definitions.size()) + " definitions of the file");
        }
        vorel::runtime::ParticleStart start;
        start.position = request.position;
        // A return of 0 means that no emitter was started. Throwing here ends construction, so the
        // destructor body does not run, but the members are destroyed in reverse order and the
        // renderer still goes before the system.
        if (system->start(index, start) == 0) {
            throw std::runtime_error("--particle: definition " + std::to_string(index) +
                                     " was refused (emitter limit or no atlas column)");
        }
    }
}

// The renderer goes before the system it draws.
LevelParticles::~LevelParticles() { renderer.reset(); }

void LevelParticles::update(float dt) {
    system->camera = camera;
    system->update(dt, 2);
}

void LevelParticles::draw(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection) {
    // The camera is kept even when there is no renderer, so the next update still follows the
    // view.
    camera = cameraOf(view);
    if (renderer) renderer->draw(viewProjection, system->buildDraw(camera));
}

}  // namespace game_particles

namespace game_level {

// Must run before the update, draw and script calls below, which use the particles without testing
// that they exist.
void LevelSession::loadParticles() { particles.emplace(archive, options.particles); }

void LevelSession::updateParticles(float dt) { particles->update(dt); }

void LevelSession::drawParticles(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection) {
    particles->draw(view, viewProjection);
}

std::uint32_t LevelSession::startScriptParticles(std::int32_t definition, const vorel::runtime::ParticleStart& start) {
    // A negative definition would wrap in the cast below. It starts nothing and gives 0, the same
    // answer as a refused start.
    if (definition < 0) return 0;
    return particles->system->start(static_cast<std::uint32_t>(definition), start);
}

}  // namespace game_level
