// Characters falling apart: the piece models and their bounds from the character-bits level,
// one set of instances per pool slot made once per texture combination, and the pieces placed
// every frame where the pool has them.
#include "game/session/fall_apart.hpp"

#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"
#include "game/session/effects.hpp"
#include "game/session/level_session.hpp"
#include "render/character.hpp"
#include "render/render_math.hpp"

namespace game_fall_apart {

namespace {

// A name's position here is the piece index shared by pieceMeshes, the pool's bounds and bodies,
// and a slot's instances, so reordering the list means changing kHead, kBody and kArm with it.
// Indexes 3 and 4 have no constant because the pool's variant is itself used as the index when the
// pieces are placed.
constexpr std::array<const char*, kPieces> kPieceObjects{"BrokenHead01", "BrokenBody01", "BrokenArm01", "BrokenLegs01",
                                                         "BrokenHips01"};
constexpr std::size_t kHead = 0;
constexpr std::size_t kBody = 1;
constexpr std::size_t kArm = 2;

// Gives no value for an empty mesh name or when the model's bounds cannot be read. The two callers
// treat that differently: load() falls back to default bounds for the piece, while start() hands
// the missing value on to the pool.
std::optional<vorel::runtime::FallApartBounds> boundsOf(vorel::assets::VaskArchive& archive,
                                                        const std::string& meshName) {
    if (meshName.empty()) return std::nullopt;
    vorel::runtime::FallApartBounds bounds;
    if (!vorel::assets::modelBounds(archive, vorel::assets::meshModelPath(meshName), bounds.centre.data(),
                                    bounds.halfSize.data())) {
        return std::nullopt;
    }
    return bounds;
}

}  // namespace

// For example "Face_A.TGA" gives "face_a" and "face.01.tga" gives "face.01"; a name without a dot
// is just lower-cased.
std::string faceReplacementKey(const std::string& baseFaceTexture) {
    std::string stem = vorel::render::lower(baseFaceTexture);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

// Must run before start(), which refuses while there is no pool. The pool keeps a pointer to
// `random`, so the generator has to outlive it.
void LevelFallApart::load(vorel::assets::VaskArchive& archive, vorel::runtime::GameRandom& random,
                          const vorel::assets::CharacterAppearance& base) {
    baseAppearance = base;
    // Emptied first so that a piece the level does not define keeps an empty mesh name, which
    // start() takes as nothing to show. Without the level all five stay empty, yet the pool is
    // still made and a character can break up with just its head and hat drawn.
    pieceMeshes = {};
    std::array<vorel::runtime::FallApartBounds, kPieces> bounds{};
    if (const auto bits = archive.parseIfPresent(game_effects::kCharBitsLevel, vorel::assets::parseLevel)) {
        const vorel::assets::Level& charBits = *bits;
        const std::uint32_t meshHash = vorel::assets::nameHash("meshname");
        for (std::size_t piece = 0; piece < kPieces; ++piece) {
            // The search does not stop at a match, so if several objects or parameters fit, the
            // last one sets the mesh.
            for (const vorel::assets::LevelObject& object : charBits.objects) {
                if (object.name != kPieceObjects[piece]) continue;
                for (const vorel::assets::LevelParam& param : object.params) {
                    // The block list must be known to hold something before front() is called on
                    // it.
                    if (param.nameHash != meshHash || param.type != vorel::assets::kParamText || param.blocks.empty()) {
                        continue;
                    }
                    pieceMeshes[piece] = vorel::assets::detail::cString(param.blocks.front());
                }
            }
            bounds[piece] = boundsOf(archive, pieceMeshes[piece]).value_or(vorel::runtime::FallApartBounds{});
        }
    }
    pool.emplace();
    pool->random = &random;
    pool->bounds = bounds;
}

// Looks up or creates the scene instance for one model in one slot. A failed addModel is not
// remembered, so a later start with the same key tries again.
std::optional<std::uint64_t> LevelFallApart::instance(vorel::render::Scene& scene, unsigned slot, const std::string& key,
                                                      const std::string& path,
                                                      const std::map<std::string, std::string>& textures) {
    // The slot number is part of the key because two slots can show the same model at once and
    // each needs its own transform: "0|..." and "1|..." are separate instances.
    const std::string instanceKey = std::to_string(slot) + "|" + key;
    if (const auto found = instances.find(instanceKey); found != instances.end()) return found->second;
    // Read before adding, since the count beforehand is used as the new instance's index: with 12
    // instances in the scene, the added one is 12.
    const std::uint64_t id = scene.instances();
    if (!scene.addModel(path, vorel::render::identity(), textures, key, -1)) return std::nullopt;
    // Stays hidden until apply() finds its slot in use and the piece visible.
    scene.setInstanceVisible(id, false);
    instances[instanceKey] = id;
    return id;
}

// The pool picks the slot first, and its index then selects the matching entry in `slots`. Pieces
// whose model is missing or cannot be added are left without an instance; they do not make the
// start fail.
bool LevelFallApart::start(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive, const DeadCharacter& dead) {
    if (!pool) return false;
    const std::optional<std::size_t> started =
        pool->start(dead.name, dead.matrix, boundsOf(archive, dead.appearance.headModel));
    if (!started) return false;
    const auto s = static_cast<unsigned>(*started);
    Slot& slot = slots[s];
    // Clears the handles of the slot's previous character, so a piece the new one lacks, such as a
    // hat, is not placed again. The old instances stay in the map for reuse.
    slot = Slot{};
    // Starts after the head, which comes from the character's own head model below and not from
    // the level's piece. Legs and hips are both prepared here; which of them is drawn is decided
    // in apply().
    for (std::size_t piece = kBody; piece < kPieces; ++piece) {
        const std::string& mesh = pieceMeshes[piece];
        if (mesh.empty()) continue;
        // Body and arm take the upper texture, legs and hips the lower one.
        const bool upper = piece == kBody || piece == kArm;
        const std::string textureName = upper ? "upper_test" : "lower_test";
        const std::string& texture = upper ? dead.appearance.upperTexture : dead.appearance.lowerTexture;
        slot.instances[piece] = instance(scene, s, "fallapart|" + mesh + "|" + textureName,
                                         vorel::assets::meshModelPath(mesh), {{textureName, texture}});
    }
    if (!dead.appearance.headModel.empty()) {
        const std::string path = vorel::assets::meshModelPath(dead.appearance.headModel);
        // The face texture is part of the key, so two characters sharing a head model but not a
        // face get separate instances.
        slot.instances[kHead] = instance(scene, s, "head|" + path + "|" + dead.appearance.faceTexture, path,
                                         {{faceReplacementKey(baseAppearance.faceTexture), dead.appearance.faceTexture}});
    }
    if (!dead.hatModel.empty()) {
        const std::string path = vorel::assets::meshModelPath(dead.hatModel);
        slot.instances[kHatPiece] = instance(scene, s, path, path, {});
    }
    slot.characterMatrix = dead.matrix;
    // A character without a head or hat matrix has that part start from its own matrix.
    slot.headMatrix = dead.headMatrix.value_or(dead.matrix);
    slot.hatMatrix = dead.hatMatrix.value_or(dead.matrix);
    return true;
}

void LevelFallApart::update(const vorel::runtime::DebrisLineQuery& lineQuery, unsigned update) {
    if (pool) pool->update(lineQuery, update);
}

void LevelFallApart::apply(vorel::render::Scene& scene) const {
    // Hiding everything first covers slots that have gone idle and instances left from earlier
    // characters; the loop below then turns on just what is active.
    for (const auto& [key, id] : instances) scene.setInstanceVisible(id, false);
    if (!pool) return;
    const auto place = [&scene](const std::optional<std::uint64_t>& id, const std::array<float, 16>& matrix) {
        if (!id) return;
        scene.setTransform(*id, matrix);
        scene.setInstanceVisible(*id, true);
    };
    for (std::size_t s = 0; s < pool->slots.size(); ++s) {
        const vorel::runtime::FallApartSlot& active = pool->slots[s];
        if (!active.inUse) continue;
        // The pool's slots and this class's slots are parallel arrays, joined by the index that
        // start() received.
        const Slot& slot = slots[s];
        const vorel::runtime::FallApartBody& head = active.bodies[kHead];
        if (head.visible) {
            // The head and the hat ride on the head piece.
            place(slot.instances[kHead],
                  vorel::runtime::fallApartCarried(slot.headMatrix, slot.characterMatrix, head.matrix));
            place(slot.instances[kHatPiece],
                  vorel::runtime::fallApartCarried(slot.hatMatrix, slot.characterMatrix, head.matrix));
        }
        // The variant selects one lower piece: 3 places the legs and 4 the hips, while the other
        // stays hidden from the pass above. The range check keeps any other value from reading
        // past the bodies.
        for (const std::size_t piece : {kBody, kArm, static_cast<std::size_t>(active.variant)}) {
            if (piece >= kPieces || !active.bodies[piece].visible) continue;
            place(slot.instances[piece], active.bodies[piece].matrix);
        }
    }
}

}  // namespace game_fall_apart

namespace game_level {

// The pieces draw from the level particles' generator.
void LevelSession::loadFallApart() {
    const vorel::assets::CharacterAppearance base = archive.find(vorel::render::kBaseAppearanceLevel) != nullptr
                                                        ? vorel::render::readBaseAppearance(archive)
                                                        : vorel::assets::CharacterAppearance{};
    // The particles must already exist, because their generator is dereferenced here and then kept
    // by the pool.
    fallApart.load(archive, particles->random, base);
}

void LevelSession::updateFallApart() { fallApart.update(debrisLineStandIn(), updates); }

void LevelSession::applyFallApart() { fallApart.apply(*scene); }

}  // namespace game_level
