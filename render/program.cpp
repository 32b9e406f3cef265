/*
 * Compiles and links GL programs from shader texts and writes uniform values into them.
 * compileStage reports failure by returning 0 with a log, compileShader turns that into an
 * exception, and compileProgram cleans up and passes it on. The upload functions look names up in
 * the program they are given but write with glUniform calls, which act on the program in use, so
 * the two have to be the same one.
 */
#include "render/program.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorel::render {

unsigned compileStage(unsigned kind, const char* text, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    // With a null length array GL reads the text up to its terminating zero.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::array<char, 1024> info{};
        // GL cuts the log to the buffer and terminates it, so at most 1023 characters reach `log`.
        glGetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, info.data());
        log = info.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

namespace {

GLuint compileShader(GLenum kind, const char* text) {
    std::string log;
    const GLuint shader = compileStage(kind, text, log);
    // 0 is free to mean failure because GL does not use it as the name of a shader.
    if (shader == 0) throw std::runtime_error("shader: " + log);
    return shader;
}

// Gives -1 for a name that is not an active uniform, a location glUniform calls ignore.
GLint location(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

}  // namespace

unsigned compileProgram(const char* vertexText, const char* fragmentText) {
    const GLuint program = glCreateProgram();
    // A failed build releases what it made, so that retrying after a failure leaks nothing.
    GLuint vertex = 0;
    try {
        vertex = compileShader(GL_VERTEX_SHADER, vertexText);
        glAttachShader(program, vertex);
        const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentText);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            // The handler below cannot see `fragment`, so it is deleted here. GL keeps an attached
            // shader until its program is deleted, which the handler does next.
            glDeleteShader(fragment);
            throw std::runtime_error("shader link failed");
        }
    } catch (...) {
        // 0 here means the vertex stage itself did not compile, so there is no shader to delete.
        if (vertex != 0) {
            glDeleteShader(vertex);
        }
        glDeleteProgram(program);
        throw;
    }
    return program;
}

// Each program is a function-local static: its initialisation runs once even under concurrent
// first calls, and an initialisation that throws leaves it unset for the next call to retry.
unsigned sceneProgram() {
    static const unsigned program = compileProgram(shaders::sceneVertex, shaders::sceneFragment);
    return program;
}

unsigned particleProgram() {
    static const unsigned program = compileProgram(shaders::particleVertex, shaders::particleFragment);
    return program;
}

unsigned glowProgram() {
    static const unsigned program = compileProgram(shaders::glowVertex, shaders::glowFragment);
    return program;
}

unsigned shadowProgram() {
    static const unsigned program = compileProgram(shaders::shadowVertex, shaders::shadowFragment);
    return program;
}

void uploadLightingTable(unsigned program, const char* name, const std::array<std::uint32_t, 256>& words) {
    // Word w lands in vector w / 4, component w % 4; word 10 is component 2 of vector 2.
    glUniform4uiv(location(program, name), 64, words.data());
}

void uploadFogTable(unsigned program, const std::array<std::uint32_t, 128>& words) {
    glUniform1uiv(location(program, "fogLut"), 128, words.data());
}

void uploadLighting(unsigned program, const runtime::FragmentLighting& lighting, const std::array<float, 3>& eye) {
    glUniform1i(location(program, "lightingOn"), lighting.on ? 1 : 0);
    // The remaining uniforms keep their earlier values in this case.
    if (!lighting.on) {
        return;
    }
    // Maps bytes onto 0 to 1 and writes three floats at `out`: 255 gives 1.0 and 51 gives 0.2.
    const auto unit = [](const std::array<std::uint8_t, 3>& bytes, float* out) {
        for (std::size_t i = 0; i < 3; ++i) {
            out[i] = static_cast<float>(bytes[i]) / 255.0f;
        }
    };
    std::array<float, 3> ambient{};
    unit(lighting.ambient, ambient.data());
    glUniform3fv(location(program, "globalAmbient"), 1, ambient.data());

    constexpr std::size_t maxLights = 8;
    std::array<float, maxLights * 3> diffuse{};
    std::array<float, maxLights * 3> lightAmbient{};
    std::array<float, maxLights * 3> specular{};
    std::array<float, maxLights * 3> vectors{};
    std::array<GLint, maxLights> flags{};
    std::array<float, maxLights> scales{};
    // Ten terms give a count of 8; an empty list gives 0.
    const std::size_t count = std::min(lighting.terms.size(), maxLights);
    for (std::size_t i = 0; i < count; ++i) {
        const runtime::LightTerm& term = lighting.terms[i];
        unit(term.diffuse, diffuse.data() + 3 * i);
        unit(term.ambient, lightAmbient.data() + 3 * i);
        unit(term.specular, specular.data() + 3 * i);
        std::copy(term.vector.begin(), term.vector.end(), vectors.begin() + static_cast<std::ptrdiff_t>(3 * i));
        // A directional, two-sided term gives 1 + 2 = 3; a spot with distance attenuation gives 4
        // + 8 = 12.
        flags[i] = (term.directional ? 1 : 0) | (term.twoSided ? 2 : 0) | (term.spot ? 4 : 0) |
                   (term.distanceAttenuation ? 8 : 0);
        scales[i] = term.distanceScale;
    }
    glUniform1i(location(program, "lightCount"), static_cast<GLint>(count));
    // All eight slots are sent whatever the count, so lights from an earlier call are overwritten
    // with zeros.
    glUniform3fv(location(program, "lightDiffuse"), maxLights, diffuse.data());
    glUniform3fv(location(program, "lightAmbient"), maxLights, lightAmbient.data());
    glUniform3fv(location(program, "lightSpecular"), maxLights, specular.data());
    glUniform3fv(location(program, "lightVector"), maxLights, vectors.data());
    glUniform1iv(location(program, "lightFlags"), maxLights, flags.data());
    glUniform1fv(location(program, "lightDistanceScale"), maxLights, scales.data());
    glUniform3fv(location(program, "eyePosition"), 1, eye.data());
}

}  // namespace vorel::render
