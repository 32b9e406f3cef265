/*
 * Checks how recorded menu drawing becomes triangles. A UiDrawList collects fills, borders, lines,
 * dims and texts, and while its clip stack is not empty it gives them the clip on top.
 * buildUiBatch then takes that list and a window size and produces a UiBatch: vertices, the ranges
 * that group them, and text runs that say which ranges they follow. Shapes are judged mainly by
 * the summed area of their triangles, compared with an area worked out separately by the helpers
 * here. The rest of the checks cover clip arithmetic, degenerate input and where one range ends
 * and the next begins.
 */
#include "render/ui_batch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vorel::render {
namespace {

constexpr UiColour kRed{1, 0, 0, 1};

// Signed area of one triangle, positive for clockwise-on-screen (y down) winding.
double triangleArea(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
    // Half the cross product of the edges from a to b and from a to c. The casts make the
    // subtractions run in double, so float rounding does not build up in the sums. With a (0,0), b
    // (10,0) and c (10,10) it gives 0.5 * (10 * 10 - 10 * 0) = 50, positive because y points down.
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

// The sum is signed, so a triangle wound the other way subtracts its area and makes the total miss
// the expected value.
double totalArea(const std::vector<UiVertex>& v) {
    double sum = 0;
    // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would
    // wrap around on an empty vector.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) sum += triangleArea(v[i], v[i + 1], v[i + 2]);
    return sum;
}

// The area a rounded rectangle covers when each quarter circle is cut into s chords:
// the corner square minus the polygonal quarter, four times.
double roundedArea(double w, double h, double r, int s) {
    // A quarter circle cut into s chords is s triangles with two sides r and an angle of 90/s
    // degrees between them. For r = 10 and s = 2 that is 2 * 50 * sin(45 degrees) = 70.71, so each
    // corner loses 100 - 70.71 = 29.29. A radius of 0 leaves plain w * h, whatever s is, as long
    // as s is not 0.
    const double sector = s * 0.5 * r * r * std::sin(std::numbers::pi / 2 / s);
    return w * h - 4 * (r * r - sector);
}

TEST(UiClipTest, IntersectionsAndTheClipStack) {
    struct Case {
        UiClip a, b, expected;
    };
    // The result starts at the larger of the two origins and ends at the smaller of the two far
    // edges, with a negative size raised to 0. In the third row the far edge is -10 + 30 = 20,
    // which gives a width of 20 from x = 0. In the last row 10 + 2147483647 does not fit in an
    // int, yet the width must still come out as 2147483647 - 10.
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, {50, 50, 50, 50}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}},      // disjoint: empty at the later origin
        {{-10, -10, 30, 30}, {0, 0, 100, 100}, {0, 0, 20, 20}},
        {{5, 5, 10, 10}, {5, 5, 10, 10}, {5, 5, 10, 10}},
        {{0, 0, 2147483647, 10}, {10, 0, 2147483647, 10}, {10, 0, 2147483637, 10}},  // no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intersectClips(c.a, c.b), c.expected) << c.b.x << "," << c.b.y;
        // Swapping the arguments must give the same clip, also for disjoint ones, so the empty
        // result cannot depend on which clip came first.
        EXPECT_EQ(intersectClips(c.b, c.a), c.expected);
    }

    UiDrawList list;
    list.popClip();  // harmless on an empty stack
    list.pushClip({0, 0, 100, 100});
    // The pushed clip is stored cut down by the one below it, so the top alone describes the whole
    // nesting and popping brings the outer clip back unchanged.
    list.pushClip({50, 50, 100, 100});
    EXPECT_EQ(list.clips().back(), (UiClip{50, 50, 50, 50}));
    list.popClip();
    EXPECT_EQ(list.clips().back(), (UiClip{0, 0, 100, 100}));

    // The stack's top replaces whatever clip the caller put on the command.
    UiCommand own;
    // Starts out unclipped so that the flag seen after add can only have come from the stack.
    own.clipped = false;
    own.clip = {1, 2, 3, 4};
    list.add(own);
    EXPECT_TRUE(list.commands().back().clipped);
    EXPECT_EQ(list.commands().back().clip, (UiClip{0, 0, 100, 100}));
    // Takes off the last clip, so the next add runs with an empty stack.
    list.popClip();
    own.clipped = true;
    list.add(own);
    EXPECT_EQ(list.commands().back().clip, (UiClip{1, 2, 3, 4}));  // no stack: left as given

    list.clear();
    EXPECT_TRUE(list.commands().empty());
    EXPECT_TRUE(list.clips().empty());
}

TEST(UiClipTest, CommandsRecordWhatTheMenuAsked) {
    UiDrawList list;
    // The trailing numbers differ between the calls: fill takes a radius, border takes a thickness
    // and then a radius, and line takes its thickness before the colour. The values are nearly all
    // different so that a swapped argument shows up below.
    list.fill({1, 2, 3, 4}, kRed, 5);
    list.border({1, 2, 3, 4}, kRed, 6, 7);
    list.line(1, 2, 8, 9, 3, kRed);
    list.dim(kRed);
    list.text("hi", 14, 5, 6, kRed);
    const auto& c = list.commands();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, 0);
    EXPECT_EQ(c[0].radius, 5);
    // fill is given no thickness, so the command keeps 1.
    EXPECT_EQ(c[0].thickness, 1);
    EXPECT_EQ(c[1].kind, 1);
    EXPECT_EQ(c[1].thickness, 6);
    EXPECT_EQ(c[1].radius, 7);
    EXPECT_EQ(c[2].kind, 2);
    // A line has no rectangle of its own: rect.x and rect.y hold its start, and endX and endY hold
    // its end.
    EXPECT_EQ(c[2].rect.x, 1);
    EXPECT_EQ(c[2].rect.y, 2);
    EXPECT_EQ(c[2].endX, 8);
    EXPECT_EQ(c[2].endY, 9);
    EXPECT_EQ(c[2].thickness, 3);
    EXPECT_EQ(c[3].kind, 3);
    // The list does not know the window size, so a dim is recorded without one and gets its extent
    // when the batch is built.
    EXPECT_EQ(c[3].rect.width, 0);
    EXPECT_EQ(c[4].kind, 4);
    EXPECT_EQ(c[4].text, "hi");
    EXPECT_EQ(c[4].textSize, 14);
    EXPECT_EQ(c[4].rect.x, 5);
    EXPECT_EQ(c[4].rect.y, 6);
    for (const auto& command : c) EXPECT_FALSE(command.clipped);
}

// The big list leaves behind a clipped range, a text and more vertices than the small one needs,
// so anything that survives the second build changes a count or a position.
TEST(UiBatchTest, ABatchBuiltAgainIntoOldStorageEqualsAFreshOne) {
    UiDrawList big;
    big.pushClip({0, 0, 50, 50});
    big.fill({1, 1, 30, 30}, {1, 0, 0, 1}, 5);
    big.text("abc", 12, 2, 2, {1, 1, 1, 1});
    big.popClip();
    big.border({0, 0, 60, 40}, {0, 1, 0, 1}, 2, 0);
    UiDrawList small;
    small.fill({4, 4, 8, 8}, {0, 0, 1, 1}, 0);

    UiBatch reused;
    buildUiBatch(big, 100, 100, reused);
    buildUiBatch(small, 100, 100, reused);
    const UiBatch fresh = buildUiBatch(small, 100, 100);
    // These two must stop the test on failure, since the code below indexes both batches by the
    // sizes of the fresh one.
    ASSERT_EQ(reused.vertices.size(), fresh.vertices.size());
    ASSERT_EQ(reused.ranges.size(), fresh.ranges.size());
    EXPECT_TRUE(reused.texts.empty());
    for (std::size_t i = 0; i < fresh.vertices.size(); ++i) {
        EXPECT_EQ(reused.vertices[i].x, fresh.vertices[i].x);
        EXPECT_EQ(reused.vertices[i].y, fresh.vertices[i].y);
    }
    EXPECT_EQ(reused.ranges[0].vertexCount, fresh.ranges[0].vertexCount);
    // Offsets count from the start of the new batch, not from where the earlier vertices ended.
    EXPECT_EQ(reused.ranges[0].first, 0u);
}

TEST(UiShapeTest, CornerSegments) {
    // The values fit half the radius rounded up and kept within 2 to 24: 7 gives 4, 46 gives 23
    // and 47 is the first whole radius to reach 24. Zero, negative and NAN radii get the lower
    // limit, and infinity gets the upper one.
    const std::pair<float, int> cases[] = {{1, 2}, {7, 4}, {100, 24}, {0, 2}, {-3, 2}, {46, 23}, {47, 24}, {48, 24}, {NAN, 2}, {INFINITY, 24}};
    for (auto [radius, segments] : cases) EXPECT_EQ(uiCornerSegments(radius), segments) << radius;
}

TEST(UiShapeTest, OutlinePointsRunClockwiseAroundTheCorners) {
    const auto p = uiRoundedOutline({10, 20, 100, 40}, 10, 2);
    // Each corner gives one point more than its segments, so 4 * (2 + 1) = 12.
    ASSERT_EQ(p.size(), 12u);
    // Starts where the left edge meets the top-left corner. The middle point of that corner lies
    // 10 * cos(45 degrees) = 7.07 from the arc centre (20, 30) on both axes, which gives (12.93,
    // 22.93).
    const float expected[12][2] = {{10, 30}, {12.93f, 22.93f}, {20, 20}, {100, 20}, {107.07f, 22.93f}, {110, 30},
                                   {110, 50}, {107.07f, 57.07f}, {100, 60}, {20, 60}, {12.93f, 57.07f}, {10, 50}};
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x, expected[i][0], 0.01) << i;
        EXPECT_NEAR(p[i].y, expected[i][1], 0.01) << i;
    }
}

TEST(UiShapeTest, FillsCoverTheirRoundedArea) {
    struct Case {
        UiRect rect;
        float radius;
        std::size_t triangles;
        double r;  // radius used after limiting
        int s;
    };
    // The radius is limited to half the shorter side, and a negative one counts as 0. A fan has
    // one triangle for each outline point, 4 * (s + 1): radius 20 with 10 segments gives 44. A
    // square corner uses a single segment, not the minimum of 2 that uiCornerSegments returns for
    // 0, which is why 8 triangles are expected.
    const Case cases[] = {
        {{10, 10, 100, 40}, 30, 44, 20, 10},  // limited to half the height
        {{10, 10, 100, 40}, 0, 8, 0, 1},     // each corner twice, four triangles of zero area
        {{0, 0, 50, 50}, 4, 12, 4, 2},
        {{5, 5, 200, 100}, 100, 100, 50, 24},
        {{5, 5, 20, 10}, -3, 8, 0, 1},
    };
    for (const Case& c : cases) {
        UiDrawList list;
        list.fill(c.rect, kRed, c.radius);
        const UiBatch batch = buildUiBatch(list, 640, 480);
        ASSERT_EQ(batch.vertices.size(), c.triangles * 3) << c.radius;
        EXPECT_NEAR(totalArea(batch.vertices), roundedArea(c.rect.width, c.rect.height, c.r, c.s), 0.05) << c.radius;
        std::size_t flat = 0;
        for (std::size_t i = 0; i < batch.vertices.size(); i += 3) {
            EXPECT_FLOAT_EQ(batch.vertices[i].x, c.rect.x + c.rect.width / 2);  // fan from the centre
            // No triangle may be turned over, which the total alone could hide. The small negative
            // limit leaves room for float rounding.
            EXPECT_GE(triangleArea(batch.vertices[i], batch.vertices[i + 1], batch.vertices[i + 2]), -1e-3);
            if (std::abs(triangleArea(batch.vertices[i], batch.vertices[i + 1], batch.vertices[i + 2])) < 1e-6) ++flat;
            EXPECT_EQ(batch.vertices[i].colour.red, 1);
        }
        if (c.r == 0) {
            // With a radius of 0 both points of a corner coincide, so one triangle at each corner
            // is flat and the other four carry the area.
            EXPECT_EQ(flat, 4u);
        }
    }
}

TEST(UiShapeTest, BordersCoverTheRingBetweenTwoOutlines) {
    struct Case {
        UiRect rect;
        float thickness, radius;
        double area;
    };
    // The expected area is the outer outline minus the inner one. A thickness of 2 shrinks 40x20
    // to 36x16, and a thickness of 50 is limited to half the height. In the last row the inner
    // radius is 10 - 5 = 5, but it is still cut into the 5 segments of the outer corner, so that
    // points on the two outlines pair up.
    const Case cases[] = {
        {{0, 0, 40, 20}, 50, 0, 800},            // limited to 10: the inner outline has no height
        {{0, 0, 40, 20}, 2, 0, 800 - 36 * 16},
        {{10, 10, 60, 30}, 3, -1, 1800 - 54 * 24},
        {{0, 0, 100, 40}, 5, 10, roundedArea(100, 40, 10, 5) - roundedArea(90, 30, 5, 5)},
    };
    for (const Case& c : cases) {
        UiDrawList list;
        list.border(c.rect, kRed, c.thickness, c.radius);
        const UiBatch batch = buildUiBatch(list, 640, 480);
        ASSERT_FALSE(batch.vertices.empty());
        EXPECT_NEAR(totalArea(batch.vertices), c.area, 0.05) << c.thickness;
    }
    UiDrawList limited;
    limited.border({0, 0, 40, 20}, kRed, 50, 0);
    const UiBatch batch = buildUiBatch(limited, 640, 480);
    // The ring is made of two triangles, six vertices, for each outline step, and the third vertex
    // of a group is an inner point. With a thickness of 10 the inner outline runs from x = 10 to x
    // = 40 - 10 = 30.
    for (std::size_t i = 0; i < batch.vertices.size(); i += 6) {
        EXPECT_FLOAT_EQ(batch.vertices[i + 2].y, 10);  // inner points all on the line y = 10
        EXPECT_GE(batch.vertices[i + 2].x, 10);
        EXPECT_LE(batch.vertices[i + 2].x, 30);
    }
}

TEST(UiShapeTest, LinesAreQuadsOfTheirWidth) {
    struct Case {
        float x0, y0, x1, y1, width;
    };
    // The second line runs 3 across and 4 down, so its length is 5 and its area 5 * 4 = 20.
    const Case cases[] = {{0, 0, 10, 0, 2}, {5, 5, 8, 9, 4}, {100, 10, 10, 100, 1.5f}};
    for (const Case& c : cases) {
        UiDrawList list;
        list.line(c.x0, c.y0, c.x1, c.y1, c.width, kRed);
        const UiBatch batch = buildUiBatch(list, 640, 480);
        ASSERT_EQ(batch.vertices.size(), 6u);
        const double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        // The absolute value leaves the winding of the quad open.
        EXPECT_NEAR(std::abs(totalArea(batch.vertices)), length * c.width, 1e-3);
        for (const UiVertex& v : batch.vertices) {
            // Distance from the segment's line is half the width.
            const double d = std::abs((c.x1 - c.x0) * (c.y0 - v.y) - (c.x0 - v.x) * (c.y1 - c.y0)) / length;
            EXPECT_NEAR(d, c.width / 2, 1e-3);
        }
    }
}

TEST(UiShapeTest, DimCoversTheWindow) {
    UiDrawList list;
    list.dim({0, 0, 0, 0.5f});
    const UiBatch batch = buildUiBatch(list, 320, 200);
    // The same 8 triangles as a fill with square corners.
    EXPECT_EQ(batch.vertices.size(), 24u);
    EXPECT_NEAR(totalArea(batch.vertices), 320.0 * 200.0, 1e-3);
    ASSERT_EQ(batch.ranges.size(), 1u);
    EXPECT_FALSE(batch.ranges[0].clipped);
    // An unclipped range still carries a rectangle, the full window.
    EXPECT_EQ(batch.ranges[0].width, 320);
    EXPECT_EQ(batch.ranges[0].height, 200);
}

TEST(UiShapeTest, DegenerateCommandsDrawNothing) {
    UiDrawList list;
    list.fill({10, 10, 0, 20}, kRed, 0);
    list.fill({10, 10, 20, -1}, kRed, 0);
    // NAN makes every ordering comparison false, so a check for width <= 0 alone would let this
    // one through.
    list.fill({10, 10, NAN, 20}, kRed, 0);
    list.border({10, 10, 20, 20}, kRed, 0, 0);
    list.border({10, 10, 20, 20}, kRed, -2, 0);
    list.border({10, 10, 0, 20}, kRed, 2, 0);
    // Both ends are the same point, so there is no direction in which to widen the line.
    list.line(5, 5, 5, 5, 3, kRed);
    UiCommand odd;
    // Kinds outside 0 to 4 must be skipped without leaving an empty range behind.
    odd.kind = 7;
    odd.rect = {0, 0, 10, 10};
    list.add(odd);
    odd.kind = -1;
    list.add(odd);
    const UiBatch batch = buildUiBatch(list, 100, 100);
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.ranges.empty());
    EXPECT_TRUE(batch.texts.empty());

    // A window of no size drops everything, the dim included.
    UiDrawList dim;
    dim.dim(kRed);
    dim.text("x", 10, 0, 0, kRed);
    EXPECT_TRUE(buildUiBatch(dim, 0, 100).vertices.empty());
    EXPECT_TRUE(buildUiBatch(dim, 100, 0).texts.empty());
}

TEST(UiBatchTest, RangesSplitAtTextAndClipChanges) {
    UiDrawList list;
    list.fill({0, 0, 10, 10}, kRed, 0);
    list.fill({20, 0, 10, 10}, kRed, 0);
    // A text ends the current range even though the clip stays the same, because the fills after
    // it must be drawn over it.
    list.text("label", 12, 3, 4, {0, 1, 0, 1});
    list.fill({40, 0, 10, 10}, kRed, 0);
    list.pushClip({0, 0, 50, 50});
    list.fill({0, 0, 10, 10}, kRed, 0);
    list.line(0, 0, 10, 10, 1, kRed);  // same clip: joins
    list.pushClip({0, 0, 20, 20});
    list.fill({0, 0, 10, 10}, kRed, 0);  // narrower clip: new range
    list.popClip();
    list.popClip();
    list.fill({0, 0, 10, 10}, kRed, 0);  // unclipped again: new range
    list.text("end", 10, 0, 0, kRed);

    const UiBatch batch = buildUiBatch(list, 64, 48);
    ASSERT_EQ(batch.ranges.size(), 5u);
    // A square fill takes 24 vertices and a line takes 6: two fills make 48, and the fill joined
    // by the line makes 30.
    const std::uint64_t counts[] = {48, 24, 30, 24, 24};
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(batch.ranges[i].first, first) << i;
        EXPECT_EQ(batch.ranges[i].vertexCount, counts[i]) << i;
        first += counts[i];
    }
    // The ranges follow one another without gaps or overlap, and together they use up all the
    // vertices.
    EXPECT_EQ(first, batch.vertices.size());
    EXPECT_FALSE(batch.ranges[1].clipped);
    EXPECT_TRUE(batch.ranges[2].clipped);
    EXPECT_EQ(batch.ranges[2].width, 50);
    EXPECT_EQ(batch.ranges[2].height, 48);  // limited to the window
    EXPECT_EQ(batch.ranges[3].width, 20);
    EXPECT_FALSE(batch.ranges[4].clipped);

    ASSERT_EQ(batch.texts.size(), 2u);
    const UiTextRun& label = batch.texts[0];
    EXPECT_EQ(label.text, "label");
    EXPECT_EQ(label.size, 12);
    EXPECT_EQ(label.x, 3);
    EXPECT_EQ(label.y, 4);
    EXPECT_EQ(label.colour.green, 1);
    EXPECT_EQ(label.afterRange, 1u);  // drawn between the first two ranges
    EXPECT_FALSE(label.clipped);
    // Unclipped texts also carry the window as their clip.
    EXPECT_EQ(label.clip, (UiClip{0, 0, 64, 48}));
    // Equal to the number of ranges, so this text comes after all of them.
    EXPECT_EQ(batch.texts[1].afterRange, 5u);
}

TEST(UiBatchTest, ClipsAreLimitedToTheWindowAndEmptyOnesDropCommands) {
    struct Case {
        UiClip clip;
        bool kept;
        UiClip effective;
    };
    // The clip is cut to the 64x48 window. From (50, 40) only 64 - 50 = 14 by 48 - 40 = 8 remains.
    // The row starting at -2147483647 has its right edge at exactly 0, so nothing is left, and in
    // the last row x + width is beyond the range of an int.
    const Case cases[] = {
        {{-20, -20, 50, 50}, true, {0, 0, 30, 30}},
        {{50, 40, 100, 100}, true, {50, 40, 14, 8}},
        {{70, 0, 10, 10}, false, {}},   // right of the window
        {{0, 0, 0, 10}, false, {}},
        {{10, 10, 5, 5}, true, {10, 10, 5, 5}},
        {{-2147483647, 0, 2147483647, 48}, false, {}},
        {{2147483600, 0, 2147483647, 48}, false, {}},
    };
    for (const Case& c : cases) {
        UiDrawList list;
        list.pushClip(c.clip);
        list.fill({0, 0, 64, 48}, kRed, 0);
        list.text("t", 10, 1, 1, kRed);
        const UiBatch batch = buildUiBatch(list, 64, 48);
        ASSERT_EQ(batch.ranges.size(), c.kept ? 1u : 0u) << c.clip.x;
        ASSERT_EQ(batch.texts.size(), c.kept ? 1u : 0u);
        // A dropped case has no range or text to look at, and its expected clip is left empty.
        if (!c.kept) continue;
        const UiRange& r = batch.ranges[0];
        EXPECT_TRUE(r.clipped);
        EXPECT_EQ((UiClip{r.x, r.y, r.width, r.height}), c.effective);
        EXPECT_EQ(batch.texts[0].clip, c.effective);
        EXPECT_TRUE(batch.texts[0].clipped);
    }

    // A disjoint clip leaves a zero-size top, and everything under it is dropped.
    UiDrawList list;
    list.pushClip({0, 0, 10, 10});
    list.pushClip({20, 20, 10, 10});
    list.fill({0, 0, 64, 48}, kRed, 0);
    // The dim obeys the clip stack too, although it is recorded without a size.
    list.dim(kRed);
    list.text("gone", 10, 0, 0, kRed);
    const UiBatch batch = buildUiBatch(list, 64, 48);
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.texts.empty());
}

}  // namespace
}  // namespace vorel::render
