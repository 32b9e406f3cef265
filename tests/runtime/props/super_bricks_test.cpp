/*
 * Drives a field of three bricks one brick at a time: each call takes the collect point, a blocked
 * flag and an optional flight target, and adds what happened to a step that the caller passes in
 * again. A brick goes from waiting to flying when collected, and its value joins the total when it
 * is banked. The other tests check the tint cycle, the matrix and alpha helpers, and the display
 * that shows, hides and pulses the counter.
 */
#include "runtime/props/super_bricks.hpp"

#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;

TEST(SuperBricks, CollectFlyAndBank) {
    SuperBrickField field;
    field.add("a", {1.5f, 0, 0}, 9);
    field.add("b", {1.49f, 0, 0}, 10);
    // The returned reference is the stored brick, so this starts the timer of a brick that lies
    // right at the collect point.
    field.add("c", {0, 0, 0}, 3).timer = 0.5f;
    SuperBrickStep step;
    for (std::size_t i = 0; i < 3; ++i) field.updateOne(i, 1.0f / 30, {0, 0, 0}, true, std::nullopt, step);
    EXPECT_TRUE(step.collected.empty());  // blocked
    for (std::size_t i = 0; i < 3; ++i) field.updateOne(i, 1.0f / 30, {0, 0, 0}, false, std::nullopt, step);
    EXPECT_EQ(step.collected, (std::vector<std::uint64_t>{1}));  // 1.5 away and a running timer do not count
    EXPECT_EQ(field.count(SuperBrickState::flying), 1u);

    // Brick 0 now lies at the point and is collected by the next call. No target has been passed
    // so far, so both flights cover the same 40 updates.
    field.bricks[0].position = {0, 0, 0};
    field.updateOne(0, 1.0f / 30, {0, 0, 0}, false, std::nullopt, step);
    for (int u = 0; u < 40; ++u) {
        field.updateOne(0, 1.0f / 30, {0, 0, 0}, false, std::array<float, 3>{0, 3, 0}, step);
        field.updateOne(1, 1.0f / 30, {0, 0, 0}, false, std::array<float, 3>{0, 3, 0}, step);
    }
    ASSERT_EQ(step.banked.size(), 2u);
    EXPECT_EQ(step.banked[0].index, 0u);  // both fly a second; brick 0 is updated first
    EXPECT_EQ(step.banked[0].counterKind, 2);
    // Banking adds the third argument of add: 9 first, then 9 + 10 = 19. The 3 of brick 2 is never
    // added.
    EXPECT_EQ(step.banked[0].total, 9u);
    EXPECT_EQ(step.banked[1].counterKind, 14);
    EXPECT_EQ(step.banked[1].total, 19u);
    EXPECT_EQ(field.total, 19u);
    EXPECT_NEAR(field.bricks[0].position[1], 3, 1e-3);
    EXPECT_THROW(field.updateOne(3, 0, {0, 0, 0}, false, std::nullopt, step), std::out_of_range);
}

TEST(SuperBricks, TintCycle) {
    struct Case {
        float phase;
        std::array<std::uint8_t, 3> colour;
    };
    for (const Case c : {Case{0.5f, {255, 92, 0}}, Case{0.25f, {39, 153, 139}}, Case{0, {138, 47, 161}},
                         Case{-0.3f, {138, 47, 161}}}) {
        SuperBrickTint tint;
        tint.phase = c.phase;
        tint.update(0.1f);
        EXPECT_EQ((std::array<std::uint8_t, 3>{tint.red, tint.green, tint.blue}), c.colour) << c.phase;
        // The phase moves by half the elapsed time, 0.1 s giving 0.05. A negative phase shows the
        // colour of phase 0 but still advances, from -0.3 to -0.25.
        EXPECT_FLOAT_EQ(tint.phase, c.phase + 0.05f);
    }
    SuperBrickTint wrap;
    wrap.phase = 0.99f;
    wrap.update(0.1f);
    // 0.99 + 0.05 = 1.04 wraps to 0.04: the remainder is kept, not reset to 0.
    EXPECT_NEAR(wrap.phase, 0.04f, 1e-6);
}

TEST(SuperBricks, MatrixAndAlpha) {
    const std::array<float, 16> m = superBrickMatrix({1, 2, 3}, 1500);  // a quarter turn, clockwise from above
    const auto expected = vorel::testsupport::affine(vorel::testsupport::rotationY(-M_PI / 2), {1, 2, 3});
    EXPECT_LT(vorel::testsupport::largestDifference(vorel::testsupport::rowsOf(m), expected), 1e-6);
    // Alpha is cut to whole 255ths: 0.5 × 255 = 127.5 becomes 127.
    EXPECT_FLOAT_EQ(superBrickAlpha(0.5f), 127.0f / 255);
    EXPECT_EQ(superBrickAlpha(2), 1);
    EXPECT_EQ(superBrickAlpha(-1), 0);
    EXPECT_EQ(superBrickAlpha(std::nanf("")), 0);
}

TEST(SuperBricks, CounterShowsHidesAndPulses) {
    SuperBrickDisplay display;
    display.update(1.0f / 30);  // the counter is shown from a running clock
    display.show();
    std::vector<bool> visible;
    for (int u = 0; u < 81; ++u) {
        display.update(1.0f / 30);
        visible.push_back(display.view().counterVisible);
    }
    EXPECT_TRUE(visible[78]);
    EXPECT_FALSE(visible[79]);  // hidden 80 updates after it was shown
    const SuperBrickDisplayView shown = [&] {
        SuperBrickDisplay d;
        d.update(1.0f / 30);
        d.show();
        for (int u = 0; u < 20; ++u) d.update(1.0f / 30);
        return d.view();
    }();
    EXPECT_EQ(shown.iconX, 186.0f);
    EXPECT_EQ(shown.counterX, 202.0f);
    EXPECT_TRUE(shown.iconVisible);
    // Height and alpha move together: 29 at full alpha, -3 at zero.
    EXPECT_FLOAT_EQ(shown.iconY, 32 * shown.iconAlpha - 3);

    SuperBrickDisplay d;
    d.update(1.0f / 30);
    d.show();
    d.update(1.0f / 30);
    d.banked(42);
    std::vector<float> pulses;
    for (int u = 0; u < 6; ++u) {
        d.update(1.0f / 30);
        pulses.push_back(d.view().pulse);
    }
    EXPECT_NEAR(pulses[0], 2 * std::sin(0.2 * M_PI), 1e-5);
    EXPECT_NEAR(pulses[1], 2 * std::sin(0.4 * M_PI), 1e-5);
    // The sine advances 0.2π an update, so the fifth would give 2 sin π = 0; the pulse rests at 1
    // instead.
    EXPECT_EQ(pulses[4], 1);  // 5 updates after the bank
    EXPECT_EQ(d.view().value, 42u);
}

}  // namespace
