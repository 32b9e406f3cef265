// The top screen's HUD and the bottom screen's map: the HUD made at load with the saved stud
// counter, its animations and the point flying studs head for, banked studs, the camera-lock
// icon, the waypoint marker animations, and both screens drawn each frame.
#include "game/session/level_session.hpp"

#include "frontend/map_buttons_view.hpp"
#include "qol/draw/hud_parts.hpp"
#include "qol/draw/round_minimap.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/script/particle_debris_natives.hpp"
#include "save/save_writer.hpp"
#include "save/slot_layout.hpp"

#include <algorithm>

namespace game_level {
namespace {

// The player is always drawn as the police character; its HUD shows that portrait with the
// cop's hearts background.
constexpr const char* kHudCharacter = "police";
constexpr const char* kHudHeartsBackground = "cop";
constexpr std::uint32_t kHudStartHearts = 4;
// How far in front of the eye the stud counter's point lies, where flying studs head.
constexpr float kStudTargetDepth = 5.5f;

// The stud type goes into the slot's bytes only when the slot holds that byte: the writer
// takes a bare pointer and would write past a short copy.
void storeStudType(std::vector<std::uint8_t>& slot, std::uint32_t type) {
    if (slot.size() > vorel::save::slot::kStudType) vorel::save::setSlotStudType(slot.data(), type);
}

}  // namespace

void LevelSession::loadHud() {
    if (!player) return;
    hud.emplace(resources, vorel::frontend::HudConfig{kHudCharacter, kHudHeartsBackground, kHudStartHearts});
    std::vector<std::uint8_t>& slot = runner.progress.image;
    const vorel::runtime::HudStudCounter counter =
        vorel::runtime::hudStudCounterAtLoad(vorel::save::slotStudType({slot.data(), slot.size()}), studs.total);
    storeStudType(slot, counter.studType);
    hud->studsBanked(counter.studType, counter.studs);
    hud->superBricks.value = superBrickCount;
}

void LevelSession::updatePlayerHud(float dt) {
    if (!hud) return;
    hud->update(dt);
    syncVehicleHud();
    updateHeadIcon(dt);
    if (!cameraRig) return;
    const std::array<float, 3>& eye = refreshDrawnEye();
    studs.target = vorel::runtime::unprojectTopScreen(hud->studSink[0], hud->studSink[1], kStudTargetDepth, eye,
                                                      cameraPoseYaw(), vorel::runtime::posePitch(cameraRig->pose),
                                                      cameraRig->verticalFieldOfView());
}

void LevelSession::bankStudsOnHud() {
    if (!hud) return;
    for (const vorel::runtime::StudBanked& group : studs.takeBanked()) {
        hud->studsBanked(group.kind, group.total);
        storeStudType(runner.progress.image, group.kind);
    }
}

void LevelSession::setHudCameraLockAlpha(float alpha) {
    if (hud) hud->cameraLockAlpha = alpha;
}

void LevelSession::advanceMapMarkers(float dt) {
    if (!player || !cameraRig || !minimap.present) return;
    mapMarkers.advance(dt, minimap, player->locomotion.position[0], player->locomotion.position[1], cameraPoseYaw(),
                       activeMapMarkers());
}

void LevelSession::drawHudAndMap(int width, int height, const game_hud::ScreenRects& rects, qol::CameraKind kind) {
    if (!hud || !player || runner.cutscenes.playing) return;
    topCanvas.clearTransparent();
    const bool scannerOverlay = drawScannerOverlay(topCanvas);
    if (!scannerOverlay) {
        const double clock = levelTime;
        if (!hudOverlay || !qol::drawHudParts(*hud, topCanvas, *hudOverlay, clock, width, height, rects.top, kind)) {
            hud->draw(topCanvas, clock, vorel::frontend::kAllHudParts);
        }
    }
    drawHeadIcon(topCanvas);

    vorel::frontend::MinimapView view;
    view.playerX = player->locomotion.position[0];
    view.playerZ = player->locomotion.position[1];
    view.mapAngle = cameraPoseYaw();
    view.playerHeading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
    view.waypoints = activeMapMarkers();
    view.markerField = &mapMarkers;
    view.scannerPose = scannerPanelPose();
    std::optional<vorel::frontend::LayoutScene> buttons;
    if (mapButtons && view.scannerPose.mode == 0) {
        buttons = vorel::frontend::mapButtonsScene(*mapButtons);
        view.mapButtons = &*buttons;
    }
    addObjectiveMapIcons(view);
    vorel::frontend::drawMinimap(bottomCanvas, resources, levelKey, view);

    qol::MinimapPanels panels;
    panels.scannerOverlay = scannerOverlay;
    panels.scriptDialog = runner.dialogOpen && !runner.dialogAnswered;
    panels.dialogueBox = runner.textState.dialogue.active;
    panels.sceneChange = sceneChangeFlow.pending && !sceneChangeFlow.ready;
    panels.fastTravelList =
        mapButtons && mapButtons->buttons[static_cast<std::size_t>(vorel::runtime::MapButton::exit)].disabled;
    panels.cutsceneMovie = moviePlaying();
    if (hudOverlay) qol::drawRoundMinimap(bottomCanvas, *hudOverlay, panels, width, height);
}

}  // namespace game_level
