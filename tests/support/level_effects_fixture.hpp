#pragma once
// What a level's particles and debris read from the archive: the particle definitions every
// level needs, the character-bits level with its debris pieces and a particle-object class.
#include "assets/level.hpp"
#include "tests/support/bytes.hpp"

#include <string>
#include <vector>

namespace vorel::testsupport {

inline constexpr const char* kParticleDefsEntry = "particles/particledefs.bprt";
inline constexpr const char* kCharBitsEntry = "levels/charbits.blvl";
// A class whose objects emit particles: ObjectType 1, "ParticleDef" 0 unless the object says.
inline constexpr const char* kParticleObjectClass = "props/prop_fx";
inline constexpr const char* kParticleObjectClassEntry = "levels/props/prop_fx.blvl";
// Definition 0 runs until stopped and its particles live at most kEndlessFade seconds;
// definition 1 runs kTimedDuration seconds, its particles at most 1.5 s. Both have one atlas
// column of the texture "spark" (not in the archive: nothing is drawn).
inline constexpr float kEndlessFade = 0.5f;
inline constexpr float kTimedDuration = 2.0f;
Bytes levelParticleDefs();

// The character-bits level: one object per name, each drawn with the mesh "quad".
assets::Level charBitsLevel(const std::vector<std::string>& names);
assets::Level particleObjectClass();

}  // namespace vorel::testsupport
