// The steps whose features are not built yet, each in its final place in load, update or
// draw. Every one does nothing and prints nothing until its feature lands; the comment over
// each group names the feature that fills it.
#include "game/session/level_session.hpp"

namespace game_level {

// ---- Load.
// Level particles, effects, shadows, falling apart, stud drops and super bricks.
void LevelSession::loadParticles() {}
void LevelSession::loadEffects() {}
void LevelSession::loadShadows() {}
void LevelSession::loadParticleObjects() {}
// Nested props, waypoint props and prop parts.
void LevelSession::placeNestedProps() {}
void LevelSession::placeWaypointProps() {}
// Session characters: level characters, AI spawners and conduct, attacks.
void LevelSession::loadLevelCharacters() {}
void LevelSession::loadAiSpawners() {}
void LevelSession::loadAiConduct() {}
// Pedestrians, traffic and session vehicles.
void LevelSession::loadPedestrians() {}
void LevelSession::placeVehicleParts() {}
void LevelSession::loadBoardingVehicles() {}
void LevelSession::loadTraffic() {}
void LevelSession::enterPedestrianScene() {}
void LevelSession::enterTrafficScene() {}
// Script hooks: the object-position hook and the native request hooks.
void LevelSession::installScriptHooks() {}
void LevelSession::installObjectPositionHook() {}
// In-game interface: the HUD.
void LevelSession::loadHud() {}
// Cutscenes and cutscene movies.
void LevelSession::loadCutscenes() {}
void LevelSession::loadMovies() {}
void LevelSession::installCutsceneHooks(bool /*beforeStartup*/) {}
// Scripted placements and unhandled-native reports.
void LevelSession::applyStartupPlacements() {}
void LevelSession::reportUnhandled() {}
// Users of the collision candidates, doors, world objects, carry, interactions, traversal.
void LevelSession::loadCandidateUsers(const std::vector<vorel::assets::ObjectCollision>& /*candidates*/) {}
void LevelSession::loadDoors(const std::vector<vorel::assets::ObjectCollision>& /*candidates*/) {}
void LevelSession::loadWorldObjects() {}
// The detective trail, hand items, use markers and switches of the interaction sets.
void LevelSession::loadDetective(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadHandItems(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadUseMarkers(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadSwitches(vorel::assets::VaskArchive& /*archive*/) {}
// Room streaming, which needs the player rig.
void LevelSession::startRoomStreaming() {}

// ---- Update.
void LevelSession::updateBulletTime(float /*step*/) {}
void LevelSession::applyScriptTeleports(std::uint32_t /*n*/) {}
void LevelSession::applyScriptVehicleExits(std::uint32_t /*n*/) {}
vorel::runtime::PadState LevelSession::scriptedPad(std::uint32_t /*n*/) const { return {}; }
void LevelSession::updateSameLevelEntry() {}
bool LevelSession::sceneChangeUnderWay() { return false; }
bool LevelSession::dialogStep() { return false; }
void LevelSession::logCutsceneChange() {}
bool LevelSession::holdForMovie(float /*dt*/) { return false; }
bool LevelSession::holdForSuperBuildit(float /*dt*/) { return false; }
void LevelSession::updateParticles(float /*dt*/) {}
void LevelSession::stepVehicleFlashes() {}
void LevelSession::updatePedestrianSystem() {}
void LevelSession::updateTrafficSystem() {}
void LevelSession::updateTrafficJunctions(float /*dt*/) {}
void LevelSession::driveTrafficCars(float /*dt*/) {}
void LevelSession::updateWorldObjects(float /*dt*/) {}
void LevelSession::updatePedestrianCharacters(float /*dt*/) {}
void LevelSession::playerStep(float /*dt*/) {}
void LevelSession::updateInteractions(float /*dt*/) {}
void LevelSession::updateUseSpots(float /*dt*/) {}
void LevelSession::carryPlatformProps() {}
void LevelSession::applyScriptNatives() {}
void LevelSession::suppressDrivenVehicleCollision() {}
void LevelSession::stepPropParts(float /*dt*/) {}
void LevelSession::advanceMapMarkers(float /*dt*/) {}
void LevelSession::updateObjectiveMarkers(float /*dt*/) {}
void LevelSession::updateInEngineCutscene() {}
void LevelSession::followScriptAiPlayer() {}
void LevelSession::checkTriggersAndWaypoints(float /*dt*/) {}
void LevelSession::applyScriptSceneChanges() {}
void LevelSession::walkInSceneChanges() {}
void LevelSession::applyScriptPlacements() {}
// Script messages to switches, AI spawners, particle objects, super build-its and doors.
void LevelSession::deliverSwitchMessage(const vorel::runtime::ScriptObjectMessage& /*message*/) {}
void LevelSession::deliverAiSpawnerMessage(const vorel::runtime::ScriptObjectMessage& /*message*/) {}
void LevelSession::deliverParticleObjectMessage(const vorel::runtime::ScriptObjectMessage& /*message*/) {}
void LevelSession::deliverSuperBuilditMessage(const std::string& /*name*/, std::uint8_t /*message*/) {}
void LevelSession::messageDoors(const std::string& /*name*/, vorel::runtime::DoorMessage /*message*/) {}
void LevelSession::updateParticleObjects(float /*dt*/) {}
void LevelSession::updateFallArrest() {}
void LevelSession::updateLevelCharacters(float /*dt*/) {}
void LevelSession::followPlacedChildren() {}
void LevelSession::updateFallApart() {}
void LevelSession::updateCameraModes() {}
// Of the follow-camera step: session vehicles (a driven vehicle takes the camera), world
// objects (node positions for the director camera), the script hooks' camera shake, the HUD.
void LevelSession::selectCameraSubject(vorel::runtime::FollowCameraInput& /*input*/) {}
bool LevelSession::objectNodePosition(const std::string& /*name*/, float* /*out*/) const { return false; }
void LevelSession::applyScreenShake(float /*dt*/) {}
void LevelSession::setHudCameraLockAlpha(float /*alpha*/) {}
void LevelSession::updateNearCameraFades() {}
void LevelSession::updateRoomStreaming() {}

// ---- Draw.
bool LevelSession::scannerView(float* /*eye*/, float& /*yaw*/, float& /*pitch*/, float& /*fov*/) { return false; }
void LevelSession::cullTrafficCars() {}
void LevelSession::applyObjectFades(std::vector<bool>& /*drawn*/) {}
void LevelSession::applyTrafficFades() {}
void LevelSession::applySuperBricks() {}
void LevelSession::applyCharacterVisibility() {}
void LevelSession::showNestedProps(const std::vector<bool>& /*drawn*/) {}
void LevelSession::showNestedObjects(const std::vector<bool>& /*drawn*/) {}
void LevelSession::showWaypointObjects() {}
void LevelSession::applyPropPartsAndTrafficLights(const std::vector<bool>& /*drawn*/) {}
void LevelSession::logDrawnPositions() {}
void LevelSession::applyEffects() {}
void LevelSession::renderShadowMap(const std::array<float, 16>& /*cameraWorld*/, bool /*enabled*/) {}
void LevelSession::applyShadows(const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::drawStuds(const std::array<float, 16>& /*view*/, const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::drawUseMarkers(const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::drawObjectiveArrows(const std::array<float, 16>& /*viewProjection*/,
                                       const std::array<float, 16>& /*cameraWorld*/) {}
void LevelSession::drawParticles(const std::array<float, 16>& /*view*/, const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::drawZiplineRopes(const std::array<float, 16>& /*view*/,
                                    const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::applyGlow(const vorel::render::PixelRect& /*region*/, float /*strength*/,
                             float /*spread*/) {}
void LevelSession::drawHudAndMap() {}
void LevelSession::drawTextBoxes() {}
void LevelSession::drawSuperBuildit() {}
void LevelSession::drawScriptDialog() {}
void LevelSession::drawSceneChangePages() {}
void LevelSession::drawMovies() {}

}  // namespace game_level
