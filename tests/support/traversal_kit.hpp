#pragma once
// Small levels of the traversal fixtures and the player's traversal clips: each fixture's class
// level with the parameters and bounds its loader reads, objects of it placed by name, the
// whole level written and read back, and a player rig's clip map holding the clips the movers gate on.
#include "assets/level.hpp"
#include "assets/anim.hpp"
#include <map>
#include "tests/support/level_fixture.hpp"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorel::testsupport {

// The clips each traversal feature needs of the player's rig, and the grip clips 7 to 9.
inline constexpr std::initializer_list<int> kZiplineClips{21, 22, 23};
inline constexpr std::initializer_list<int> kBrickClips{90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101};
inline constexpr std::initializer_list<int> kBarClips{39, 40, 41};
inline constexpr std::initializer_list<int> kAcrobatClips{44, 45, 46};
inline constexpr std::initializer_list<int> kPoleClips{219, 220, 221, 222};
inline constexpr std::initializer_list<int> kLadderClips{10, 11, 12, 13};
inline constexpr std::initializer_list<int> kVaultClips{286, 287};
inline constexpr std::initializer_list<int> kGripClips{7, 8, 9};

// Gives the rig's clips a 30-frame, 30 fps clip under each id; the ids of `rising` carry root motion
// that rises `rise` units evenly over the clip (the clips whose root motion the movers cache).
void addTraversalClips(std::map<int, assets::Animation>& clips, std::initializer_list<int> ids,
                       std::initializer_list<int> rising = {}, float rise = 1.0f);

// A level being built: the fixture classes it uses and its placed objects.
struct TraversalLevel {
    LevelClasses classes;
    assets::Level level;
    // The level written and read back, as the loaders read it.
    assets::Level written() const { return writtenLevel(level); }
};

// A zipline from `upper` (its start) to `lower`, linked both ways; use box of half size 1 round
// each anchor, speed 7.
void addZipline(TraversalLevel& level, const std::string& upper, std::array<float, 3> upperAt,
                const std::string& lower, std::array<float, 3> lowerAt);
// A grab brick facing +z with a grab box 0.3 in front of it (half sizes 0.5, 0.3, 0.3).
void addGrabBrick(TraversalLevel& level, const std::string& name, std::array<float, 3> at);
// A climb bar along x with a grab box 2 above its origin (half sizes 1.5, 0.1, 0.1); an
// acrobat pole when asked.
void addClimbBar(TraversalLevel& level, const std::string& name, std::array<float, 3> at, bool acrobat = false);
// A pole 10 high with a use box 1 in front (+z) of it; snap offset 0.7, no dismount.
void addPole(TraversalLevel& level, const std::string& name, std::array<float, 3> at);
// A ladder 6 high facing +z with a use box 0.8 in front of it.
void addLadder(TraversalLevel& level, const std::string& name, std::array<float, 3> at);
// A vaultable fence (type 0) with a use box of half sizes 2, 2, 1.5 round it.
void addFenceVault(TraversalLevel& level, const std::string& name, std::array<float, 3> at);

}  // namespace vorel::testsupport
