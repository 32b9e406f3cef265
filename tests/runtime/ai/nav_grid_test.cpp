/*
 * Decodes navigation rooms, loads them into worlds and looks grids up by id, by box and by
 * position. The test support turns room specs into level entries, meshes or whole archive files,
 * and the results are compared with values worked out by hand. Grid ids count on from each room's
 * firstGridId, while mesh grids and cells are indexed from 0 within their room or grid, and the
 * expectations move between the two numberings.
 */
#include "runtime/ai/nav_grid.hpp"
#include "runtime/ai/nav_load.hpp"

#include "assets/archive.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/nav_world_builder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using testsupport::NavGridSpec;
using testsupport::NavRoomSpec;

NavWorld worldOf(const std::vector<NavRoomSpec>& rooms) {
    // Record i and mesh i describe the same room, so both lists are filled in one pass and keep
    // the order of the specs, which also decides which room answers first for an id.
    std::vector<assets::NavRoom> records;
    std::vector<assets::NavMesh> meshes;
    for (const NavRoomSpec& room : rooms) {
        records.push_back(room.room());
        meshes.push_back(room.mesh());
    }
    return NavWorld::fromRooms(records, meshes);
}

NavGridSpec grid(std::uint16_t x, std::uint16_t z, std::uint16_t width, std::uint16_t depth) {
    // Cells, flags and heights stay at the spec's defaults; cases that need a marked cell or a
    // certain height set it on the returned spec.
    NavGridSpec g;
    g.x = x;
    g.z = z;
    g.width = width;
    g.depth = depth;
    return g;
}

TEST(NavFilePath, LevelPathAndLowerCasedRoom) {
    struct Case {
        const char* level;
        const char* room;
        const char* path;
    };
    // A trailing .blvl is dropped only in lower case, so d.BLVL keeps its ending. The level part
    // keeps its letter case while the room name is lowered, and a level that is nothing but the
    // suffix leaves an empty stem before the underscore.
    const Case cases[] = {
        {"levels/a.blvl", "Main", "levels/a_main.bfnnav"},
        {"Levels/B.blvl", "YARD", "Levels/B_yard.bfnnav"},
        {"levels/c", "Main", "levels/c_main.bfnnav"},
        {"levels/d.BLVL", "x", "levels/d.BLVL_x.bfnnav"},
        {".blvl", "r", "_r.bfnnav"},
    };
    for (const Case& c : cases) EXPECT_EQ(navFilePath(c.level, c.room), c.path) << c.level;
}

TEST(NavRoomFields, DecodesTheRoomAndEntryWordsTheLevelReaderKeeps) {
    NavRoomSpec a;
    a.name = "Main";
    // These values are exact binary fractions, so the decoded floats can be compared with
    // EXPECT_EQ and no tolerance.
    a.heightScale = 4.5f;
    a.cellSize = 0.75f;
    a.origin = {-10.25f, 2.5f, 30.0f};
    a.firstGridId = 7;
    a.group = 3;
    a.grids = {grid(0, 0, 2, 2), grid(2, 0, 2, 2), grid(4, 0, 1, 1)};
    const assets::Level level = testsupport::navLevel({a});
    ASSERT_EQ(level.navRooms.size(), 1u);
    const NavRoomFields fields = navRoomFields(level.navRooms[0]);
    EXPECT_EQ(fields.heightScale, 4.5f);
    EXPECT_EQ(fields.cellSize, 0.75f);
    EXPECT_EQ(fields.origin, (std::array<float, 3>{-10.25f, 2.5f, 30.0f}));
    EXPECT_EQ(fields.firstGridId, 7);
    EXPECT_EQ(fields.group, 3);
    // endGridId is exclusive: with three grids from id 7 on it is 10, one past the last id.
    EXPECT_EQ(fields.endGridId - fields.firstGridId, static_cast<int>(a.mesh().grids.size()));

    NavRoomSpec boxed;
    boxed.grids = {grid(0, 0, 1, 1)};
    // The box carries a centre, half extents and a list of grid indices. The list names index 2
    // although the room has one grid; it is decoded as written.
    boxed.boxes = {{testsupport::navIndexBoxValues({1.5f, -2, 3}, {4, 5, 6.25f}, {0, 2})}};
    const assets::NavMesh mesh = boxed.mesh();
    ASSERT_EQ(mesh.paths.size(), 1u);
    EXPECT_EQ(mesh.paths[0].indices, (std::vector<std::uint16_t>{0, 2}));
    const NavBox box = navIndexBox(mesh.paths[0]);
    EXPECT_EQ(box.centre, (std::array<float, 3>{1.5f, -2, 3}));
    EXPECT_EQ(box.half, (std::array<float, 3>{4, 5, 6.25f}));
}

TEST(LoadNavWorlds, ReadsEachRoomsFileCleansItAndGroupsRunsOfOneGroup) {
    std::vector<NavRoomSpec> rooms(4);
    const char* names[] = {"Main", "Yard", "Roof", "Cellar"};
    // Rooms join a world only while neighbours in the list share a group: 3, 3 | 5 | 3 makes three
    // worlds. The last room does not return to the first world, because group 5 stands between
    // them.
    const std::uint16_t groups[] = {3, 3, 5, 3};
    std::vector<std::pair<std::string, testsupport::Bytes>> files;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        rooms[i].name = names[i];
        rooms[i].group = groups[i];
        rooms[i].firstGridId = static_cast<std::uint16_t>(10 * i);
        NavGridSpec g = grid(0, 0, 2, 1);
        g.flags = 0x4000;  // gated
        // The byte is 0x0F: kind 3, the portal bit 0x04 and entry 1 in the bits from 0x08 up.
        // Loading clears the kind alone and leaves 0x0C.
        g.cell(0, 0, 0x07 | 0x08);  // special portal of entry 1
        g.cell(1, 0, 0x02);
        rooms[i].grids = {g};
        files.push_back({navFilePath("levels/a.blvl", names[i]), rooms[i].file()});
    }
    const testsupport::ArchiveFolder folder(files);
    assets::VaskArchive archive(folder.qar);
    archive.loadNames(folder.names);
    const std::vector<NavWorld> worlds = loadNavWorlds(archive, "levels/a.blvl", testsupport::navLevel(rooms));
    ASSERT_EQ(worlds.size(), 3u);
    EXPECT_EQ(worlds[0].rooms.size(), 2u);
    EXPECT_EQ(worlds[1].rooms.size(), 1u);
    EXPECT_EQ(worlds[2].rooms.size(), 1u);
    EXPECT_EQ(worlds[2].rooms[0].firstGridId, 30);
    for (const NavWorld& world : worlds) {
        for (const NavWorldRoom& room : world.rooms) {
            for (const assets::NavGrid& g : room.mesh.grids) {
                EXPECT_FALSE(navGridGated(g));
                EXPECT_EQ(g.cells[0], 0x04 | 0x08);  // kind 3 became 0, portal bits kept
                EXPECT_EQ(g.cells[1], 0x02);
            }
        }
    }

    // Keeps the files of Main and Yard, so Roof is the first room in list order whose file cannot
    // be found, and the error has to name its lower-cased path.
    std::vector<std::pair<std::string, testsupport::Bytes>> partial(files.begin(), files.begin() + 2);
    const testsupport::ArchiveFolder missing(partial);
    assets::VaskArchive short_(missing.qar);
    short_.loadNames(missing.names);
    try {
        loadNavWorlds(short_, "levels/a.blvl", testsupport::navLevel(rooms));
        // Reached when no exception was thrown; without it a silent load would pass.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "nav file not in archive: levels/a_roof.bfnnav");
    }
}

TEST(NavGridById, FirstRoomHoldingTheIdAnswersEvenWhenItsMeshIsShort) {
    NavRoomSpec a;
    a.firstGridId = 0;
    a.endGridId = 5;  // claims five grids, holds two
    a.grids = {grid(0, 0, 1, 1), grid(1, 0, 1, 1)};
    NavRoomSpec b;
    b.firstGridId = 3;
    // The ranges overlap: a claims ids 0 to 4 and b holds 3 to 5. Ids 3 and 4 belong to a, the
    // earlier room, and are not looked up in b.
    b.grids = {grid(5, 0, 1, 1), grid(6, 0, 1, 1), grid(7, 0, 1, 1)};
    NavWorld world = worldOf({a, b});
    // The total is the end of the id range, b's 3 + 3, not the 2 + 3 grids the meshes really hold.
    EXPECT_EQ(navTotalGrids(world), 6);
    ASSERT_NE(navGridById(world, 1), nullptr);
    EXPECT_EQ(navGridById(world, 1)->x, 1);
    EXPECT_EQ(navGridById(world, 3), nullptr);  // in a's range, past its mesh
    EXPECT_EQ(navGridStateById(world, 3), nullptr);
    ASSERT_NE(navGridById(world, 5), nullptr);
    // Id 5 lies past a's exclusive end and is b's index 5 - 3 = 2, the grid at x 7.
    EXPECT_EQ(navGridById(world, 5)->x, 7);
    EXPECT_EQ(navGridById(world, 6), nullptr);
    EXPECT_EQ(navTotalGrids(NavWorld{}), 0);
}

TEST(NavGridBox, CentreAndHalvesWithTheIntegerHalfHeight) {
    NavRoomSpec room;
    room.cellSize = 2;
    room.heightScale = 4;
    room.origin = {10, 1, -5};
    NavGridSpec g = grid(2, 3, 4, 2);
    g.y = 512;
    g.height = 3;
    room.grids = {g};
    const NavWorld world = worldOf({room});
    const NavBox box = navGridBox(world, world.rooms[0].mesh.grids[0]);
    // The origin 10 plus (2 + 4 / 2) cells of size 2 gives 18; along z, -5 + (3 + 2 / 2) * 2 gives
    // 3.
    EXPECT_FLOAT_EQ(box.centre[0], 18);
    EXPECT_FLOAT_EQ(box.centre[1], 4 * (513.0f / 256) + 1);  // 3 / 2 = 1
    EXPECT_FLOAT_EQ(box.centre[2], 3);
    EXPECT_FLOAT_EQ(box.half[0], 4);
    // Heights count in 1/256 of the height scale. The centre uses the halved height rounded down,
    // but the half extent keeps the full 3 / 512, so the box is not quite symmetric about the
    // stored heights.
    EXPECT_FLOAT_EQ(box.half[1], 3.0f / 512 * 4);
    EXPECT_FLOAT_EQ(box.half[2], 2);
}

// One room: grid 0 of 4 x 4 cells at the origin (top at height 1), its cell (1, 1) blocked.
NavWorld locateWorld() {
    NavRoomSpec room;
    room.firstGridId = 20;
    NavGridSpec g = grid(0, 0, 4, 4);
    g.height = 512;  // 0 .. 2 high with scale 1
    g.y = 0;
    g.cell(1, 1, 0x01);
    room.grids = {g};
    return worldOf({room});
}

TEST(NavLocate, InsideOnFacesAboveWithinTheDropAndNearByWidenedBox) {
    const NavWorld world = locateWorld();
    struct Case {
        std::array<float, 3> point;
        float maxDrop;
        bool widen;
        bool found;
        int cell;
        int near;
    };
    // A cell is row * 4 + column, so (2, 3) on a cell boundary belongs to the higher cell, 3 * 4 +
    // 2 = 14. Drops are measured from the top at height 2. Widening takes the half width from 2 to
    // 2.5, so the box reaches x 4.5 and takes 4.4, but reports it as near and not as found.
    const Case cases[] = {
        {{0.5f, 1, 0.5f}, 0, false, true, 0, -1},
        {{3.99f, 2, 3.99f}, 0, false, true, 15, -1},      // on the top face
        {{2.0f, 0, 3.0f}, 0, false, true, 14, -1},        // on the bottom face, cell boundary
        {{1.5f, 1, 1.5f}, 5, false, false, -1, -1},       // blocked cell: not even as a drop
        {{0.5f, 3.5f, 0.5f}, 1.7f, false, true, 0, -1},   // 1.5 above the top
        {{0.5f, 3.8f, 0.5f}, 1.7f, false, false, -1, -1}, // 1.8 above the top
        {{4.4f, 1, 2}, 0, true, false, -1, 20},           // beside the box, inside it x 1.25
        {{4.4f, 1, 2}, 0, false, false, -1, -1},
        {{5.5f, 1, 2}, 0, true, false, -1, -1},           // outside the index box
    };
    for (const Case& c : cases) {
        const NavLocation at = navLocate(world, c.point.data(), c.maxDrop, c.widen);
        EXPECT_EQ(at.found, c.found) << c.point[0] << " " << c.point[1] << " " << c.point[2];
        EXPECT_EQ(at.nearGrid, c.near) << c.point[0];
        if (c.found) {
            EXPECT_EQ(at.grid, 20);
            EXPECT_EQ(at.room, 0);
            EXPECT_EQ(at.cell, c.cell);
        } else {
            EXPECT_EQ(at.grid, kNavNone);
        }
    }
}

TEST(NavLocate, GridsTooLargeForTheSearchAreNeverStoodOnAndCountAsBlocked) {
    NavRoomSpec room;
    room.firstGridId = 9000;
    // 300 cells; a width past the signed-byte offsets; the widest grid that fits them.
    room.grids = {grid(0, 0, 20, 15), grid(0, 20, 127, 2), grid(30, 0, 16, 16), grid(0, 30, 126, 2)};
    // A step to a diagonal neighbour is width + 1 cells: 126 + 1 = 127 is the largest signed byte,
    // while a width of 127 would need 128. By cell count, 16 x 16 = 256 is still accepted and 300
    // is not.
    const NavWorld world = worldOf({room});
    for (const std::array<float, 3> point : {std::array<float, 3>{5.5f, 0.5f, 5.5f}, {100.5f, 0.5f, 20.5f}}) {
        EXPECT_FALSE(navLocate(world, point.data(), 1, false).found);
    }
    for (std::uint16_t id : {9000, 9001}) EXPECT_TRUE(navGridBlocked(*navGridById(world, id)));
    EXPECT_FALSE(navGridBlocked(*navGridById(world, 9003)));
    const std::array<float, 3> wide{125.5f, 0.5f, 31.5f};
    // The point lies in row 1 and column 125 of the grid at z 30, the last of its 252 cells.
    EXPECT_EQ(navLocate(world, wide.data(), 1, false).cell, 126 + 125);
    const std::array<float, 3> fine{35.5f, 0.5f, 2.5f};
    const NavLocation at = navLocate(world, fine.data(), 1, false);
    EXPECT_TRUE(at.found);
    EXPECT_EQ(at.grid, 9002);
    EXPECT_EQ(at.cell, 2 * 16 + 5);
}

}  // namespace
