#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::assets {

enum class PregenSpawnKind : std::uint32_t {
    Traffic = 0,
    Pedestrians = 1,
};

struct PregenSpawnPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t extra = 0;
    std::uint32_t pathId = 0;  // id of the level path the point lies on
    float pathPosition = 0.0f;
};

// One square cell over the x-z plane. A leaf lists points; a split cell has four children:
// lower x lower z, higher x lower z, lower x higher z, higher x higher z.
struct PregenSpawnCell {
    std::uint16_t size = 0;
    float minX = 0.0f;
    float minZ = 0.0f;
    std::uint32_t extra = 0;
    std::uint32_t split = 0;
    std::array<std::int32_t, 4> children{-1, -1, -1, -1};
    std::vector<std::uint16_t> pointIndices;
};

// Cells are in pre-order: the root is cell 0 and every child comes after its parent.
struct PregenSpawns {
    std::vector<PregenSpawnPoint> points;
    std::vector<PregenSpawnCell> cells;
};

// The root has depth 0; cells at this depth are the deepest a file may hold.
inline constexpr std::uint32_t kPregenMaxCellDepth = 16;

// Most points one leaf may list: 200 for traffic, 256 for pedestrians.
std::uint32_t pregenSpawnCellCapacity(PregenSpawnKind kind);

// "Pregen/Traffic/<name>_Traffic.bin" or "Pregen/Pedestrians/<name>_Pedestrians.bin".
std::string pregenSpawnPath(PregenSpawnKind kind, const std::string& name);

PregenSpawns parsePregenSpawns(const std::vector<std::uint8_t>& bytes, PregenSpawnKind kind);

class VaskArchive;
// The bytes of a level's spawn file, none when the archive has no such file. They are parsed
// once here, so that a file the parser refuses stops the read with "cannot read PATH from
// ARCHIVE: TEXT" instead of the parser's text alone when the system takes the bytes.
std::optional<std::vector<std::uint8_t>> readPregenSpawnFile(VaskArchive& archive, PregenSpawnKind kind,
                                                             const std::string& levelPath);

// The leaf under (x, z), or -1. Positions outside the root square descend towards the
// nearest quadrant; a point on a split line goes to the lower side.
std::int32_t findPregenSpawnCell(const PregenSpawns& spawns, float x, float z);

}  // namespace vorel::assets
