#pragma once
// What a character goes through after the player's fight move or a strong blow: a knock clip,
// a timed stun, lost arrest health, perhaps a while on the arrestable list (8 names at most),
// and recovery, unless an arrest takes it first. Clips and times come from the takedown tables.
#include "assets/level.hpp"
#include "assets/table.hpp"
#include "runtime/player/character_hits.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint16_t kStateThrown = 227;
inline constexpr std::uint16_t kStatePutDown = 309;
inline constexpr std::uint16_t kStatePutDownHeld = 311;
inline constexpr std::uint16_t kStateRecovering = 313;
inline constexpr std::uint16_t kStateKnockedOut = 314;

struct TakedownTimingRow {
    std::uint16_t clip1 = 0;
    std::uint16_t clip2 = 0;
    std::uint16_t clip3 = 0;
    std::uint16_t arrestClip = 0;
    std::uint16_t cuffedClip = 0;
    std::uint8_t arrestDamage = 0;
    std::uint8_t extra = 0;
};

struct TakedownTables {
    std::vector<std::uint8_t> moveRowsA;  // per fight move, the timing row (sheet 0, column 4)
    std::vector<std::uint8_t> moveRowsB;  // (column 5)
    std::vector<TakedownTimingRow> timingRows;       // sheet 2
    std::vector<std::array<float, 12>> timerRows;    // sheet 5
};

struct TakedownCharacter {
    std::uint8_t stunRow = 0;
    std::uint8_t arrestableRow = 1;
    std::uint8_t mode = 0;  // low 3 bits the current mode (1 in a takedown), bits 3-5 the mode to return to
    std::uint8_t inTakedown = 0;
    float timer = 0;
    float arrestableTimer = 0;
    std::uint8_t timingRow = 0;
    std::uint8_t useRowsB = 0;
    std::uint8_t noArrest = 0;
    std::uint8_t putDownHeld = 0;
    std::uint8_t removed = 0;

    // Sets the current mode, keeping the one to return to.
    void setMode(std::uint8_t value);
    void restoreMode();
    // The timing row, or null when the row lies past the table.
    const TakedownTimingRow* timing(const TakedownTables& tables) const;
};

struct TakedownStep {
    std::uint16_t clip = 0;
    std::uint8_t clipValid = 0;
    std::uint8_t loopClip = 0;
    std::uint16_t nextState = 0;
    std::uint8_t nextValid = 0;
    std::uint32_t arrestHealthBefore = 0;
    std::uint8_t arrestHealthReported = 0;
    std::uint8_t hadArrestHealth = 0;
    std::uint8_t becameArrestable = 0;
    std::uint8_t arrestableListFull = 0;
    std::uint8_t leftArrestableList = 0;
    std::uint8_t knockedOutEnded = 0;
    std::uint8_t notIdle = 0;
};

struct ArrestableList {
    std::array<std::string, 8> names{};
    std::array<float, 8> timers{};

    bool add(const std::string& name);
    void remove(const std::string& name);
    bool contains(const std::string& name) const;
    std::size_t size() const;
};

struct CharacterTakedownStates {
    std::uint16_t state = kStateIdle;
    std::uint16_t requested = 0;
    std::uint8_t requestPending = 0;
    std::int32_t fightMove = -1;

    void startFightMove(int move);
    void request(std::uint16_t state);
    TakedownStep update(TakedownCharacter& character, CharacterHitTarget& target, const TakedownTables& tables,
                        ArrestableList& list, const std::string& name, bool clipDone, float dt,
                        const std::function<std::uint32_t()>& random);
    void enter(TakedownCharacter& character, CharacterHitTarget& target, const TakedownTables& tables,
               ArrestableList& list, const std::string& name, const std::function<std::uint32_t()>& random,
               TakedownStep& step);
    void exit(TakedownCharacter& character, ArrestableList& list, const std::string& name, TakedownStep& step);
    void hook(TakedownCharacter& character, const CharacterHitTarget& target, bool clipDone, float dt,
              TakedownStep& step);
    // Leaves the current state and sets a new one without entering it.
    TakedownStep handOver(std::uint16_t next, TakedownCharacter& character, CharacterHitTarget& target,
                          ArrestableList& list, const std::string& name);
};

// Sheet 0 columns 4 and 5, sheet 2 columns 1-7, sheet 5 columns 1-12 (reals); a missing sheet
// leaves its rows empty.
TakedownTables takedownTables(const assets::Table& table);
// "HitTimingStun" (default 0) and "HitTimingArrestable" (default 1).
std::pair<std::uint8_t, std::uint8_t> takedownTimingOf(const assets::LevelObject& object,
                                                       const assets::Level& classLevel);
float takedownRandom(std::uint32_t r);
bool stunnedTakedownState(std::uint16_t state);
std::optional<std::uint16_t> putdownRequest(const CharacterHitTarget& target, const TakedownCharacter& character);

}  // namespace vorel::runtime
