/*
 * Declares the state codes, the per-character record and the class that drives it. An AiCharacter
 * carries a state plus, at need, an AiMoveOrder or an AiSuperJump, and the state decides which of
 * them AiCore::update advances. Natives come in through run, moves can also be started directly,
 * and hooks supplied by the owner answer where a character is, what a path holds and who is
 * updated.
 */
#pragma once

// The AI core: one record per named level character that a script native or the level
// session has touched, the move each was ordered to make, and the lists through which the
// core reports back (ended moves, moved characters, names it could not place or route).

#include "runtime/ai/ai_simple_path.hpp"
#include "runtime/ai/ai_super_jump.hpp"
#include "runtime/ai/nav_grid.hpp"
#include "runtime/ai/nav_path.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

using AiState = std::uint8_t;

inline constexpr AiState kAiIdle = 0;
inline constexpr AiState kAiNoState = 1;
inline constexpr AiState kAiCombat = 2;
inline constexpr AiState kAiDirectMove = 5;
inline constexpr AiState kAiMillAbout = 9;
inline constexpr AiState kAiFaceTarget = 10;
inline constexpr AiState kAiSuperJump = 11;
inline constexpr AiState kAiRunAway = 25;
inline constexpr AiState kAiStalkPlayer = 27;
inline constexpr AiState kAiPursuitOn = 35;
inline constexpr AiState kAiPursuitOff = 36;
// This and kAiDirectMove are the two states in which update steps an order; under other states an
// order just stays on the record.
inline constexpr AiState kAiMove = 254;

// Speeds are distance per unit of dt: running with dt = 0.5 covers 3.45.
inline constexpr float kAiRunSpeed = 6.9f;
inline constexpr float kAiWalkSpeed = 3.3f;
inline constexpr float kAiJumpArrival = 0.23f;
inline constexpr int kAiSuperJumpFrames = 28;

// Every AI native is answered in simplified form.
bool aiNativeIsSimplified(AiNativeKind kind);

// One movement goal in three possible forms: simplePath is tried first, then navPath, then the
// bare points. With a navPath the points still hold the goal, as the fallback when the route is
// dropped.
struct AiMoveOrder {
    std::vector<std::array<float, 3>> points;  // consumed from the front
    bool run = false;
    bool noAvoid = false;
    bool direct = false;
    std::optional<SimplePathFollow> simplePath;
    std::shared_ptr<NavPathRecord> navPath;
    // Index into AiCore::navWorlds, meaningful only while navPath is set, and checked against the
    // list's size before use.
    std::size_t navWorld = 0;
    bool navDenied = false;
    bool externallyDriven = false;  // patrol walks: advanced by followPatrolWalk only
    // Height above the route, fixed at the first routed step; empty until then.
    std::optional<float> heightOffset;
};

// from, travelled and distance turn ground covered into a share of the arc; both lengths leave
// height out.
struct AiSuperJump {
    std::array<float, 3> target{};
    float height = 0;
    SuperJumpPlan plan;
    std::array<float, 3> from{};
    float travelled = 0;
    float distance = 0;
    bool released = false;  // arrived above the target: falls along the arc until land
};

// An empty optional flag means the value was never set, which readers treat as a default of their
// own. Without a position, update passes the record over.
struct AiCharacter {
    std::optional<bool> enabled;
    std::optional<std::array<float, 3>> anchor;
    std::optional<bool> invulnerable;
    std::optional<bool> ignorePlayer;
    std::optional<bool> canAttack;
    std::optional<bool> millAbout;
    std::optional<std::uint16_t> heading;
    AiState state = 0;
    std::optional<AiMoveOrder> order;
    std::string faceTarget;
    std::optional<std::pair<std::string, bool>> pursuit;
    std::string combatTarget;
    std::optional<float> stalkDistance;
    // Can outlive the kAiSuperJump state, until land removes it or a new jump replaces it.
    std::optional<AiSuperJump> jump;
    bool runAway = false;
    std::uint32_t resetCount = 0;
    std::optional<std::array<float, 3>> position;
};

struct AiMoveEnd {
    std::string name;
};

class AiCore {
public:
    // References into a map survive insertions, so a record from at stays usable while others are
    // added.
    std::map<std::string, AiCharacter> characters;
    std::vector<AiMoveEnd> movesEnded;
    std::vector<std::string> moved;
    // Holds a name once however often it fails; the core itself doesn't clear this list or denied.
    std::vector<std::string> unlocated;
    std::vector<std::string> denied;
    // Null means no routing: moves go in straight lines. update writes its clock into the worlds.
    std::shared_ptr<std::vector<NavWorld>> navWorlds;
    float clock = 0;
    // Gets room for three floats and returns true when it has placed the name.
    std::function<bool(const std::string&, float*)> locateHook;
    std::function<bool(const std::string&, SimplePathFollow&)> simplePathHook;
    std::function<bool(const std::string&)> updateFilter;

    void run(AiNativeKind kind, const std::vector<std::string>& names, const std::vector<float>& values);
    void update(float dt);
    std::vector<AiMoveEnd> takeMovesEnded();

    const AiCharacter* character(const std::string& name) const;
    AiCharacter& at(const std::string& name);
    bool moving(const std::string& name) const;
    bool movedLastUpdate(const std::string& name) const;
    bool locate(const std::string& name, std::array<float, 3>& out);
    void setPosition(const std::string& name, const float* xyz);
    void land(const std::string& name, float height);
    void face(const std::string& name, const std::array<float, 3>& position, std::uint16_t heading);
    void startCombat(const std::string& name, const std::string& target);
    void requestIdle(AiCharacter& character);
    void requestMillAbout(AiCharacter& character);
    void startConductState(const std::string& name, AiState state);

    // The moves.
    void startMove(const std::string& name, std::vector<std::array<float, 3>> points, bool run, bool noAvoid,
                   bool direct);
    void startSimplePath(const std::string& name, SimplePathFollow follow, bool run);
    bool startNavMove(const std::string& name, AiCharacter& character, const std::array<float, 3>& from,
                      const std::array<float, 3>& to, bool noAvoid);
    bool startPatrolWalk(const std::string& name, const std::array<float, 3>& from, const std::array<float, 3>& to,
                         bool walk, AiState state);
    int followPatrolWalk(const std::string& name, bool walk, float dt);
    void stepTowards(AiCharacter& character, AiMoveOrder& order, const std::array<float, 3>& target, float dt);
    void advanceStraightMove(const std::string& name, AiCharacter& character, float dt);
    void advanceSimplePath(const std::string& name, AiCharacter& character, float dt);
    void advanceNavMove(const std::string& name, AiCharacter& character, float dt);
    void advanceFaceTarget(const std::string& name, AiCharacter& character);
    void advanceSuperJump(const std::string& name, AiCharacter& character, float dt);
    bool advanceReleasedFlight(AiCharacter& character, float dt);

private:
    void endMove(const std::string& name, AiCharacter& character);
    void markMoved(const std::string& name);
    // "aiactive" and "aimillabout" without mill-about: no order, no combat.
    void settle(AiCharacter& character);
};

// Height on a super jump's arc at a travelled fraction (see AiCore::advanceSuperJump).
float superJumpHeight(const AiSuperJump& jump, float fraction);

}  // namespace vorel::runtime
