// The player rig: building it at the level's start, stepping its motion, playing its clips
// with their footstep and clip sounds, and posing it in the scene.
#include "game/session/player.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "assets/sound_tables.hpp"
#include "assets/table.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/player/player_motion.hpp"

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace game_player {
namespace {

using vorel::assets::Animation;
using vorel::assets::VaskArchive;

// Each of these tables is optional: its presence is tested before parsing, and a missing one
// leaves the sounds or clips that depend on it unloaded.
constexpr const char* kSoundTable = "tables/tablessoundfx.bxls";
constexpr const char* kCharacterTable = "tables/tablescharacters.bxls";
constexpr const char* kWeaponTable = "tables/tablesweapons.bxls";
constexpr const char* kAnimationTable = "tables/tablesanimations.bxls";

constexpr int kLandClip = 5;
constexpr int kHeavyLandClip = 107;
constexpr int kFallClip = 6;
// The running jump is reached as kJumpClip + 1, so ids 3 and 4 must stay next to each other.
constexpr int kJumpClip = 3;
constexpr int kHeavyLandingSound = 285;
// These three are positions in the character's own list of sound ids, unlike the heavy landing
// sound above, which is queued as it stands.
constexpr std::size_t kFootstepSound = 5;
constexpr std::size_t kJumpSound = 6;
constexpr std::size_t kHeavyLandingVoice = 8;

struct BaseClip {
    int id;
    const char* name;
};
// placePlayer loads all of these without testing for the files, because updatePlayer returns these
// ids and animate looks them up with at(), which throws on a missing id.
constexpr BaseClip kBaseClips[] = {{0, "idle"},   {1, "walk"},     {2, "run"},  {281, "sprint"},  {6, "fall"},
                                   {5, "land"},   {107, "fallland"}, {3, "jump"}, {4, "jump_run"}};

// The carry clips that fill gaps only, after the carry table's own replacements.
constexpr int kCarryFillClips[] = {183, 556, 155, 558, 157, 520, 519, 582, 678, 218, 219, 220, 221, 222,
                                   10,  11,  12,  13,  7,   8,   9,   286, 287};
// Generic clips that take precedence over any clip already loaded under their id.
constexpr int kGenericOverrides[] = {39, 40, 41, 44, 45, 46, 47};
// Police clips that take precedence the same way.
constexpr int kPoliceOverrides[] = {21, 22, 23};

// With the police folder and "walk" this gives models/char_pelmin/class_police/walk_pelmin.bfnanm.
std::string clipPath(const char* folder, const std::string& name) { return folder + name + "_pelmin.bfnanm"; }

vorel::assets::CharacterAppearance readCharacter(VaskArchive& archive, const std::string& path) {
    return vorel::assets::characterAppearance(archive.parseRequired(path, vorel::assets::parseLevel));
}

// Walk, run and sprint share one stride, so a change between them keeps the stride's phase.
bool sharesStride(int clip) { return clip == 1 || clip == 2 || clip == 281; }

// The call records where the player stands at the moment of queueing, so it has to come after the
// motion step whose sound it is.
void queueSound(PlayerRig& rig, std::uint16_t sound) { rig.soundCalls.push_back({sound, rig.position(), 0, false}); }

void loadSounds(PlayerRig& rig, VaskArchive& archive, std::uint32_t character,
                const std::optional<vorel::assets::Table>& characters) {
    if (!archive.find(kSoundTable) || !characters) return;
    const vorel::assets::Table soundTable = archive.parseRequired(kSoundTable, vorel::assets::parseTable);
    const vorel::assets::SoundTables tables = vorel::assets::parseSoundTables(soundTable);
    const std::vector<vorel::assets::SoundEffect> effects = vorel::assets::parseSoundEffects(soundTable);
    // One flag per sound effect in table order, taken from the lowest bit of the effect's second
    // value. The order must match the table, since the flags carry no ids.
    rig.clipSounds.tracked.clear();
    for (const vorel::assets::SoundEffect& effect : effects) rig.clipSounds.tracked.push_back((effect.values[1] & 1u) != 0);
    const std::int32_t category = vorel::assets::characterSoundCategory(*characters, character);
    // A negative category or one past the end of the table leaves the character's sound ids at
    // their defaults.
    if (category >= 0 && static_cast<std::size_t>(category) < tables.characterSounds.size()) {
        rig.characterSounds.ids = tables.characterSounds[static_cast<std::size_t>(category)];
    }
}

// Fills the clip map in order of precedence. The carry and fill clips only take ids that are still
// free, so the base clips loaded earlier win over them, while the two override lists replace
// whatever is there.
void loadCarryClips(PlayerRig& rig, VaskArchive& archive) {
    const std::optional<vorel::assets::Table> animations =
        archive.parseIfPresent(kAnimationTable, vorel::assets::parseTable);
    if (!animations) return;
    rig.carryAnimations.emplace(*animations);
    const vorel::runtime::CarryAnimations& table = *rig.carryAnimations;
    const auto load = [&](int id, const char* folder, bool replace) {
        // An id that is already taken, has no name in the table or has no file in the archive is
        // passed over, and any clip loaded under it stays. Carry clips can therefore be absent,
        // which carriedRole allows for.
        if (!replace && rig.clips.count(id) != 0) return;
        const std::string name = table.name(id);
        if (name.empty()) return;
        const std::string path = clipPath(folder, name);
        if (archive.find(path) == nullptr) return;
        rig.clips.insert_or_assign(id, vorel::render::loadAnimation(archive, path));
    };
    for (int id : table.carriedClips()) load(id, kGenericClipFolder, false);
    for (int id : kCarryFillClips) load(id, kGenericClipFolder, false);
    for (int id = 90; id <= 101; ++id) load(id, kGenericClipFolder, false);
    for (int id : kGenericOverrides) load(id, kGenericClipFolder, true);
    for (int id : kPoliceOverrides) load(id, kPoliceClipFolder, true);
}

}  // namespace

std::array<float, 3> PlayerRig::position() const {
    return {locomotion.position[0], vertical.y, locomotion.position[1]};
}

std::array<float, 16> PlayerRig::matrix() const {
    // The standard functions, not the game's own polynomial sine: the pose only has to look
    // right, and every reader of the matrix goes through here.
    const float angle = vorel::runtime::headingRadians(static_cast<std::int16_t>(locomotion.heading));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::array<float, 3> at = position();
    // Heading zero gives no rotation, and a quarter turn carries the model's +Z onto world +X.
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, at[0], at[1], at[2], 1};
}

// Switches clip if needed, advances the time, poses, and then lets the footstep and clip sound
// detectors look at the new time. The pose comes before the early return, so a clip change is
// visible in the same update.
void PlayerRig::animate(vorel::render::Scene& scene, float dt, int next, float speed) {
    const bool changed = next != clip;
    if (changed) {
        // Both lookups come before clip and clipTime are touched, so a missing id throws with the
        // playback state unchanged.
        const Animation& from = clips.at(clip);
        const Animation& to = clips.at(next);
        if (sharesStride(clip) && sharesStride(next) && from.frames > 0) {
            // The frame is scaled to the new length: frame 10 of a 20-frame walk becomes frame 15
            // of a 30-frame run. The test for from.frames above keeps this from dividing by zero.
            clipTime = std::floor(clipTime / from.frames * to.frames);
        } else {
            clipTime = 0;
        }
        clip = next;
    }
    const Animation& current = clips.at(clip);
    const double frames = current.frames;
    // For example, 0.1 seconds at 30 frames per second and speed 2 adds 6 frames.
    const double advanced =
        static_cast<double>(dt) * vorel::assets::animationFramesPerSecond(current) * static_cast<double>(speed) + clipTime;
    // A clip without frames, or a step that is not a number, leaves nothing to advance; a
    // step backwards still lands inside the clip.
    if (frames <= 0) {
        clipTime = 0;
    } else if (std::isfinite(advanced)) {
        // Playback loops: in a 40-frame clip, 42 becomes 2, and -3 becomes 37 after the correction
        // below.
        clipTime = std::fmod(advanced, frames);
        if (clipTime < 0) clipTime += frames;
    }
    pose(scene);

    // clipTime counts frames, but the footstep track and the clip sounds are read by the fraction
    // of the clip, from 0 up to but not including 1.
    const float t = frames > 0 ? static_cast<float>(clipTime / frames) : 0.0f;
    const float value = vorel::runtime::footstepTrackValue(current, t);
    // After a change the detectors hold values of the old clip. They are restarted from the new
    // one and no sound is queued in this call, so the jump between clips is not taken for a step.
    if (changed) {
        footsteps.restart(value, 1);
        clipSounds.restart(current, t);
        return;
    }
    if (footsteps.update(value, 1)) queueSound(*this, characterSounds.ids[kFootstepSound]);
    clipSounds.update(current, t, position(), characterSounds, random, soundCalls, soundStops);
}

// Shows the current frame again without advancing it, for callers that have moved or turned the
// rig.
void PlayerRig::pose(vorel::render::Scene& scene) const { poseClip(scene, clips.at(clip), clipTime); }

void PlayerRig::poseClip(vorel::render::Scene& scene, const Animation& animation, double frame) const {
    // The joints are kept because jointWorld reads them later without posing again.
    joints = vorel::render::poseBody(scene, rig, instance, animation, frame);
    vorel::render::placeCharacter(scene, rig, instance, joints, matrix());
}

// Joins the joints of the last pose with the rig's present position and heading, so a pose must
// have been made first. A joint the rig does not have gives the player's root matrix.
std::array<float, 16> PlayerRig::jointWorld(const std::string& joint) const {
    const std::array<float, 16> root = matrix();
    return vorel::render::jointWorld(rig, vorel::assets::lowerAscii(joint), joints, root).value_or(root);
}

// Chooses the clip to show in place of base: a loaded override first, then the carry table's clip
// for this mode if loaded, and otherwise base. The result can be played whenever base itself is
// loaded.
int PlayerRig::carriedRole(int base, int carryMode, int override) const {
    if (override != 0 && clips.count(override) != 0) return override;
    if (carryMode != 0 && carryAnimations) {
        const int carried = carryAnimations->clip(base, carryMode);
        return clips.count(carried) != 0 ? carried : base;
    }
    return base;
}

void PlayerRig::setVisible(vorel::render::Scene& scene, bool visible) const {
    scene.setInstanceVisible(instance.body, visible);
    scene.setInstanceVisible(instance.head, visible);
    // The hat is optional, while body and head are present on each character.
    if (instance.hat) scene.setInstanceVisible(*instance.hat, visible);
}

vorel::assets::CharacterAppearance playerAppearance(VaskArchive& archive) {
    return readCharacter(archive, kPoliceCharacterLevel);
}

std::optional<PlayerRig> placePlayer(VaskArchive& archive, vorel::render::Scene& scene,
                                     const vorel::assets::Level& level) {
    const std::optional<vorel::assets::Placement> start = vorel::assets::playerStart(level);
    if (!start) return std::nullopt;
    const vorel::assets::CharacterAppearance base = vorel::render::readBaseAppearance(archive);
    const vorel::assets::CharacterAppearance police = playerAppearance(archive);

    // Constructed inside the optional because the rig can be moved but not copied.
    std::optional<PlayerRig> made(std::in_place);
    PlayerRig& rig = *made;
    rig.rig = vorel::render::loadCharacterRig(archive, vorel::assets::meshModelPath(police.model));
    for (const BaseClip& clip : kBaseClips) {
        rig.clips.emplace(clip.id, vorel::render::loadAnimation(archive, clipPath(kPoliceClipFolder, clip.name)));
    }
    // The jump profiles and landing times are derived from the clips, so the base clips must be
    // loaded by now.
    rig.jump = vorel::runtime::makeJumpProfile(rig.clips.at(kJumpClip), 2.1f);
    rig.runJump = vorel::runtime::makeJumpProfile(rig.clips.at(kJumpClip + 1), 2.1f);
    const vorel::runtime::LandingAnimations landing =
        vorel::runtime::landingAnimations(rig.clips.at(kLandClip), rig.clips.at(kHeavyLandClip));
    rig.vertical.softLanding = landing.soft;
    rig.vertical.hardLanding = landing.hard;

    const std::optional<vorel::assets::Table> characters =
        archive.parseIfPresent(kCharacterTable, vorel::assets::parseTable);
    loadSounds(rig, archive, police.characterEnum, characters);
    if (archive.find(kWeaponTable) != nullptr && characters) {
        rig.attackSounds = vorel::runtime::attackSoundsOf(
            *characters, archive.parseRequired(kWeaponTable, vorel::assets::parseTable), police.characterEnum);
    }
    loadCarryClips(rig, archive);

    // Position and heading are set before addCharacter, which takes the rig's matrix, and before
    // the first pose.
    rig.locomotion.position = {start->position[0], start->position[2]};
    rig.vertical.y = start->position[1];
    rig.start = {start->position[0], start->position[2]};
    const std::uint16_t heading = headingFromDegrees(start->rotation[1]);
    rig.locomotion.heading = heading;
    // The target is set to the same heading, so the player does not start by turning.
    rig.locomotion.targetHeading = static_cast<std::int16_t>(heading);

    rig.instance = vorel::render::addCharacter(scene, base, police, "", "player", rig.matrix());
    rig.pose(scene);
    std::cout << "player at " << start->position[0] << ' ' << start->position[1] << ' ' << start->position[2]
              << ", yaw " << start->rotation[1] << ", character " << police.characterEnum << " ("
              << vorel::assets::printableText(police.headModel) << ")\n";
    return made;
}

// Runs the motion step, queues the jump or landing sounds it caused, and picks the clip that fits
// the resulting mode. The caller passes the returned id and rate on to play it.
std::pair<int, float> updatePlayer(PlayerRig& rig, const vorel::runtime::CollisionWorld& world,
                                   const vorel::runtime::StickIntent& intent, bool jump, float dt) {
    using namespace vorel::runtime;
    // The step may change the mode, so the old one is saved. An update that began in landing mode
    // returns the landing clip even if the step ended that mode, and queues no sounds here.
    const std::int32_t modeBefore = rig.vertical.mode;
    const PlayerMotionStep step =
        playerMotionUpdate(rig.locomotion, rig.vertical, JumpProfiles{&rig.jump, &rig.runJump}, world, intent, jump, dt);
    const int landingClip = rig.vertical.hardLanded != 0 ? kHeavyLandClip : kLandClip;
    if (modeBefore == kLandingMode) return {landingClip, 1.0f};

    if (step.vertical.jumpStarted != 0) {
        // Remembered in the rig because the jump lasts for many updates, and the later ones must
        // keep showing the clip chosen at its start.
        rig.runJumpUsed = step.runJump != 0;
        queueSound(rig, rig.characterSounds.ids[kJumpSound]);
    }
    if (step.vertical.landed != 0) {
        // A hard landing queues a fixed impact sound and the character's voice. Other landings
        // leave the choice to the character's sounds, based on the distance fallen.
        if (step.vertical.hardLanding != 0) {
            queueSound(rig, kHeavyLandingSound);
            queueSound(rig, rig.characterSounds.ids[kHeavyLandingVoice]);
        } else {
            for (const SoundCall& call : rig.characterSounds.landing(step.fallDistance, false, false, rig.position())) {
                rig.soundCalls.push_back(call);
            }
        }
    }

    const std::int32_t mode = rig.vertical.mode;
    // Falling is tested before jumping, so a step that ends in a fall shows the fall clip.
    if (mode == kFallMode || mode == kSlideMode) return {kFallClip, 1.0f};
    if (mode == kJumpMode || step.vertical.jumpStarted != 0) return {kJumpClip + (rig.runJumpUsed ? 1 : 0), 1.0f};
    if (mode == kLandingMode) return {landingClip, 1.0f};
    // Sprint is played at its own rate, whereas the other ground clips follow the rate that the
    // locomotion step worked out.
    if (step.locomotion.clip == kSprintClip) return {kSprintClip, 1.0f};
    return {step.locomotion.clip, step.locomotion.clipRate};
}

std::uint16_t headingFromDegrees(float degrees) {
    // Whole turns are dropped before rounding so that a huge or non-finite angle cannot
    // overflow the conversion; below 2^24 units this is the plain rounding, turn for turn.
    if (!std::isfinite(degrees)) return 0;
    // A full turn is 65536 units: 90 degrees gives 16384, and 450 degrees gives 81920, which is
    // cut to the same 16384. Negative angles stay negative until wrapHeading.
    const float units = std::fmod(degrees / 360.0f * 65536.0f, 65536.0f);
    return vorel::runtime::wrapHeading(static_cast<int>(std::roundf(units)));
}

// Copies what the AI character has and keeps the rig's own value for the rest. Height is left to
// the vertical state, and the target heading follows so that no turn remains.
void applyAiPosition(PlayerRig& rig, const vorel::runtime::AiCharacter& character) {
    if (character.position) rig.locomotion.position = {(*character.position)[0], (*character.position)[2]};
    if (character.heading) {
        rig.locomotion.heading = *character.heading;
        rig.locomotion.targetHeading = static_cast<std::int16_t>(*character.heading);
    }
}

std::pair<int, float> aiMoveAnimation(const vorel::runtime::AiCharacter& character) {
    if (!character.order) return {1, 1.0f};
    // Clip 2, run, when the order asks for running and clip 1, walk, otherwise; without an order
    // it is also the walk.
    return {1 + (character.order->run ? 1 : 0), 1.0f};
}

}  // namespace game_player
