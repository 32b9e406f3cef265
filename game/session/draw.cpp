// One drawn frame: the top screen's 3D view, then the two screen images over it.
#include "game/session/level_session.hpp"

#include "frontend/pages.hpp"
#include "game/screen_placement.hpp"
#include "qol/bottom_screen.hpp"
#include "qol/settings.hpp"
#include "render/frame_state.hpp"
#include "render/render_math.hpp"
#include "render/view_region.hpp"
#include "render/window.hpp"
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
    // No cutscene camera, scanner or cutscene movie exists yet.
    const qol::CameraKind kind = qol::cameraKindFor(false, runner.director.active, false, false);
    const vorel::render::ViewRegion region = qol::topViewRegion(width, height, rects.top, kind);
    vorel::render::beginViewRegion(width, height, region,
                                   {static_cast<float>(background[0]) / 255.0f, static_cast<float>(background[1]) / 255.0f,
                                    static_cast<float>(background[2]) / 255.0f, 1.0f});
    vorel::render::beginFrame(1.0f);

    const float near0 = 1.0f;  // the gameplay camera's near depth once it exists
    applyFog({near0, qol::viewDistance(260.0f)});
    const std::array<float, 3> eye = placeholderCamera.position;
    const float fov = 1.0f;
    const float nearDistance = 0.002f * sceneRadius;
    const float farDistance = 20.0f * sceneRadius;
    const std::array<float, 16> view = vorel::render::view(eye.data(), placeholderCamera.yaw, placeholderCamera.pitch);
    cullTrafficCars();
    const std::array<float, 16> projection = vorel::render::perspective(
        fov, vorel::render::viewAspect(region), nearDistance, qol::viewDistance(farDistance));
    const std::array<float, 16> viewProjection = vorel::render::multiply(projection, view);
    const std::array<float, 16> cameraWorld = vorel::render::rigidInverse(view);
    scene->setLighting(vorel::runtime::levelLights(lights, 0), &cameraWorld[12]);

    std::vector<bool> drawn = vorel::runtime::drawnPlacements(placedProps, objectState);
    applyObjectFades(drawn);
    applyTrafficFades();
    applySuperBricks();
    applyCharacterVisibility();
    for (std::size_t i = 0; i < placedProps.size(); ++i) {
        scene->setInstanceVisible(propInstances[i], drawn[i] && roomShown(propRooms[i]));
    }
    showNestedProps(drawn);
    showNestedObjects(drawn);
    showWaypointObjects();
    applyPropPartsAndTrafficLights(drawn);
    logDrawnPositions();
    applyEffects();
    renderShadowMap(cameraWorld);
    if (hasSky) {
        const std::array<float, 3> lift = vorel::runtime::skyTranslation(eye, 0.0f);
        std::array<float, 16> sky = vorel::render::identity();
        sky[12] = lift[0];
        sky[13] = lift[1];
        sky[14] = lift[2];
        scene->setTransform(skyInstance, sky);
        scene->drawSky(viewProjection);
    }
    scene->setDepthRange(nearDistance, qol::viewDistance(farDistance));
    scene->draw(viewProjection);
    applyShadows(viewProjection);
    drawStuds(view, viewProjection);
    drawUseMarkers(viewProjection);
    drawObjectiveArrows(viewProjection, cameraWorld);
    drawParticles(view, viewProjection);
    drawZiplineRopes(view, viewProjection);
    applyGlow();
    vorel::render::setScissorTest(false);

    // Without a HUD: the 3D view shows through the top image and the bottom one is black.
    topCanvas.clearTransparent();
    bottomCanvas.clear(0, 0, 0);
    drawHudAndMap();
    drawTextBoxes();
    drawSuperBuildit();
    drawScriptDialog();
    drawSceneChangePages();
    drawScreenFade(runner.screenFade, topCanvas, bottomCanvas);
    drawMovies();
    if (hudOverlay) {
        hudOverlay->draw({topCanvas.width, topCanvas.height, topCanvas.pixels.data()},
                         {bottomCanvas.width, bottomCanvas.height, bottomCanvas.pixels.data()}, rects.top, rects.bottom,
                         width, height);
    }
}

void LevelSession::releaseOverlays() { hudOverlay.reset(); }

}  // namespace game_level
