/*
 * Checks the path from a level name to markers on the minimap. A name is looked up as a table row,
 * the row picks a map file, and the parsed matrix and half sizes become a projection that places
 * world points around the player on screen. The marker field then keeps an animation per waypoint
 * id, advanced from those placements. Loading tests build small archives, while placement tests
 * use a hand-made projection with round numbers, so expected pixels can be worked out by hand.
 */
#include "frontend/level_map.hpp"
#include "frontend/map_markers.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::errorText;

// Under this matrix z never reaches the second normalised coordinate, so the input (12.5, 0, -3)
// comes out as (12.5, 0).
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// x / 320 and z / 240 with w = 1, on a 640 x 480 map: a world unit is 1.55 pixels.
MapProjection scaledProjection(int record = 2) {
    MapProjection p;
    p.file.worldToMap = {};
    // The matrix holds four values per input axis: index 0 takes x to the first result, 9 takes z
    // to the second, and 15 supplies the constant w.
    p.file.worldToMap[0] = 1.0f / 320;
    p.file.worldToMap[9] = 1.0f / 240;
    p.file.worldToMap[15] = 1.0f;
    p.file.halfWidth = 320;
    p.file.halfHeight = 240;
    p.zoom = 1.55f;
    p.record = record;
    p.present = true;
    return p;
}

TEST(MapFileTest, ReadsTheMatrixExtrasAndHalvedSize) {
    const MapFile file = parseMapFile(testsupport::mapFile(kIdentity, {7, 8, 9}, 640, 480));
    EXPECT_EQ(file.worldToMap, kIdentity);
    EXPECT_EQ(file.extra, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(file.halfWidth, 320.0f);
    EXPECT_EQ(file.halfHeight, 240.0f);
    EXPECT_EQ(mapNormalised(file, 12.5f, 0, -3), (std::pair<float, float>{12.5f, 0.0f}));
}

// The 84 bytes are 16 matrix floats (64), three extras (12) and two size values (8). Longer input
// is refused as firmly as shorter, and empty input gets the same message.
TEST(MapFileTest, AnyOtherSizeFailsWithItsSize) {
    testsupport::Bytes bytes = testsupport::mapFile(kIdentity, {}, 640, 480);
    testsupport::Bytes shorter(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(errorText([&] { parseMapFile(shorter); }), "map file: 83 bytes, expected 84");
    bytes.push_back(0);
    EXPECT_EQ(errorText([&] { parseMapFile(bytes); }), "map file: 85 bytes, expected 84");
    EXPECT_EQ(errorText([&] { parseMapFile({}); }), "map file: 0 bytes, expected 84");
}

// Row 1 is the hub: it ignores the centre, angle and name passed in and uses its own. Other rows
// hand the caller's values back unchanged.
TEST(MapFileTest, TheHubHasAFixedFrame) {
    const MapFrame other = mapFrame(2, 10, 20, 0.5f);
    EXPECT_EQ(other.centreX, 10.0f);
    EXPECT_EQ(other.centreZ, 20.0f);
    EXPECT_EQ(other.angle, 0.5f);
    const MapFrame hub = mapFrame(1, 10, 20, 0.5f);
    EXPECT_EQ(hub.centreX, 902.41f);
    EXPECT_EQ(hub.centreZ, 1117.0f);
    EXPECT_NEAR(hub.angle, 46.0 * std::numbers::pi / 180.0, 1e-7);
    EXPECT_EQ(mapAngle(1, 3.0f), hub.angle);
    EXPECT_EQ(mapAngle(0, 3.0f), 3.0f);
    EXPECT_EQ(mapName(1, "lvl_05_x"), "lvl_01_rizivadorezidov");
    EXPECT_EQ(mapName(2, "lvl_05_x"), "lvl_05_x");
}

// A level's record is its position in this table, so the order of the rows matters: Hub_Level must
// stay at 1 to be treated as the hub.
class LevelMaps : public ::testing::Test {
protected:
    void SetUp() override {
        archive
            .add("tables/tableslevels.bxls",
                 testsupport::levelsTable({{"front", 0}, {"Hub_Level", 0}, {"lvl_02_docks", 0}, {"LVL_02_DOCKS", 0},
                                           {"nomap", 0}}))
            .add("sprites/ui_bottomscreen/maps/lvl_01_rizivadorezidov.txt",
                 testsupport::mapFile(kIdentity, {}, 100, 50))
            .add("sprites/ui_bottomscreen/maps/lvl_02_docks.txt", testsupport::mapFile(kIdentity, {}, 640, 480))
            .add("sprites/ui_bottomscreen/maps/broken.txt", testsupport::Bytes(83, 0));
        resources = std::make_unique<Resources>(archive.open());
    }
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(LevelMaps, RowsAreFoundByTheTablesLowerCasedNames) {
    EXPECT_EQ(levelRecord(*resources, "hub_level"), 1);
    EXPECT_EQ(levelRecord(*resources, "lvl_02_docks"), 2);  // the lower of two equal rows
    // Table names are lower-cased but the query is not, so even the exact spelling of row 3 finds
    // nothing.
    EXPECT_EQ(levelRecord(*resources, "LVL_02_DOCKS"), -1);
    EXPECT_EQ(levelRecord(*resources, "nowhere"), -1);

    const LevelMap hub = loadLevelMap(*resources, "hub_level");
    EXPECT_TRUE(hub.present);
    EXPECT_EQ(hub.record, 1);
    EXPECT_EQ(hub.imagePath, "sprites/ui_bottomscreen/maps/lvl_01_rizivadorezidov.btga");
    // The file is 100 wide, which shows that the hub's map was loaded under its fixed name and not
    // under hub_level.
    EXPECT_EQ(hub.file.halfWidth, 50.0f);

    const MapProjection docks = minimapProjection(*resources, "lvl_02_docks");
    EXPECT_TRUE(docks.present);
    EXPECT_EQ(docks.record, 2);
    EXPECT_EQ(docks.zoom, 1.55f);
    EXPECT_EQ(docks.file.halfHeight, 240.0f);

    for (const char* level : {"nomap", "LVL_02_DOCKS", "nowhere"}) {
        const LevelMap absent = loadLevelMap(*resources, level);
        EXPECT_FALSE(absent.present) << level;
        // A failed load leaves record at 0, not the -1 that levelRecord gives, so present is what
        // tells a missing map from row 0.
        EXPECT_EQ(absent.record, 0) << level;
        EXPECT_EQ(absent.imagePath, "") << level;
        EXPECT_FALSE(minimapProjection(*resources, level).present) << level;
    }
}

TEST_F(LevelMaps, AWrongSizedMapFileFailsOutOfTheLoad) {
    testsupport::UiArchive other;
    // Two filler rows put the level at row 2; at row 1 the hub's map name would replace its own.
    other.add("tables/tableslevels.bxls", testsupport::levelsTable({{"a", 0}, {"b", 0}, {"broken", 0}}))
        .add("sprites/ui_bottomscreen/maps/broken.txt", testsupport::Bytes(83, 0));
    Resources r(other.open());
    const std::string expected =
        testsupport::entryError("sprites/ui_bottomscreen/maps/broken.txt", other.path(), "map file: 83 bytes, expected 84");
    EXPECT_EQ(errorText([&] { loadLevelMap(r, "broken"); }), expected);
    EXPECT_EQ(errorText([&] { minimapProjection(r, "broken"); }), expected);

    testsupport::UiArchive bare;
    bare.add("x", testsupport::Bytes{1});
    Resources none(bare.open());
    // An archive with no levels table gives "not found" instead of an error.
    EXPECT_EQ(levelRecord(none, "a"), -1);
}

TEST(MapMarkersTest, PlacesWorldPointsAroundThePlayer) {
    const MapProjection p = scaledProjection();
    const MapMarkerPlacement near = placeMapMarker(p, 0, 0, 0, 10, 20);
    // x is 160 + 10 * 1.55 = 175.5 and y is 120 - 20 * 1.55 = 89: larger world z lies higher on
    // the screen.
    EXPECT_FLOAT_EQ(near.x, 175.5f);
    EXPECT_FLOAT_EQ(near.y, 89.0f);
    EXPECT_TRUE(near.onScreen);
    EXPECT_FALSE(near.offEllipse);

    const MapMarkerPlacement far = placeMapMarker(p, 0, 0, 0, 100, 0);
    EXPECT_FLOAT_EQ(far.x, 315.0f);
    // At x = 315 the point is still within the 320-pixel screen yet outside the ellipse, so its
    // edge point is pulled in to 160 + 104.8. The two flags are independent.
    EXPECT_TRUE(far.offEllipse);
    EXPECT_FLOAT_EQ(far.edgeX, 264.8f);
    EXPECT_FLOAT_EQ(far.edgeY, 120.0f);
    EXPECT_FLOAT_EQ(arrowRotation(far), std::numbers::pi_v<float> / 2);

    // A quarter turn of the camera turns the map: the point ahead moves to the right.
    const double a = std::numbers::pi / 2;
    const MapMarkerPlacement turned = placeMapMarker(p, 0, 0, static_cast<float>(a), 0, 20);
    // The point is 20 * 1.55 = 31 pixels from the centre, so after the quarter turn it lands at
    // about (129, 120).
    EXPECT_NEAR(turned.x, 160.0 - std::sin(a) * 31.0, 1e-4);
    EXPECT_NEAR(turned.y, 120.0 - std::cos(a) * 31.0, 1e-4);

    // Straight above the centre the arrow points up (a whole turn is the same picture).
    const MapMarkerPlacement above = placeMapMarker(p, 0, 0, 0, 0, 200);
    EXPECT_TRUE(above.offEllipse);
    EXPECT_NEAR(std::remainder(arrowRotation(above), 2 * std::numbers::pi), 0.0, 1e-6);
}

TEST(MapMarkersTest, ScreenAndEllipseBordersAreStrict) {
    // World x of 1 is 1.55 pixels: pick world points at exact screen offsets.
    const MapProjection p = scaledProjection();
    // Undoes the projection so that cases can be given in pixels from the centre; dy is negated
    // because screen y grows downwards while z grows upwards.
    const auto at = [&](float dx, float dy) { return placeMapMarker(p, 0, 0, 0, dx / 1.55f, -dy / 1.55f); };
    EXPECT_FALSE(at(104, 0).offEllipse);
    EXPECT_TRUE(at(106, 0).offEllipse);
    EXPECT_FALSE(at(0, 100).offEllipse);
    EXPECT_TRUE(at(0, 101).offEllipse);
    // A point on the player has no direction, and its edge point falls to the right of the centre.
    const MapMarkerPlacement centre = placeMapMarker(p, 5, 5, 0, 5, 5);
    EXPECT_FLOAT_EQ(centre.edgeX, 264.8f);
    EXPECT_FLOAT_EQ(centre.edgeY, 120.0f);
    EXPECT_FALSE(centre.offEllipse);
    // This point lands at x = 0, and the left border itself counts as off screen.
    EXPECT_FALSE(placeMapMarker(p, 0, 0, 0, -160 / 1.55f, 0).onScreen);
}

// Rounding adds 0.5 and drops the fraction towards zero: -1.2 becomes -0.7 and then 0, where a
// floor would give -1. Finite values too large for an int are clamped, but NaN and infinity give
// 0. Converting such values directly would be undefined behaviour.
TEST(MapMarkersTest, RoundedCoordinatesNeverConvertOutOfRange) {
    const struct {
        float value;
        int rounded;
    } cases[] = {{-1.2f, 0}, {2.5f, 3}, {-0.7f, 0}, {-1.6f, -1}, {7.49f, 7},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0},
                 {3e9f, std::numeric_limits<int>::max()},
                 {-3e9f, std::numeric_limits<int>::min()}};
    for (const auto& c : cases) EXPECT_EQ(roundedCoordinate(c.value), c.rounded) << c.value;
}

TEST(MapMarkersTest, PicturesOfEachKind) {
    EXPECT_STREQ(mapIconTexture(0), "sprites/ui_bottomscreen/maps/waypoint.btga");
    EXPECT_STREQ(mapIconTexture(13), "sprites/ui_bottomscreen/maps/subobjectiveenemy.btga");
    EXPECT_STREQ(mapIconTexture(14), "sprites/ui_bottomscreen/maps/subobjectivepoint.btga");
    EXPECT_STREQ(mapIconTexture(15), "sprites/ui_bottomscreen/maps/subobjectivepointgreen.btga");
    // Kind 7 has no icon but does have an arrow, so callers must check the icon for null.
    EXPECT_EQ(mapIconTexture(7), nullptr);
    EXPECT_STREQ(mapOffscreenArrowTexture(7), "sprites/ui_bottomscreen/maps/waypointoffscreenwhite.btga");
    EXPECT_STREQ(mapOffscreenArrowTexture(13), "sprites/ui_bottomscreen/maps/waypointoffscreenred.btga");
}

TEST(MapMarkersTest, FieldGrowsOffScreenWaypointsAndFadesTheirArrows) {
    const MapProjection p = scaledProjection();
    MapMarkerField field;
    const float dt = 1.0f / 30;
    const std::vector<MapMarkerSource> sources{{1, 10, 20}, {2, 500, 0}, {3, 0, 0}, {3, 400, 0}};
    field.advance(dt, p, 0, 0, 0, sources);
    EXPECT_EQ(field.animation(1).scale, 0.5f);
    EXPECT_EQ(field.animation(1).arrowOpacity, 0.0f);
    // Scale and opacity both rise by 2 per second, so one step of 1/30 s adds about 0.067.
    EXPECT_FLOAT_EQ(field.animation(2).scale, 0.5f + 2 * dt);
    EXPECT_FLOAT_EQ(field.animation(2).arrowOpacity, 2 * dt);
    EXPECT_FLOAT_EQ(field.animation(3).scale, 0.5f + 2 * dt);  // the later source of the id
    for (int k = 0; k < 20; ++k) field.advance(dt, p, 0, 0, 0, sources);
    // After 21 steps the unclamped rise would be 1.4; exact equality with 1 shows that both values
    // stop there.
    EXPECT_EQ(field.animation(2).scale, 1.0f);
    EXPECT_EQ(field.animation(2).arrowOpacity, 1.0f);

    field.advance(dt, p, 0, 0, 0, {{1, 10, 20}});
    // An id absent from the latest sources loses its entry, so it would start again from rest if
    // it came back.
    EXPECT_EQ(field.animations.count(2), 0u);
    // Unknown ids share one fallback object, compared here by address, so looking one up adds no
    // entry.
    EXPECT_EQ(&field.animation(2), &field.animation(99));

    field.ringTime = 2.9f;
    field.advance(0.2f, p, 0, 0, 0, {});
    // The step passes the end of the cycle, and the time restarts at exactly 0 instead of keeping
    // the overshoot.
    EXPECT_EQ(field.ringTime, 0.0f);
    EXPECT_FLOAT_EQ(field.largeRing().radius, 2.0f);
    EXPECT_FLOAT_EQ(field.smallRing().radius, 2.0f);
    EXPECT_EQ(field.largeRing().opacity, 1.0f);
    // Setting the time without an advance is enough, because the rings are computed from it on
    // request.
    field.ringTime = 2.0f;
    EXPECT_FLOAT_EQ(field.largeRing().radius, 200.0f);
    EXPECT_FLOAT_EQ(field.smallRing().radius, 20.0f);
}

TEST(MapMarkersTest, APointWithoutProjectiveWeightIsLeftOut) {
    MapProjection p = scaledProjection();
    p.file.worldToMap[3] = 1.0f / 100;  // w = x / 100 + 1: 0 at world x = -100
    const MapMarkerPlacement lost = placeMapMarker(p, 0, 0, 0, -100, 0);
    EXPECT_FALSE(placementUsable(lost));
    EXPECT_FALSE(lost.onScreen);
    EXPECT_FALSE(mapPositionOnMap(p, 0, 0, 0, -100, 0));
    EXPECT_TRUE(placementUsable(placeMapMarker(p, 0, 0, 0, 10, 0)));
    MapMarkerField field;
    field.advance(1.0f / 30, p, 0, 0, 0, {{4, -100, 0}, {5, 10, 0}});
    // Skipping the point before it gets an entry keeps an unusable position out of the animations;
    // id 5 in the same call is unaffected.
    EXPECT_EQ(field.animations.count(4), 0u);
    EXPECT_EQ(field.animations.count(5), 1u);
}

TEST(MapMarkersTest, MapEllipseIsSmallerThanTheEdgeEllipse) {
    const MapProjection p = scaledProjection();
    // The map ellipse reaches about 98.4 pixels sideways and between 62 and 63 vertically, against
    // 104.8 and just over 100 for the edge ellipse. The 0.01 world units taken off, about 0.016
    // pixels, keep float rounding from deciding the result.
    EXPECT_TRUE(mapPositionOnMap(p, 0, 0, 0, 98.4f / 1.55f - 0.01f, 0));
    EXPECT_FALSE(mapPositionOnMap(p, 0, 0, 0, 99.0f / 1.55f, 0));
    EXPECT_TRUE(mapPositionOnMap(p, 0, 0, 0, 0, 62.0f / 1.55f));
    EXPECT_FALSE(mapPositionOnMap(p, 0, 0, 0, 0, 63.0f / 1.55f));
}

}  // namespace
}  // namespace vorel::frontend
