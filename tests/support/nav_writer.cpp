/*
 * Builds navigation files in two stages: the values become an ordered list of byte blocks, and
 * that list is then packed into one pooled container. The gate and index counts fall back to
 * vector sizes unless a test sets them, and no step compares the two, so records that disagree
 * with their blocks are written as given.
 */
#include "tests/support/nav_writer.hpp"

#include "tests/support/pooled_writer.hpp"

namespace vorel::testsupport {

// Six 16-bit fields (12 bytes), 8 unread bytes, 16 links (32), the flag word (2) and 6 unread
// bytes add up to 60; a change in any width shifts every later grid in the block.
Bytes navGridRecord(const NavGridValues& g) {
    Bytes out;
    for (std::uint16_t v : {g.x, g.y, g.z, g.width, g.height, g.depth}) putU16(out, v);
    for (std::uint8_t b : g.unread12) putU8(out, b);
    for (std::uint16_t link : g.links) putU16(out, link);
    putU16(out, g.flagWord ? *g.flagWord : static_cast<std::uint16_t>(g.gates.size()));
    for (std::uint8_t b : g.unread54) putU8(out, b);
    return out;
}

Bytes navPathRecord(const NavPathValues& p) {
    Bytes out;
    for (std::uint32_t v : p.values) putU32(out, v);
    putU32(out, p.count ? *p.count : static_cast<std::uint32_t>(p.indices.size()));
    for (std::uint8_t b : p.unread28) putU8(out, b);
    return out;
}

std::vector<Bytes> navBlocks(const NavValues& values) {
    std::vector<Bytes> blocks;
    Bytes gridBlock;
    for (const NavGridValues& grid : values.grids) putBytes(gridBlock, navGridRecord(grid));
    blocks.push_back(gridBlock);
    for (const NavGridValues& grid : values.grids) {
        Bytes cells = grid.cells;
        cells.insert(cells.end(), grid.cellPadding, kNavPadding);
        blocks.push_back(cells);
        // Without gates the block is absent rather than empty, whereas cell and index blocks are
        // pushed even when they hold no bytes.
        if (grid.gates.empty()) continue;
        Bytes gates;
        for (const auto& gate : grid.gates) gates.insert(gates.end(), gate.begin(), gate.end());
        blocks.push_back(gates);
    }

    Bytes pathBlock;
    for (const NavPathValues& path : values.paths) putBytes(pathBlock, navPathRecord(path));
    blocks.push_back(pathBlock);
    for (const NavPathValues& path : values.paths) {
        Bytes indices;
        for (std::uint16_t index : path.indices) putU16(indices, index);
        indices.insert(indices.end(), path.indexPadding, kNavPadding);
        blocks.push_back(indices);
    }
    return blocks;
}

Bytes assembleNav(const std::vector<Bytes>& blocks) {
    PooledWriter writer;
    writer.marker(assets::Pool::Extra);
    for (const Bytes& block : blocks) writer.block(assets::Pool::Extra, block);
    return writer.finish();
}

Bytes navFile(const NavValues& values) { return assembleNav(navBlocks(values)); }

}  // namespace vorel::testsupport
