#pragma once
// The demo archive's entries fuzz_level_session replaces, shared with the seed writer: the hub
// level, the class levels of what the hub places, and the tables the load reads. An input's
// first byte picks one of them (modulo the count). Each must be in the demo archive once.
#include "tests/support/game_run_fixture.hpp"

#include <array>

namespace vorel::testsupport {

inline constexpr std::array<const char*, 13> kLevelSessionEntries{
    kGameRunLevel,
    "levels/chars/goon.blvl",
    "levels/chars/fighter.blvl",
    "levels/chars/pedestrian.blvl",
    "levels/props/prop_door.blvl",
    "levels/props/lever.blvl",
    "levels/props/superbrick.blvl",
    "levels/vehicles/kitcar.blvl",
    "tables/tablescharacters.bxls",
    "tables/tableslevels.bxls",
    "tables/tablescombat.bxls",
    "tables/tablesanimations.bxls",
    "tables/tablessuperbuildit.bxls",
};

}  // namespace vorel::testsupport
