#pragma once
// In-engine cutscenes of a level session. Level scripts play a cutscene by name: a camera
// animation, a cast of animated models and an optional sound from the archive. The script
// machine decides when one is loaded and plays and how far it has run; `InEngine` turns that
// into scene instances, poses, a camera and sound. Where a cast member names one of the
// level's own figures or props (the roster), the cutscene moves that thing instead of a
// duplicate, and holds it out of its own update while the cutscene is shown.
#include "assets/archive.hpp"
#include "assets/cutscene.hpp"
#include "assets/audio.hpp"
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"
#include "game/game_audio.hpp"
#include "render/character.hpp"
#include "render/scene.hpp"
#include "runtime/props/prop_animations.hpp"
#include "runtime/script/cutscene_natives.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game_cutscene {

// A level figure a cast member may stand for: its cutscene character name (an empty name
// never matches; "player1" for the player), its level object index (0 for the player), its
// look and its scene instances in the level.
struct StandIn {
    std::string name;
    std::uint64_t objectIndex = 0;
    vorel::assets::CharacterAppearance appearance;
    std::string hatModel;
    vorel::render::CharacterInstance instance;
};

// A placed prop that names a cutscene character. A cutscene can move it only when its model
// is loaded as an animated prop, under `poseKey` (empty otherwise).
struct PropStandIn {
    std::string name;
    std::uint64_t objectIndex = 0;
    std::uint64_t instance = 0;
    std::string poseKey;
};

// What cutscenes may take over, built once when the session has placed the player.
struct Roster {
    vorel::assets::CharacterAppearance baseAppearance;
    std::vector<StandIn> characters;  // placed level characters, in character-object order
    std::optional<StandIn> player;
    std::vector<PropStandIn> props;  // in placement order
};

// The placed props whose object names a cutscene character ("CSCharacter"), with the pose key
// of the last animated prop of the placement's lower-cased name.
std::vector<PropStandIn> levelProps(const vorel::assets::Level& level, const vorel::assets::ClassLookup& lookup,
                                    const std::vector<vorel::assets::Placement>& placements,
                                    const std::vector<std::uint64_t>& instances,
                                    const std::vector<vorel::runtime::AnimatedProp>& animatedProps);

// The placed level characters (those with a scene instance), the player and the props.
Roster makeRoster(vorel::assets::VaskArchive& archive, const std::vector<vorel::assets::CharacterObject>& characters,
                  const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
                  const vorel::assets::CharacterAppearance& playerAppearance,
                  const vorel::render::CharacterInstance& playerInstance, std::vector<PropStandIn> props);

// Whom a cast member plays: kind 0 nobody (an own model), 1 the player, 2 the level character
// and 3 the roster prop with index `value`. Among entries of one name the lowest level object
// index wins, a character before a prop at equal indexes.
vorel::runtime::CastTarget castTarget(const Roster& roster, const vorel::assets::CutsceneCast& cast);

// The cutscene camera a frame looks through: view matrix (column order) and vertical field of
// view in radians.
struct CutsceneView {
    std::array<float, 16> view{};
    float verticalFieldOfView = 1.0f;
};

class InEngine {
public:
    // A level figure played by a copy of it that only the cutscene shows.
    struct Figure {
        vorel::render::CharacterRig rig;
        vorel::render::CharacterInstance castCopy;
        vorel::render::CharacterInstance levelFigure;
    };
    // How one cast member is shown: its own skinned model, its own model node by node, a
    // figure copy, or a level prop moved in place.
    struct Actor {
        std::optional<std::uint64_t> model;
        std::vector<std::int64_t> nodes;  // negative: a node without an instance
        std::optional<Figure> character;
        std::optional<std::uint64_t> prop;  // index into the roster's props
        std::optional<std::uint64_t> heldEntity;
    };
    struct Loaded {
        vorel::assets::CutsceneContent content;
        std::vector<Actor> actors;  // one per cast member, in cast order
        std::shared_ptr<const vorel::assets::Sound> sound;
        double framesPerSecond = 30;
    };

    InEngine(vorel::assets::VaskArchive& archive, vorel::render::Scene& scene, std::optional<GameAudio>& audio);
    ~InEngine();
    InEngine(const InEngine&) = delete;
    InEngine& operator=(const InEngine&) = delete;

    // Loads a cutscene once and answers its length in seconds; nothing, with one "not loaded"
    // line, when it cannot be loaded.
    std::optional<float> load(const std::string& name);

    // One level update: switches to the cutscene the script shows, then poses it.
    void update(vorel::runtime::CutsceneNativeState& state);
    std::optional<CutsceneView> camera(const vorel::runtime::CutsceneNativeState& state) const;
    void pose(const Loaded& cutscene, double seconds);
    // Nothing for a name that is not loaded.
    void show(const std::string& name, bool visible);
    void hold(const std::string& name);
    void release(const std::string& name);
    void showOwnModel(const Actor& actor, bool visible);
    // Counts for the log line; std::out_of_range for a name that is not loaded.
    std::uint64_t visibleOriginals(const std::string& name) const;
    std::uint64_t visibleOwnModels(const std::string& name) const;
    std::uint64_t drivenProps(const std::string& name) const;

    vorel::assets::VaskArchive& archive;
    vorel::render::Scene& scene;
    std::optional<GameAudio>& audio;
    Roster roster;
    std::map<std::string, Loaded> loaded;
    // The level entities held in place while the shown cutscene runs: the session's one hold.
    vorel::runtime::CutsceneHold cutsceneHold;
    std::string active;
    std::int32_t soundVoice = 0;
    std::int32_t posedUpdates = 0;
    // Cutscenes that failed to load, with their message: a later load answers the same line
    // without adding the cast's instances to the scene again.
    std::map<std::string, std::string> failed;

private:
    Actor buildActor(const std::string& name, const vorel::assets::CutsceneCast& cast);
    void stopSound();
};

}  // namespace game_cutscene
