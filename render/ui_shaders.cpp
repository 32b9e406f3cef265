// The shader texts of the UI drawing layer: flat coloured triangles and atlas text, both in
// window pixels with y downwards.

#include "render/ui_text.hpp"

namespace vorel::render::shaders {

// Maps window pixels to clip space and flips y. In an 800 x 600 window (0, 0) becomes (-1, 1),
// (200, 150) becomes (-0.5, 0.5) and (800, 600) becomes (1, -1).
const char* const uiDrawVertex = R"glsl(#version 460 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 tint;
uniform vec2 windowSize;
out vec4 vertexColour;
void main() {
    vertexColour = tint;
    gl_Position = vec4(position.x / windowSize.x * 2.0 - 1.0, 1.0 - position.y / windowSize.y * 2.0, 0.0, 1.0);
}
)glsl";

const char* const uiDrawFragment = R"glsl(#version 460 core
in vec4 vertexColour;
out vec4 colour;
void main() {
    colour = vertexColour;
}
)glsl";

// Uses the same pixel mapping as uiDrawVertex. The locations 0, 1 and 2 must match the attribute
// pointers set in UiTextImpl, and uv runs from 0 to 1 across the atlas.
const char* const uiTextVertex = R"glsl(#version 460 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 tint;
uniform vec2 windowSize;
out vec2 texel;
out vec4 colour;
void main() {
    texel = uv;
    colour = tint;
    gl_Position = vec4(position.x / windowSize.x * 2.0 - 1.0, 1.0 - position.y / windowSize.y * 2.0, 0.0, 1.0);
}
)glsl";

// The atlas has one channel, so coverage is read from red. It scales alpha alone, which shows as
// smooth edges only with blending on.
const char* const uiTextFragment = R"glsl(#version 460 core
in vec2 texel;
in vec4 colour;
uniform sampler2D atlas;
out vec4 result;
void main() {
    result = vec4(colour.rgb, colour.a * texture(atlas, texel).r);
}
)glsl";

}  // namespace vorel::render::shaders
