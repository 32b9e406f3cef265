#pragma once
// Level characters as the archive holds them: a body model with its skeleton, head and hat
// models, the base look, and clips of the character clip folders; and the character
// objects and class level that place them in a session's level.
#include "assets/anim.hpp"
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::testsupport {

// Joints root (0,0,0), Spine (0,1,0), HEAD (0,2,0), Hat (0,3,0) in a chain, and a second joint
// named "head" that must never be chosen.
std::vector<assets::Joint> characterBodyJoints();

// One frame: the root moved to x = rootQuanta / 100, the spine keeps its rest height and moves
// 0.5 in z, so every joint from the spine on is skinned by a translation of (rootX, 0, 0.5).
Bytes characterIdleClip(std::int64_t rootQuanta);

// `frames` frames at the rate of `rateIndex` (0 15 fps, 1 30, 2 60, 3 none): at frame f the
// root stands f units along x, so a posed character's head shows the frame it was posed at.
Bytes characterStepClip(std::uint32_t frames, std::uint32_t rateIndex = 1, bool loops = false);

assets::CharacterAppearance characterBaseLook();
assets::CharacterAppearance characterWornLook();

// The base look level; the bodies "char_body" (the joints above; a quad of two halves below
// y = 0.5 textured with the base's lower and upper textures), "char_skin" (skinned to the
// root) and "char_plain" (a root joint only); the head "head_a" and hat "hat_top"; the idle
// clip of "class_hero" (root x 3) and, when asked, of "class_generic" (root x 1.5).
ArchiveWriter characterArchive(bool withBase = true, bool withGenericIdle = true);

// A character object of the worn look on the given body model.
assets::CharacterObject levelCharacter(const std::string& name, const std::string& model,
                                       const std::string& animationClass, std::array<float, 3> position,
                                       const std::string& hat = "");

// ---- Characters in a session's level.
inline constexpr const char* kGoonClass = "chars/goon";       // class level "levels/chars/goon.blvl"
inline constexpr const char* kGoonClipFolder = "class_goon";  // its "AnimationClass"
inline constexpr Rgba kGoonColour{30, 200, 60, 255};

// The part "characters" of a game-run fixture: the level body "char_pelmin" (a 2 x 2 quad
// standing on its origin, facing +z and -z alike, of kGoonColour) with the joints of
// characterBodyJoints, the head "head_goon" (a small quad above it), the class level of
// kGoonClass, and the clips by archive name (for instance
// "models/char_pelmin/class_generic/idle_pelmin.bfnanm").
void addLevelCharacterKit(GameRunFixture& fixture, const std::map<std::string, Bytes>& clips);
// The class level of kGoonClass that addLevelCharacterKit writes, for a test to add to and
// write back at "levels/" + kGoonClass + ".blvl" (archive part "characters").
assets::Level levelCharacterClass();

// A level object of kGoonClass (or `className`) on the body "char_pelmin", in room "Room1".
assets::LevelObject levelCharacterObject(const std::string& name, std::array<float, 3> position,
                                         const std::string& className = kGoonClass);

}  // namespace vorel::testsupport
