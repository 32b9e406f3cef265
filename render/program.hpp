#pragma once

// The four GL programs the 3D passes share, and the uploads of the packed tables and light
// terms they read. Every function here needs the GL context current on the calling thread.

#include "runtime/world/lighting.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace vorel::render {

// Each compiles and links on its first call and keeps the program for the life of the process;
// a call that throws stores nothing, so the next one compiles again.
unsigned sceneProgram();
unsigned particleProgram();
unsigned glowProgram();
unsigned shadowProgram();

// Compiles both texts, attaches them to a new program and links it. Throws "shader: " + the
// driver's info log when a shader does not compile, "shader link failed" when linking fails.
// The UI drawing layer builds its programs through this; the overlays use their own texts
// (compileOverlayProgram) over the same compileStage.
unsigned compileProgram(const char* vertexText, const char* fragmentText);

// One compiled shader stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER …), or 0 with the compiler's
// log in `log` when it does not compile; nothing is left behind then.
unsigned compileStage(unsigned kind, const char* text, std::string& log);

// Uniform uploads; locations are looked up by name at each call, a name the program does not
// use is skipped by GL. The program must be current.
//
// A 256-word lighting table as 64 four-component unsigned vectors ("lutDistribution",
// "lutSpot" or "lutDistance").
void uploadLightingTable(unsigned program, const char* name, const std::array<std::uint32_t, 256>& words);
// The 128 fog-table words to "fogLut".
void uploadFogTable(unsigned program, const std::array<std::uint32_t, 128>& words);
// "lightingOn", and while it is on "globalAmbient", "lightCount" and the per-light colours,
// vectors, flags and distance scales of at most the first eight terms (the rest zero), and
// "eyePosition".
void uploadLighting(unsigned program, const runtime::FragmentLighting& lighting, const std::array<float, 3>& eye);

}  // namespace vorel::render

// The shader texts of the four programs.
namespace vorel::render::shaders {

extern const char* const sceneVertex;
extern const char* const sceneFragment;
extern const char* const particleVertex;
extern const char* const particleFragment;
extern const char* const glowVertex;
extern const char* const glowFragment;
extern const char* const shadowVertex;
extern const char* const shadowFragment;

}  // namespace vorel::render::shaders
