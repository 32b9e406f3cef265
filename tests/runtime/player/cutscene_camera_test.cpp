/*
 * Checks two calculations for cutscene cameras: the field of view from focal length, film aperture
 * and screen aspect, and the frame to show at a given time. Both take a camera or animation and
 * return a number, with no state kept between calls.
 */
#include "runtime/player/cutscene_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CutsceneCamera, FieldOfViewFromTheLens) {
    struct Case {
        float focal, aperture, aspect;
    };
    // In the first row 1.41732 inches are 36 mm, so the angle is 2 * atan(18 / 35) = 54.43
    // degrees, and the aspect scales it by 0.8 to 43.55.
    const Case cases[] = {{35, 1.41732f, 5.0f / 3}, {50, 1.41732f, 4.0f / 3}, {18, 0.98f, 16.0f / 9}};
    for (const Case& c : cases) {
        vorel::assets::CutsceneCamera camera;
        camera.focalLength = c.focal;
        camera.horizontalAperture = c.aperture;
        camera.verticalAperture = 99;  // not read
        // Oracle: the horizontal angle of a c.aperture-inch film behind a c.focal mm lens,
        // scaled from the 4:3 film to the aspect.
        const double degrees = 2 * std::atan2(c.aperture * 25.4 / 2, c.focal) * 180 / M_PI * (4.0 / 3) / c.aspect;
        EXPECT_NEAR(vorel::runtime::cutscenePoseFieldOfView(camera, c.aspect), degrees, 1e-3) << c.focal;
    }
    vorel::assets::CutsceneCamera standard;
    EXPECT_NEAR(vorel::runtime::cutscenePoseFieldOfView(standard, 5.0f / 3), 43.5457, 1e-4);
    // The vertical angle is in radians, about 0.582, unlike the horizontal one in degrees.
    // Dividing by 360 halves the angle and converts it at once.
    EXPECT_NEAR(vorel::runtime::cutsceneVerticalFieldOfView(standard),
                2 * std::atan(0.75 * std::tan(43.5457039 * M_PI / 360)), 1e-5);
}

TEST(CutsceneCamera, FrameAtATime) {
    vorel::assets::Animation camera;
    camera.frames = 10;
    camera.rateIndex = 1;  // 30 frames per second
    struct Case {
        double seconds, frame;
    };
    // Seconds times 30, kept within 0 and the last frame, 9: 0.25 gives 7.5 with its fraction, and
    // 1 would give 30. NaN becomes 0.
    const Case cases[] = {{0.1, 3}, {0.25, 7.5}, {1, 9}, {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_NEAR(vorel::runtime::cutsceneCameraFrame(camera, c.seconds), c.frame, 1e-9) << c.seconds;
    camera.frames = 1;
    EXPECT_EQ(vorel::runtime::cutsceneCameraFrame(camera, 0.5), 0);
}

}  // namespace
