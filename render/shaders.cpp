// The shader texts of the scene, particle, glow and shadow programs. They are compiled into the
// library so that nothing is read from disk at run time.

#include "render/program.hpp"

namespace vorel::render::shaders {

// Four vertex and fragment pairs, where each vertex text hands on varyings that its fragment text
// must declare with the same names and types. The scene pair lights a surface, runs up to six
// combiner stages over texture, light and vertex colours, then tests alpha, tints and fogs. The
// particle pair multiplies one texture by the vertex colour and fogs it the same way. The glow
// pair fills the screen with one triangle to blur or composite an image, and the shadow pair
// serves both the drawing of a depth map and the darkening of receivers.
const char* const sceneVertex = R"glsl(#version 460 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec3 normal;
layout(location = 3) in vec4 colour;
layout(location = 4) in vec2 uv1;

uniform mat4 mvp;
uniform mat4 model;
uniform vec3 eyePosition;
uniform bool cubeOn;
// A scene draw uploads every part's matrices in one buffer, in draw order, model-view-projection
// then model, and draws part i as instance i; other users of the program set the two uniforms.
uniform bool partMatricesOn;
layout(std430, binding = 0) readonly buffer PartMatrices {
    mat4 partMatrices[];
};

out vec2 vUv;
out vec2 vUv1;
out vec3 vNormal;
out vec4 vColour;
out vec3 vWorldNormal;
out vec3 vWorldPosition;
out float vViewDepth;
out vec3 vCube;

void main() {
    vUv = uv;
    vUv1 = uv1;
    vNormal = normal;
    vColour = colour;
    mat4 toWorld = model;
    mat4 toClip = mvp;
    if (partMatricesOn) {
        toClip = partMatrices[2 * gl_BaseInstance];
        toWorld = partMatrices[2 * gl_BaseInstance + 1];
    }
    mat3 turn = mat3(toWorld);
    vWorldNormal = turn * normal;
    vWorldPosition = (toWorld * vec4(position, 1.0)).xyz;
    gl_Position = toClip * vec4(position, 1.0);
    vViewDepth = gl_Position.w;
    vCube = vec3(0.0);
    if (cubeOn) {
        vec3 eyeInModel = transpose(turn) * (eyePosition - toWorld[3].xyz);
        vec3 n = normalize(normal);
        vec3 v = normalize(eyeInModel - position);
        vCube = turn * (2.0 * dot(v, n) * n - v);
    }
}
)glsl";

// With no stages, a fixed path multiplies vertex colour by unit 0 and drops alpha below 0.25.
// Otherwise each stage unpacks its words: a words.x of 0xF3 takes unit 0 and the previous result
// as the first two colour arguments, and mode 1 in words.z multiplies them. A set buffer bit
// copies the previous result before the stage reads its sources. Lighting tables pack four entries
// per uvec4, so entry 7 is element 1, component 3; word 0x400800 at fraction 0.5 gives 0.5 + 0.5 *
// 0.5 = 0.75. A negative alphaReference turns the alpha test off, and instanceFade scales colour
// and alpha alike.
const char* const sceneFragment = R"glsl(#version 460 core
in vec2 vUv;
in vec2 vUv1;
in vec3 vNormal;
in vec4 vColour;
in vec3 vWorldNormal;
in vec3 vWorldPosition;
in float vViewDepth;
in vec3 vCube;

uniform vec3 eyePosition;
uniform sampler2D unit0;
uniform sampler2D unit1;
uniform sampler2D unit2;
uniform samplerCube cube0;
uniform int stageCount;
uniform ivec4 stageWords[6];
uniform vec4 stageConstant[6];
uniform int bufferBits;
uniform int unitMode[3];
uniform int unitUv[3];
uniform bool hasNormal;
uniform float alphaReference;
uniform float brightness;
uniform bool lightingOn;
uniform vec3 globalAmbient;
uniform int lightCount;
uniform bool clampHighlights;
uniform vec3 lightDiffuse[8];
uniform vec3 lightAmbient[8];
uniform vec3 lightSpecular[8];
uniform vec3 lightVector[8];
uniform int lightFlags[8];
uniform float lightDistanceScale[8];
uniform uvec4 lutDistribution[64];
uniform uvec4 lutSpot[64];
uniform uvec4 lutDistance[64];
uniform float instanceFade;
uniform vec3 instanceTint;
uniform bool fogOn;
uniform vec3 fogColour;
uniform vec2 fogProjection;
uniform uint fogLut[128];

out vec4 fragColour;

// A lighting-table word at a fraction f between it and the next entry: the value in 4096ths
// plus the signed 12-bit difference in 2048ths.
float tableValue(uint word, float f) {
    float value = float(word & 0xFFFu) / 4096.0;
    int difference = bitfieldExtract(int(word), 12, 12);
    return value + float(difference) / 2048.0 * f;
}

const int DISTRIBUTION = 0;
const int DISTANCE = 1;

uint tableWord(int table, int k) {
    if (table == DISTRIBUTION) {
        return lutDistribution[k >> 2][k & 3];
    }
    return lutDistance[k >> 2][k & 3];
}

float unsignedLookup(int table, float x) {
    int index = clamp(int(floor(256.0 * x)), 0, 255);
    return tableValue(tableWord(table, index), 256.0 * x - float(index));
}

// The spot table is read with a signed index: inputs below 0 land in entries 128 to 255.
float signedLookup(float x) {
    int index = clamp(int(floor(128.0 * x)), -128, 127);
    int k = index & 255;
    return tableValue(lutSpot[k >> 2][k & 3], 128.0 * x - float(index));
}

void lighting(out vec4 primary, out vec4 secondary) {
    primary = vec4(0.0);
    secondary = vec4(0.0);
    if (!lightingOn) {
        return;
    }
    vec3 n = all(equal(vWorldNormal, vec3(0.0))) ? vec3(0.0, 1.0, 0.0) : normalize(vWorldNormal);
    vec3 v = normalize(eyePosition - vWorldPosition);
    vec3 diffuseSum = vec3(0.0);
    vec3 specularSum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= lightCount) {
            break;
        }
        int flags = lightFlags[i];
        bool twoSided = (flags & 2) != 0;
        vec3 toLight = (flags & 1) != 0 ? lightVector[i] : lightVector[i] - vWorldPosition;
        vec3 l = normalize(toLight);
        float ln = dot(l, n);
        float diffuseFactor = twoSided ? abs(ln) : max(ln, 0.0);
        float nh = dot(n, normalize(l + v));
        float distribution = unsignedLookup(DISTRIBUTION, twoSided ? abs(nh) : max(nh, 0.0));
        float spot = (flags & 4) != 0 ? signedLookup(ln) : 1.0;
        float distance = (flags & 8) != 0
            ? unsignedLookup(DISTANCE, clamp(length(toLight) * lightDistanceScale[i], 0.0, 1.0))
            : 1.0;
        float highlight = (clampHighlights && ln <= 0.0) ? 0.0 : 1.0;
        diffuseSum += (lightDiffuse[i] * diffuseFactor + lightAmbient[i]) * distance * spot;
        specularSum += lightSpecular[i] * distribution * highlight * distance * spot;
    }
    primary = vec4(clamp(diffuseSum + globalAmbient, 0.0, 1.0), 1.0);
    secondary = vec4(clamp(specularSum, 0.0, 1.0), 1.0);
}

vec3 applyFog(vec3 colour) {
    if (!fogOn) {
        return colour;
    }
    float nearPlane = fogProjection.x;
    float farPlane = fogProjection.y;
    float depth = clamp(farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / vViewDepth), 0.0, 1.0);
    float position = 128.0 * depth;
    int index = min(int(floor(position)), 127);
    uint word = fogLut[index];
    float value = float((word >> 13) & 0x7FFu);
    int difference = bitfieldExtract(int(word), 0, 13);
    float factor = clamp((value + float(difference) * (position - float(index))) / 2048.0, 0.0, 1.0);
    return fogColour * (1.0 - factor) + colour * factor;
}

vec4 unitColour(int unit) {
    int mode = unitMode[unit];
    if (mode == 0) {
        return vec4(1.0);
    }
    if (mode == 2) {
        return texture(cube0, vCube);
    }
    if (mode == 3) {
        return vec4(0.0);
    }
    vec2 t = unitUv[unit] == 1 ? vUv1 : vUv;
    if (unit == 0) {
        return texture(unit0, t);
    }
    if (unit == 1) {
        return texture(unit1, t);
    }
    return texture(unit2, t);
}

vec3 colourOperand(vec4 s, int operand) {
    switch (operand) {
    case 0: return s.rgb;
    case 1: return vec3(1.0) - s.rgb;
    case 2: return vec3(s.a);
    case 3: return vec3(1.0 - s.a);
    case 4: return vec3(s.r);
    case 5: return vec3(1.0 - s.r);
    case 8: return vec3(s.g);
    case 9: return vec3(1.0 - s.g);
    case 12: return vec3(s.b);
    default: return vec3(1.0 - s.b);
    }
}

float alphaOperand(vec4 s, int operand) {
    switch (operand) {
    case 0: return s.a;
    case 1: return 1.0 - s.a;
    case 2: return s.r;
    case 3: return 1.0 - s.r;
    case 4: return s.g;
    case 5: return 1.0 - s.g;
    case 6: return s.b;
    default: return 1.0 - s.b;
    }
}

vec3 combineColour(int mode, vec3 a0, vec3 a1, vec3 a2) {
    switch (mode) {
    case 0: return a0;
    case 1: return a0 * a1;
    case 2: return a0 + a1;
    case 3: return a0 + a1 - vec3(0.5);
    case 4: return a0 * a2 + a1 * (vec3(1.0) - a2);
    case 5: return a0 - a1;
    case 6:
    case 7: return vec3(4.0 * dot(a0 - vec3(0.5), a1 - vec3(0.5)));
    case 8: return a0 * a1 + a2;
    default: return (a0 + a1) * a2;
    }
}

float combineAlpha(int mode, float a0, float a1, float a2) {
    switch (mode) {
    case 0: return a0;
    case 1: return a0 * a1;
    case 2: return a0 + a1;
    case 3: return a0 + a1 - 0.5;
    case 4: return a0 * a2 + a1 * (1.0 - a2);
    case 5: return a0 - a1;
    case 8: return a0 * a1 + a2;
    default: return (a0 + a1) * a2;
    }
}

// An unsigned bit field of a stage word.
int field(int word, int offset, int bits) {
    return int(bitfieldExtract(uint(word), offset, bits));
}

vec4 stageSource(int code, int stage, vec4 units[3], vec4 primary, vec4 secondary, vec4 combinerBuffer, vec4 previous) {
    switch (code) {
    case 0: return vColour;
    case 1: return primary;
    case 2: return secondary;
    case 3: return units[0];
    case 4: return units[1];
    case 5: return units[2];
    case 13: return combinerBuffer;
    case 14: return stageConstant[stage];
    case 15: return previous;
    default: return vec4(0.0);
    }
}

void main() {
    vec4 units[3] = vec4[3](unitColour(0), unitColour(1), unitColour(2));
    if (stageCount <= 0) {
        vec4 c = vColour * units[0];
        if (c.a < 0.25) {
            discard;
        }
        float shade = 1.0;
        if (hasNormal && !all(equal(vNormal, vec3(0.0)))) {
            shade = 0.45 + 0.55 * max(dot(normalize(vNormal), normalize(vec3(0.4, 0.8, 0.45))), 0.0);
        }
        fragColour = vec4(applyFog(min(c.rgb * instanceTint * shade * brightness, vec3(1.0))) * instanceFade,
                          instanceFade);
        return;
    }
    vec4 primary;
    vec4 secondary;
    lighting(primary, secondary);
    vec4 previous = vec4(0.0);
    vec4 combinerBuffer = vec4(0.0);
    for (int stage = 0; stage < 6; ++stage) {
        if (stage >= stageCount) {
            break;
        }
        if ((bufferBits & (1 << stage)) != 0) {
            combinerBuffer = previous;
        }
        ivec4 words = stageWords[stage];
        vec3 colourArgs[3];
        float alphaArgs[3];
        for (int k = 0; k < 3; ++k) {
            vec4 colourSource = stageSource(field(words.x, 4 * k, 4), stage, units, primary, secondary,
                                            combinerBuffer, previous);
            vec4 alphaSource = stageSource(field(words.x, 16 + 4 * k, 4), stage, units, primary,
                                           secondary, combinerBuffer, previous);
            colourArgs[k] = colourOperand(colourSource, field(words.y, 4 * k, 4));
            alphaArgs[k] = alphaOperand(alphaSource, field(words.y, 12 + 4 * k, 3));
        }
        vec3 colour = combineColour(field(words.z, 0, 4), colourArgs[0], colourArgs[1], colourArgs[2]);
        float alpha = combineAlpha(field(words.z, 16, 4), alphaArgs[0], alphaArgs[1], alphaArgs[2]);
        colour *= float(1 << field(words.w, 0, 2));
        alpha *= float(1 << field(words.w, 16, 2));
        previous = vec4(clamp(colour, 0.0, 1.0), clamp(alpha, 0.0, 1.0));
    }
    if (alphaReference >= 0.0 && !(previous.a > alphaReference)) {
        discard;
    }
    fragColour = vec4(applyFog(min(previous.rgb * instanceTint * brightness, vec3(1.0))) * instanceFade,
                      previous.a * instanceFade);
}
)glsl";

// Positions are drawn as uploaded, so any turning of a particle towards the camera has to be done
// before they reach the buffer. The clip-space w goes on as the view depth for the fog. That works
// for a perspective projection, whose w grows with distance; an orthographic one gives w = 1
// everywhere and so a single fog depth for all particles.
const char* const particleVertex = R"glsl(#version 460 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;

uniform mat4 mvp;

out vec2 vUv;
out vec4 vColour;
out float vViewDepth;

void main() {
    vUv = uv;
    vColour = colour;
    gl_Position = mvp * vec4(position, 1.0);
    vViewDepth = gl_Position.w;
}
)glsl";

// The fog table is indexed by projected depth, not by distance: near 1, far 5 and view depth 2
// give 5/4 * (1 - 1/2) = 0.625, which is entry 80 of 128. At the far plane the index stops at 127
// and the fraction becomes 1, reaching the end of the last entry. A factor of 1 keeps the
// particle's colour and 0 leaves only fog. applyFog repeats the scene's function because the texts
// compile separately; changing one alone would fog particles and scene differently. The alpha
// reference is on a 0 to 255 scale, so 128 discards alpha 0.5.
const char* const particleFragment = R"glsl(#version 460 core
in vec2 vUv;
in vec4 vColour;
in float vViewDepth;

uniform sampler2D diffuse;
uniform bool alphaTest;
uniform float alphaReference;
uniform bool fogOn;
uniform vec3 fogColour;
uniform vec2 fogProjection;
uniform uint fogLut[128];

out vec4 fragColour;

vec3 applyFog(vec3 colour) {
    if (!fogOn) {
        return colour;
    }
    float nearPlane = fogProjection.x;
    float farPlane = fogProjection.y;
    float depth = clamp(farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / vViewDepth), 0.0, 1.0);
    float position = 128.0 * depth;
    int index = min(int(floor(position)), 127);
    uint word = fogLut[index];
    float value = float((word >> 13) & 0x7FFu);
    int difference = bitfieldExtract(int(word), 0, 13);
    float factor = clamp((value + float(difference) * (position - float(index))) / 2048.0, 0.0, 1.0);
    return fogColour * (1.0 - factor) + colour * factor;
}

void main() {
    vec4 colour = texture(diffuse, vUv) * vColour;
    if (alphaTest && colour.a * 255.0 <= alphaReference) {
        discard;
    }
    fragColour = vec4(applyFog(colour.rgb), colour.a);
}
)glsl";

// Three vertices without any attribute make one triangle: ids 0, 1 and 2 give corners (0, 0), (2,
// 0) and (0, 2), hence positions (-1, -1), (3, -1) and (-1, 3). The screen lies wholly inside it,
// and over the visible part vUv runs from 0 to 1. The draw must therefore be of three vertices
// starting at 0.
const char* const glowVertex = R"glsl(#version 460 core
out vec2 vUv;

void main() {
    vec2 corner = vec2(float((2 * gl_VertexID) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
)glsl";

// Pass 0 is a three-tap blur along tapOffset. Weights of 0.5 for the centre and 0.25 for each side
// keep an even area as bright as it was; larger sums saturate, because the total is clamped after
// each side tap. Any other pass value composites: the glow is squared, so dim areas fade faster
// than bright ones. With strength 1 and scale 2, a glow of 0.5 stays 0.5 but 0.25 drops to 0.125.
// Both write alpha 0, so a blend that weights the source by its own alpha would lose the result.
const char* const glowFragment = R"glsl(#version 460 core
in vec2 vUv;

uniform sampler2D image;
uniform int pass;
uniform vec2 tapOffset;
uniform float centreWeight;
uniform float sideWeight;
uniform float compositeColour;
uniform float compositeAlpha;
uniform float blurredAlpha;
uniform float compositeScale;

out vec4 fragColour;

void main() {
    if (pass == 0) {
        vec3 sum = texture(image, vUv).rgb * centreWeight;
        sum = clamp(texture(image, vUv + tapOffset).rgb * sideWeight + sum, 0.0, 1.0);
        sum = clamp(texture(image, vUv - tapOffset).rgb * sideWeight + sum, 0.0, 1.0);
        fragColour = vec4(sum, 0.0);
        return;
    }
    vec3 glow = texture(image, vUv).rgb;
    float strength = clamp(compositeAlpha * blurredAlpha + compositeColour, 0.0, 1.0);
    fragColour = vec4(clamp(vec3(strength) * glow * glow * compositeScale, 0.0, 1.0), 0.0);
}
)glsl";

// One position goes out twice, through the matrix being drawn with and through the light's. While
// the map itself is drawn, the caller passes the light's matrix for both. When receivers are
// darkened, their depth is tested for equality with what the scene pass stored, so gl_Position
// must be computed here just as the scene's vertex text does it; a reordered product could round
// differently and drop pixels.
const char* const shadowVertex = R"glsl(#version 460 core
layout(location = 0) in vec3 position;

uniform mat4 mvp;
uniform mat4 shadowMvp;

out vec4 vShadow;

void main() {
    gl_Position = mvp * vec4(position, 1.0);
    vShadow = shadowMvp * vec4(position, 1.0);
}
)glsl";

// While the map is drawn the colour goes nowhere and only depth counts, so a constant is enough.
// For receivers, the coordinate is brought from -1..1 to 0..1, for instance -0.5 to 0.25, and the
// shadow sampler compares its z with the stored depth. Points outside the light's box count as
// lit, so the shadow ends at the box and does not darken the rest of the scene. shadowConstant is
// the share of light taken away: at 0.4 a fully shadowed pixel yields 0.6 and a lit one 1.
const char* const shadowFragment = R"glsl(#version 460 core
in vec4 vShadow;

uniform bool receiving;
uniform sampler2DShadow shadowTexture;
uniform vec3 shadowConstant;

out vec4 fragColour;

void main() {
    if (!receiving) {
        fragColour = vec4(1.0);
        return;
    }
    vec3 coordinate = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    float lit = 1.0;
    if (all(greaterThanEqual(coordinate, vec3(0.0))) && all(lessThanEqual(coordinate, vec3(1.0)))) {
        lit = texture(shadowTexture, coordinate);
    }
    fragColour = vec4(clamp(lit * shadowConstant + (vec3(1.0) - shadowConstant), 0.0, 1.0), 1.0);
}
)glsl";

}  // namespace vorel::render::shaders
