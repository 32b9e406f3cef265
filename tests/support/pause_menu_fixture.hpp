#pragma once

#include "tests/support/front_end_fixture.hpp"

#include <cstdint>
#include <string>

namespace vorel::testsupport {

// The data the pause menu and the award viewer draw from, added to a front-end fixture (its
// font and shortcut layouts): the round-menu layout with its ring buttons, twenty grid tiles
// (nested "itemsmall" layouts), arrows and texts; the tile layout; the pause top layout and the
// back-button layout, all with storyboards under a second; every picture the menus name, each
// one solid colour; readable English game and system texts; and a levels table of nine rows.
namespace pausecolour {
inline constexpr Rgba kRingButton{200, 120, 40, 255};
inline constexpr Rgba kResume{250, 50, 50, 255};
inline constexpr Rgba kTileBack{40, 40, 120, 255};
inline constexpr Rgba kLanguageUk{20, 160, 20, 255};
inline constexpr Rgba kArrow{230, 230, 230, 255};
inline constexpr Rgba kTopIcon{90, 200, 200, 255};
inline constexpr Rgba kTopBorder{180, 180, 60, 255};
inline constexpr Rgba kAwardTop{60, 20, 80, 255};
}  // namespace pausecolour

// Where the fixture places things (bottom-screen pixels).
inline constexpr float kFixtureRingY = 170;      // centre row of the ring buttons
inline constexpr float kFixtureRingMiddleX = 160;
inline constexpr float kFixtureRingLeftX = 80;
inline constexpr float kFixtureRingRightX = 240;
// Tile slot i sits at (20 + 56 (i % 5), 30 + 60 (i / 5)), 48 pixels square; its portrait
// circle has centre (44 + 56 (i % 5), 54 + 60 (i / 5)) and radius 20.
inline constexpr float kFixtureArrowOpacity = 0.6f;

// Storyboard lengths of the fixture's layouts (seconds).
inline constexpr float kFixtureTopOn = 0.3f;
inline constexpr float kFixtureTopOff = 0.3f;
inline constexpr float kFixtureRingOn = 0.2f;       // TransitionOn, TransitionOn_Round
inline constexpr float kFixtureRingOff = 0.2f;      // TransitionOff_Round
inline constexpr float kFixtureBlockbusterOn = 0.2f;

// The text of a game or system key the fixture writes ("" for keys it leaves out).
std::string pauseFixtureText(std::uint32_t key);

// Adds (or replaces) the pause menu's entries in the fixture.
FrontEndFixture& addPauseMenuData(FrontEndFixture& fixture);
FrontEndFixture pauseMenuFixture();

}  // namespace vorel::testsupport
