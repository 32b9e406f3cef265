/*
 * Draws the bottom-screen map back to front: picture or black, player icon, markers, then the
 * button panel. The player's position is the map centre, so the player icon stays in the middle
 * while the picture and markers move and turn around it. Picture and markers are computed
 * separately and line up only because both use the same zoom, centre and turn. Without a map the
 * markers are skipped, but the player icon and the panel are still drawn. Waypoint scales, arrow
 * opacities and ring times come from a marker field that is read here and advanced elsewhere.
 */
#include "frontend/minimap.hpp"

#include "frontend/map_picture_lanes.hpp"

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
// Used for the picture's sampling step and for the marker projection; a different value in either
// would make markers drift off the picture.
constexpr float kZoom = 1.55f;

IntRect whole(const assets::Image& image) { return {0, 0, image.width, image.height}; }

float rounded(float v) { return static_cast<float>(roundedCoordinate(v)); }

void pictureRowsFour(Canvas& canvas, const lanes::PictureFrame& frame) {
    lanes::pictureRows<lanes::F4, lanes::I4>(canvas, frame);
}

// The map picture turned by the frame's angle around the frame's centre, one bilinear sample
// per canvas pixel; pixels outside the picture are opaque black, so the picture covers the
// whole canvas. A picture without texels draws nothing.
void drawBackground(Canvas& canvas, const assets::Image& picture, const MapFile& file, const MapFrame& frame) {
    if (picture.width <= 0 || picture.height <= 0) {
        // The caller counts the canvas as covered once this function returns, so the black has to
        // be set here.
        canvas.clear(0, 0, 0);
        return;
    }
    const auto [nx, ny] = mapNormalised(file, frame.centreX, 0.0f, frame.centreZ);
    lanes::PictureFrame f;
    // Only a pointer is kept, so the picture has to outlive the row drawing below.
    f.texels = picture.rgba.data();
    f.pictureWidth = picture.width;
    f.lastX = picture.width - 1;
    f.lastY = picture.height - 1;
    f.pictureW = static_cast<float>(picture.width);
    f.pictureH = static_cast<float>(picture.height);
    f.s = std::sin(frame.angle);
    f.c = std::cos(frame.angle);
    // The picture runs from -1 to 1, and half of it spans 512 x 1.55 = 793.6 screen pixels. A
    // pixel 160 to the right of the centre is therefore about 0.2 further along.
    f.k = 1.0f / (512.0f * kZoom);
    f.v = nx * file.halfWidth / 512.0f;
    f.w = ny * file.halfHeight / 512.0f;
#if defined(VOREL_CANVAS_EIGHT)
    // The wide build may run only on a processor that supports it, hence the test at run time.
    // Both paths give the same picture.
    if (lanes::eightWide()) {
        lanes::pictureRowsEight(canvas, f);
        return;
    }
#endif
    pictureRowsFour(canvas, f);
}

// The level's map with its picture drawn, or black where there is none. The picture sets
// every pixel, so the canvas is cleared only without one, and also when reading the map
// throws, so that a failed frame is black as before.
LevelMap loadMapPicture(Canvas& canvas, Resources& resources, const MinimapView& view, const std::string& level) {
    struct BlackUnlessCovered {
        Canvas& canvas;
        bool covered = false;
        ~BlackUnlessCovered() {
            if (!covered) canvas.clear(0, 0, 0);
        }
    } black{canvas};
    LevelMap map = loadLevelMap(resources, level);
    if (map.present && resources.has(map.imagePath)) {
        drawBackground(canvas, resources.image(map.imagePath), map.file,
                       mapFrame(map.record, view.playerX, view.playerZ, view.mapAngle));
        // Set only after the drawing has returned, so an exception while loading the image or
        // drawing it also leaves a black canvas.
        black.covered = true;
    }
    return map;
}

// An opacity through a byte: the low eight bits of alpha x 255 truncated, out-of-range
// values giving 0 instead of an undefined conversion.
float byteOpacity(float alpha) {
    // 1.5 gives 382, whose low byte is 126, so the result is about 0.49; -0.5 gives -127, whose
    // low byte is 129, so about 0.51.
    const float scaled = std::trunc(alpha * 255.0f);
    // Written as a negated comparison so that NaN is caught as well.
    if (!(std::fabs(scaled) < 2147483648.0f)) return 0.0f;
    return static_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu) / 255.0f;
}

// Later groups cover earlier ones: icon groups, then waypoints, then single icons. Points without
// a finite screen position are skipped in all three.
void drawMarkers(Canvas& canvas, Resources& resources, const MapProjection& projection, const MinimapView& view) {
    const auto place = [&](float x, float z) {
        return placeMapMarker(projection, view.playerX, view.playerZ, view.mapAngle, x, z);
    };

    for (const MapIconGroup& group : view.iconGroups) {
        const char* icon = mapIconTexture(group.kind);
        // The negated comparison also skips a NaN opacity.
        if (icon == nullptr || !(group.alpha > 0.0f)) continue;
        const assets::Image& image = resources.image(icon);
        // Opacity is cut to byte steps, so 0.5 becomes 127/255. Values above 1 stop at full
        // opacity here, whereas the single icons below wrap around.
        const Colour colour{1, 1, 1, std::min(std::trunc(group.alpha * 255.0f), 255.0f) / 255.0f};
        for (const auto& [x, z] : group.points) {
            const MapMarkerPlacement p = place(x, z);
            if (!placementUsable(p)) continue;
            // These icons have a fixed size of 16 x 16, are not rounded to whole pixels and are
            // not moved to the rim when off the map.
            canvas.drawScaled(image, whole(image), p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f, colour);
        }
    }

    // Without a marker field there is no scale, opacity or ring time to draw with, so the
    // waypoints are left out.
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
            // Half the side of the copy at the waypoint's true place. It runs against the scale:
            // 0.5 gives the full picture width, 1 gives half of it.
            const float d = (1.0f - (a.scale - 0.5f)) * wa / 2.0f;
            canvas.drawScaled(waypoint, whole(waypoint), rx - d, ry - d, 2.0f * d, 2.0f * d, Colour{});
            // From two seconds on the rings' opacity is no longer positive, so they pause until
            // the clock restarts.
            if (view.markerField->ringTime < 2.0f) {
                drawRing(canvas, p.x, p.y, view.markerField->largeRing());
                drawRing(canvas, p.x, p.y, view.markerField->smallRing());
            }
            // The arrow sits 4 pixels outside the rim point, and the second copy of the waypoint
            // moves to the rim itself.
            if (p.offEllipse) {
                canvas.drawRotated(arrow, whole(arrow), p.edgeX + 4.0f * p.edgeCos, p.edgeY + 4.0f * p.edgeSin,
                                   static_cast<float>(arrow.width), static_cast<float>(arrow.height), arrowRotation(p),
                                   Colour{1, 1, 1, a.arrowOpacity});
                rx = rounded(p.edgeX);
                ry = rounded(p.edgeY);
            }
            // The second copy grows as the first shrinks: half width at scale 0.5, full width at
            // 1. It shares the arrow's opacity, so it fades away while the waypoint is inside the
            // ellipse.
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
        // Unlike a waypoint, an icon is drawn once, either at its place or on the rim. Its arrow
        // goes first, so the icon covers it where they overlap.
        if (p.offEllipse) {
            const assets::Image& arrow = resources.image(mapOffscreenArrowTexture(icon.kind));
            canvas.drawRotated(arrow, whole(arrow), p.edgeX + 4.0f * p.edgeCos, p.edgeY + 4.0f * p.edgeSin,
                               static_cast<float>(arrow.width), static_cast<float>(arrow.height), arrowRotation(p), colour);
            rx = rounded(p.edgeX);
            ry = rounded(p.edgeY);
        }
        // The width serves for both sides, so the icon is drawn as a square whatever the image's
        // height.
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
    // In mode 0 the characters button alone stays visible, in its default state; the rest of the
    // pose is not read.
    if (pose.mode == 0) return scene;
    // Hidden elements have to be taken out of the set again before their pictures and storyboards
    // can show.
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
        // A button without a panel storyboard still plays its own state, so this list ends up with
        // none to three entries.
        if (button.storyboard) scene.playing.push_back({*button.storyboard, button.time});
    }
    return scene;
}

}  // namespace

// Draws the ring as 64 joined segments, each starting where the previous one ended, beginning to
// the right of the centre. The opacity is used as given, so the caller must pass one from 0 to 1.
void drawRing(Canvas& canvas, float centreX, float centreY, const MapRing& ring) {
    // The segments' end directions, the same for every ring.
    struct Turns {
        float cosine[64];
        float sine[64];
    };
    static const Turns turns = [] {
        Turns t{};
        // Entry k holds the direction at (k + 1)/64 of a turn. The first entry is the end of the
        // first segment, and the last is a full turn, which closes the ring.
        t.cosine[0] = 0.9951847f;
        t.sine[0] = 0.09801714f;
        for (int k = 1; k < 64; ++k) {
            const float angle = static_cast<float>(k + 1) * 6.2831855f * 0.015625f;
            t.cosine[k] = std::cos(angle);
            t.sine[k] = std::sin(angle);
        }
        return t;
    }();
    const auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float r = ring.radius;
    float x0 = centreX + r;
    float y0 = centreY;
    for (int k = 0; k < 64; ++k) {
        const float x1 = centreX + r * turns.cosine[k];
        const float y1 = centreY + r * turns.sine[k];
        // Segments fade out over the last 20 pixels before each screen edge and reach 0 at the
        // edge. The start point is tested against the bottom and right, the end point against the
        // top and left. A start at y 230 halves the opacity: (240 - 230) x 0.05 = 0.5.
        const float a = ring.opacity * clamp01((240.0f - y0) * 0.05f) * clamp01(y1 * 0.05f) *
                        clamp01((320.0f - x0) * 0.05f) * clamp01(x1 * 0.05f);
        canvas.drawLine(x0, y0, x1, y1, 2.0f, Colour{1, 1, 1, a});
        x0 = x1;
        y0 = y1;
    }
}

void drawMinimap(Canvas& canvas, Resources& resources, const std::string& level, const MinimapView& view) {
    // Has to come first, since it sets every pixel of the canvas.
    const LevelMap map = loadMapPicture(canvas, resources, view, level);
    MapProjection projection;
    if (map.present) {
        projection.file = map.file;
        projection.record = map.record;
        projection.zoom = kZoom;
        projection.present = true;
    }

    const assets::Image& player = resources.image(kPlayerIcon);
    // Taking off the map's turn keeps the icon's direction right relative to the turned picture.
    canvas.drawRotated(player, whole(player), 160.0f, 120.0f, static_cast<float>(player.width),
                       static_cast<float>(player.height), view.playerHeading - view.mapAngle, Colour{});

    if (map.present) drawMarkers(canvas, resources, projection, view);

    // A scene passed in by the caller replaces the resting one entirely, and the scanner pose is
    // then ignored.
    if (view.mapButtons != nullptr) {
        drawLayout(canvas, resources, kMapButtons, *view.mapButtons, 0.0f, 0.0f, 1.0f);
    } else {
        drawLayout(canvas, resources, kMapButtons, restingButtons(view.scannerPose), 0.0f, 0.0f, 1.0f);
    }
}

}  // namespace vorel::frontend
