// Detective mode and use spots: the detective trail with the player's role clips and a pool
// of footprint models, the set fed once per update and its actions applied, every state change
// reported, the footprints drawn, the detective clip chosen for the player, and the use spots.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "assets/table.hpp"
#include "render/character.hpp"
#include "render/render_math.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

namespace {

// Connects the detective and use-spot logic to the session's scene, player, sound and script
// runner. Loading fills the spot set, the role clips and the footprint instances; each update then
// builds an input from the player and pad, lets the set advance, and carries out the actions it
// returns. Drawing reads the footprints the set holds, and clip choice reads its player state, so
// both reflect the latest update. Use spots follow the same pattern of input in and actions out,
// but are open only while the detective player state is idle.
constexpr const char* kAnimationTable = "tables/tablesanimations.bxls";
constexpr const char* kFootModel = "models/ability_detective_foot/ability_detective_foot.bfnmdl";
constexpr const char* kDogModel = "models/ability_detective_dog/ability_detective_dog.bfnmdl";
// Slots below this show a foot, the others a paw.
constexpr std::size_t kFootSlots = 16;
constexpr std::int16_t kDetectiveSoundOwner = 0x5000;
// The player's own detective clips (states 1 to 3).
constexpr std::array<int, 3> kDetectivePlayerClips{275, 276, 277};

}  // namespace

void LevelSession::loadDetective(vorel::assets::VaskArchive& files) {
    detective.load(level, classLookup);
    std::cout << "detective: " << detective.spots.size() << " spots, " << detective.revealSpots.size()
              << " reveal spots, " << detective.revealProps.size() << " reveal props\n";
    // Without the table the roles stay empty, and clip selection then offers only the set's own
    // player clips or the clip it was given.
    if (const auto table = files.parseIfPresent(kAnimationTable, vorel::assets::parseTable)) {
        detectiveRoles.emplace(*table);
        if (player && player->carryAnimations) {
            std::vector<int> ids = detectiveRoles->clips();
            ids.insert(ids.end(), kDetectivePlayerClips.begin(), kDetectivePlayerClips.end());
            for (const int id : ids) {
                // Clips already loaded are kept, which also makes repeated ids in the list
                // harmless.
                if (player->clips.count(id) != 0) continue;
                const std::string path =
                    std::string(game_player::kPoliceClipFolder) + player->carryAnimations->name(id) + "_pelmin.bfnanm";
                // A missing file leaves the id out of the player's clips; clip selection tests for
                // that before using an id.
                if (files.find(path) == nullptr) continue;
                player->clips[id] = vorel::render::loadAnimation(files, path);
            }
        }
    }
    for (std::size_t slot = 0; slot < footprintInstances.size(); ++slot) {
        // Taken before the model is added, because the count at this point is the id the new
        // instance will get.
        const std::uint64_t id = scene->instances();
        if (scene->addModel(slot < kFootSlots ? kFootModel : kDogModel, vorel::render::identity(), {}, {}, -1)) {
            scene->setInstanceVisible(id, false);
            footprintInstances[slot] = id;
        } else {
            // The marker keeps slot numbers aligned with the pool when a model fails, and drawing
            // passes over it.
            footprintInstances[slot] = kNoInstance;
        }
    }
}

void LevelSession::updateDetective(float dt, bool useAllowed,
                                   const std::function<void(const vorel::runtime::SoundCall&)>& play) {
    // A player must exist by now, since its position, heading and movement mode are read without a
    // check.
    vorel::runtime::DetectiveInput input;
    input.dt = dt;
    input.position = player->position();
    const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
    // The heading becomes a flat unit vector: zero radians faces along +z as (0, 0, 1), and a
    // quarter turn faces along +x.
    input.facing = {std::sin(heading), 0.0f, std::cos(heading)};
    // A use starts on the press of A.
    input.useHeld = pad.slot(vorel::runtime::kPadA).pressEdge > 0;
    // A use needs the caller's permission, open world-object use and a player in ground mode, all
    // in the same update.
    input.allowed = useAllowed && worldObjectUseOpen() && player->vertical.mode == vorel::runtime::kGroundMode;
    // The set advances even when use is not allowed; the flag is only part of its input.
    const std::vector<vorel::runtime::DetectiveAction> actions = detective.update(objectState, input);
    // Logged before the actions run, so a state change is printed ahead of any activation line
    // from the same update.
    logDetectiveStates();
    for (const vorel::runtime::DetectiveAction& action : actions) {
        switch (action.kind) {
        case vorel::runtime::DetectiveAction::Show:
            // Visibility is kept by object name in the shared object state; no scene instance is
            // touched here.
            objectState.hidden.erase(action.name);
            break;
        case vorel::runtime::DetectiveAction::Hide:
            objectState.hidden.insert(action.name);
            break;
        case vorel::runtime::DetectiveAction::Activate:
            std::cout << "detective: " << vorel::assets::printableText(action.name) << " activated at update "
                      << updates << '\n';
            runner.triggerObjectEnabling(action.name);
            break;
        case vorel::runtime::DetectiveAction::Sound: {
            // Sound number 0 means there is nothing to play.
            if (action.sound == 0) break;
            std::array<float, 3> position = action.position;
            if (!action.name.empty()) {
                // A named action sounds at that object's start position; if the level has no such
                // object, the position carried by the action stands.
                if (const auto start = vorel::assets::objectStart(level, action.name)) position = start->position;
            }
            play({action.sound, position, kDetectiveSoundOwner, false});
            break;
        }
        default:
            break;
        }
    }
}

// Spots, reveal spots, reveal props, then the player: each change printed once.
void LevelSession::logDetectiveStates() {
    // Holds pointers to the names instead of copies, which is sound because the set is not changed
    // while this list lives. The order must stay the same between calls, as states are compared
    // with the last logged ones by index.
    std::vector<std::pair<const std::string*, std::int32_t>> states;
    for (const vorel::runtime::DetectiveSpot& spot : detective.spots) states.emplace_back(&spot.name, spot.state);
    for (const vorel::runtime::RevealSpot& spot : detective.revealSpots) states.emplace_back(&spot.name, spot.state);
    for (const vorel::runtime::RevealProp& prop : detective.revealProps) states.emplace_back(&prop.name, prop.state);
    static const std::string playerName = "player";
    states.emplace_back(&playerName, static_cast<std::int32_t>(detective.playerState));
    // A change in the number of entries restarts the record at 0, so entries in state 0 print
    // nothing and those in other states are printed again.
    if (detectiveStatesLogged.size() != states.size()) detectiveStatesLogged.assign(states.size(), 0);
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].second == detectiveStatesLogged[i]) continue;
        std::cout << "detective: " << vorel::assets::printableText(*states[i].first) << " state " << states[i].second
                  << " at update " << updates << '\n';
        detectiveStatesLogged[i] = states[i].second;
    }
}

void LevelSession::drawFootprints() {
    // Everything is hidden first because only slots named by a current footprint are visited
    // below; otherwise a footprint that has gone would stay on screen.
    for (const std::uint64_t id : footprintInstances) {
        if (id != kNoInstance) scene->setInstanceVisible(id, false);
    }
    for (const vorel::runtime::DetectiveSpot& spot : detective.spots) {
        for (const vorel::runtime::DetectiveFootprint& footprint : spot.footprints) {
            // A negative slot or one beyond the pool has no model to move.
            if (footprint.slot < 0 || static_cast<std::size_t>(footprint.slot) >= footprintInstances.size()) continue;
            const std::uint64_t id = footprintInstances[static_cast<std::size_t>(footprint.slot)];
            if (id == kNoInstance) continue;
            std::array<float, 3> position{};
            for (std::size_t a = 0; a < 3; ++a) {
                // Offsets are stored in quarter units from the spot's origin, so an offset of 6
                // moves the print by 1.5.
                position[a] = spot.origin[a] + static_cast<float>(footprint.offset[a]) * 0.25f;
            }
            // The print is set on the ground found at that point; with no ground found it keeps
            // the height from the spot and offset.
            if (const auto ground = vorel::runtime::footprintGroundHeight(collision, position.data())) {
                position[1] = *ground;
            }
            scene->setTransform(id, vorel::runtime::detectiveFootprintMatrix(footprint.orientation, position.data()));
            // Alpha runs from 0 to 255 and is scaled to a fraction, so 51 gives a fade of 0.2.
            scene->setInstanceFade(id, static_cast<float>(footprint.alpha) / 255.0f);
            scene->setInstanceVisible(id, footprint.alpha != 0);
        }
    }
}

// The detective set's own player clip first; otherwise, in detective mode, the role clip of
// the chosen one. A clip the rig has not loaded never replaces the chosen one.
int LevelSession::detectiveClip(int clip) const {
    if (!player) return clip;
    // An own clip of 0 means the set asks for none.
    const int own = detective.playerClip();
    if (own != 0 && player->clips.count(own) != 0) return own;
    if (detective.inDetectiveMode && detectiveRoles) {
        const int role = detectiveRoles->clip(clip);
        // The role clip is looked up from the requested clip, and the request stands if that role
        // was never loaded.
        return player->clips.count(role) != 0 ? role : clip;
    }
    return clip;
}

void LevelSession::updateUseSpots(bool useAllowed) {
    // Requiring the idle state keeps one press of A from firing a use spot while the player is
    // busy with a detective action.
    const bool allowed = useAllowed && worldObjectUseOpen() && player->vertical.mode == vorel::runtime::kGroundMode &&
                         detective.playerState == vorel::runtime::DetectivePlayerState::Idle;
    const std::array<float, 3> position = player->position();
    for (const vorel::runtime::UseSpotAction& action :
         useSpots.update(objectState, position.data(), pad.slot(vorel::runtime::kPadA).pressEdge > 0, allowed)) {
        std::cout << "use spot: " << vorel::assets::printableText(action.name) << " triggers "
                  << vorel::assets::printableText(action.trigger) << " at update " << updates << '\n';
        // The script runner receives the spot's trigger name, not the name of the spot itself.
        runner.triggerObjectEnabling(action.trigger);
    }
}

}  // namespace game_level
