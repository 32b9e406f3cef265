#pragma once

#include "assets/xaml.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/texture_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// Fixtures for the in-level overlays: the bottom-screen map file, the HUD's layouts, a brick
// model for the super-brick counter and the data-table columns the overlays read.

// An 84-byte map file: the world-to-map matrix in file order, three further floats, and the
// map's width and height (before halving).
Bytes mapFile(const std::array<float, 16>& worldToMap, const std::array<float, 3>& extra, float width, float height);

// One square of a brick model, flat in the model's x-z plane at height y, from -half to half
// in x and z; its texture coordinates run from u0 to u1 across x and 0 to 1 across z.
struct BrickQuad {
    float y = 0.0f;
    float half = 0.2f;
    float u0 = 0.0f;
    float u1 = 1.0f;
};
// A model of one mesh whose parts are the quads in order (two triangles each).
Bytes brickModelFile(const std::vector<BrickQuad>& quads);

// The HUD's main layout ("sprites/ui_hud/blend/main.bxaml") on a 400x240 screen:
//   "UI_HUD_3DS" (portrait part) at (0, 0) holding the images "UI_HUD_Image_3DS" at (0, 0)
//   and "UI_portrait" at (16, 0), 16 x 16 each;
//   "UI_Hearts" at (0, 40) holding six layout references "UI_Hearts_1_3DS" ... at
//   (8 + 16 i, 0), 8 x 8, whose own source names no layout of the archive;
//   "Stud_Count" at (200, 0) holding the box "Studs_Count" at (20, 10), 60 x 20;
//   "userControl", an image at (300, 100) whose picture the archive lacks.
// Storyboards: "Studs_ON" slides "Stud_Count" in y from -40 to 0 over kHudStudsOn seconds,
// "Studs_OFF" back from 0 to -40 over kHudStudsOff seconds.
inline constexpr float kHudStudsOn = 1.0f;
inline constexpr float kHudStudsOff = 0.5f;
assets::UiLayout hudMainLayout();
// The heart layout: the image "UI_Heart_Image_3DS" (8 x 8 at the origin) and the opacity
// storyboards "Gain_Heart" (0.25 s), "Lose_Heart" (0.5 s, 1 to 0) and "Loop_Heart" whose
// track lasts `loopDuration` with keys 0.25 at 0 s and 1 at 1 s.
assets::UiLayout hudHeartLayout(float loopDuration);

// The colours of the HUD archive's pictures, each solid, so a probed pixel names its picture.
namespace hudcolour {
inline constexpr Rgba kBackground{10, 20, 30, 255};      // heartsbg_cop, 16 x 16
inline constexpr Rgba kGeneric{40, 50, 60, 255};         // heartsbg_generic, 16 x 16
inline constexpr Rgba kPortrait{70, 80, 90, 255};        // portraits/police, 16 x 16
inline constexpr Rgba kVehiclePortrait{100, 110, 120, 255};  // portraits/car, 16 x 16
inline constexpr Rgba kHeart{200, 0, 0, 255};            // heart, 8 x 8
inline constexpr Rgba kVehicleHeart{0, 0, 200, 255};     // ui_heartvehicle_3ds, 8 x 8
inline constexpr Rgba kLock{0, 200, 0, 255};             // ui_cameralocked, 16 x 24
}  // namespace hudcolour

// The stud sheet's frame k (of its 4 x 4 grid of 32-pixel frames) is one colour of its own.
Rgba hudStudFrameColour(int k);

// Everything a HUD made with HudConfig{"police", "cop", n} draws from: the main and heart
// layouts above, the hearts backgrounds, the portraits "police" and "car", the heart pictures,
// the stud sheet, the camera-lock icon, an extended-character list and the block font
// "frontendfont" (glyphs 3 x 7 from the space on).
void addHudEntries(UiArchive& archive, float loopDuration);
void addHudEntries(ArchiveWriter& writer, float loopDuration);

// The map buttons panel ("sprites/blend/mapbuttons/mapbuttons.bxaml", 320x240): the
// full-screen image "blackBG" (picture "black.png"), the 14 buttons as references to
// "button" (buttons 0 to 6 at (8 + 40 i, 200), the areas 7 to 13 at (8 + 40 (i - 7), 100)),
// then the images "portrait_0" to "portrait_7", whose picture the archive lacks so that
// drawing one throws, and the box "textWindow". Storyboards: "slide" moves "buttonScan" in x from 0 to 100
// (key times 0 and 1) with duration 0.5 and repeat 3; "plain" lasts 0.4 with repeat 0;
// "backwards" has repeat -2.
assets::UiLayout mapButtonsLayout();
// One button ("sprites/blend/mapbuttons/button.bxaml"): the box "LayoutRoot" (16 x 16) holding
// the image "icon" (8 x 8 at its origin, picture "icon.png").
assets::UiLayout mapButtonLayout();

// The super build-it prompt ("sprites/blend/breakandbuildmenu/breakandbuildmenu.bxaml",
// 400x240): text boxes "objectName" (100, 20), "objectCost" (100, 40) and "prompts" (100, 200),
// each 200 x 12; the image "objectImage" at (20, 20), 16 x 16, picture "images/default.png";
// the image "buyButton" at (150, 196), 16 x 16, picture "buy.png"; and the images
// "brickPlaceholder1" and "brickPlaceholder2", whose picture the archive lacks. "TransitionOn"
// lasts 0.5 s; "TransitionOff" has a track of 0.3 s and one of 0.4 s with repeat -1, so it
// lasts 0.4 s.
assets::UiLayout buildPromptLayout();

// The scanner's layouts by archive path ("sprites/blend/drc_scanner/..."):
//   the frame: hidden images "Physical", "Sonar", "Signal_Meter", "Reticule_Audio" (pictures
//   missing), the boxes "info_top" at (200, 40) and "info_bot" at (200, 400), a reference
//   "Zoom_Meter" to "zoom_meter" at (120, 40) and the image "Corner" at (200, 100), 16 x 16;
//   the zoom meter: the image "needle" (16 x 16), moved in x from 0 to 100 by "Zoom" over
//   1 s of its 2-second track;
//   the marker ring: the image "ring" at (128, 128); the marker centre: the image "dot" at
//   (0, 0); the reticle: the image "ret" (32 x 32) with storyboards "Ret_LockingOn",
//   "Ret_Focus" and "Reticule_Spinner" (this one moves "ret" in y from 0 to 60 over 6 s);
//   the scan meter: the image "meter" (16 x 16);
//   the two panels: images "<panel>_box" (32 x 16), "<panel>_i" and "<panel>_object_icon"
//   (16 x 16 at x 32 and 48) whose own pictures the archive lacks.
// Every image is 16 x 16 unless stated, and each picture is "<image name>.png".
std::vector<std::pair<std::string, assets::UiLayout>> scannerLayouts();

// Data tables as the overlays read them (first sheet only).
// Characters: row = character id, column 1 the portrait name (text), column 3 the name key.
Bytes charactersTable(const std::vector<std::pair<std::string, std::uint32_t>>& rows);
// Levels: 22 columns, column 11 the heading key, column 21 the level name (text).
Bytes levelsTable(const std::vector<std::pair<std::string, std::uint32_t>>& rows);
// Points of interest: column 1 the icon picture name (text).
Bytes poiTable(const std::vector<std::string>& icons);

}  // namespace vorel::testsupport
