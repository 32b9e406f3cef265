/*
 * Draws the counter in two independent parts, a spinning textured model and a number. The first
 * icon drawn triggers load, which joins the parts of one mesh into vertex and index lists kept for
 * later frames. load appends to those lists, so it must run only once, which drawIcon ensures
 * through the loaded flag. Each drawIcon call projects the vertices again and fills triangles
 * through a depth window of its own, overwriting canvas pixels without blending.
 */
#include "frontend/super_brick_display.hpp"

#include "assets/model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vorel::frontend {
namespace {

constexpr const char* kModelPath = "models/pickup_debris_small/pickup_debris_small.bfnmdl";
constexpr const char* kTexturePath = "models/textures/pickup_debris.btga";
constexpr const char* kFont = "frontendfont";

// A fixed tilt of the model towards the viewer and 47 pixels per model unit.
constexpr float kTiltCos = 0.98544973f;
// Cosine and sine of one angle, about 9.8 degrees; they must change together or the model is
// stretched.
constexpr float kTiltSin = 0.16996716f;
constexpr float kPixelsPerUnit = 47.0f;
// The depth window around the icon's centre: 41 x 41 pixels.
constexpr int kHalf = 20;
// An odd side leaves the same number of pixels on either side of the centre one.
constexpr int kSide = 2 * kHalf + 1;

// A projected vertex: x and y in canvas pixels, depth in model units with larger values nearer the
// viewer.
struct ScreenVertex {
    float x, y, depth, u, v;
};

int texelIndex(float t, int size) {
    const float scaled = t * static_cast<float>(size);
    if (!(scaled > 0.0f)) return 0;  // negative (and NaN) to the first texel
    if (scaled >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<int>(scaled);
}

}  // namespace

SuperBrickDisplayDraw::SuperBrickDisplayDraw(Resources& r) : resources(r) {}

void SuperBrickDisplayDraw::load() {
    loaded = true;
    const assets::Model model = resources.parse(kModelPath, assets::parseModel);
    // The index list stays empty here, which drawIcon takes as nothing to draw.
    if (model.meshes.empty() || model.meshes.front().parts.empty()) return;
    const assets::ModelMesh& mesh = model.meshes.front();
    // drawIcon subtracts this from y, so the spin turns the model about this offset and not about
    // the model's origin.
    centreY = mesh.offset[1];
    for (const assets::ModelPart& part : mesh.parts) {
        // Part indices count from the part's own first vertex. After a first part of 10 vertices,
        // index 2 of the second becomes 12 in the joined list.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (const assets::Vertex& v : part.vertices) {
            vertices.push_back({v.position[0], v.position[1], v.position[2], v.uv0[0], v.uv0[1]});
        }
        for (std::uint16_t index : part.indices) indices.push_back(base + index);
    }
}

void SuperBrickDisplayDraw::drawIcon(Canvas& canvas, float x, float y, float spin) {
    if (!loaded) load();
    if (indices.empty()) return;
    const assets::Image& texture = resources.image(kTexturePath);

    const float cx = x;
    const float cy = y - 7.0f;
    const float c = std::cos(spin);
    const float s = std::sin(-spin);
    std::vector<ScreenVertex> screen;
    screen.reserve(vertices.size());
    // The tilt mixes y and z first, then the spin turns x and d about the screen's vertical axis,
    // so spinning never changes a vertex's height on screen. At spin 0, a vertex with x 0.1, y1 0
    // and z 0.1 lands 4.7 pixels right of the centre and about 4.6 below it.
    for (const IconVertex& v : vertices) {
        const float y1 = v.y - centreY;
        const float d = y1 * kTiltCos + v.z * kTiltSin;
        screen.push_back({cx + kPixelsPerUnit * (v.x * c + d * s), cy - kPixelsPerUnit * (y1 * kTiltSin - v.z * kTiltCos),
                          d * c - v.x * s, v.u, v.v});
    }

    std::array<float, kSide * kSide> depthBuffer;
    depthBuffer.fill(-1e9f);
    // floor rounds negative positions down, as a cast would not, so the window stays centred when
    // the icon crosses the left or top edge.
    const int ix = static_cast<int>(std::floor(cx));
    const int iy = static_cast<int>(std::floor(cy));
    if (indices.size() < 3) return;
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 >= screen.size() || i1 >= screen.size() || i2 >= screen.size()) continue;
        const ScreenVertex& p0 = screen[i0];
        const ScreenVertex& p1 = screen[i1];
        const ScreenVertex& p2 = screen[i2];
        // Twice the signed area. Dividing by it makes the weights positive inside the triangle for
        // either winding, so both faces are drawn and depth decides between them. The negated test
        // below also drops NaN.
        const float area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        if (!(std::fabs(area) >= 1e-6f)) continue;
        // The bounds are clamped to the window before they become integers, so far or
        // non-finite vertices never reach a conversion.
        const float minX = std::max(std::floor(std::min({p0.x, p1.x, p2.x})), static_cast<float>(ix - kHalf));
        const float maxX = std::min(std::ceil(std::max({p0.x, p1.x, p2.x})), static_cast<float>(ix + kHalf));
        const float minY = std::max(std::floor(std::min({p0.y, p1.y, p2.y})), static_cast<float>(iy - kHalf));
        const float maxY = std::min(std::ceil(std::max({p0.y, p1.y, p2.y})), static_cast<float>(iy + kHalf));
        // A triangle outside the window ends with crossed bounds: with ix 100, one spanning 130 to
        // 140 gets minX 130 and maxX 120.
        if (!(minX <= maxX) || !(minY <= maxY)) continue;
        for (int py = static_cast<int>(minY); py <= static_cast<int>(maxY); ++py) {
            for (int px = static_cast<int>(minX); px <= static_cast<int>(maxX); ++px) {
                const float sx = static_cast<float>(px) + 0.5f;
                const float sy = static_cast<float>(py) + 0.5f;
                const float w0 = ((p1.x - sx) * (p2.y - sy) - (p1.y - sy) * (p2.x - sx)) / area;
                const float w1 = ((p2.x - sx) * (p0.y - sy) - (p0.x - sx) * (p2.y - sy)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float depth = w0 * p0.depth + w1 * p1.depth + w2 * p2.depth;
                // The clamped bounds keep both offsets within 0 to 40, so the index runs from 0 to
                // 1680.
                float& cell = depthBuffer[static_cast<std::size_t>((py - iy + kHalf) * kSide + (px - ix + kHalf))];
                // On equal depth the triangle drawn first keeps the pixel.
                if (cell >= depth) continue;
                cell = depth;
                // The window can hang over the canvas edge, so this test has to come before the
                // pixel address is formed.
                if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
                const float u = w0 * p0.u + w1 * p1.u + w2 * p2.u;
                const float v = w0 * p0.v + w1 * p1.v + w2 * p2.v;
                const int column = texelIndex(u, texture.width);
                const int row = texelIndex(v, texture.height);
                const std::uint8_t* texel =
                    texture.rgba.data() + (static_cast<std::size_t>(row) * texture.width + column) * 4;
                std::uint8_t* out = canvas.pixels.data() + (static_cast<std::size_t>(py) * canvas.width + px) * 4;
                // The tint and a 0.65 dimming scale each channel, and the cast drops the fraction:
                // a white texel becomes 44, 98, 143. The texture's alpha is ignored.
                out[0] = static_cast<std::uint8_t>(static_cast<float>(texel[0]) * 0.26666668f * 0.65f);
                out[1] = static_cast<std::uint8_t>(static_cast<float>(texel[1]) * 0.5921569f * 0.65f);
                out[2] = static_cast<std::uint8_t>(static_cast<float>(texel[2]) * 0.8666667f * 0.65f);
                out[3] = 255;
            }
        }
    }
}

void SuperBrickDisplayDraw::draw(Canvas& canvas, const runtime::SuperBrickDisplayView& view) {
    if (view.iconVisible) drawIcon(canvas, view.iconX, view.iconY, view.pulsePhase);
    if (!view.counterVisible) return;
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    const std::string text = std::to_string(view.value);
    const Colour black{0.0f, 0.0f, 0.0f, 1.0f};
    const float x = view.counterX;
    const float y = view.counterY;
    // The shadow copies go right, down and diagonally, and must come before the yellow text so
    // that it lies on top.
    drawText(canvas, font, extended, text, x + 1, y + 1, Align::Left, black, 0, false);
    drawText(canvas, font, extended, text, x + 1, y, Align::Left, black, 0, false);
    drawText(canvas, font, extended, text, x, y + 1, Align::Left, black, 0, false);
    drawText(canvas, font, extended, text, x, y, Align::Left, Colour{1.0f, 1.0f, 0.0f, 1.0f}, 0, false);
}

}  // namespace vorel::frontend
