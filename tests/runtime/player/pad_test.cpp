/*
 * Checks how raw pad input becomes logical slots, edges and d-pad directions. Most cases follow
 * one path: a PadState goes into PadDevice::poll, and the result is read back through slot(id),
 * which goes by logical id, or through slots[i], which goes by array index. Edges compare one poll
 * with the poll before it, so the tests that look at them depend on the order and number of polls
 * on the same device. stickToDpad has to run after poll and keeps its current direction in a
 * variable owned by the caller.
 */
#include "runtime/player/pad.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using vorel::runtime::circleClamp;
using vorel::runtime::PadDevice;
using vorel::runtime::PadState;

// The buttons stay at the PadState defaults, so what a test then sees in the slots comes from the
// stick. Values are raw handheld units, where a length of 145 is already a full push.
PadState stick(std::int16_t x, std::int16_t y) {
    PadState s;
    s.stickX = x;
    s.stickY = y;
    return s;
}

PadState buttons(std::uint32_t bits) {
    PadState s;
    s.buttons = bits;
    return s;
}

// circleClamp packs x into the low 16 bits and y into the high 16. The cast to a signed type
// brings negative values back: x = -105 is stored as 0xFF97 and must not read as 65431.
std::int16_t lowHalf(std::uint32_t packed) {
    return static_cast<std::int16_t>(packed & 0xFFFF);
}
// Shifting an unsigned value fills with zeros, so the sign of y returns through the cast alone.
std::int16_t highHalf(std::uint32_t packed) {
    return static_cast<std::int16_t>(packed >> 16);
}

TEST(PadDevice, StartsClearedWithItsDeadZonesAndThresholds) {
    const PadDevice pad;
    EXPECT_EQ(pad.innerRadius, 40);
    EXPECT_EQ(pad.outerRadius, 145);
    for (std::size_t i = 0; i < pad.slots.size(); ++i) {
        EXPECT_EQ(pad.slots[i].value, 0) << i;
        EXPECT_EQ(pad.slots[i].deadZone, 0.1f) << i;
        EXPECT_EQ(pad.slots[i].edgeThreshold, 0.75f) << i;
        EXPECT_EQ(pad.slots[i].pressEdge, 0) << i;
        EXPECT_EQ(pad.slots[i].releaseEdge, 0) << i;
        EXPECT_EQ(pad.previous[i], 0) << i;
    }
}

TEST(PadDevice, StickSlotsAfterTheCircleAndTheRadialDeadZone) {
    // Expected values worked in double from the stick's length: the inner 40 units cut, the
    // rest over 105, then the dead zone of 0.1 taken off the length.
    const auto radial = [](double x, double y) {
        const double length = std::hypot(x, y);
        // For x = 90 the length past the inner circle is 50, r is 50/105 = 0.476 and t is
        // 0.376/0.9 = 0.418, the value asserted near the end of this test.
        const double r = std::min(std::max(length - 40, 0.0), 105.0) / 105;
        const double t = std::clamp((r - 0.1) / 0.9, 0.0, 1.0);
        // The zero checks avoid 0/0 for a centred stick, which would give NaN and fail the
        // comparison.
        return std::array<double, 2>{length == 0 ? 0 : x / length * t, length == 0 ? 0 : y / length * t};
    };
    struct Case {
        std::int16_t x, y;
    };
    // {40, 0} lies on the rim of the inner circle and {30, -20} inside it. {44, 0} clears it by 4
    // units but still reads 0, because 4/105 = 0.038 is below the dead zone of 0.1.
    const Case cases[] = {{145, 0}, {0, -145}, {40, 0}, {30, -20}, {90, 0}, {0, 0}, {100, 100},
                          {-60, 70}, {-145, -1}, {156, -156}, {-400, 300}, {32767, -32768}, {44, 0}};
    for (const Case& c : cases) {
        PadDevice pad;
        pad.poll(stick(c.x, c.y));
        const auto want = radial(c.x, c.y);
        // The clamp keeps whole handheld units, cutting up to one unit of 105 (before the dead
        // zone rescales by 1/0.9).
        EXPECT_NEAR(pad.slot(14).value, want[0], 1.0 / 105 / 0.9 + 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(pad.slot(15).value, want[1], 1.0 / 105 / 0.9 + 1e-6) << c.x << "," << c.y;
        EXPECT_EQ(pad.slots[2].value, 0);
        EXPECT_EQ(pad.slots[3].value, 0);
    }
    PadDevice pad;
    pad.poll(stick(145, 0));
    EXPECT_EQ(pad.slot(14).value, 1.0f);
    EXPECT_EQ(pad.slot(15).value, 0.0f);
    pad.poll(stick(40, 0));
    EXPECT_EQ(pad.slot(14).value, 0.0f);
    pad.poll(stick(90, 0));
    EXPECT_FLOAT_EQ(pad.slot(14).value, 0.41798943f);
    EXPECT_EQ(pad.slot(15).value, 0.0f);
}

TEST(PadDevice, ButtonsReachTheirLogicalIds) {
    struct Case {
        std::uint32_t bit;
        std::vector<std::size_t> ids;  // logical ids reading 1
    };
    // A and B each reach two ids, while Select reaches none.
    const Case cases[] = {
        {vorel::runtime::kButtonUp, {0}},      {vorel::runtime::kButtonDown, {1}},
        {vorel::runtime::kButtonLeft, {2}},    {vorel::runtime::kButtonRight, {3}},
        {vorel::runtime::kButtonA, {4, 6}},    {vorel::runtime::kButtonB, {5, 7}},
        {vorel::runtime::kButtonX, {8}},       {vorel::runtime::kButtonY, {9}},
        {vorel::runtime::kButtonStart, {10}},  {vorel::runtime::kButtonL, {12}},
        {vorel::runtime::kButtonR, {13}},      {vorel::runtime::kButtonSelect, {}},
    };
    for (const Case& c : cases) {
        PadDevice pad;
        pad.poll(buttons(c.bit));
        for (std::size_t id = 0; id < 18; ++id) {
            const bool held = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(pad.slot(id).value, held ? 1.0f : 0.0f) << "bit " << c.bit << " id " << id;
        }
        // Counts array entries rather than ids: A reads 1 under ids 4 and 6, yet one entry is set,
        // so both ids share a single slot.
        int nonZero = 0;
        for (const auto& s : pad.slots) nonZero += s.value != 0;
        EXPECT_EQ(nonZero, c.ids.empty() ? 0 : 1) << c.bit;
    }
    PadDevice pad;
    // Even with all 32 bits set, id 11 stays at 0, so no button feeds it. Valid ids end at 17; 18
    // is the first that throws.
    pad.poll(buttons(0xFFFFFFFFu));
    EXPECT_EQ(pad.slot(11).value, 0.0f);
    EXPECT_THROW(static_cast<void>(pad.slot(18)), std::out_of_range);
    const PadDevice& constPad = pad;
    EXPECT_THROW(static_cast<void>(constPad.slot(1000)), std::out_of_range);
}

TEST(PadDevice, EdgesOnTheUpdateThatCrossesTheThreshold) {
    PadDevice pad;
    // An edge lasts one poll. The value crosses 0.75 on the first, and on the next two the
    // previous value is already 1.
    const std::int16_t press[] = {1, 0, 0};
    for (std::int16_t want : press) {
        pad.poll(buttons(vorel::runtime::kButtonA));
        EXPECT_EQ(pad.slot(4).pressEdge, want);
        EXPECT_EQ(pad.slot(4).releaseEdge, 0);
    }
    pad.poll(buttons(0));
    EXPECT_EQ(pad.slot(4).pressEdge, 0);
    EXPECT_EQ(pad.slot(4).releaseEdge, 1);
    // previous holds the values of the poll before, so it still reads 1 on the update that
    // releases the button. Index 16 is where id 4 is stored.
    EXPECT_EQ(pad.previous[16], 1.0f);
    pad.poll(buttons(0));
    EXPECT_EQ(pad.slot(4).releaseEdge, 0);

    // Stick axes give negative edges going past -0.75 and coming back.
    pad.poll(stick(-145, 0));
    EXPECT_EQ(pad.slot(14).pressEdge, -1);
    EXPECT_EQ(pad.slot(14).releaseEdge, 0);
    pad.poll(stick(-145, 0));
    EXPECT_EQ(pad.slot(14).pressEdge, 0);
    pad.poll(stick(0, 0));
    EXPECT_EQ(pad.slot(14).releaseEdge, -1);
    EXPECT_EQ(pad.slot(14).pressEdge, 0);
    // A push that stays under the threshold has no edge.
    pad.poll(stick(100, 0));
    // 100 raw units become 60/105 = 0.571 and, after the dead zone, 0.524, which is below 0.75.
    EXPECT_EQ(pad.slot(14).pressEdge, 0);
}

TEST(PadDevice, DeadZoneAndAxisValue) {
    struct Case {
        float v, deadZone, want;
    };
    // What is left after the cut is stretched back to the full range, so 0.5 gives 0.444 and 1
    // stays 1. The sign is kept, input past 1 is capped, a value equal to the dead zone gives 0,
    // and a dead zone of 0 changes nothing.
    const Case cases[] = {
        {0.5f, 0.1f, 0.4f / 0.9f}, {-0.5f, 0.1f, -0.4f / 0.9f}, {0.05f, 0.1f, 0},  {-0.05f, 0.1f, 0},
        {0, 0.1f, 0},              {1, 0.1f, 1},                {2, 0.1f, 1},     {-3, 0.1f, -1},
        {0.1f, 0.1f, 0},           {0.3f, 0, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(vorel::runtime::deadzoneAxis(c.v, c.deadZone), c.want) << c.v;
    }
    EXPECT_EQ(vorel::runtime::axisValue(0, 5), 0);
    EXPECT_FLOAT_EQ(vorel::runtime::axisValue(2, 5), 0.4f);
    EXPECT_EQ(vorel::runtime::axisValue(5, 5), 1);
    EXPECT_EQ(vorel::runtime::axisValue(9, 5), 1);
}

TEST(CircleClamp, KeepsTheDirectionCutsTheInnerCircleAndCapsTheLength) {
    // Oracle in double: length min(|v| - 40, 105) along v, cut toward zero; the integer
    // square root may leave the result one unit short.
    for (int x = -420; x <= 420; x += 7) {
        for (int y = -420; y <= 420; y += 11) {
            const std::uint32_t packed =
                circleClamp(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 40, 145);
            const double length = std::hypot(x, y);
            double wantX = 0, wantY = 0;
            if (length > 40) {
                const double cut = std::min(length - 40, 105.0);
                wantX = x * cut / length;
                wantY = y * cut / length;
            }
            EXPECT_LE(std::abs(lowHalf(packed) - wantX), 1.0) << x << "," << y;
            EXPECT_LE(std::abs(highHalf(packed) - wantY), 1.0) << x << "," << y;
        }
    }
    struct Case {
        std::int16_t x, y, wantX, wantY;
    };
    // For {156, -156} the length is 220.6, so each part is 156 * 105 / 220.6 = 74.2, cut toward
    // zero to 74. {0, 41} is one unit past the inner circle and keeps exactly that unit.
    const Case cases[] = {
        {145, 0, 105, 0},    {-145, 0, -105, 0}, {90, 0, 50, 0},          {40, 0, 0, 0},
        {0, 41, 0, 1},       {0, 0, 0, 0},       {-156, 156, -74, 74},    {156, -156, 74, -74},
        // Sticks past about 362 units overflow a 32-bit square; they still clamp to full length.
        {400, 0, 105, 0},    {0, -400, 0, -105}, {32767, 0, 105, 0},      {-32768, -32768, -74, -74},
    };
    for (const Case& c : cases) {
        const std::uint32_t packed = circleClamp(c.x, c.y, 40, 145);
        EXPECT_EQ(lowHalf(packed), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(highHalf(packed), c.wantY) << c.x << "," << c.y;
    }
}

TEST(StickToDpad, HoldsOneDirectionWithEdgesOnChange) {
    struct Case {
        std::int16_t x, y;
        std::size_t pressed;
    };
    // 12 to 15 are indices into slots, and 43 means no direction. A full diagonal goes to the
    // vertical direction, and {100, 0}, which reads 0.524 after the dead zone, is too weak to
    // press anything.
    const Case cases[] = {
        {145, 145, 12}, {-145, 145, 12}, {145, -145, 13}, {-145, -145, 13}, {145, 0, 15},
        {-145, 20, 14}, {0, 145, 12},    {30, -145, 13},  {100, 0, 43},     {0, 0, 43},
    };
    for (const Case& c : cases) {
        PadDevice pad;
        pad.poll(stick(c.x, c.y));
        std::size_t current = 43;
        vorel::runtime::stickToDpad(pad, current);
        EXPECT_EQ(current, c.pressed) << c.x << "," << c.y;
        if (c.pressed != 43) {
            EXPECT_EQ(pad.slots[c.pressed].value, 1.0f);
            EXPECT_EQ(pad.slots[c.pressed].pressEdge, 1);
        }
    }

    PadDevice pad;
    std::size_t current = 43;
    pad.poll(stick(0, 145));
    // The same variable goes into each call, so the function knows which direction was held before
    // this update.
    vorel::runtime::stickToDpad(pad, current);
    EXPECT_EQ(current, 12u);
    pad.poll(stick(0, 145));
    vorel::runtime::stickToDpad(pad, current);
    EXPECT_EQ(pad.slots[12].pressEdge, 0);  // held, no new press
    EXPECT_EQ(pad.slots[12].value, 1.0f);
    pad.poll(stick(145, 0));
    vorel::runtime::stickToDpad(pad, current);
    // A direct change of direction presses the new one at once, with no update at 43 in between.
    EXPECT_EQ(current, 15u);
    EXPECT_EQ(pad.slots[15].pressEdge, 1);
    pad.poll(stick(0, 0));
    vorel::runtime::stickToDpad(pad, current);
    EXPECT_EQ(current, 43u);
    EXPECT_EQ(pad.slots[15].releaseEdge, 1);

    // 42 and 44 sit on either side of the valid 43, so a check against an upper bound alone would
    // not be enough.
    for (const std::size_t bad : {std::size_t{42}, std::size_t{44}, std::size_t{1000}}) {
        std::size_t held = bad;
        EXPECT_THROW(vorel::runtime::stickToDpad(pad, held), std::out_of_range) << bad;
    }
}

}  // namespace
