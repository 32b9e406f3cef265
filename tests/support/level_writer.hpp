#pragma once

#include "assets/level.hpp"
#include "assets/pooled.hpp"
#include "tests/support/bytes.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// The blocks of a level file just before they are put in the container, for tests that
// break one of them. `main` is pool -15 and `names` pool -16, each in file order; `at` gives
// the position in `main` of the blocks a test may want by name: "header", "params",
// "extraParams", "scripts", "calls<s>", "ignored<s>" (script s), "triggers", "paths",
// "points<p>", "rotations<p>", "rotationControls<p>" (path p), "bounds", "boundMatrices",
// "objects", "objectParams<o>", "objectSecondParams<o>" (object o), "roomLinks" (the count
// block), "roomLinkEntries", "links<e>" (entry e), "navRooms", "navIgnored<r>" and
// "navNames<r>" (room r, counting the empty rooms).
struct LevelBlocks {
    std::vector<Bytes> main;
    std::vector<Bytes> names;
    std::map<std::string, std::size_t> at;

    Bytes& block(const std::string& name) { return main.at(at.at(name)); }
};

struct LevelFileOptions {
    // Per object: how many of its parameters (taken from the end) go to its second list.
    std::vector<std::size_t> objectSecondList;
    // Navigation rooms without names, as (position among the rooms, room record values):
    // each still has its record, its ignored block and an empty name-record block.
    std::vector<std::pair<std::size_t, std::array<std::uint32_t, 5>>> emptyNavRooms;
    // Written after everything else, to test leftovers.
    std::vector<std::pair<assets::Pool, Bytes>> extraBlocks;
    // Called last, before the container is built, to break or reshape any block.
    std::function<void(LevelBlocks&)> edit;
};

// A .blvl file holding exactly the given level. Parameter value blocks are written as the
// parameter lists them, so a test can write a count that does not suit the type. Bytes the
// reader does not interpret are filled with 0xA5. Consecutive NavRoom records with the
// same roomIndex form one navigation room; rooms must come in roomIndex order.
Bytes levelFile(const assets::Level& level, const LevelFileOptions& options = {});

// Handy builders for tests.
assets::LevelObject levelObject(const std::string& name, const std::string& className,
                                std::vector<assets::LevelParam> params = {}, const std::string& roomName = {});
assets::LevelParam levelParam(const std::string& name, std::uint16_t type, std::uint32_t value = 0,
                              std::uint16_t flags = 2, std::vector<Bytes> blocks = {});
assets::LevelParam levelFloatParam(const std::string& name, float value, std::uint16_t flags = 2);
assets::LevelParam levelIntParam(const std::string& name, std::int32_t value, std::uint16_t flags = 2);
// A type-2 parameter: three floats in its block (a position, angles in degrees, a colour).
assets::LevelParam levelVec3Param(const std::string& name, std::array<float, 3> value, std::uint16_t flags = 2);
// A type-1 parameter carrying a name text in its block.
assets::LevelParam levelTextParam(const std::string& name, const std::string& text, std::uint16_t flags = 2);
// A type-4 object reference to the named object (its name hash at block offset 4).
assets::LevelParam levelReferenceParam(const std::string& name, const std::string& target, std::uint16_t flags = 2);
// A bound switched on, without a transform (matrixIndex 255) and in every room.
assets::ScriptCall scriptCall(std::string command, std::vector<std::string> args = {});
// A script named `name` (its name hash) running `calls` in order.
assets::LevelScript levelScript(const std::string& name, std::vector<assets::ScriptCall> calls);

assets::LevelBound levelBound(const std::string& name, std::array<float, 3> centre, std::array<float, 3> extent,
                              std::uint8_t shape = 3, float reach = 0);
// A path whose stored hash is the nameHash of `name` (which the level keeps as written).
assets::LevelPath levelPath(const std::string& name, std::vector<std::array<float, 3>> points, bool closed = false,
                            std::uint8_t type = 0);

// ---- Pedestrian levels -------------------------------------------------------------------
// One slot object "Pedestrian<NN>" of class "props/pedestrian" at `position` in `room`; its
// own "IsMale" integer when `male` is given.
struct PedestrianSlotSpec {
    std::uint32_t number = 1;
    std::optional<bool> male;
    std::array<float, 3> position{};
    std::string room;
};
// The slots, the paths (name them "PedestrianPath001" ... to be found) and the root
// parameters (such as "Pedestrians_Max"); with `systemObject` also a "props/pedestriansystem"
// object, as a level with pedestrians carries one.
assets::Level pedestrianLevel(const std::vector<PedestrianSlotSpec>& slots, std::vector<assets::LevelPath> paths = {},
                              std::vector<assets::LevelParam> rootParams = {}, bool systemObject = true);
// The slot objects' class level: "IsMale" declared as an integer the object may replace.
assets::Level pedestrianClassLevel(bool maleByDefault = true);

}  // namespace vorel::testsupport
