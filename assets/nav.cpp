/*
 * Decodes a navigation file into grids and paths. A table block of fixed-size grid records comes
 * first, followed by the blocks those records own, in record order; the path table and its index
 * blocks follow in the same way. `parseNav` walks both tables and passes the shared reader to
 * `readGrid` and `readPath`, so each helper must take exactly the blocks its record calls for or
 * all later ones shift.
 */
#include "assets/nav.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace vorel::assets {

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// Cell and index blocks may be padded to a multiple of 4: exactly `needed` bytes, or a
// multiple of 4 that leaves at most 3 bytes over. `needed` is computed in 64 bits, so the
// largest counts a record can name cannot wrap.
bool paddedSizeFits(std::uint64_t size, std::uint64_t needed) {
    if (size == needed) return true;
    return size % 4 == 0 && size >= needed && size - needed < 4;
}

NavGrid readGrid(const std::vector<std::uint8_t>& records, std::uint64_t at, detail::BlockReader& reader) {
    NavGrid grid;
    // The record stores x, y, z and then width, height, depth, which differs from the order of the
    // struct's members.
    grid.x = readU16(records, at + 0);
    grid.y = readU16(records, at + 2);
    grid.z = readU16(records, at + 4);
    grid.width = readU16(records, at + 6);
    grid.height = readU16(records, at + 8);
    grid.depth = readU16(records, at + 10);
    for (std::size_t slot = 0; slot < kNavLinkSlots; ++slot) {
        grid.links[slot] = readU16(records, at + 20 + 2 * slot);
        // `links` keeps the slot positions while this list drops the empty ones; duplicates are
        // kept.
        if (grid.links[slot] != kNavNoLink) grid.linkedGrids.push_back(grid.links[slot]);
    }
    grid.flags = readU16(records, at + 52);

    const std::uint64_t cellCount = std::uint64_t{grid.width} * grid.depth;
    std::vector<std::uint8_t> cells = reader.next();
    if (!paddedSizeFits(cells.size(), cellCount)) fail("nav cell block size mismatch");
    // Cuts off the padding, so `cells` holds exactly width times depth bytes: a 5 by 3 grid stored
    // in 16 bytes ends with 15.
    cells.resize(static_cast<std::size_t>(cellCount));
    grid.cells = std::move(cells);

    const std::uint64_t gateCount = grid.flags & kNavGateCountMask;
    // A grid without gates has no gate block. Taking one anyway would swallow the next grid's
    // cells or the path table.
    if (gateCount != 0) {
        const std::vector<std::uint8_t> gates = reader.next();
        // Four bytes per gate leave no room for padding, so the match is exact. Flags 0x4003 mean
        // 3 gates and 12 bytes.
        if (gates.size() != 4 * gateCount) fail("nav extra block size mismatch");
        grid.gates.resize(static_cast<std::size_t>(gateCount));
        for (std::size_t i = 0; i < grid.gates.size(); ++i) {
            for (std::size_t b = 0; b < 4; ++b) grid.gates[i][b] = gates[4 * i + b];
        }
    }
    return grid;
}

NavPath readPath(const std::vector<std::uint8_t>& records, std::uint64_t at, detail::BlockReader& reader) {
    NavPath path;
    for (std::size_t i = 0; i < path.values.size(); ++i) path.values[i] = readU32(records, at + 4 * i);
    const std::uint64_t count = readU32(records, at + 24);

    const std::vector<std::uint8_t> indices = reader.next();
    // The index block is taken even for a count of 0. The check precedes `resize`, so a count far
    // beyond the stored data fails before memory is reserved for it.
    if (!paddedSizeFits(indices.size(), 2 * count)) fail("nav path index block size mismatch");
    path.indices.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < path.indices.size(); ++i) path.indices[i] = readU16(indices, 2 * i);
    return path;
}

}  // namespace

NavMesh parseNav(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);
    NavMesh mesh;

    const std::vector<std::uint8_t> grids = reader.next();
    if (grids.size() % kNavGridRecordSize != 0) fail("nav grid block is not a multiple of 0x3c");
    mesh.grids.reserve(grids.size() / kNavGridRecordSize);
    // `readGrid` takes blocks from the reader while this loop runs, so the path table is the next
    // block only once every grid is done.
    for (std::uint64_t at = 0; at < grids.size(); at += kNavGridRecordSize) {
        mesh.grids.push_back(readGrid(grids, at, reader));
    }

    const std::vector<std::uint8_t> paths = reader.next();
    if (paths.size() % kNavPathRecordSize != 0) fail("nav path block is not a multiple of 0x20");
    mesh.paths.reserve(paths.size() / kNavPathRecordSize);
    for (std::uint64_t at = 0; at < paths.size(); at += kNavPathRecordSize) {
        mesh.paths.push_back(readPath(paths, at, reader));
    }

    reader.pop();
    reader.finish("nav");
    return mesh;
}

}  // namespace vorel::assets
