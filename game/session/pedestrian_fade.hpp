#pragma once
// The pedestrians' fades: each pedestrian fades in when it spawns and by its distance from the
// camera, with the far distances stretched by the PC view-distance setting.
#include "assets/archive.hpp"
#include "render/character.hpp"
#include "runtime/traffic/pedestrian_fade.hpp"
#include "runtime/traffic/pedestrian_system.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_pedestrian_fade {

// The distances of the three fade tiers as the session is built: near, draw and far.
inline constexpr vorel::runtime::DistanceFadeTable kPedestrianFadeDistances{{3, 6, 12, 36, 72, 108, 38, 76, 114}};

// A slot model's bounds: the centre and the length of the half extents; all zero when the
// model cannot be read.
struct NodeBounds {
    std::array<float, 3> centre{};
    float radius = 0.0f;
};

NodeBounds nodeBoundsOf(vorel::assets::VaskArchive& archive, const std::string& modelPath);

// The fade table with its second and third triples scaled by the PC view distance; the first
// triple (the size tiers) never changes.
vorel::runtime::DistanceFadeTable scaledFadeTable(const vorel::runtime::DistanceFadeTable& table);

struct SlotFades {
    vorel::runtime::PedestrianFades fades;
    vorel::runtime::DistanceFadeTable table = kPedestrianFadeDistances;

    // One fade per slot; each slot with bounds gets its mesh node in the system.
    void load(vorel::runtime::PedestrianSystem& system, const std::vector<NodeBounds>& bounds);
    void spawned(const vorel::runtime::PedestrianSystem& system, std::uint64_t slot);
    void step(const vorel::runtime::PedestrianSystem& system, const std::vector<bool>& drawn,
              const std::array<float, 3>& fadePoint);
    std::optional<vorel::runtime::PedestrianDrawTest> drawTest(const vorel::runtime::PedestrianSystem& system,
                                                               std::uint64_t slot,
                                                               const std::array<float, 3>& fadePoint) const;
};

void applyOpacity(vorel::render::Scene& scene, const vorel::render::CharacterInstance& instance, float opacity);

}  // namespace game_pedestrian_fade
