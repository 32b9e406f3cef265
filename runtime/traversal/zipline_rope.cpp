/*
 * Reads each zipline anchor's rope settings from the level's parameters and builds the quads that
 * show the ropes of linked anchors. Rope i belongs to anchor i, so both lists must stay in the
 * same order. For a draw, the partner is found through the anchor's link, the filter and camera
 * fade decide whether the rope shows, and the strip is built between the two positions. The pole
 * matrix is separate and uses the axes already stored in the anchor. Nothing is kept between
 * calls.
 */
#include "runtime/traversal/zipline_rope.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/world/effective_param.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace vorel::runtime {

namespace {

using Vec = std::array<float, 3>;

constexpr float kTiny = 1.1920929e-7f;

const assets::LevelParam* findParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                    const char* name) {
    return effectiveParam(object, classLevel, assets::nameHash(name));
}

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The fallback avoids dividing by zero for a vector too short to have a direction; a NaN length
// fails the comparison and takes it too.
Vec unitOr(const Vec& v, const Vec& fallback) {
    const float l = std::sqrt(dot(v, v));
    return l > kTiny ? Vec{v[0] / l, v[1] / l, v[2] / l} : fallback;
}

}  // namespace

std::vector<ZiplineRope> loadZiplineRopes(const assets::Level& level,
                                          const std::function<const assets::Level*(const std::string&)>& lookup,
                                          const std::vector<ZiplineAnchor>& anchors) {
    // Sized up front so that an anchor skipped below keeps a default rope, whose empty texture
    // makes ziplineRopeDraws pass it over.
    std::vector<ZiplineRope> ropes(anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        if (anchors[i].objectIndex >= level.objects.size()) continue;
        const assets::LevelObject& object = level.objects[anchors[i].objectIndex];
        const assets::Level* classLevel = lookup ? lookup(object.className) : nullptr;
        if (!classLevel) continue;
        ZiplineRope& rope = ropes[i];
        const assets::LevelParam* texture = findParam(object, *classLevel, "RopeTexture");
        if (texture && texture->type == assets::kParamText && !texture->blocks.empty()) {
            const auto& bytes = texture->blocks.front();
            // The text ends at its first zero byte; without one, the whole block is taken.
            const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
            rope.texture = assets::lowerAscii(std::string(bytes.begin(), end));
        }
        // A float parameter has its raw bits reinterpreted, while other types are converted as
        // numbers, so an integer 2 gives a width of 2.0. A missing parameter leaves the default.
        if (const assets::LevelParam* width = findParam(object, *classLevel, "RenderWidth")) {
            rope.width = width->type != assets::kParamFloat ? static_cast<float>(width->value)
                                                            : std::bit_cast<float>(width->value);
        }
        const assets::LevelParam* fade = findParam(object, *classLevel, "FadeNearCamera");
        rope.fadeNearCamera = fade && fade->value != 0;
    }
    return ropes;
}

int ziplineRopeAlpha(const ZiplineAnchor& a, const ZiplineAnchor& b, const float* camera) {
    const Vec direction = unitOr(sub(b.position, a.position), Vec{0, 0, 1});
    const Vec offset = sub(Vec{camera[0], camera[1], camera[2]}, a.position);
    // With a unit direction, the length of this cross product is the distance from the line. The
    // line has no ends here, so a camera far past an anchor but in line with the rope still counts
    // as close.
    const Vec across = cross(offset, direction);
    const float distance = std::sqrt(dot(across, across));
    if (distance >= 5) return 255;
    if (!(distance > 2)) return -1;  // a camera at no finite distance draws nothing either
    // A distance of 3.5 gives 1.5 * 0.33333334 * 255 = 127.5, cut to 127. Just above 2 the result
    // is 0.
    const float fade = (distance - 2) * 0.33333334f * 255;
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int32_t>(fade)) & 0xFFu);
}

std::array<RopeVertex, 4> ziplineRopeStrip(const float* from, const float* to, float width, const float* view,
                                           unsigned char alpha) {
    const Vec f{from[0], from[1], from[2]};
    const Vec t{to[0], to[1], to[2]};
    const Vec v = unitOr(Vec{view[0], view[1], view[2]}, Vec{0, 0, 1});
    // Perpendicular to both line and view, so the strip turns its flat face to the camera. Looking
    // straight along the line leaves no such direction, and the fallback is used.
    const Vec side = unitOr(cross(sub(t, f), v), Vec{0, 0, 1});
    Vec c{};
    for (int k = 0; k < 3; ++k) c[k] = (f[k] + t[k]) * 0.5f;
    const Vec nearEnd = sub(f, c), farEnd = sub(t, c);
    // The texture's v grows with the rope's extent, height counted double: a step of (3, 4, 10)
    // gives max(3, 8, 10) = 10.
    const float farV = std::max({std::fabs(t[0] - f[0]), 2 * std::fabs(t[1] - f[1]), std::fabs(t[2] - f[2])});
    std::array<RopeVertex, 4> out{};
    const auto put = [&](RopeVertex& vertex, const Vec& end, float sign, float u, float vCoord) {
        for (int k = 0; k < 3; ++k) vertex.position[k] = end[k] + sign * width * side[k] + c[k];
        vertex.uv = {u, vCoord};
        vertex.colour = {255, 255, 255, alpha};
    };
    put(out[0], nearEnd, 1, 1, 0);
    put(out[1], nearEnd, -1, 0, 0);
    put(out[2], farEnd, 1, 1, farV);
    put(out[3], farEnd, -1, 0, farV);
    return out;
}

std::vector<RopeDraw> ziplineRopeDraws(const std::vector<ZiplineAnchor>& anchors, const std::vector<ZiplineRope>& ropes,
                                       const float* cameraPosition, const float* viewDirection,
                                       const ZiplineFilter& filter) {
    std::vector<RopeDraw> draws;
    for (std::size_t i = 0; i < anchors.size() && i < ropes.size(); ++i) {
        const ZiplineAnchor& anchor = anchors[i];
        const ZiplineRope& rope = ropes[i];
        if (rope.texture.empty() || anchor.link < 0 || static_cast<std::size_t>(anchor.link) >= anchors.size()) continue;
        const auto p = static_cast<std::size_t>(anchor.link);
        const ZiplineAnchor& partner = anchors[p];
        const bool partnerRope = p < ropes.size() && !ropes[p].texture.empty();
        // Kept as the game has it, though it reads inverted: the earlier end of a line whose
        // partner has no rope of its own draws only when a filter rejects that partner.
        if (anchor.objectIndex < partner.objectIndex && !partnerRope && (!filter || filter(partner))) continue;
        if (filter && !filter(anchor)) continue;
        int alpha = 255;
        if (rope.fadeNearCamera) {
            alpha = ziplineRopeAlpha(anchor, partner, cameraPosition);
            // Drops both the -1 of a camera too close and a fade cut to 0, so the narrowing casts
            // below see only 1 to 255.
            if (alpha < 1) continue;
        }
        RopeDraw draw;
        draw.texture = rope.texture;
        draw.alpha = static_cast<std::uint8_t>(alpha);
        draw.vertices = ziplineRopeStrip(anchor.position.data(), partner.position.data(), rope.width, viewDirection,
                                         static_cast<unsigned char>(alpha));
        draws.push_back(std::move(draw));
    }
    return draws;
}

std::array<float, 16> ziplineAnchorNode(const ZiplineAnchor& anchor, const std::array<float, 16>& placementMatrix) {
    if (anchor.link < 0) return placementMatrix;
    const auto& x = anchor.axisX;
    const auto& y = anchor.axisY;
    const auto& z = anchor.axisZ;
    const auto& p = anchor.position;
    // The position fills the last row, so the translation sits in elements 12 to 14.
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, p[0], p[1], p[2], 1};
}

}  // namespace vorel::runtime
