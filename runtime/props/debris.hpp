#pragma once

// The brick debris of a level: 24 piece records that burst from destroyed props, characters
// and vehicles, fly, bounce on the ground and on wall planes found at the burst, rest, blink
// and free their record, shown through 20 plain and 20 super-debris scene objects. Super
// pieces spin, take the super-brick tint and can be picked up. Debris moves in units per
// update. The field sees the world only through two line queries and draws every random
// value from the generator it is given.

#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

using DebrisVector = std::array<float, 3>;
using DebrisMatrix = std::array<float, 16>;

// Packs a debris colour given as red, green and blue reals 0..255 into RGBA bytes, red in the
// low byte and alpha 255 in the high one: each channel keeps the low byte of its integer part.
std::uint32_t debrisColourOf(const std::array<float, 3>& rgb);

// A second colour whose low 24 bits are this means there is none.
inline constexpr std::uint32_t kNoSecondColour = 0xFF00FF;
inline constexpr std::uint8_t kSuperDebrisKind = 103;
inline constexpr std::uint8_t kBurstDebrisKind = 6;
inline constexpr std::uint8_t kNoSlot = 255;

struct DebrisLineHit {
    DebrisVector point{};
    DebrisVector normal{};
};
// A segment query against the world: where it first meets something, or nothing.
using DebrisLineQuery = std::function<std::optional<DebrisLineHit>(const DebrisVector& from, const DebrisVector& to)>;

struct DebrisPlaneRing {
    std::array<std::array<float, 4>, 4> planes{};  // normal x, y, z and offset d: in front when p·n + d ≥ 0
    std::uint32_t next = 0;
};

struct DebrisSuperBlock {
    std::uint8_t kind = kSuperDebrisKind;
    std::uint8_t count = 0;   // super value still to hand out
    std::uint8_t pieces = 9;
    float spread = 1.0f;
    std::int32_t local = 0;   // not 0: `direction` is in the object's frame
    std::int32_t direction = 999;  // degrees; 999 is none
    DebrisMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct DebrisBurst {
    DebrisVector position{};
    DebrisVector direction{};  // not used by the burst
    std::uint32_t word = 0;    // not used by the burst
    std::int32_t amount = 0;   // at most 10 pieces are made
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t colour2 = 0xFFFF00FF;
    float ratio = 0;   // share of pieces in `colour`; 0 picks at random
    float spread = 1.0f;
    bool slowFall = false;
    std::optional<DebrisSuperBlock> super;
};

struct DebrisRecord {
    DebrisVector position{};
    DebrisVector velocity{};  // units per update
    std::uint32_t colour = 0;
    std::uint8_t slot = kNoSlot;
    std::uint8_t spinPhase = 1;
    std::uint8_t superKind = 0;
    std::uint16_t value = 0;
    std::uint8_t flags = 0;  // bit 0 variant, bit 1 super piece, bit 2 collectable
    std::int16_t countdown = 0;
    std::uint8_t entry = kNoSlot;
    float ground = 0;
    float timer = 0;
    std::uint8_t state = 0;  // 0 free, 1 resting, 2 flying, 3 flying to the player, 4 banking
    std::uint8_t kind = 0;   // 6 burst debris, 0 never used
    std::uint8_t plane = kNoSlot;
    std::uint8_t motion = 0;  // bit 1 slow fall, bit 2 collect at any distance
};

inline constexpr std::uint8_t kDebrisFree = 0;
inline constexpr std::uint8_t kDebrisResting = 1;
inline constexpr std::uint8_t kDebrisFlying = 2;
inline constexpr std::uint8_t kDebrisToPlayer = 3;
inline constexpr std::uint8_t kDebrisBanking = 4;

struct DebrisObject {
    std::uint8_t inUse = 0;
    DebrisMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint8_t alpha = 255;
    float scale = 1;
    std::uint32_t variant = 1;
};

struct PickupSortKey {
    std::uint8_t state = 0;
    std::uint8_t kind = 0;
    float timer = 0;
};

struct DebrisBurstRays {
    DebrisVector probe{};
    DebrisVector below{};
    float ground = 0;
    std::uint8_t plane = kNoSlot;
};

struct DebrisFreeList {
    std::array<std::uint8_t, 20> entries{};
    std::uint32_t count = 0;
    std::uint32_t next = 0;
};

inline constexpr std::size_t kDebrisRecords = 24;
inline constexpr std::size_t kDebrisObjects = 20;

struct DebrisField {
    float scale = 1;
    float fadeNear = 5;
    float fadeFar = 10;
    float blinkRate = 30;
    std::uint8_t kindA = 1;
    std::uint8_t kindB = 255;
    GameRandom* random = nullptr;
    std::array<DebrisRecord, kDebrisRecords> records{};
    std::array<DebrisObject, kDebrisObjects> objects{};
    std::array<std::uint8_t, kDebrisObjects> taken{};  // per plain slot, the super object shown instead
    std::array<DebrisObject, kDebrisObjects> superObjects{};
    std::array<std::optional<std::uint16_t>, kDebrisObjects> superValues{};
    std::array<std::uint8_t, kDebrisObjects> kindASlots{};
    std::uint32_t kindACount = 0;
    std::array<std::uint8_t, kDebrisObjects> kindBSlots{};
    std::uint32_t kindBCount = 0;
    DebrisFreeList freeA;
    DebrisFreeList freeB;
    DebrisPlaneRing ring;
    DebrisPlaneRing* outsideRing = nullptr;  // replaces `ring` when set
    DebrisVector reference{};

    DebrisField();

    // The number of pieces that took a super object.
    int burst(const DebrisBurst& burst, const DebrisLineQuery& wall, const DebrisLineQuery& ground);
    void update(float dt, const DebrisVector& reference);
    void place(DebrisRecord& record);
    void release(DebrisRecord& record);
    // Record indexes above 23 throw std::out_of_range.
    void freeRecord(std::size_t index);
    void setRecord(std::size_t index, const DebrisRecord& record);
    bool slotFree(std::uint8_t slot) const;
    DebrisObject* objectOf(const DebrisRecord& record);
    void loadSuperObjects(const std::array<std::optional<std::uint16_t>, kDebrisObjects>& values);
    void listFreeSuperObjects();
    bool takeSuper(DebrisSuperBlock& block, DebrisRecord& record);
    void animateSuper(float time, std::uint32_t tint);

private:
    DebrisPlaneRing& planes() { return outsideRing ? *outsideRing : ring; }
    float unit();
};

DebrisBurstRays debrisBurstRays(const DebrisVector& start, const DebrisVector& direction, bool lower, float scale,
                                const DebrisLineQuery& wall, const DebrisLineQuery& ground, DebrisPlaneRing& ring);
float debrisAheadGround(const DebrisBurstRays& rays, const DebrisVector& velocity, float scale,
                        const DebrisLineQuery& ground, float fallback);
// Mirrors the velocity about the plane when the next position would lie behind it.
void debrisReflectAtPlane(const DebrisVector& position, DebrisVector& velocity, const std::array<float, 4>& plane);
// One update's move of a flying piece: mirrored at its wall plane (255: none), then moved.
void debrisMove(DebrisVector& position, DebrisVector& velocity, std::uint8_t plane, const DebrisPlaneRing& ring);
// The fall of a piece after its move: on reaching its ground it bounces (−0.3) and rests once
// the rebound is at most 0.05, or without horizontal speed rests at once (timer 1 when its
// vertical speed is exactly 0.5, else 8.5); above the ground gravity pulls (0.05 per update,
// 0.0025 with slow fall). True when it touched the ground.
bool debrisFall(DebrisVector& position, DebrisVector& velocity, float ground, bool slowFall, std::uint8_t& state,
                float& timer);
// The spawn direction of an object's "SpawnDir" degrees: (sin a, 0, cos a), or with `local` set
// that direction turned by the object's matrix and made unit length in x and z ((0, 0, 1)
// when too short). Only the matrix's turn applies: a direction has no position.
DebrisVector spawnDirection(std::int32_t degrees, std::int32_t local, const DebrisMatrix& matrix);
// Rx(x) · Ry(y) · Rz(z), column-major.
DebrisMatrix debrisRotation(float x, float y, float z);
// The direction quantised to 128 headings, times the speed; none for a direction with zero x
// and z.
std::optional<DebrisVector> studDropDirection(const DebrisVector& direction, float speed);
// Free records first, then resting pieces with the least time left: the best 10 indexes.
std::vector<std::size_t> choosePickupRecords(const std::vector<PickupSortKey>& keys, std::size_t count);
std::optional<DebrisSuperBlock> superDebrisBlock(std::uint32_t value, std::int32_t objectKind);

struct DebrisPickupInput {
    float dt = 0;
    DebrisVector player{};
    bool busy = false;
    bool magnet = false;
    DebrisVector target{};
    bool hasTarget = false;
    DebrisVector bank{};
    bool hasBank = false;
    std::uint32_t superColour = 0xFFFFFFFF;
};

struct DebrisPickupSound {
    std::uint16_t sound = 1;
    DebrisVector position{};
    float volume = 0.7f;
};

struct DebrisBanked {
    std::uint32_t record = 0;
    std::uint32_t value = 0;
    std::uint32_t total = 0;
    std::uint32_t counterKind = 0;  // 2 below 10, else 14
};

struct DebrisPlaced {
    std::uint32_t record = 0;
    DebrisVector position{};
    float scale = 1;
    std::uint32_t colour = 0;  // RGB with alpha 255
    std::uint8_t alpha = 255;
};

struct DebrisPickupStep {
    std::vector<DebrisPickupSound> sounds;
    std::uint32_t collectedSuper = 0;
    std::vector<DebrisBanked> banked;
    std::uint32_t points = 0;
    std::vector<std::uint32_t> freed;
    std::vector<DebrisPlaced> placed;
};

// Draws collectable pieces to the player and banks their value into `total`. Freed records
// are listed for the owner to release their objects.
DebrisPickupStep updateDebrisPickup(std::array<DebrisRecord, kDebrisRecords>& records, std::size_t count,
                                    const DebrisPickupInput& in, std::uint32_t& total);

}  // namespace vorel::runtime
