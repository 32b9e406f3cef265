#pragma once

// Studs scattered by objects that are hit, built, switched or destroyed and by characters that
// die or are hurt: up to 20 dropped items that bounce like debris, wait to be picked up and
// bank into the level's stud field, and the builders of the drop requests.

#include "assets/level.hpp"
#include "runtime/props/debris.hpp"
#include "runtime/props/studs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

// How an object drops studs.
struct StudSpawnSource {
    float spread = 1.0f;           // "SpawnCone"
    std::int32_t direction = 999;  // "SpawnDir", degrees; 999 is none
    std::int32_t local = 0;        // "SpawnLocal"
    bool hasSpawnPoint = false;
    DebrisMatrix spawnMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // of the "SpawnLoc" object
};

struct StudSpawnParameters {
    std::uint32_t value = 0;  // in units of 10; 0 drops nothing
    bool useObjectAxis = false;
    bool noSpecial = false;
    float spread = 1.0f;
    std::int32_t direction = 999;
    std::int32_t local = 0;
    std::uint8_t slowFall = 0;
    DebrisMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct StudDropRequest {
    std::uint8_t mode = 0;     // 1: the first item may be the special item
    std::uint32_t value = 0;   // units of 10
    DebrisVector position{};
    DebrisVector direction{};  // zero: none
    float spread = 1.0f;
    bool useVelocity = false;  // every item flies with `direction` as its velocity
    std::uint16_t countdown = 30;
    bool collectAnywhere = false;
    bool slowFall = false;
};

inline constexpr std::uint8_t kSpecialItem = 4;

struct DroppedStud {
    DebrisVector position{};
    DebrisVector velocity{};  // per update
    std::int16_t countdown = 0;
    float ground = 0;
    float timer = 0;
    std::uint8_t state = 0;  // 0 free, 1 resting, 2 flying, 4 flying to the counter
    std::uint8_t kind = 0;   // StudKind 0..3, or 4 the special item
    std::uint8_t plane = kNoSlot;
    std::uint8_t flags = 0;  // bit 1 slow fall, bit 2 collect anywhere
};

struct StudDropSound {
    std::int16_t sound = 0;
    DebrisVector position{};
    float pitch = 1.0f;
    float volume = 0.7f;
};

struct StudDropStep {
    std::vector<StudDropSound> sounds;
    std::uint32_t collected = 0;
};

inline constexpr std::size_t kDroppedStuds = 20;
inline constexpr std::int16_t kStudLandingSound = 65;

struct StudDropField {
    float scale = 1;
    GameRandom* random = nullptr;
    DebrisPlaneRing* ring = nullptr;  // the debris field's
    std::array<DroppedStud, kDroppedStuds> studs{};
    std::uint32_t landingCooldown = 0;

    // The request's mode after the special-item draw (2 when the first item is special).
    std::uint8_t drop(const StudDropRequest& request, const DebrisLineQuery& wall, const DebrisLineQuery& ground);
    StudDropStep update(float dt, const DebrisVector& point, const std::optional<DebrisVector>& target, StudField& field);
    // Throws std::out_of_range past the last item.
    bool drawn(std::size_t index) const;

private:
    float unit();
    DebrisPlaneRing ownRing_;
};

struct HitSequenceStage {
    std::uint8_t value = 0;
    std::uint8_t threshold = 255;  // 255: none
};

struct HitSequenceStudInput {
    std::array<HitSequenceStage, 4> stages{};
    std::uint8_t stageCount = 0;
    std::uint8_t state = 0;
    bool enabled = false;
    float hits = 0;
    float a = 0;
    float b = 0;
};

struct StudRewardSite {
    std::uint8_t kind = 0;
    bool useObjectAxis = false;
};
inline constexpr std::array<StudRewardSite, 5> kStudRewardSites{{{191, true}, {195, true}, {150, false}, {66, false}, {183, false}}};
inline constexpr std::array<std::int32_t, 10> kGenericStudStateKinds{38, 58, 100, 125, 138, 139, 141, 185, 186, 222};

std::optional<StudDropRequest> studSpawnRequest(const StudSpawnParameters& p);
StudSpawnSource studSpawnSource(const assets::Level& level, const assets::LevelObject& object,
                                const assets::Level& classLevel);
std::int32_t studValueParameter(const assets::LevelObject& object, const assets::Level& classLevel, std::int32_t fallback);

std::optional<StudDropRequest> wobbleHitStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                    std::uint32_t value);
std::optional<StudDropRequest> builditStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix, float value);
std::optional<StudDropRequest> genericStateStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                       std::int32_t value);
std::optional<StudDropRequest> studRewardRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                 const StudRewardSite& site, std::int32_t value);
std::optional<StudDropRequest> hitSequenceStudRequest(const StudSpawnSource& source, const DebrisMatrix& matrix,
                                                      const HitSequenceStudInput& input);
StudDropRequest playerHurtStudRequest(const DebrisVector& position);

struct StudLoss {
    std::uint32_t units = 0;   // lost, in units of 10
    std::uint64_t remaining = 0;
    std::optional<StudDropRequest> request;
};
StudLoss playerDeathStudLoss(std::uint64_t total, const DebrisVector& position);

bool runsGenericStudStateMachine(std::int32_t objectKind);
bool genericStateChangeDropsStuds(std::uint16_t state);
std::optional<StudRewardSite> studRewardSite(std::int32_t objectKind);

}  // namespace vorel::runtime
