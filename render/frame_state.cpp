#include "render/frame_state.hpp"

#include "render/reflection.hpp"

#include "render/program.hpp"
#include "runtime/world/lighting.hpp"

#include <epoxy/gl.h>

namespace vorel::render {

namespace {

struct ActiveFog {
    FogParameters fog;
    bool set = false;
};

ActiveFog& activeFog() {
    static ActiveFog active;
    return active;
}

GLint location(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace

void setFrontFace(bool clockwise) { glFrontFace(clockwise ? GL_CW : GL_CCW); }

void beginFrame(float brightness) {
    const GLuint program = sceneProgram();
    glUseProgram(program);
    glUniform1i(location(program, "unit0"), 0);
    glUniform1i(location(program, "unit1"), 1);
    glUniform1i(location(program, "unit2"), 2);
    // Left at unit 0 the cube sampler would share a unit with "unit0", and two sampler types
    // on one unit make every draw fail until a reflective part has moved it.
    glUniform1i(location(program, "cube0"), kReflectionCubeUnit);
    glUniform1f(location(program, "brightness"), brightness);
    glUniform1f(location(program, "instanceFade"), 1.0f);
    glUniform3f(location(program, "instanceTint"), 1.0f, 1.0f, 1.0f);

    // Built once for the life of the process, each under its own once-only initialisation.
    static const runtime::LightingTable distribution = runtime::distributionLut();
    static const runtime::LightingTable spot = runtime::spotLut();
    static const runtime::LightingTable distance = runtime::distanceLut();
    uploadLightingTable(program, "lutDistribution", distribution);
    uploadLightingTable(program, "lutSpot", spot);
    uploadLightingTable(program, "lutDistance", distance);

    glUniform1i(location(program, "clampHighlights"), 1);
    glUniform1i(location(program, "lightingOn"), 0);
    glUniform1i(location(program, "stageCount"), 0);
    glUniform1i(location(program, "cubeOn"), 0);
    glUniform1f(location(program, "alphaReference"), -1.0f);  // every fragment passes
    glUniform1i(location(program, "fogOn"), 0);

    activeFog().set = false;

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

void setFog(const FogParameters& fog) {
    const GLuint program = sceneProgram();
    glUseProgram(program);
    uploadFogTable(program, fog.table);
    glUniform3f(location(program, "fogColour"), fog.colour[0] / 255.0f, fog.colour[1] / 255.0f,
                fog.colour[2] / 255.0f);
    glUniform2f(location(program, "fogProjection"), fog.projection[0], fog.projection[1]);
    ActiveFog& active = activeFog();
    active.fog = fog;
    active.set = true;
}

const FogParameters* currentFog() {
    const ActiveFog& active = activeFog();
    return active.set ? &active.fog : nullptr;
}

}  // namespace vorel::render
