#pragma once
// Volumes in which a falling character engaged with the player is caught and arrested at once
// (bounds named "FallArrest..."), and the table of engaged characters they watch, shared with
// the enemies' conduct rules.
#include "assets/level.hpp"
#include "runtime/script/character_sounds.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

struct FallArrestCharacter {
    std::string name;
    std::uint8_t eligible = 0;
    std::uint8_t onGround = 0;
    std::uint8_t mark = 0;
    std::array<float, 3> position{};  // the feet
};

struct FallArrestHit {
    std::string name;
    std::uint64_t bound = 0;  // index of the level bound that caught it
};

// Read by some callers as four bytes: keep the fields and their order.
struct EngageResult {
    std::uint8_t alreadyEngaged = 0;
    std::uint8_t engaged = 0;
    std::uint8_t full = 0;
    std::uint8_t answered = 0;
};

inline constexpr std::uint8_t kFallArrestCaught = 2;

struct EngagedTable {
    std::array<std::string, 6> primary{};
    std::array<std::string, 6> secondary{};
    std::map<std::string, bool> engaged;  // name to side (true: primary)
    std::set<std::string> airborne;
    std::map<std::string, std::uint8_t> marks;
    // The player's name while the enemies' target search may pick the player, else empty.
    std::string playerName;

    EngageResult engage(const std::string& name, bool primarySide);
    bool release(const std::string& name, bool primarySide, bool keep, bool force);
    std::size_t count(bool primarySide) const;
    void setOnGround(const std::string& name, bool onGround);
    bool onGround(const std::string& name) const;
    std::uint8_t mark(const std::string& name) const;
    // Watches the primary side only.
    std::vector<FallArrestHit> fallArrestUpdate(
        const assets::Level& level, const std::vector<std::uint64_t>& bounds, const std::vector<std::uint8_t>& boundEnabled,
        const std::function<std::optional<FallArrestCharacter>(const std::string&)>& facts);
};

// Bounds whose names start with "FallArrest" in any letter case, in bound order.
std::vector<std::uint64_t> fallArrestBounds(const assets::Level& level);
// Strict inside tests along the axes: sphere, box, upright cylinder; false when not enabled.
bool pointInFallArrestBound(const assets::LevelBound& bound, bool enabled, const std::array<float, 3>& point);
std::vector<FallArrestHit> fallArrestUpdate(const assets::Level& level, const std::vector<std::uint64_t>& bounds,
                                            const std::vector<std::uint8_t>& boundEnabled,
                                            std::vector<FallArrestCharacter>& characters);
std::uint16_t fallArrestSoundId(const std::array<std::uint16_t, 34>& sounds);
std::uint16_t fallArrestSoundId(const CharacterSounds& sounds);

}  // namespace vorel::runtime
