/*
 * Serialises spawn points and a cell tree to bytes, with two helpers for common trees.
 * writePregenSpawns puts the flat point list first and then hands the root to writeCell, which
 * recurses. Cells refer to points by their index in that list.
 */
#include "tests/support/pregen_writer.hpp"

namespace vorel::testsupport {

namespace {

void writeCell(Bytes& out, const PregenCellSpec& cell) {
    putU16(out, cell.size);
    putU16(out, static_cast<std::uint32_t>(cell.points.size()));
    putF32(out, cell.minX);
    putF32(out, cell.minZ);
    putU32(out, cell.extra);
    putU32(out, cell.split);
    for (const std::uint16_t index : cell.points) putU16(out, index);
    if (!cell.children.empty()) {
        // The children decide about the filler, not `split`: a cell with the flag set and no
        // children ends after its point indices.
        out.insert(out.end(), 80, kPregenFiller);
        for (const PregenCellSpec& child : cell.children) writeCell(out, child);
    }
}

}  // namespace

Bytes writePregenSpawns(const std::vector<assets::PregenSpawnPoint>& points, const PregenCellSpec& root) {
    Bytes out;
    putU32(out, static_cast<std::uint32_t>(points.size()));
    for (const assets::PregenSpawnPoint& p : points) {
        putF32(out, p.x);
        putF32(out, p.y);
        putF32(out, p.z);
        putU32(out, p.extra);
        putU32(out, p.pathId);
        putF32(out, p.pathPosition);
    }
    writeCell(out, root);
    return out;
}

PregenCellSpec pregenSplitCell(std::uint16_t size, float minX, float minZ) {
    PregenCellSpec cell;
    cell.size = size;
    cell.minX = minX;
    cell.minZ = minZ;
    cell.split = 1;
    // Integer halving: size 100 at (0, 0) gives leaves of size 50 at (0, 0), (50, 0), (0, 50) and
    // (50, 50).
    const auto half = static_cast<std::uint16_t>(size / 2);
    const float h = static_cast<float>(half);
    const float corners[4][2] = {{0.0f, 0.0f}, {h, 0.0f}, {0.0f, h}, {h, h}};
    for (const auto& corner : corners) {
        PregenCellSpec child;
        child.size = half;
        child.minX = minX + corner[0];
        child.minZ = minZ + corner[1];
        cell.children.push_back(child);
    }
    return cell;
}

Bytes writePregenLeafFile(const std::vector<assets::PregenSpawnPoint>& points, std::uint16_t size, float minX, float minZ) {
    PregenCellSpec root;
    root.size = size;
    root.minX = minX;
    root.minZ = minZ;
    // Indices are 16 bits wide, so the list can name at most 65536 points.
    for (std::size_t i = 0; i < points.size(); ++i) root.points.push_back(static_cast<std::uint16_t>(i));
    return writePregenSpawns(points, root);
}

}  // namespace vorel::testsupport
