#pragma once
// A flat-floor level whose scripts play an in-engine cutscene, and movies for the session's
// movie hold, for the cutscene and movie tests of the game program and the level session.
#include "assets/level.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/cutscene_writer.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <string>

namespace vorel::testsupport {

// The level "c" (kCutsceneLevel): a floor, the player start at the origin, the level character
// "Goon1" (mesh "char_pelmin", CSCharacter "goon") at (-3, 0, 0), the prop "Crate" (mesh
// "crate", CSCharacter "crate", animated because a script loads an animation for it) at
// kCutsceneCrateAt, the prop "Barrel" (mesh "crate", CSCharacter "barrel", not animated) at
// (6, 0, 0), and these scripts: "play" runs `dcamcutsceneplay "cs01" 1 0 0 0` (with the
// start delay), "play02" the same for "cs02", and after a wait of one update "movie"
// `playcutscene "x"`, "movie2" `playcutscene "y"`, "intro" `playcutscene "01_GameIntro"`.
inline constexpr const char* kCutsceneLevel = "levels/levels/c/c_main.blvl";
inline constexpr std::array<float, 3> kCutsceneCrateAt{3, 0, 2};
inline constexpr std::array<float, 3> kCutsceneGoonAt{-3, 0, 0};

// The level "c" as the fixture writes it, for tests that add to it and write it back with
// with("level", kCutsceneLevel, levelFile(...)).
assets::Level cutsceneLevel();

// The cutscene cs01: "player1/x_pelmin" (clip from frame 0), "goon/goon" (clip from frame 60),
// "cape/cape" (clip from frame 0), "crate/crate" (clip from frame 0, moving it to x = 5), a
// camera of `cameraFrames` frames at 30 fps and, unless `soundFrames` is 0, a sound of that many
// frames at 22050 Hz.
CutsceneValues cutsceneCs01(std::uint32_t cameraFrames = 90, std::uint32_t soundFrames = 22050);

// The fixture of the game run with the level "c", its class levels and models, the goon's
// body, and the cutscene cs01.
GameRunFixture cutsceneLevelFixture();

// Adds a cutscene's files to the fixture's "cutscenes" part.
void addCutsceneTo(GameRunFixture& fixture, const CutsceneValues& cutscene);

}  // namespace vorel::testsupport
