#include "frontend/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vorel::frontend {
namespace {

constexpr const char* kPlayerIcon = "sprites/ui_bottomscreen/maps/playericon.btga";
constexpr const char* kWaypoint = "sprites/ui_bottomscreen/maps/waypoint.btga";
constexpr const char* kWaypointArrow = "sprites/ui_bottomscreen/maps/waypointoffscreen.btga";
constexpr const char* kMapButtons = "sprites/blend/mapbuttons/mapbuttons.bxaml";
constexpr float kZoom = 1.55f;

IntRect whole(const assets::Image& image) { return {0, 0, image.width, image.height}; }

std::uint32_t texel(const std::uint8_t* texels, int index) {
    std::uint32_t value = 0;
    std::memcpy(&value, texels + static_cast<std::size_t>(index) * 4, 4);
    return value;
}

float rounded(float v) { return static_cast<float>(roundedCoordinate(v)); }

typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

// The map picture turned by the frame's angle around the frame's centre, one bilinear sample
// per canvas pixel; pixels outside the picture stay black. Four pixels at a time: every lane
// does exactly the float arithmetic of one pixel, so the picture is the same whatever the
// width. Expects the canvas cleared to opaque black.
void drawBackground(Canvas& canvas, const assets::Image& picture, const MapFile& file, const MapFrame& frame) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const auto [nx, ny] = mapNormalised(file, frame.centreX, 0.0f, frame.centreZ);
    const float s = std::sin(frame.angle);
    const float c = std::cos(frame.angle);
    const float k = 1.0f / (512.0f * kZoom);
    const float v = nx * file.halfWidth / 512.0f;
    const float w = ny * file.halfHeight / 512.0f;
    const float pictureW = static_cast<float>(picture.width);
    const float pictureH = static_cast<float>(picture.height);
    const int pictureWidth = picture.width;
    const int lastX = picture.width - 1;
    const int lastY = picture.height - 1;
    constexpr std::uint32_t kBlack = 0xFF000000u;  // opaque black as a little-endian RGBA word

    // The column terms of the rotation, each product as the per-pixel formula takes it; padded
    // to whole groups of four with columns that land outside the picture.
    const int groups = (canvas.width + 3) / 4;
    std::vector<F4> cdx(static_cast<std::size_t>(groups));
    std::vector<F4> sdx(static_cast<std::size_t>(groups));
    for (int j = 0; j < groups * 4; ++j) {
        const float dx = static_cast<float>(j) + 0.5f - 160.0f;
        cdx[static_cast<std::size_t>(j / 4)][j % 4] = j < canvas.width ? c * dx : -1e30f;
        sdx[static_cast<std::size_t>(j / 4)][j % 4] = j < canvas.width ? -s * dx : 0.0f;
    }
    const std::uint8_t* texels = picture.rgba.data();
    const I4 zero{};
    const I4 last{lastX, lastX, lastX, lastX};
    const I4 lastRow{lastY, lastY, lastY, lastY};
    for (int i = 0; i < canvas.height; ++i) {
        const float dy = static_cast<float>(i) + 0.5f - 120.0f;
        const float sdy = s * dy;
        const float cdy = c * dy;
        std::uint8_t* row = canvas.pixels.data() + static_cast<std::size_t>(i) * canvas.width * 4;
        for (int g = 0; g < groups; ++g) {
            F4 u = ((cdx[static_cast<std::size_t>(g)] - sdy) * k + v) * 0.5f + 0.5f;
            F4 t = 0.5f - ((sdx[static_cast<std::size_t>(g)] - cdy) * k + w) * 0.5f;
            // Written so that non-finite values land outside too.
            const I4 inside = (u >= 0.0f) & (t >= 0.0f) & (u < 1.0f) & (t < 1.0f);
            if (!(inside[0] | inside[1] | inside[2] | inside[3])) continue;
            // Lanes outside sample at 0 so that every conversion stays in range.
            u = __builtin_bit_cast(F4, __builtin_bit_cast(I4, u) & inside);
            t = __builtin_bit_cast(F4, __builtin_bit_cast(I4, t) & inside);
            const F4 px = pictureW * u - 0.5f;
            const F4 py = pictureH * t - 0.5f;
            // Floor through the truncated integer: exact for these small values.
            const I4 xt = __builtin_convertvector(px, I4);
            const I4 yt = __builtin_convertvector(py, I4);
            const I4 x0 = xt + (__builtin_convertvector(xt, F4) > px);
            const I4 y0 = yt + (__builtin_convertvector(yt, F4) > py);
            const F4 fx = px - __builtin_convertvector(x0, F4);
            const F4 fy = py - __builtin_convertvector(y0, F4);
            const I4 xa = x0 & (x0 >= zero);
            const I4 ya = y0 & (y0 >= zero);
            const I4 x1 = x0 + 1;
            const I4 y1 = y0 + 1;
            const I4 xb = (x1 & (x1 <= last)) | (last & (x1 > last));
            const I4 yb = (y1 & (y1 <= lastRow)) | (lastRow & (y1 > lastRow));
            I4 p00, p10, p01, p11;
            for (int lane = 0; lane < 4; ++lane) {
                p00[lane] = static_cast<std::int32_t>(texel(texels, ya[lane] * pictureWidth + xa[lane]));
                p10[lane] = static_cast<std::int32_t>(texel(texels, ya[lane] * pictureWidth + xb[lane]));
                p01[lane] = static_cast<std::int32_t>(texel(texels, yb[lane] * pictureWidth + xa[lane]));
                p11[lane] = static_cast<std::int32_t>(texel(texels, yb[lane] * pictureWidth + xb[lane]));
            }
            const F4 gx = 1.0f - fx;
            const F4 gy = 1.0f - fy;
            I4 rgb = I4{} + static_cast<std::int32_t>(kBlack);  // the picture's alpha is ignored
            for (int shift = 0; shift < 24; shift += 8) {
                const auto channel = [shift](I4 p) { return __builtin_convertvector((p >> shift) & 0xFF, F4); };
                const F4 top = channel(p00) * gx + channel(p10) * fx;
                const F4 bottom = channel(p01) * gx + channel(p11) * fx;
                rgb |= __builtin_convertvector(bottom * fy + top * gy + 0.5f, I4) << shift;
            }
            rgb = (rgb & inside) | (static_cast<std::int32_t>(kBlack) & ~inside);
            const int count = std::min(4, canvas.width - 4 * g);
            std::memcpy(row + static_cast<std::size_t>(g) * 16, &rgb, static_cast<std::size_t>(count) * 4);
        }
    }
}

// An opacity through a byte: the low eight bits of alpha x 255 truncated, out-of-range
// values giving 0 instead of an undefined conversion.
float byteOpacity(float alpha) {
    const float scaled = std::trunc(alpha * 255.0f);
    if (!(std::fabs(scaled) < 2147483648.0f)) return 0.0f;
    return static_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu) / 255.0f;
}

void drawMarkers(Canvas& canvas, Resources& resources, const MapProjection& projection, const MinimapView& view) {
    const auto place = [&](float x, float z) {
        return placeMapMarker(projection, view.playerX, view.playerZ, view.mapAngle, x, z);
    };

    for (const MapIconGroup& group : view.iconGroups) {
        const char* icon = mapIconTexture(group.kind);
        if (icon == nullptr || !(group.alpha > 0.0f)) continue;
        const assets::Image& image = resources.image(icon);
        const Colour colour{1, 1, 1, std::min(std::trunc(group.alpha * 255.0f), 255.0f) / 255.0f};
        for (const auto& [x, z] : group.points) {
            const MapMarkerPlacement p = place(x, z);
            if (!placementUsable(p)) continue;
            canvas.drawScaled(image, whole(image), p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f, colour);
        }
    }

    if (!view.waypoints.empty() && view.markerField != nullptr) {
        const assets::Image& waypoint = resources.image(kWaypoint);
        const assets::Image& arrow = resources.image(kWaypointArrow);
        const float wa = static_cast<float>(waypoint.width);
        for (const MapMarkerSource& source : view.waypoints) {
            const MapMarkerPlacement p = place(source.x, source.z);
            if (!placementUsable(p)) continue;
            const MapMarkerAnimation& a = view.markerField->animation(source.id);
            float rx = rounded(p.x);
            float ry = rounded(p.y);
            const float d = (1.0f - (a.scale - 0.5f)) * wa / 2.0f;
            canvas.drawScaled(waypoint, whole(waypoint), rx - d, ry - d, 2.0f * d, 2.0f * d, Colour{});
            if (view.markerField->ringTime < 2.0f) {
                drawRing(canvas, p.x, p.y, view.markerField->largeRing());
                drawRing(canvas, p.x, p.y, view.markerField->smallRing());
            }
            if (p.offEllipse) {
                canvas.drawRotated(arrow, whole(arrow), p.edgeX + 4.0f * p.edgeCos, p.edgeY + 4.0f * p.edgeSin,
                                   static_cast<float>(arrow.width), static_cast<float>(arrow.height), arrowRotation(p),
                                   Colour{1, 1, 1, a.arrowOpacity});
                rx = rounded(p.edgeX);
                ry = rounded(p.edgeY);
            }
            const float e = a.scale * wa / 2.0f;
            canvas.drawScaled(waypoint, whole(waypoint), rx - e, ry - e, 2.0f * e, 2.0f * e,
                              Colour{1, 1, 1, a.arrowOpacity});
        }
    }

    for (const MapIcon& icon : view.icons) {
        const char* path = mapIconTexture(icon.kind);
        if (path == nullptr) continue;
        const MapMarkerPlacement p = place(icon.x, icon.z);
        if (!placementUsable(p)) continue;
        const assets::Image& image = resources.image(path);
        const Colour colour{1, 1, 1, byteOpacity(icon.alpha)};
        float rx = rounded(p.x);
        float ry = rounded(p.y);
        if (p.offEllipse) {
            const assets::Image& arrow = resources.image(mapOffscreenArrowTexture(icon.kind));
            canvas.drawRotated(arrow, whole(arrow), p.edgeX + 4.0f * p.edgeCos, p.edgeY + 4.0f * p.edgeSin,
                               static_cast<float>(arrow.width), static_cast<float>(arrow.height), arrowRotation(p), colour);
            rx = rounded(p.edgeX);
            ry = rounded(p.edgeY);
        }
        const float wi = static_cast<float>(image.width);
        canvas.drawScaled(image, whole(image), rx - wi / 2.0f, ry - wi / 2.0f, wi, wi, colour);
    }
}

// The panel's resting scene: every button but the characters button hidden, or the scanner
// panel's buttons while the scanner is out or being put away.
LayoutScene restingButtons(const runtime::ScannerBottomPose& pose) {
    LayoutScene scene;
    scene.hidden = {"blackBG", "buttonScan", "buttonExit", "buttonAudio", "buttonRedBricks", "buttonHint",
                    "buttonFreeplay", "area_0", "area_1", "area_2", "area_3", "area_4", "area_5", "area_exit"};
    for (int i = 0; i < 8; ++i) scene.hidden.insert("portrait_" + std::to_string(i));
    scene.childStoryboards["buttonChars"] = "default";
    if (pose.mode == 0) return scene;
    scene.hidden.erase("buttonExit");
    scene.hidden.erase("buttonAudio");
    scene.pictures["buttonAudio/icon"] = "sprites/blend/mapbuttons/images/buttonicon_audio.bpng";
    scene.pictures["buttonExit/icon"] = "sprites/blend/mapbuttons/images/buttonicon_exit.bpng";
    const struct {
        const char* element;
        const std::optional<std::string>& storyboard;
        float time;
        const std::string& state;
        float stateTime;
    } buttons[] = {
        {"buttonChars", pose.charsAnimation, pose.charsTime, pose.charsState, pose.charsStateTime},
        {"buttonExit", pose.exitAnimation, pose.exitTime, pose.exitButtonAnimation, pose.exitButtonTime},
        {"buttonAudio", pose.audioAnimation, pose.audioTime, pose.audioState, pose.audioStateTime},
    };
    for (const auto& button : buttons) {
        scene.childStoryboards[button.element] = button.state;
        scene.childTimes[button.element] = button.stateTime;
        if (button.storyboard) scene.playing.push_back({*button.storyboard, button.time});
    }
    return scene;
}

}  // namespace

void drawRing(Canvas& canvas, float centreX, float centreY, const MapRing& ring) {
    const auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float r = ring.radius;
    float x0 = centreX + r;
    float y0 = centreY;
    for (int k = 0; k < 64; ++k) {
        float cosine = 0.0f;
        float sine = 0.0f;
        if (k + 1 == 1) {
            cosine = 0.9951847f;
            sine = 0.09801714f;
        } else {
            const float angle = static_cast<float>(k + 1) * 6.2831855f * 0.015625f;
            cosine = std::cos(angle);
            sine = std::sin(angle);
        }
        const float x1 = centreX + r * cosine;
        const float y1 = centreY + r * sine;
        const float a = ring.opacity * clamp01((240.0f - y0) * 0.05f) * clamp01(y1 * 0.05f) *
                        clamp01((320.0f - x0) * 0.05f) * clamp01(x1 * 0.05f);
        canvas.drawLine(x0, y0, x1, y1, 2.0f, Colour{1, 1, 1, a});
        x0 = x1;
        y0 = y1;
    }
}

void drawMinimap(Canvas& canvas, Resources& resources, const std::string& level, const MinimapView& view) {
    canvas.clear(0, 0, 0);
    const LevelMap map = loadLevelMap(resources, level);
    MapProjection projection;
    if (map.present) {
        projection.file = map.file;
        projection.record = map.record;
        projection.zoom = kZoom;
        projection.present = true;
        if (resources.has(map.imagePath)) {
            drawBackground(canvas, resources.image(map.imagePath), map.file,
                           mapFrame(map.record, view.playerX, view.playerZ, view.mapAngle));
        }
    }

    const assets::Image& player = resources.image(kPlayerIcon);
    canvas.drawRotated(player, whole(player), 160.0f, 120.0f, static_cast<float>(player.width),
                       static_cast<float>(player.height), view.playerHeading - view.mapAngle, Colour{});

    if (map.present) drawMarkers(canvas, resources, projection, view);

    if (view.mapButtons != nullptr) {
        drawLayout(canvas, resources, kMapButtons, *view.mapButtons, 0.0f, 0.0f, 1.0f);
    } else {
        drawLayout(canvas, resources, kMapButtons, restingButtons(view.scannerPose), 0.0f, 0.0f, 1.0f);
    }
}

}  // namespace vorel::frontend
