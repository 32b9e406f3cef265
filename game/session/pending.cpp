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
// Cutscenes and cutscene movies.
void LevelSession::loadCutscenes() {}
void LevelSession::loadMovies() {}
void LevelSession::installCutsceneHooks(bool /*beforeStartup*/) {}
// Users of the collision candidates, doors, world objects, carry, interactions, traversal.
void LevelSession::loadCandidateUsers(const std::vector<vorel::assets::ObjectCollision>& /*candidates*/) {}
void LevelSession::loadDoors(const std::vector<vorel::assets::ObjectCollision>& /*candidates*/) {}
void LevelSession::loadWorldObjects() {}
// The detective trail, hand items, use markers and switches of the interaction sets.
void LevelSession::loadDetective(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadHandItems(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadUseMarkers(vorel::assets::VaskArchive& /*archive*/) {}
void LevelSession::loadSwitches(vorel::assets::VaskArchive& /*archive*/) {}

// ---- Update.
void LevelSession::applyScriptVehicleExits(std::uint32_t /*n*/) {}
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
void LevelSession::carryPlatformProps() {}
void LevelSession::suppressDrivenVehicleCollision() {}
void LevelSession::stepPropParts(float /*dt*/) {}
void LevelSession::updateInEngineCutscene() {}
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
// Of the follow-camera step: session vehicles (a driven vehicle takes the camera).
void LevelSession::selectCameraSubject(vorel::runtime::FollowCameraInput& /*input*/) {}
void LevelSession::updateNearCameraFades() {}
// Room streaming's session vehicles and pedestrians: each boardable vehicle's prop index with
// its boarding translation plus its model's lower bounds corner; the pedestrians' room moves.
std::vector<vorel::runtime::MovingObject> LevelSession::boardableVehicleRoomPoints() const { return {}; }
void LevelSession::movePedestrianRooms() {}

// ---- What the script hooks and native requests hand on to features not built yet.
// Level particles and the debris field with its line test.
std::uint32_t LevelSession::startScriptParticles(std::int32_t /*definition*/,
                                                 const vorel::runtime::ParticleStart& /*start*/) {
    return 0;
}
void LevelSession::burstScriptDebris(const vorel::runtime::DebrisBurst& /*burst*/) {}
// Session vehicles: target hearts, boardable vehicles by name, their drive states and break-up.
void LevelSession::showTargetHearts(const std::string& /*vehicle*/) {}
std::vector<std::string> LevelSession::boardableVehicleNames() const { return {}; }
bool LevelSession::vehicleDriveBroken(std::uint64_t /*index*/) const { return false; }
void LevelSession::breakVehicleNode(std::uint64_t /*index*/) {}
// Session characters' death and props' destroy rules.
bool LevelSession::characterDeathMessage(const std::string& /*name*/) { return false; }
void LevelSession::propDestroyMessage(const std::string& /*name*/) {}
// Nested objects; the platforms' node carry.
void LevelSession::fadeNestedObjects(std::size_t /*placement*/, float /*alpha*/) {}
std::array<float, 3> LevelSession::nodeCarryOffset(const std::string& /*name*/) const { return {}; }

// ---- What the player step and the interaction steps ask of features not built yet.
// Super build-its; switch use (the lever use's player state, step and clip).
std::int32_t LevelSession::superBuilditPlayerState() const { return 0; }
std::int32_t LevelSession::switchUseState() const { return 0; }
std::int32_t LevelSession::switchUseStep() const { return 0; }
std::int32_t LevelSession::switchUseClip() const { return 0; }
// Traversal movers and pushables: their input of the update.
void LevelSession::feedTraversalMovers(float /*cameraYaw*/, bool /*aPressed*/, bool /*aHeld*/) {}
// Boarding and the cop whistle.
vorel::runtime::BoardingStep LevelSession::stepBoarding(float /*dt*/) { return {}; }
std::pair<int, float> LevelSession::applyBoarding(const vorel::runtime::BoardingStep& /*step*/) { return {0, 1.0f}; }
std::optional<std::pair<int, float>> LevelSession::updateCopWhistle(bool /*free*/) { return std::nullopt; }
// Platform riding, attack hits on props, bouncers.
void LevelSession::rideGroundEntity() {}
void LevelSession::linkGroundEntity() {}
void LevelSession::deliverAttackHits() {}
void LevelSession::bounceOnLanding(std::int32_t /*posture*/, float /*fallSpeed*/) {}
// The move chain's links whose features are not built: each hands the update on unchanged,
// as a built link does when its feature holds nothing in the level.
std::pair<int, float> LevelSession::arrestMovePlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                                     bool attackHeld, bool /*arrestHeld*/, bool attackAllowed,
                                                     float dt) {
    return attackMovePlayer(intent, jump, action, attackHeld, attackAllowed, dt);
}
std::pair<int, float> LevelSession::attackMovePlayer(const vorel::runtime::StickIntent& intent, bool jump, bool action,
                                                     bool /*attackHeld*/, bool /*attackAllowed*/, float dt) {
    return climbBarMovePlayer(intent, jump, action, dt);
}
std::pair<int, float> LevelSession::climbBarMovePlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                       bool action, float dt) {
    return moveClimbingPlayer(intent, jump, action, dt);
}
std::pair<int, float> LevelSession::moveClimbingPlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                       bool /*action*/, float dt) {
    return movePlayerWithLadder(intent, jump, dt);
}
std::pair<int, float> LevelSession::movePlayerWithLadder(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    return movePlayerWithPole(intent, jump, dt);
}
std::pair<int, float> LevelSession::movePlayerWithPole(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    return movePlayerWithVault(intent, jump, dt);
}
std::pair<int, float> LevelSession::movePlayerWithVault(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    return movePlayerWithPush(intent, jump, dt);
}
std::pair<int, float> LevelSession::movePlayerWithPush(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    return movePlayer(intent, jump, dt);
}
std::pair<int, float> LevelSession::movePlayer(const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    return game_player::updatePlayer(*player, collision, intent, jump, dt);
}
// Hand items, stud drops, super debris pickups and the level effects.
void LevelSession::updateHandItems() {}
std::vector<vorel::runtime::SoundCall> LevelSession::updateStudDrops(float /*dt*/,
                                                                     const std::array<float, 3>& /*point*/) {
    return {};
}
std::vector<vorel::runtime::SoundCall> LevelSession::updateDebrisPickup(float /*dt*/,
                                                                        const std::array<float, 3>& /*point*/) {
    return {};
}
void LevelSession::updateEffects(float /*dt*/) {}
// Stud drops of finished build-its; super build-its; fast travel; detective mode.
std::optional<std::uint8_t> LevelSession::dropStuds(const std::optional<vorel::runtime::StudDropRequest>& /*request*/) {
    return std::nullopt;
}
void LevelSession::updateSuperBuildits(const float* /*position*/, float /*dt*/) {}
void LevelSession::updateFastTravel(float /*dt*/, const vorel::runtime::PadState& /*input*/) {}
void LevelSession::updateDetective(float /*dt*/, bool /*free*/,
                                   const std::function<void(const vorel::runtime::SoundCall&)>& /*play*/) {}
// Carrying: objects held in the hand, carry arrows, turning towards a target, clip timings.
std::optional<std::array<float, 16>> LevelSession::heldObjectWorld(const vorel::assets::Placement& /*placement*/,
                                                                   bool /*small*/) const {
    return std::nullopt;
}
void LevelSession::updateCarryArrows(const std::vector<vorel::runtime::CarryAction>& /*actions*/, bool /*free*/,
                                     const float* /*position*/) {}
std::optional<std::uint16_t> LevelSession::headingTowards(const float* /*point*/) const { return std::nullopt; }
void LevelSession::applyCarryClipTimings() {}
// Use spots, lever use, use markers, the scanner and super bricks.
void LevelSession::updateUseSpots(bool /*free*/) {}
void LevelSession::useSwitches(bool /*free*/) {}
void LevelSession::updateUseMarkers(float /*dt*/) {}
void LevelSession::updateScanner(const vorel::runtime::PadState& /*input*/) {}
void LevelSession::updateSuperBricks(float /*dt*/) {}
// Session vehicles: the waypoints' vehicle, boardable vehicles by name.
std::optional<vorel::runtime::WaypointVehicle> LevelSession::waypointVehicle() const { return std::nullopt; }
bool LevelSession::boardingVehiclePosition(const std::string& /*name*/, float* /*out*/) const { return false; }
// Placements: the seated vehicle and boarding (session vehicles), boardable vehicles, level
// characters and placed props by name.
bool LevelSession::placeSeatedVehicle(const float* /*position*/, std::optional<float> /*facing*/) { return false; }
void LevelSession::cancelBoardingByPlacement() {}
bool LevelSession::placeVehicle(const std::string& /*name*/, const vorel::assets::Placement& /*placement*/) {
    return false;
}
bool LevelSession::placeLevelCharacter(const std::string& /*name*/, const std::array<float, 16>& /*matrix*/) {
    return false;
}
bool LevelSession::placeProp(const std::string& /*name*/, const vorel::assets::Placement& /*placement*/) {
    return false;
}

// ---- Draw.
bool LevelSession::scannerView(float* /*eye*/, float& /*yaw*/, float& /*pitch*/, float& /*fov*/) { return false; }
void LevelSession::cullTrafficCars() {}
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
void LevelSession::drawParticles(const std::array<float, 16>& /*view*/, const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::drawZiplineRopes(const std::array<float, 16>& /*view*/,
                                    const std::array<float, 16>& /*viewProjection*/) {}
void LevelSession::applyGlow(const vorel::render::PixelRect& /*region*/, float /*strength*/,
                             float /*spread*/) {}
void LevelSession::drawSuperBuildit() {}
void LevelSession::drawMovies() {}

// ---- What the HUD, the map and the 2D boxes ask of owners not built yet.
// Session vehicles: the driven vehicle's hearts on the HUD, the head icon over a vehicle to board.
void LevelSession::syncVehicleHud() {}
void LevelSession::updateHeadIcon(float /*dt*/) {}
void LevelSession::drawHeadIcon(vorel::frontend::Canvas& /*top*/) {}
// The scanner's top-screen overlay and its bottom-screen panel.
bool LevelSession::drawScannerOverlay(vorel::frontend::Canvas& /*top*/) { return false; }
vorel::runtime::ScannerBottomPose LevelSession::scannerPanelPose() const { return {}; }
// The waypoint objects on the map.
std::vector<vorel::frontend::MapMarkerSource> LevelSession::activeMapMarkers() const { return {}; }
// Cutscene movies: the subtitle lines showing at the movie's time.
std::vector<std::string> LevelSession::movieSubtitleLines() const { return {}; }

}  // namespace game_level
