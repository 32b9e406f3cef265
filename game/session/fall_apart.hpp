#pragma once
// Characters falling apart: up to four dead characters at a time break into head, body, arm
// and legs or hips pieces from the character-bits level, each piece dressed in the dead
// character's own textures, with the head and hat riding on the head piece.
#include "assets/archive.hpp"
#include "assets/placements.hpp"
#include "render/scene.hpp"
#include "runtime/props/fall_apart.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace game_fall_apart {

// The pieces of a slot, in the pool's body order, then the hat.
inline constexpr std::size_t kPieces = 5;
inline constexpr std::size_t kHatPiece = 5;

struct DeadCharacter {
    std::string name;
    vorel::assets::CharacterAppearance appearance;
    std::string hatModel;
    std::array<float, 16> matrix{};
    std::optional<std::array<float, 16>> headMatrix;
    std::optional<std::array<float, 16>> hatMatrix;
};

// The texture name a character's face texture replaces on a head: the base face texture
// lower-cased and cut before its last ".".
std::string faceReplacementKey(const std::string& baseFaceTexture);

class LevelFallApart {
public:
    struct Slot {
        std::array<std::optional<std::uint64_t>, kPieces + 1> instances{};  // head, body, arm, legs, hips, hat
        std::array<float, 16> headMatrix{};
        std::array<float, 16> hatMatrix{};
        std::array<float, 16> characterMatrix{};
    };

    // The piece models of the character-bits level ("BrokenHead01" ...) and a fresh pool over
    // `random`; `base` names the textures every character appearance replaces.
    void load(vorel::assets::VaskArchive& archive, vorel::runtime::GameRandom& random,
              const vorel::assets::CharacterAppearance& base);
    // False before loading or with all four slots busy.
    bool start(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive, const DeadCharacter& dead);
    void update(const vorel::runtime::DebrisLineQuery& lineQuery, unsigned update);
    // Shows the active pieces where the pool has them; every other piece is hidden.
    void apply(vorel::render::Scene& scene) const;

    std::optional<vorel::runtime::FallApartPool> pool;
    std::array<std::string, kPieces> pieceMeshes;
    vorel::assets::CharacterAppearance baseAppearance;
    std::map<std::string, std::uint64_t> instances;  // "slot|key" to scene instance
    std::array<Slot, vorel::runtime::kFallApartSlots> slots{};

private:
    std::optional<std::uint64_t> instance(vorel::render::Scene& scene, unsigned slot, const std::string& key,
                                          const std::string& path, const std::map<std::string, std::string>& textures);
};

}  // namespace game_fall_apart
