#pragma once

#include "frontend/resources.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::frontend {

// The bottom-screen map of a level: its picture and the 84-byte map file that projects a
// world position onto it. A map picture spans 1024 map units each way around map unit
// (0, 0), map y growing towards the picture's top.

struct MapFile {
    std::array<float, 16> worldToMap{};  // column order, as stored
    std::array<float, 3> extra{};        // kept, not interpreted
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

struct LevelMap {
    std::string imagePath;
    MapFile file;
    int record = 0;  // the level's row in the levels table
    bool present = false;
};

struct MapProjection {
    MapFile file;
    float zoom = 0.0f;  // screen pixels per map unit
    int record = 0;
    bool present = false;
};

struct MapFrame {
    float centreX = 0.0f;
    float centreZ = 0.0f;
    float angle = 0.0f;
};

// Throws "map file: <size> bytes, expected 84" for any other size.
MapFile parseMapFile(const std::vector<std::uint8_t>& bytes);
// The normalised map position of a world point. A point whose projective weight is 0 gives
// non-finite values, which every user of the result must allow for.
std::pair<float, float> mapNormalised(const MapFile& file, float x, float y, float z);
// The level's row in "tables/tableslevels.bxls" (names compared with the table's lower-cased),
// or -1.
int levelRecord(Resources& resources, const std::string& level);
// The map's file name: the hub (record 1) has its own, every other level its name.
std::string mapName(int record, const std::string& level);
LevelMap loadLevelMap(Resources& resources, const std::string& level);
MapProjection minimapProjection(Resources& resources, const std::string& level);
// The hub's map has a fixed frame; other levels use what they are given.
float mapAngle(int record, float angle);
MapFrame mapFrame(int record, float x, float z, float angle);

}  // namespace vorel::frontend
