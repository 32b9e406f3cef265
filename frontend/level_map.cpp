/*
 * Finds the map that belongs to a level and projects world positions onto it. The level's name
 * leads to a row in the levels table, the row and name to a file name, and the file to a matrix
 * and two sizes. A level without a row or a map file gives a result with present false, which
 * callers must test before using the rest.
 */
#include "frontend/level_map.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"

#include <bit>
#include <stdexcept>

namespace vorel::frontend {
namespace {

// 16 matrix floats, 3 further floats and 2 sizes make 21 values of 4 bytes.
constexpr std::size_t kMapFileSize = 84;
constexpr const char* kLevels = "tables/tableslevels.bxls";
constexpr const char* kMapFolder = "sprites/ui_bottomscreen/maps/";
constexpr int kHubRecord = 1;

float floatAt(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    return std::bit_cast<float>(assets::readU32(bytes, offset));
}

}  // namespace

MapFile parseMapFile(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != kMapFileSize) {
        throw std::runtime_error("map file: " + std::to_string(bytes.size()) + " bytes, expected 84");
    }
    MapFile file;
    for (std::size_t i = 0; i < 16; ++i) file.worldToMap[i] = floatAt(bytes, 4 * i);
    for (std::size_t i = 0; i < 3; ++i) file.extra[i] = floatAt(bytes, 64 + 4 * i);
    // The file's sizes are halved on reading, so a stored 2048 is kept as 1024.
    file.halfWidth = floatAt(bytes, 76) * 0.5f;
    file.halfHeight = floatAt(bytes, 80) * 0.5f;
    return file;
}

std::pair<float, float> mapNormalised(const MapFile& file, float x, float y, float z) {
    const std::array<float, 16>& m = file.worldToMap;
    // The matrix is stored by columns, so x multiplies entries 0 to 3 and the translation sits in
    // 12 to 15. Dividing by w completes the projection: a sum of 1 with a w of 2 gives 0.5.
    const float w = ((m[3] * x + m[7] * y) + m[11] * z) + m[15];
    const float nx = (((m[0] * x + m[4] * y) + m[8] * z) + m[12]) / w;
    const float ny = (((m[1] * x + m[5] * y) + m[9] * z) + m[13]) / w;
    return {nx, ny};
}

int levelRecord(Resources& resources, const std::string& level) {
    // A missing table counts as an unknown level instead of an error.
    if (!resources.has(kLevels)) return -1;
    const std::uint32_t rows = resources.tableRows(kLevels, 0);
    for (std::uint32_t row = 0; row < rows; ++row) {
        // The argument is compared as given, so it has to be lower-case already; the first
        // matching row wins.
        if (assets::lowerAscii(resources.tableText(kLevels, 0, row, 21)) == level) return static_cast<int>(row);
    }
    return -1;
}

std::string mapName(int record, const std::string& level) {
    return record == kHubRecord ? "lvl_01_rizivadorezidov" : level;
}

LevelMap loadLevelMap(Resources& resources, const std::string& level) {
    const int record = levelRecord(resources, level);
    if (record < 0) return {};
    const std::string name = mapName(record, level);
    const std::string filePath = kMapFolder + name + ".txt";
    // The map file alone decides whether a map is present; the picture's path is built below
    // without looking for the picture.
    if (!resources.has(filePath)) return {};
    LevelMap map;
    map.file = resources.parse(filePath, parseMapFile);
    map.present = true;
    map.record = record;
    map.imagePath = kMapFolder + name + ".btga";
    return map;
}

MapProjection minimapProjection(Resources& resources, const std::string& level) {
    const LevelMap map = loadLevelMap(resources, level);
    if (!map.present) return {};
    MapProjection projection;
    projection.file = map.file;
    projection.record = map.record;
    projection.zoom = 1.55f;
    projection.present = true;
    return projection;
}

float mapAngle(int record, float angle) {
    return record == kHubRecord ? 0.80285144f : angle;  // 46 degrees
}

MapFrame mapFrame(int record, float x, float z, float angle) {
    // The hub ignores the given position and angle, so its map stays still while other levels
    // follow their arguments.
    if (record == kHubRecord) return {902.41f, 1117.0f, mapAngle(record, angle)};
    return {x, z, angle};
}

}  // namespace vorel::frontend
