#pragma once
// What every attack, grab and arrest chooses among: the props that can be knocked about and the
// level's characters, each an attack body (a box in the world) and an attack entity (the facts
// that decide whether it may be attacked and how much it is preferred); the target search with
// its filters and weights, the fight moves of the combat table and the facts the level session
// computes for the candidate list (line clear, near list, character box, prop targets).
#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "assets/table.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr float kNoScore = 3.4028235e38f;

// A box in the world: `matrix` (column order) is its frame with the entity's feet as the
// translation; `centre` lies in that frame.
struct AttackBody {
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
    float radius = 0;  // the length of halfExtents
};

// Bits of AttackEntity::flags.
inline constexpr std::uint32_t kHostileFlag = 0x4;
inline constexpr std::uint32_t kMarkFlag = 0x10;
inline constexpr std::uint32_t kCharacterLikeFlag = 0x4000;

struct AttackEntity {
    std::uint8_t kind = 0;              // 27 (the player) and 149 are characters
    std::uint16_t attackFlags = 0;      // 0x200 under the mask 0x201: attackable
    std::uint32_t flags = 0;            // kHostileFlag, kMarkFlag, kCharacterLikeFlag
    std::uint8_t shielded = 0;
    std::uint8_t isCharacter = 0;
    std::uint8_t kindSwitch = 0;        // kind 19: may be attacked
    std::uint8_t companion = 0;
    std::uint32_t state = 0;
    std::uint8_t targetMode = 0;        // 0 anyone, 2 with targetSwitch, 3 companions only, else nobody
    std::uint8_t targetSwitch = 0;
    std::uint8_t grounded = 0;
    float y = 0;                        // feet
    std::array<std::uint8_t, 8> abilities{};
    std::uint8_t noFight = 0;
    std::uint8_t busy = 0;
};

struct AttackCandidate {
    AttackBody body;
    std::uint8_t hasBox = 0;
    AttackEntity entity;
    std::string name;
    std::uint8_t near = 0;  // set by markAttackNearList
};

// Filter bits of AttackSearch::filter.
inline constexpr std::uint32_t kFilterOwnSide = 0x1;     // excludes the attacker's side
inline constexpr std::uint32_t kFilterOtherSide = 0x2;   // excludes the other side
inline constexpr std::uint32_t kFilterCompanion = 0x4;   // the other side, or everything for a companion
inline constexpr std::uint32_t kFilterShielded = 0x8;    // excludes shielded targets
inline constexpr std::uint32_t kFilterKnockedDown = 0x20;  // excludes characters in state 19
// The filters of the searches: the other side; props only; everything attackable.
inline constexpr std::uint32_t kFilterEnemies = 9;
inline constexpr std::uint32_t kFilterProps = 11;
inline constexpr std::uint32_t kFilterAnything = 12;

struct AttackSearch {
    float range = 0;
    float halfAngle = 0;  // degrees
    std::uint32_t filter = 0;
    std::uint8_t allRound = 0;  // hostile targets are searched over 180 degrees
    std::uint8_t charactersOnly = 0;
};

// One row of the fight-move table.
struct FightMove {
    float column1Value = 0;
    float column2Value = 0;
    std::int32_t clip = 0;
    std::uint8_t ability = 0;  // the ability bit the move needs
};

struct AttackCharacter {
    std::uint32_t state = 0;
    std::array<std::uint8_t, 8> abilities{};
    std::uint8_t refuses = 0;
};

struct CharacterBox {
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
    bool flag = false;
};

// A prop that attacks can hit.
struct AttackTargetObject {
    std::string name;
    bool collisionEnabled = false;
    std::array<float, 16> matrix{};
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
    float radius = 0;
};

AttackBody attackBody(const std::array<float, 16>& matrix, const std::array<float, 3>& centre,
                      const std::array<float, 3>& halfExtents);
// The box centre in the world.
std::array<float, 3> attackBodyCentre(const AttackBody& body);
// The player's default entity: kind 27, attackable, a companion, idle and on the ground.
AttackEntity playerAttackEntity();

// Bit n (byte n/8, bit n mod 8); false past bit 63.
bool hasAbility(const std::array<std::uint8_t, 8>& bits, unsigned n);
bool hasAnyAbility(const std::array<std::uint8_t, 8>& a, const std::array<std::uint8_t, 8>& b);
bool isAttackCharacter(const AttackEntity& entity);
bool targetModeAllows(const AttackEntity& target, const AttackEntity& attacker);
bool attackCandidatePasses(const AttackEntity& target, const AttackEntity& attacker, std::uint32_t filter);
// Lower is preferred.
float attackWeight(const AttackEntity& entity);
float attackSearchAngle(const AttackEntity& entity, float angle, bool allRound);
// Whether a character in this state may be grabbed.
bool grabStateAllows(std::uint32_t state);
bool fightRefused(const AttackCharacter& character);

// The moves of the first sheet (at most 8); none for a table of fewer than two sheets.
std::vector<FightMove> fightMoves(const assets::Table& table);
std::array<std::uint8_t, 8> fightMoveAbilities(const std::vector<FightMove>& moves);
// A usable move other than `last` at random; `last` itself when it is the only usable one.
std::optional<std::size_t> chooseFightMove(int last, const std::array<std::uint8_t, 8>& abilities,
                                           const std::vector<FightMove>& moves, GameRandom& random);
bool fightTargetPasses(const AttackEntity& target, const AttackEntity& attacker,
                       const std::array<std::uint8_t, 8>& abilities, bool lineClear);

// The best candidate (lowest score) that is near, has a box and passes the search's filter.
std::optional<std::size_t> findAttackTarget(const AttackSearch& search, const AttackEntity& attacker,
                                            const AttackBody& body, const float dir[3],
                                            const std::vector<AttackCandidate>& candidates);
// The same with filter 9, all round, as the player.
std::optional<std::size_t> findAttackTarget(float range, float halfAngle, const AttackBody& body, const float dir[3],
                                            const std::vector<AttackCandidate>& candidates);
float attackScore(float range, float halfAngle, float weight, const std::array<float, 3>& from, const float dir[3],
                  const std::array<float, 3>& to);

// Whether nothing solid (collision or another character's box) lies between the body's box
// centre and the candidate's, nearer than the candidate itself.
bool attackLineClear(const CollisionWorld& world, const AttackBody& body,
                     const std::vector<AttackCandidate>& candidates, std::uint64_t index);
// Marks the first 100 attackable boxed candidates whose box, widened by 5, holds the point.
void markAttackNearList(std::vector<AttackCandidate>& candidates, const std::array<float, 3>& point);
// The box of the class level's first "collisionbound" bound; all zero without one.
CharacterBox characterEntityBox(const assets::Level& level, bool flag);
std::vector<AttackTargetObject> attackTargetObjects(const std::vector<assets::ObjectCollision>& collisions);

}  // namespace vorel::runtime
