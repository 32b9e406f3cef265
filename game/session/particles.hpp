#pragma once
// The level's one particle system: the game's particle definitions, the emitters every effect
// of the level starts on them, advanced once per update and drawn once per frame from the
// camera of the frame drawn last.
#include "assets/archive.hpp"
#include "game/game_options.hpp"
#include "render/particles.hpp"
#include "runtime/props/particle_objects.hpp"
#include "runtime/props/particle_system.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace game_particles {

inline constexpr std::uint32_t kParticleSeed = 0x51A7C0DEu;
inline constexpr std::uint32_t kParticleEmitterCapacity = 25;
inline constexpr const char* kParticleDefsPath = "particles/particledefs.bprt";

// The particle camera of a view matrix: the eye point and the view's rotation rows, the first
// and third negated (the particle quads face the way the renderer's camera looks).
vorel::runtime::ParticleCamera cameraOf(const std::array<float, 16>& view);

// The timing the particle objects read of a definition (its emitter duration and longest
// particle life); (-1, 0) for an index outside the system's definitions.
vorel::runtime::ParticleObjectDefinition particleObjectDefinition(const vorel::runtime::ParticleSystem& system,
                                                                  int index);

// Needs the GL context current from construction until the renderer is released.
class LevelParticles {
public:
    // Fails with "not in archive: particles/particledefs.bprt" without the definitions, and
    // with a "--particle: " message when a requested emitter cannot start.
    LevelParticles(vorel::assets::VaskArchive& archive, const std::vector<game_options::ParticleRequest>& requests);
    ~LevelParticles();
    LevelParticles(const LevelParticles&) = delete;
    LevelParticles& operator=(const LevelParticles&) = delete;

    // Advances the emitters against the camera of the frame drawn before.
    void update(float dt);
    // Keeps the view's camera for the next update and draws the live particles.
    void draw(const std::array<float, 16>& view, const std::array<float, 16>& viewProjection);

    // The particles' own generator: the particle system, the particle objects, dropped studs
    // and debris draw from it, apart from the session's other generators.
    vorel::runtime::GameRandom random{kParticleSeed};
    std::unique_ptr<vorel::runtime::ParticleSystem> system;
    std::optional<vorel::render::ParticleRenderer> renderer;  // drawing is skipped without it
    vorel::runtime::ParticleCamera camera;
};

}  // namespace game_particles
