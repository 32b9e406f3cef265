/*
 * Feeds parseNav hand-built nav files and checks either the NavMesh it returns or the exact text
 * of the error it raises. Most tests fill a NavValues, then write a whole file with navFile, or
 * take the block list from navBlocks so that one block can be swapped, cut or inserted before
 * assembleNav joins them again. The expected order is the grid records, then a cell block for each
 * grid with a gate block behind it if the flag word counts gates, then the path records and an
 * index block for each path. Blocks are told apart by position alone, so one too many or too few
 * changes what the later ones mean.
 */
#include "assets/nav.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/nav_writer.hpp"
#include "tests/support/pooled_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorel::assets::NavGrid;
using vorel::assets::NavMesh;
using vorel::assets::NavPath;
using vorel::assets::parseNav;
using vorel::assets::Pool;
using namespace vorel::testsupport;

// The mesh is thrown away, since only the failure text matters. Callers compare the full string,
// so rewording a reader message breaks these tests.
std::string errorOf(const Bytes& bytes) {
    return errorText([&] { parseNav(bytes); });
}

// The bytes wrap past 255: with first at 1, index 254 holds 255 and index 255 holds 0. Neighbours
// always differ, so a shifted copy shows where a constant fill would hide it.
Bytes counting(std::size_t size, std::uint8_t first = 1) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// A grid of width x depth cells whose cell bytes count up from `first`.
NavGridValues gridOf(std::uint16_t width, std::uint16_t depth, std::uint8_t first = 1) {
    NavGridValues g;
    g.width = width;
    g.depth = depth;
    // One factor is widened first because two 16-bit values multiply as int, which 65535 x 65535
    // would overflow.
    g.cells = counting(std::size_t{width} * depth, first);
    return g;
}

// ---------------------------------------------------------------------------------------
// Record layout

TEST(NavRecords, GridFieldsAreReadFromTheirRecordOffsets) {
    // Built byte by byte from the documented offsets, apart from the writer, and every field
    // distinct, so a swapped pair (the record's x, y, z against the reader's x, z, y) shows.
    Bytes record(60, 0);
    // Values such as 0x0101 read the same in either byte order. The width, depth, links and flag
    // word below are the fields that would expose a byte-order slip.
    setU16(record, 0, 0x0101);   // x
    setU16(record, 2, 0x0202);   // y
    setU16(record, 4, 0x0303);   // z
    // Width and depth stay small because their product, 6, must fit the cell block passed below.
    // Height plays no part in that size, so it can hold a marker value.
    setU16(record, 6, 2);        // width
    setU16(record, 8, 0x0505);   // height
    setU16(record, 10, 3);       // depth
    // Nonzero filler makes a read that strays into these bytes visible, where zeros could pass for
    // an unset field.
    for (std::size_t i = 12; i < 20; ++i) record[i] = 0xEE;  // not read
    // Sixteen two-byte slots starting at 20 end at 52, where the flag word begins; slot 15 lies at
    // 50 and holds 0x100F.
    for (std::size_t slot = 0; slot < 16; ++slot) setU16(record, 20 + 2 * slot, 0x1000 + static_cast<std::uint32_t>(slot));
    setU16(record, 52, 0x4001);  // one gate, bit 14 set
    for (std::size_t i = 54; i < 60; ++i) record[i] = 0xEE;  // not read

    // The same record made through the writer must match the hand-laid bytes, which is what lets
    // the later tests rely on the writer for their input.
    NavGridValues named;
    named.x = 0x0101, named.y = 0x0202, named.z = 0x0303;
    named.width = 2, named.height = 0x0505, named.depth = 3;
    named.unread12.fill(0xEE);
    named.unread54.fill(0xEE);
    for (std::size_t slot = 0; slot < 16; ++slot) named.links[slot] = static_cast<std::uint16_t>(0x1000 + slot);
    named.flagWord = 0x4001;
    EXPECT_EQ(navGridRecord(named), record);

    // The four blocks are the grid record, 2 x 3 cell bytes, one four-byte gate and an empty path
    // block. The path block is required even when there are no paths.
    const NavMesh mesh = parseNav(assembleNav({record, counting(6), {9, 8, 7, 6}, {}}));
    ASSERT_EQ(mesh.grids.size(), 1u);
    const NavGrid& g = mesh.grids[0];
    EXPECT_EQ(g.x, 0x0101);
    EXPECT_EQ(g.y, 0x0202);
    EXPECT_EQ(g.z, 0x0303);
    EXPECT_EQ(g.width, 2);
    EXPECT_EQ(g.height, 0x0505);
    EXPECT_EQ(g.depth, 3);
    EXPECT_EQ(g.flags, 0x4001);
    for (std::size_t slot = 0; slot < 16; ++slot) EXPECT_EQ(g.links[slot], 0x1000 + slot) << slot;
    EXPECT_EQ(g.linkedGrids.size(), 16u);
    EXPECT_EQ(g.cells, counting(6));
    ASSERT_EQ(g.gates.size(), 1u);
    EXPECT_EQ(g.gates[0], (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
}

TEST(NavRecords, PathFieldsAreReadFromTheirRecordOffsets) {
    Bytes record(32, 0);
    // The step changes every byte of the value: value 1 is 0xA1010101 and value 5 is 0xA5050505,
    // so a read at a wrong offset cannot match by chance.
    for (std::size_t i = 0; i < 6; ++i) setU32(record, 4 * i, 0xA0000000u + 0x01010101u * static_cast<std::uint32_t>(i));
    // Two indices take four bytes, exactly the index block built below.
    setU32(record, 24, 2);
    for (std::size_t i = 28; i < 32; ++i) record[i] = 0xEE;  // not read

    NavPathValues named;
    for (std::size_t i = 0; i < 6; ++i) named.values[i] = 0xA0000000u + 0x01010101u * static_cast<std::uint32_t>(i);
    named.count = 2;
    named.unread28.fill(0xEE);
    EXPECT_EQ(navPathRecord(named), record);

    Bytes indices;
    // Indices come through as written. This file has no grids at all, and 0xBEEF is still
    // accepted.
    putU16(indices, 0xBEEF);
    putU16(indices, 7);
    const NavMesh mesh = parseNav(assembleNav({{}, record, indices}));
    ASSERT_EQ(mesh.paths.size(), 1u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(mesh.paths[0].values[i], 0xA0000000u + 0x01010101u * i) << i;
    EXPECT_EQ(mesh.paths[0].indices, (std::vector<std::uint16_t>{0xBEEF, 7}));
}

// ---------------------------------------------------------------------------------------
// Whole files

TEST(NavFile, RoundTripsSeveralGridsAndPaths) {
    NavValues v;
    NavGridValues a = gridOf(3, 2, 10);
    a.x = 4, a.y = 300, a.z = 7, a.height = 512;
    a.links = kNoNavLinks;
    a.links[0] = 1, a.links[1] = 2;
    a.gates = {{{0x00, 0, 1, 0xFF}}, {{0x41, 3, 0xFF, 1}}};
    // The low 14 bits give 2, matching the two gates above, and the top bit must survive in flags.
    a.flagWord = 0x8002;
    a.cellPadding = 2;                 // 6 cells in an 8-byte block
    a.unread12.fill(0x77);
    a.unread54.fill(0x77);
    NavGridValues b = gridOf(1, 1, 99);  // no gates
    // All three values lie above 32767 and differ, so both a signed 16-bit read and a swap of y
    // and z would show.
    b.x = 65535, b.z = 65534, b.y = 65533;
    b.cellPadding = 3;
    NavGridValues c = gridOf(0, 4);      // no cells at all
    // The expected linkedGrids for this grid is just {0}, so id 0 is a real link and the slots
    // left alone count as empty.
    c.links[5] = 0;
    v.grids = {a, b, c};

    NavPathValues p;
    p.values = {1, 2, 3, 4, 0xFFFFFFFF, 0x80000000};
    p.indices = {0, 1, 2, 9};
    p.unread28.fill(0x55);
    NavPathValues q;
    q.values = {6, 5, 4, 3, 2, 1};
    q.indices = {5};
    // One index takes two bytes, and two more fill the block to four. The comparison of indices
    // below fails if that padding is read as a second index.
    q.indexPadding = 2;
    NavPathValues empty;
    v.paths = {p, q, empty};

    const NavMesh mesh = parseNav(navFile(v));
    ASSERT_EQ(mesh.grids.size(), 3u);
    for (std::size_t i = 0; i < v.grids.size(); ++i) {
        SCOPED_TRACE(i);
        const NavGridValues& want = v.grids[i];
        const NavGrid& got = mesh.grids[i];
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.depth, want.depth);
        // Grid a sets its flag word by hand. The other two leave it unset, so the expected value
        // falls back to their gate count, which is 0.
        EXPECT_EQ(got.flags, want.flagWord.value_or(static_cast<std::uint16_t>(want.gates.size())));
        EXPECT_EQ(got.links, want.links);
        EXPECT_EQ(got.gates, want.gates);
        EXPECT_EQ(got.cells, want.cells);  // padding dropped
    }
    EXPECT_EQ(mesh.grids[0].linkedGrids, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_TRUE(mesh.grids[1].linkedGrids.empty());
    EXPECT_EQ(mesh.grids[2].linkedGrids, (std::vector<std::uint16_t>{0}));

    ASSERT_EQ(mesh.paths.size(), 3u);
    for (std::size_t i = 0; i < v.paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.paths[i].values, v.paths[i].values);
        EXPECT_EQ(mesh.paths[i].indices, v.paths[i].indices);
    }
}

// Both record blocks are still in the file, each zero bytes long. Leaving one out ends in "pool
// exhausted" instead, as MissingBlocksEndTheParse shows.
TEST(NavFile, EmptyGridAndPathBlocksGiveAnEmptyMesh) {
    const NavMesh mesh = parseNav(navFile({}));
    EXPECT_TRUE(mesh.grids.empty());
    EXPECT_TRUE(mesh.paths.empty());
}

TEST(NavFile, LinkSlotsKeepEmptySlotsButLinkedGridsSkipThem) {
    // The slots hold whatever ids the file names; ids past this file's grids are kept as they
    // are, since a navigation world numbers its grids across rooms.
    NavGridValues g = gridOf(1, 1);
    g.links = kNoNavLinks;
    g.links[1] = 3;
    g.links[2] = 500;
    g.links[7] = 0;
    g.links[15] = 0xFFFE;
    NavValues v;
    v.grids = {g};
    // The grid is copied out because the mesh is a temporary; a reference obtained through at
    // would dangle after this statement.
    const NavGrid got = parseNav(navFile(v)).grids.at(0);
    EXPECT_EQ(got.links, g.links);
    // Slots 1, 2, 7 and 15 are filled, and the list closes the gaps while keeping slot order.
    EXPECT_EQ(got.linkedGrids, (std::vector<std::uint16_t>{3, 500, 0, 0xFFFE}));
}

// ---------------------------------------------------------------------------------------
// Cell blocks

TEST(NavCells, BlockSizeMustBeTheCellCountOrItsPaddedSize) {
    struct Case {
        std::uint16_t width, depth;
        std::size_t blockSize;
        bool ok;
    };
    // A cell count off a multiple of four may be stored bare or padded up to the next one: 3 x 3
    // passes with 9 or 12 bytes and fails with 10, 11, 13 or 16. A count already on the boundary
    // has one valid size, so 2 x 2 fails with 8. Zero cells need a block of zero bytes. The
    // largest grid has 4294836225 cells, more than a signed 32-bit product can hold.
    const Case cases[] = {
        {3, 3, 9, true},  {3, 3, 12, true},  {3, 3, 10, false}, {3, 3, 11, false},
        {3, 3, 13, false}, {3, 3, 16, false}, {3, 3, 8, false},  {3, 3, 0, false},
        {2, 2, 4, true},  {2, 2, 8, false},  {5, 1, 5, true},   {5, 1, 8, true},
        {0, 0, 0, true},  {0, 7, 0, true},   {7, 0, 0, true},   {0, 7, 4, false},
        {0, 0, 1, false}, {0xFFFF, 0xFFFF, 4, false}, {0xFFFF, 0xFFFF, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.depth) + " in " + std::to_string(c.blockSize));
        NavGridValues g;
        g.width = c.width;
        g.depth = c.depth;
        // The cells are sized by the block, not by width x depth, so the file carries exactly the
        // block size under test.
        g.cells = counting(c.blockSize);
        NavValues v;
        v.grids = {g};
        const Bytes file = navFile(v);
        if (!c.ok) {
            EXPECT_EQ(errorOf(file), "nav cell block size mismatch");
            continue;
        }
        const NavMesh mesh = parseNav(file);
        ASSERT_EQ(mesh.grids.size(), 1u);
        // Padding is cut off: 5 x 1 in 8 bytes gives back 1 to 5 and drops 6 to 8.
        EXPECT_EQ(mesh.grids[0].cells, counting(std::size_t{c.width} * c.depth));
    }
}

// ---------------------------------------------------------------------------------------
// Gate blocks

TEST(NavGates, GateCountComesFromTheLowBitsOfTheFlagWord) {
    // 0xC002: two gates, both flag bits set and kept.
    NavGridValues g = gridOf(2, 1);
    g.flagWord = 0xC002;
    g.gates = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};
    NavValues v;
    v.grids = {g};
    const NavGrid got = parseNav(navFile(v)).grids.at(0);
    EXPECT_EQ(got.flags, 0xC002);
    EXPECT_EQ(got.gates, g.gates);

    // Flag bits alone mean no gates, so no gate block is taken.
    NavGridValues flagged = gridOf(2, 1);
    flagged.flagWord = 0xC000;
    v.grids = {flagged};
    const NavGrid plain = parseNav(navFile(v)).grids.at(0);
    EXPECT_EQ(plain.flags, 0xC000);
    EXPECT_TRUE(plain.gates.empty());
}

TEST(NavGates, GateBlockMustHoldExactlyFourBytesPerGate) {
    struct Case {
        std::uint16_t flagWord;
        std::size_t blockSize;
    };
    // The required size is four times the low 14 bits, with no padded alternative. 0xC002 needs 8
    // bytes, 0x0001 needs 4 and 0x3FFF needs 65532, so each size listed is wrong.
    const Case cases[] = {
        {0xC002, 12}, {0xC002, 4}, {0xC002, 0}, {0xC002, 9}, {0x0001, 8}, {0x3FFF, 4}, {0x3FFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flagWord) + " with " + std::to_string(c.blockSize));
        NavGridValues g = gridOf(1, 1);
        g.flagWord = c.flagWord;
        NavValues v;
        v.grids = {g};
        // With gates left empty, navBlocks emits no gate block whatever the flag word says, so the
        // insertion at index 2 lands between the cells and the paths.
        std::vector<Bytes> blocks = navBlocks(v);
        // grid block, cell block, then the gate block in its place
        blocks.insert(blocks.begin() + 2, counting(c.blockSize));
        EXPECT_EQ(errorOf(assembleNav(blocks)), "nav extra block size mismatch");
    }
}

TEST(NavGates, WithoutGatesTheNextBlockBelongsToWhatFollows) {
    // The first grid's flag word names no gates, yet a gate block follows its cells: the
    // reader takes it as the second grid's cell block.
    NavGridValues a = gridOf(2, 2);
    a.flagWord = 0;
    a.gates = {{{0x61, 0x62, 0x63, 0x64}}};
    NavValues two;
    two.grids = {a, gridOf(2, 2, 0x70)};
    std::vector<Bytes> blocks = navBlocks(two);
    ASSERT_EQ(blocks.size(), 5u);  // grids, cells, gates, cells, paths
    // The gate block is taken as the second grid's cells, which pushes that grid's own four cell
    // bytes into the place of the path block, and 4 is not a multiple of 32.
    EXPECT_EQ(errorOf(assembleNav(blocks)), "nav path block is not a multiple of 0x20");
    // Removing the second grid's own cells makes the sequence line up again, with the gate bytes
    // standing in for them.
    blocks.erase(blocks.begin() + 3);
    const NavMesh mesh = parseNav(assembleNav(blocks));
    ASSERT_EQ(mesh.grids.size(), 2u);
    EXPECT_TRUE(mesh.grids[0].gates.empty());
    EXPECT_EQ(mesh.grids[1].cells, (Bytes{0x61, 0x62, 0x63, 0x64}));

    // After the last grid, a stray gate block of eight gates is one path record, and the
    // empty path block behind it is that record's index block (its count bytes are 0).
    NavGridValues last = gridOf(1, 1);
    last.flagWord = 0;
    for (std::uint8_t i = 0; i < 8; ++i) {
        // Eight gates of four bytes make 32, one path record. Gates 0 to 5 become the six values,
        // gate 6 covers the count at offset 24 and must be 0 to match an empty index block, and
        // gate 7 falls on the unread tail.
        const std::uint8_t b = i == 6 ? 0 : static_cast<std::uint8_t>(0x10 * (i + 1));
        last.gates.push_back({b, b, b, b});
    }
    NavValues one;
    one.grids = {last};
    const NavMesh read = parseNav(navFile(one));
    ASSERT_EQ(read.grids.size(), 1u);
    EXPECT_TRUE(read.grids[0].gates.empty());
    ASSERT_EQ(read.paths.size(), 1u);
    EXPECT_EQ(read.paths[0].values, (std::array<std::uint32_t, 6>{0x10101010, 0x20202020, 0x30303030, 0x40404040,
                                                                  0x50505050, 0x60606060}));
    EXPECT_TRUE(read.paths[0].indices.empty());
}

// ---------------------------------------------------------------------------------------
// Paths

TEST(NavPaths, IndexBlockMustBeTwiceTheCountOrItsPaddedSize) {
    struct Case {
        std::uint32_t count;
        std::size_t blockSize;
        bool ok;
    };
    // Three indices need 6 bytes, or 8 when padded; two already fill 4 and allow nothing else.
    // Doubling 0x80000000 gives 0 in 32 bits, so its empty block would wrongly match if the size
    // were computed at that width.
    const Case cases[] = {
        {3, 6, true},   {3, 8, true},   {3, 7, false},  {3, 10, false}, {3, 12, false},
        {3, 4, false},  {3, 0, false},  {1, 2, true},   {1, 4, true},   {2, 4, true},
        {2, 8, false},  {0, 0, true},   {0, 4, false},  {0, 2, false},
        {0xFFFFFFFF, 4, false}, {0x80000000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " in " + std::to_string(c.blockSize));
        NavPathValues p;
        // The count is set without any indices, so navBlocks still yields an index block, whose
        // contents are replaced below.
        p.count = c.count;
        NavValues v;
        v.paths = {p};
        std::vector<Bytes> blocks = navBlocks(v);
        ASSERT_EQ(blocks.size(), 3u);  // grids, paths, indices
        Bytes indices;
        for (std::size_t i = 0; i < c.blockSize / 2; ++i) putU16(indices, 0x100 + static_cast<std::uint32_t>(i));
        // An odd size cannot be made of 16-bit values alone: 7 bytes are three indices plus this
        // single one.
        if (c.blockSize % 2) putU8(indices, 0xCD);
        blocks[2] = indices;
        const Bytes file = assembleNav(blocks);
        if (!c.ok) {
            EXPECT_EQ(errorOf(file), "nav path index block size mismatch");
            continue;
        }
        const NavMesh mesh = parseNav(file);
        ASSERT_EQ(mesh.paths.size(), 1u);
        // This must stop the test on a mismatch, because the loop below indexes up to the count.
        // For 3 in 8 bytes, four values were written and three come back.
        ASSERT_EQ(mesh.paths[0].indices.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(mesh.paths[0].indices[i], 0x100 + i);
    }
}

// ---------------------------------------------------------------------------------------
// Faults of the block sequence

TEST(NavFile, RecordBlocksMustHoldWholeRecords) {
    struct Case {
        bool gridBlock;  // which of the two record blocks is cut
        std::size_t size;
        const char* error;
    };
    // The sizes sit one byte either side of a whole record, or one past two grid records. A path
    // block of 60 bytes is a whole grid record, which shows that each block is held to its own
    // record size.
    const Case cases[] = {
        {true, 59, "nav grid block is not a multiple of 0x3c"},
        {true, 61, "nav grid block is not a multiple of 0x3c"},
        {true, 121, "nav grid block is not a multiple of 0x3c"},
        {false, 31, "nav path block is not a multiple of 0x20"},
        {false, 33, "nav path block is not a multiple of 0x20"},
        {false, 60, "nav path block is not a multiple of 0x20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + std::string(" ") + std::to_string(c.size));
        const Bytes record(c.size, 0);
        // The vector type is spelled out in both branches because a bare braced list cannot be an
        // operand of the conditional operator.
        EXPECT_EQ(errorOf(assembleNav(c.gridBlock ? std::vector<Bytes>{record, {}} : std::vector<Bytes>{{}, record})),
                  c.error);
    }
}

TEST(NavFile, MissingBlocksEndTheParse) {
    NavGridValues gated = gridOf(1, 1);
    gated.gates = {{{0, 0, 0, 0}}};
    NavValues withGate;
    withGate.grids = {gated};
    NavValues withPath;
    withPath.paths = {NavPathValues{}};
    NavValues withGrid;
    withGrid.grids = {gridOf(1, 1)};

    struct Case {
        const char* name;
        std::vector<Bytes> blocks;
    };
    // Works on its own copy and keeps the leading blocks. A keep larger than the list would add
    // empty blocks instead of cutting.
    auto cut = [](std::vector<Bytes> blocks, std::size_t keep) {
        blocks.resize(keep);
        return blocks;
    };
    // Each list stops just before the block it is named for. The path in the last case has a count
    // of 0 and still needs its index block, empty or not.
    const std::vector<Case> cases = {
        {"no blocks", {}},
        {"no path block", {Bytes{}}},
        {"no cell block", cut(navBlocks(withGrid), 1)},
        {"no gate block", cut(navBlocks(withGate), 2)},
        {"no index block", cut(navBlocks(withPath), 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(assembleNav(c.blocks)), "pool exhausted");
    }
}

TEST(NavFile, EveryBlockMustBeTaken) {
    NavValues v;
    v.grids = {gridOf(2, 2)};
    NavPathValues p;
    p.indices = {1, 2, 3};
    v.paths = {p};

    std::vector<Bytes> leftover = navBlocks(v);
    leftover.push_back({1, 2, 3, 4});
    EXPECT_EQ(errorOf(assembleNav(leftover)), "unconsumed nav blocks");

    // Blocks of the other two pools are never read, so they are left over too.
    for (const Pool pool : {Pool::Static, Pool::Main}) {
        SCOPED_TRACE(static_cast<int>(pool));
        // The writer is used directly because assembleNav offers no choice of pool. The nav blocks
        // themselves are complete, so the added block is the only fault.
        PooledWriter writer;
        for (const Bytes& block : navBlocks(v)) writer.block(Pool::Extra, block);
        writer.block(pool, {1, 2, 3, 4});
        EXPECT_EQ(errorOf(writer.finish()), "unconsumed nav blocks");
    }
}

TEST(NavFile, ContainerFaultsComeThrough) {
    EXPECT_EQ(errorOf({}), "truncated resource header");
    EXPECT_EQ(errorOf({0x01, 0x01, 0, 0, 4, 0, 0, 0, 0xF2, 0xFF, 0xFF, 0xFF}), "not a pooled resource header");
    // A valid empty file, so the one byte appended next is the only thing wrong with it.
    Bytes extraByte = navFile({});
    extraByte.push_back(0);
    EXPECT_EQ(errorOf(extraByte), "blocks do not end at end of file");
}

}  // namespace
