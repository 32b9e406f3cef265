/*
 * Turns short descriptions of navigation grids and rooms into the values, file bytes and parsed
 * assets that tests work with. A NavGridSpec is filled through chained calls, a NavRoomSpec
 * gathers grids and converts them with values(), and file() and mesh() carry the result through
 * the writer and the parser. navLevel does the same round trip for a level's room records.
 * navLatticeRoom generates a whole room of linked square grids. Grid width and depth must be set
 * before cells or portals are placed, since both calls size the cell array from them.
 */
#include "tests/support/nav_world_builder.hpp"

#include "assets/level.hpp"
#include "tests/support/level_writer.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vorel::testsupport {

// at() makes a slot outside the link array throw, a negative one too, as it converts to a huge
// index.
NavGridSpec& NavGridSpec::link(int slot, std::uint16_t id) {
    links.at(static_cast<std::size_t>(slot)) = id;
    return *this;
}

// Cells are stored row by row, and the first call fills the grid with zeros. The whole byte is
// replaced, so a call after portal() on the same cell drops its portal mark.
NavGridSpec& NavGridSpec::cell(int column, int row, std::uint8_t byte) {
    cells.resize(std::size_t{width} * depth, 0);
    cells.at(static_cast<std::size_t>(row * width + column)) = byte;
    return *this;
}

NavGridSpec& NavGridSpec::portal(int column, int row, int slot, int columnStep, int rowStep, std::uint8_t ability,
                                 std::uint8_t bits) {
    // The entry index has five bits in the cell byte, so 31 is the highest it can hold.
    if (gates.size() >= 32) throw std::invalid_argument("nav grid spec: more than 32 portal entries");
    const auto entry = static_cast<std::uint8_t>(gates.size());
    // Steps are stored as bytes, so -1 becomes 0xFF.
    gates.push_back({static_cast<std::uint8_t>(slot | bits), ability, static_cast<std::uint8_t>(columnStep),
                     static_cast<std::uint8_t>(rowStep)});
    cells.resize(std::size_t{width} * depth, 0);
    std::uint8_t& byte = cells.at(static_cast<std::size_t>(row * width + column));
    // Bits 0-1 keep their value, bit 2 marks a portal and bits 3-7 hold the entry index: entry 1
    // on a cell of 0x01 gives 0x01 | 0x04 | 0x08 = 0x0D.
    byte = static_cast<std::uint8_t>((byte & 0x03) | 0x04 | (entry << 3));
    return *this;
}

NavGridValues NavGridSpec::values() const {
    NavGridValues v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.width = width;
    v.height = height;
    v.depth = depth;
    v.links = links;
    // The gate count shares this word with the flags, so flags must leave the count's low bits
    // clear.
    v.flagWord = static_cast<std::uint16_t>(flags | gates.size());
    v.gates = gates;
    v.cells = cells.empty() ? Bytes(std::size_t{width} * depth, 0) : cells;
    // Pads the cells to a multiple of four bytes: 6 cells need 2, and the outer remainder turns 4
    // into 0 for 8 cells.
    v.cellPadding = (4 - v.cells.size() % 4) % 4;
    return v;
}

NavPathValues navIndexBoxValues(const std::array<float, 3>& centre, const std::array<float, 3>& half,
                          std::vector<std::uint16_t> indices) {
    NavPathValues box;
    for (std::size_t i = 0; i < 3; ++i) {
        box.values[i] = std::bit_cast<std::uint32_t>(centre[i]);
        box.values[3 + i] = std::bit_cast<std::uint32_t>(half[i]);
    }
    box.indices = std::move(indices);
    // Indices take two bytes each, so an odd count needs two more to end on a four-byte boundary.
    box.indexPadding = box.indices.size() % 2 == 1 ? 2 : 0;
    return box;
}

// Joins the x-z footprints of all grids, each widened by one cell on every side. One grid at x = 0
// with width 4, cell size 1 and origin 0 spans -1 to 5, giving centre 2 and half size 3. The
// indices are positions in grids, not grid ids.
NavPathValues NavRoomSpec::coveringBox() const {
    float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
    std::vector<std::uint16_t> indices;
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const NavGridSpec& g = grids[i];
        low[0] = std::min(low[0], (static_cast<float>(g.x) - 1) * cellSize + origin[0]);
        low[1] = std::min(low[1], (static_cast<float>(g.z) - 1) * cellSize + origin[2]);
        high[0] = std::max(high[0], (static_cast<float>(g.x + g.width) + 1) * cellSize + origin[0]);
        high[1] = std::max(high[1], (static_cast<float>(g.z + g.depth) + 1) * cellSize + origin[2]);
        indices.push_back(static_cast<std::uint16_t>(i));
    }
    // Without grids the starting limits are still in place and would give negative half sizes.
    if (grids.empty()) return navIndexBoxValues({0, 0, 0}, {0, 0, 0}, {});
    return navIndexBoxValues({(low[0] + high[0]) / 2, 0, (low[1] + high[1]) / 2},
                       {(high[0] - low[0]) / 2, 1e6f, (high[1] - low[1]) / 2}, indices);
}

NavValues NavRoomSpec::values() const {
    NavValues v;
    for (const NavGridSpec& grid : grids) v.grids.push_back(grid.values());
    // Boxes that are set replace the covering box entirely, even when the list is empty.
    v.paths = boxes ? *boxes : std::vector<NavPathValues>{coveringBox()};
    return v;
}

Bytes NavRoomSpec::file() const { return navFile(values()); }

assets::NavMesh NavRoomSpec::mesh() const { return assets::parseNav(file()); }

assets::NavRoom NavRoomSpec::room() const {
    assets::NavRoom room;
    room.name = name;
    room.roomValues = {std::bit_cast<std::uint32_t>(heightScale), std::bit_cast<std::uint32_t>(cellSize),
                       std::bit_cast<std::uint32_t>(origin[0]), std::bit_cast<std::uint32_t>(origin[1]),
                       std::bit_cast<std::uint32_t>(origin[2])};
    // The default end id is one past the last grid: first id 10 with 4 grids gives 14.
    const auto end = endGridId.value_or(static_cast<std::uint16_t>(firstGridId + grids.size()));
    room.entryValues = {firstGridId, end, group, 0};
    return room;
}

assets::Level navLevel(const std::vector<NavRoomSpec>& rooms) {
    assets::Level level;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        assets::NavRoom room = rooms[i].room();
        // The room's place in the list becomes its index, which room() alone cannot know.
        room.roomIndex = static_cast<std::uint16_t>(i);
        level.navRooms.push_back(room);
    }
    return assets::parseLevel(levelFile(level));
}

}  // namespace vorel::testsupport

namespace vorel::testsupport {

// Grids are added row by row, so the grid at (column, row) has id firstGridId + row * columns +
// column, the formula the links use for neighbours.
NavRoomSpec navLatticeRoom(int columns, int rows, int cells, std::uint16_t firstGridId) {
    NavRoomSpec room;
    room.firstGridId = firstGridId;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            NavGridSpec grid;
            grid.x = static_cast<std::uint16_t>(column * cells);
            grid.z = static_cast<std::uint16_t>(row * cells);
            grid.width = grid.depth = static_cast<std::uint16_t>(cells);
            grid.cells.assign(static_cast<std::size_t>(cells * cells), 0);
            const struct {
                int dc, dr;
            } sides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            int slot = 0;
            for (const auto& side : sides) {
                const int nc = column + side.dc, nr = row + side.dr;
                // A side without a neighbour uses up no slot, so a corner grid of a 2 x 2 lattice
                // fills slots 0 and 1 only.
                if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
                grid.link(slot, static_cast<std::uint16_t>(firstGridId + nr * columns + nc));
                const auto entry = static_cast<std::uint8_t>(grid.gates.size());
                grid.gates.push_back({static_cast<std::uint8_t>(slot), 0, static_cast<std::uint8_t>(side.dc),
                                      static_cast<std::uint8_t>(side.dr)});
                for (int i = 0; i < cells; ++i) {
                    // A side step along x fixes the column at that edge while i runs over the
                    // rows; a step along z does the reverse. With cells = 4, the right side covers
                    // column 3, rows 0 to 3.
                    const int c = side.dc < 0 ? 0 : side.dc > 0 ? cells - 1 : i;
                    const int r = side.dr < 0 ? 0 : side.dr > 0 ? cells - 1 : i;
                    // A corner cell faces two neighbours; it keeps its first portal.
                    std::uint8_t& byte = grid.cells[static_cast<std::size_t>(r * cells + c)];
                    if ((byte & 0x04) == 0) byte = static_cast<std::uint8_t>(0x04 | (entry << 3));
                }
                ++slot;
            }
            room.grids.push_back(std::move(grid));
        }
    }
    return room;
}

}  // namespace vorel::testsupport
