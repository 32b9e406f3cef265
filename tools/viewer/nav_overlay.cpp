/*
 * Builds one coloured mesh from all the navigation grids of a room, in the level's coordinates.
 * The room supplies the origin, cell size and height scale, and each grid its own offset in cells.
 * Cells share no vertices, so neighbours can differ in colour.
 */
#include "tools/viewer/nav_overlay.hpp"

#include "runtime/ai/nav_grid.hpp"

#include <cstdint>

namespace viewer {

namespace {

// Red in the low byte, alpha in the high one: the colour bytes in file order.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

constexpr std::uint32_t kFlaggedColour = rgba(255, 140, 0, 255);
constexpr std::uint32_t kPlainColour = rgba(0, 200, 255, 255);
constexpr std::size_t kMaxVertices = 65535;

}  // namespace

vorel::assets::ModelPart navOverlay(const vorel::assets::NavRoom& room, const vorel::assets::NavMesh& mesh) {
    const vorel::runtime::NavRoomFields fields = vorel::runtime::navRoomFields(room);
    const float heightScale = fields.heightScale;
    const float cellSize = fields.cellSize;
    const float originX = fields.origin[0];
    const float baseHeight = fields.origin[1];
    const float originZ = fields.origin[2];

    vorel::assets::ModelPart part;
    part.vertexFlags = vorel::assets::kVertexColour;
    for (const vorel::assets::NavGrid& grid : mesh.grids) {
        if (grid.depth == 0) continue;
        // grid.y counts in 256ths of the height scale: 128 with a scale of 10 and a base of 2
        // gives 7.25.
        const float y = static_cast<float>(grid.y) * heightScale / 256.0f + baseHeight + 0.25f;
        for (std::uint32_t r = 0; r < grid.depth; ++r) {
            for (std::uint32_t c = 0; c < grid.width; ++c) {
                // Vertices come in fours, so the fullest mesh holds 65532 of them, or 16383 cells.
                if (part.vertices.size() + 4 > kMaxVertices) return part;
                const std::size_t cell = static_cast<std::size_t>(r) * grid.width + c;
                // The reader gives exactly width x depth cells; a short list counts as unflagged.
                const bool flagged = cell < grid.cells.size() && (grid.cells[cell] & 1) != 0;
                const auto first = static_cast<std::uint16_t>(part.vertices.size());
                // Bit 0 of k picks the side in x and bit 1 the side in z. Column 3 with cell size
                // 2 and origin 0 spans x from 6.1 to 7.9.
                for (std::uint32_t k = 0; k < 4; ++k) {
                    vorel::assets::Vertex v{};
                    v.position = {
                        (static_cast<float>(c + grid.x) + static_cast<float>(k & 1) * 0.9f + 0.05f) * cellSize + originX,
                        y,
                        (static_cast<float>(r + grid.z) + static_cast<float>(k >> 1) * 0.9f + 0.05f) * cellSize + originZ};
                    v.colour = flagged ? kFlaggedColour : kPlainColour;
                    part.vertices.push_back(v);
                }
                // Two triangles share the edge from 1 to 2 and wind the same way, so face culling
                // keeps or drops both together.
                for (const std::uint16_t offset : {0, 2, 1, 1, 2, 3}) {
                    part.indices.push_back(static_cast<std::uint16_t>(first + offset));
                }
            }
        }
    }
    return part;
}

}  // namespace viewer
