// One drawn frame: the top screen's 3D view, then the two screen images over it.
#include "game/session/level_session.hpp"

#include "frontend/pages.hpp"
#include "game/screen_placement.hpp"
#include "qol/bottom_screen.hpp"
#include "qol/settings.hpp"
#include "render/frame_state.hpp"
#include "render/glow.hpp"
#include "render/render_math.hpp"
#include "render/view_region.hpp"
#include "render/window.hpp"
#include "runtime/interactions/scanner_hud.hpp"
#include "runtime/world/lighting.hpp"
#include "runtime/world/visibility.hpp"

namespace game_level {
namespace {

// The fade veil of the script's screen fade on both screen images.
void drawScreenFade(const vorel::runtime::ScreenFade& fade, vorel::frontend::Canvas& top,
                    vorel::frontend::Canvas& bottom) {
    vorel::frontend::drawBlackVeil(top, fade.opacityOn(vorel::runtime::DisplayScreen::Top));
    vorel::frontend::drawBlackVeil(bottom, fade.opacityOn(vorel::runtime::DisplayScreen::Bottom));
}

}  // namespace

void LevelSession::draw(int width, int height) {
    if (drawPause(width, height)) return;
    if (drawAwardViewer(width, height)) return;
    const game_hud::ScreenRects rects = game_hud::screensFor(width, height);
    const bool scanning = scanner.phase == vorel::runtime::ScannerPhase::Active;
    const std::optional<game_cutscene::CutsceneView> cutsceneCamera =
        inEngine ? inEngine->camera(runner.cutscenes) : std::nullopt;
    const qol::CameraKind kind =
        qol::cameraKindFor(cutsceneCamera.has_value(), runner.director.active, scanning, moviePlaying());
    const vorel::render::ViewRegion region = qol::topViewRegion(width, height, rects.top, kind);
    vorel::render::beginViewRegion(width, height, region,
                                   {static_cast<float>(background[0]) / 255.0f, static_cast<float>(background[1]) / 255.0f,
                                    static_cast<float>(background[2]) / 255.0f, 1.0f});
    vorel::render::beginFrame(1.0f);
    const vorel::runtime::ScannerRenderSettings scan = vorel::runtime::scannerRender(scanning);

    // The fog's planes follow the gameplay camera whichever camera the frame looks through.
    const float near0 = cameraRig ? cameraRig->follow.nearDepth : 1.0f;
    // While scanning the renderer keeps the fog it was last given.
    if (!scan.noFog) applyFog({near0, qol::viewDistance(260.0f)});
    const FrameCamera camera = frameCamera();
    std::array<float, 3> eye = camera.eye;
    float yaw = camera.yaw;
    float pitch = camera.pitch;
    float fov = camera.fov;
    float nearDistance = camera.nearDistance;
    float farDistance = camera.farDistance;
    scannerView(eye.data(), yaw, pitch, fov);  // the scanner's own view while it scans
    std::array<float, 16> view = vorel::render::view(eye.data(), yaw, pitch);
    if (cutsceneCamera) {
        // A cutscene camera sees its whole set, whatever the gameplay camera's depth range.
        view = cutsceneCamera->view;
        fov = cutsceneCamera->verticalFieldOfView;
        nearDistance = 0.1f;
        farDistance = 4000.0f;
    }
    // The handheld's own aspect, whatever the view region, and the far distance unscaled.
    cullTrafficCars(view, fov, 400.0f / 240.0f, nearDistance, farDistance);
    const std::array<float, 16> projection = vorel::render::perspective(
        fov, vorel::render::viewAspect(region), nearDistance, qol::viewDistance(farDistance));
    const std::array<float, 16> viewProjection = vorel::render::multiply(projection, view);
    const std::array<float, 16> cameraWorld = vorel::render::rigidInverse(view);
    scene->setLighting(vorel::runtime::levelLights(lights, roomStreamer ? roomStreamer->current : 0), &cameraWorld[12]);

    std::vector<bool> drawn = vorel::runtime::drawnPlacements(placedProps, objectState);
    // What a cutscene holds stays drawn, whatever the placed-object state says.
    for (std::size_t i = 0; i < drawn.size() && i < placedProps.size(); ++i) {
        drawn[i] = vorel::runtime::drawnWhileHeld(drawn[i], cutsceneHolds(placedProps[i].objectIndex));
    }
    applyObjectFades(drawn);
    applyTrafficFades();
    applySuperBricks();
    applyCharacterVisibility();
    for (std::size_t i = 0; i < placedProps.size(); ++i) {
        scene->setInstanceVisible(propInstances[i], drawn[i] && roomShown(propRooms[i]) && !wreckHides(i, std::nullopt));
    }
    showNestedProps(drawn);
    showNestedObjects(drawn);
    showWaypointObjects();
    applyPropPartsAndTrafficLights(drawn);
    logDrawnPositions();
    applyEffects();
    renderShadowMap(cameraWorld, !scanning);
    if (hasSky) {
        // Climbing above the sea lowers the sky box a little, up to 20 units at 120 above it.
        const float drop = player && seaHeight ? vorel::runtime::skyLift(player->position()[1], *seaHeight) : 0.0f;
        const std::array<float, 3> lift = vorel::runtime::skyTranslation(eye, drop);
        std::array<float, 16> sky = vorel::render::identity();
        sky[12] = lift[0];
        sky[13] = lift[1];
        sky[14] = lift[2];
        scene->setTransform(skyInstance, sky);
        if (scan.overrideSky) scene->setMaterialOverride(scan.skyOverride);
        scene->drawSky(viewProjection);
    }
    if (scan.active) scene->setMaterialOverride(scan.worldOverride);
    scene->setDepthRange(nearDistance, qol::viewDistance(farDistance));
    scene->draw(viewProjection);
    applyShadows(viewProjection);
    // Nothing after the scene, and no later frame that is not scanning, keeps the tint.
    scene->setMaterialOverride(std::nullopt);
    drawStuds(view, viewProjection);
    drawUseMarkers(viewProjection);
    drawObjectiveArrows(viewProjection, cameraWorld);
    drawParticles(view, viewProjection);
    drawZiplineRopes(view, viewProjection);
    if (vorel::runtime::glowRuns(scan.glowStrength, false)) applyGlow(region.rect, scan.glowStrength, scan.glowSpread);
    vorel::render::setScissorTest(false);

    // Without a HUD: the 3D view shows through the top image and the bottom one is black.
    topCanvas.clearTransparent();
    bottomCanvas.clear(0, 0, 0);
    drawHudAndMap(width, height, rects, kind);
    drawTextBoxes();
    drawSuperBuildit();
    drawScriptDialog();
    drawSceneChangePages();
    drawScreenFade(runner.screenFade, topCanvas, bottomCanvas);
    drawMovies();
    drawMovieSubtitles();
    if (hudOverlay) {
        hudOverlay->draw({topCanvas.width, topCanvas.height, topCanvas.pixels.data()},
                         {bottomCanvas.width, bottomCanvas.height, bottomCanvas.pixels.data()}, rects.top, rects.bottom,
                         width, height);
    }
}

void LevelSession::releaseOverlays() {
    studSprites.reset();
    glowPass.reset();
    if (particles) particles->renderer.reset();
    useMarkerRenderer.reset();
    ropeRenderer.reset();
    hudOverlay.reset();
}

}  // namespace game_level
