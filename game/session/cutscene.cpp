// In-engine cutscenes: the roster of level things a cast may take over, loading a cutscene
// into hidden scene instances, and playing it each update (switching, holding, posing, the
// sound and the camera). The session's steps that wire it in close the file.
#include "game/session/cutscene.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "game/session/level_session.hpp"
#include "game/session/player.hpp"
#include "render/render_math.hpp"
#include "runtime/player/cutscene_camera.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace game_cutscene {
namespace {

using vorel::assets::lowerAscii;

// Plays in-engine cutscenes with the level's own things as cast. makeRoster lists the characters,
// player and props a cast may stand for, InEngine::load builds a cutscene's actors hidden in the
// scene and keeps them by name, and InEngine::update follows the script state, switching, holding,
// posing and sounding the active one. Level characters are replaced by copies while on screen,
// whereas skinned level props are moved themselves and put back at the end. A cutscene has to be
// loaded before update sees it playing, as update looks it up with at(), which throws for an
// unknown name.
std::array<float, 16> identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The file name after a model path's last '/' and the folder name before it.
std::pair<std::string, std::string> folderAndFile(const std::string& path) {
    // For "a/b/c.x" the last slash is at 3 and the one before at 1, which gives "b" and "c.x". A
    // path without a slash is returned as both folder and file.
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos) return {path, path};
    // With the only slash at 0, last - 1 would wrap round to the largest index and the search
    // would find the same slash again, so that case is kept apart.
    const std::size_t before = last == 0 ? std::string::npos : path.rfind('/', last - 1);
    const std::size_t from = before == std::string::npos ? 0 : before + 1;
    return {path.substr(from, last - from), path.substr(last + 1)};
}

void showFigure(vorel::render::Scene& scene, const vorel::render::CharacterInstance& figure, bool visible) {
    scene.setInstanceVisible(figure.body, visible);
    scene.setInstanceVisible(figure.head, visible);
    if (figure.hat) scene.setInstanceVisible(*figure.hat, visible);
}

}  // namespace

// ---- The roster.

std::vector<PropStandIn> levelProps(const vorel::assets::Level& level, const vorel::assets::ClassLookup& lookup,
                                    const std::vector<vorel::assets::Placement>& placements,
                                    const std::vector<std::uint64_t>& instances,
                                    const std::vector<vorel::runtime::AnimatedProp>& animatedProps) {
    std::vector<PropStandIn> props;
    // Placements and instances are matched by index. Props whose class is unknown, whose object
    // index is out of range or that name no cutscene character are left out.
    for (std::size_t c = 0; c < placements.size() && c < instances.size(); ++c) {
        const vorel::assets::Placement& placement = placements[c];
        const vorel::assets::Level* classLevel = lookup(placement.className);
        if (classLevel == nullptr || placement.objectIndex >= level.objects.size()) continue;
        std::string name = vorel::assets::objectCutsceneCharacter(level.objects[placement.objectIndex], *classLevel);
        if (name.empty()) continue;
        PropStandIn entry{std::move(name), placement.objectIndex, instances[c], {}};
        const std::string objectName = lowerAscii(placement.name);
        // The last animated prop of the name decides, as the props' own loading does.
        for (const vorel::runtime::AnimatedProp& prop : animatedProps) {
            // The key stays empty when no animated prop has this name, and buildActor then does
            // not drive the level's prop but gives the cast a model of its own.
            if (prop.name == objectName) entry.poseKey = vorel::runtime::propSceneKey(prop.modelPath, prop.name);
        }
        props.push_back(std::move(entry));
    }
    return props;
}

Roster makeRoster(vorel::assets::VaskArchive& archive, const std::vector<vorel::assets::CharacterObject>& characters,
                  const std::vector<std::optional<vorel::render::CharacterInstance>>& instances,
                  const vorel::assets::CharacterAppearance& playerAppearance,
                  const vorel::render::CharacterInstance& playerInstance, std::vector<PropStandIn> props) {
    Roster roster;
    roster.baseAppearance = vorel::render::readBaseAppearance(archive);
    for (std::size_t i = 0; i < characters.size() && i < instances.size(); ++i) {
        // A character without a scene instance has no figure to hide or copy, so no cast can take
        // it over.
        if (!instances[i]) continue;
        const vorel::assets::CharacterObject& object = characters[i];
        roster.characters.push_back(
            {object.cutsceneCharacter, object.placement.objectIndex, object.appearance, object.hatModel, *instances[i]});
    }
    roster.player = StandIn{"player1", 0, playerAppearance, {}, playerInstance};
    roster.props = std::move(props);
    return roster;
}

// Characters and props are merged into one list in level object order before the cast's model path
// is resolved. With characters at objects 4 and 9 and a prop at 6 the order is character, prop,
// character. Each entity keeps its position in its own roster list, 0, 0 and 1 here, and
// buildActor uses the resolved value as an index into that list.
vorel::runtime::CastTarget castTarget(const Roster& roster, const vorel::assets::CutsceneCast& cast) {
    std::vector<std::pair<std::uint64_t, vorel::runtime::CastEntity>> keyed;
    for (std::size_t j = 0; j < roster.characters.size(); ++j) {
        keyed.push_back({roster.characters[j].objectIndex, {roster.characters[j].name, 0, j}});
    }
    for (std::size_t j = 0; j < roster.props.size(); ++j) {
        keyed.push_back({roster.props[j].objectIndex, {roster.props[j].name, 1, j}});
    }
    // The sort is stable, so on equal object indices a character stays ahead of a prop.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<vorel::runtime::CastEntity> entities;
    entities.reserve(keyed.size());
    for (auto& entry : keyed) entities.push_back(std::move(entry.second));
    const auto [folder, file] = folderAndFile(cast.model);
    return vorel::runtime::resolveCastTarget(folder, file, roster.player.has_value(), entities);
}

// ---- Loading.

InEngine::InEngine(vorel::assets::VaskArchive& archive_, vorel::render::Scene& scene_,
                   std::optional<GameAudio>& audio_)
    : archive(archive_), scene(scene_), audio(audio_) {}

// The audio is held by reference, so it has to outlive this object for the voice to be stopped
// here.
InEngine::~InEngine() { stopSound(); }

// Voice 0 means that nothing was started. The voice number is not reset here; update does that
// after the call.
void InEngine::stopSound() {
    if (audio && audio->device != 0 && soundVoice != 0) {
        // The mixer is touched under the audio mutex here and in update, so the lock has to stay
        // round both calls.
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->mixer.stop(soundVoice);
    }
}

// Gives the cutscene's length in seconds, or nothing if it can't be loaded. The outcome is kept in
// either case, so a repeated request for a name reads no files.
std::optional<float> InEngine::load(const std::string& name) {
    if (const auto known = failed.find(name); known != failed.end()) {
        std::cout << "cutscene " << vorel::assets::printableText(name) << " not loaded: " << known->second << '\n';
        return std::nullopt;
    }
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        try {
            Loaded record;
            record.content = vorel::assets::loadCutscene(archive, name);
            for (const vorel::assets::CutsceneCast& cast : record.content.casts) {
                // Actors are added in cast order, one for each cast, because pose matches the two
                // lists by index.
                record.actors.push_back(buildActor(name, cast));
            }
            if (!record.content.audio.empty()) {
                record.sound = std::make_shared<const vorel::assets::Sound>(
                    archive.parseRequired(record.content.audio, vorel::assets::decodeSound));
            }
            record.framesPerSecond = vorel::assets::animationFramesPerSecond(record.content.camera);
            // The record is stored once its cast and sound are complete, so a failure halfway
            // through leaves no partial entry in loaded.
            found = loaded.emplace(name, std::move(record)).first;
        } catch (const std::exception& error) {
            // Remembered, so that a script asking again neither adds the cast's instances to
            // the scene once more nor answers differently; escaped, as the text may carry the
            // cutscene's entry names, which may hold any byte.
            const std::string why = vorel::assets::printableText(error.what());
            failed.emplace(name, why);
            std::cout << "cutscene " << vorel::assets::printableText(name) << " not loaded: " << why << '\n';
            return std::nullopt;
        }
    }
    const Loaded& record = found->second;
    // The longer of sound and camera decides: 441000 sound frames at 44100 per second are 10
    // seconds, and against 270 camera frames at 30 per second, 9 seconds, the result is 10.
    // Without sound the camera alone counts.
    const double soundSeconds =
        record.sound ? static_cast<double>(record.sound->frames) / static_cast<double>(record.sound->sampleRate) : 0.0;
    const double cameraSeconds = static_cast<double>(record.content.camera.frames) / record.framesPerSecond;
    return static_cast<float>(std::max(soundSeconds, cameraSeconds));
}

// An actor takes one of four forms: a copy of a character or the player, the level's own prop, a
// skinned model, or a set of separately placed nodes. pose, show and hold tell them apart by which
// fields are filled in.
InEngine::Actor InEngine::buildActor(const std::string& name, const vorel::assets::CutsceneCast& cast) {
    Actor actor;
    bool ownNodes = cast.joints.empty();
    bool ownModel = true;
    const vorel::runtime::CastTarget target = castTarget(roster, cast);
    if (target.kind == 1 || target.kind == 2) {
        const StandIn& entry = target.kind == 1 ? *roster.player : roster.characters.at(target.value);
        // The player has no held object; his entry in the roster carries index 0 merely as a
        // filler.
        if (target.kind == 2) actor.heldEntity = entry.objectIndex;
        Figure figure{vorel::render::loadCharacterRig(archive, vorel::assets::meshModelPath(entry.appearance.model)),
                      vorel::render::addCharacter(scene, roster.baseAppearance, entry.appearance, entry.hatModel,
                                                  "cutscene|" + name + "|" + cast.model, identityMatrix()),
                      entry.instance};
        // The copy is added once and stays in the scene for later plays, so it is hidden until
        // show or pose turns it on.
        showFigure(scene, figure.castCopy, false);
        actor.character = std::move(figure);
        return actor;
    }
    if (target.kind == 3) {
        const PropStandIn& prop = roster.props.at(target.value);
        // Driving the level's prop takes joints in the cast and a pose key on the prop. If either
        // is lacking, the cast gets its own model and the level's prop is neither held nor moved.
        if (!ownNodes && !prop.poseKey.empty()) {
            actor.prop = target.value;
            actor.heldEntity = prop.objectIndex;
            ownModel = false;
        }
    }
    if (!ownModel) return actor;
    if (!ownNodes) {
        // The instance count before the call is the number the new instance will get, so it has to
        // be read ahead of addModel.
        const std::uint64_t id = scene.instances();
        if (!scene.addModel(cast.model, identityMatrix(), {}, {}, -1)) {
            throw std::runtime_error("not in archive: " + cast.model);
        }
        scene.setInstanceVisible(id, false);
        actor.model = id;
        return actor;
    }
    const std::vector<std::uint64_t> nodes = scene.addModelNodes(cast.model, identityMatrix());
    if (nodes.empty()) throw std::runtime_error("not in archive: " + cast.model);
    for (const std::uint64_t node : nodes) {
        const auto id = static_cast<std::int64_t>(node);
        // Nodes with a negative number are kept in the list, although they are never shown or
        // moved, so that node j still lines up with matrix j in pose.
        actor.nodes.push_back(id);
        if (id >= 0) scene.setInstanceVisible(node, false);
    }
    return actor;
}

// ---- Playback.

void InEngine::update(vorel::runtime::CutsceneNativeState& state) {
    state.takeRequests();  // loading happened through the load hook; loaded cutscenes stay
    // During the delay no name is wanted, so the level's figures stay in place and the sound has
    // not begun.
    const std::string wanted = state.playing && state.playing->delay <= 0 ? state.playing->name : std::string();
    if (wanted != active) {
        show(active, false);
        // The old cutscene is released before the new one takes hold. Otherwise, with a prop
        // shared by both, hold would save the place the old cutscene had moved it to as the one to
        // return to.
        release(active);
        stopSound();
        soundVoice = 0;
        active = wanted;
        posedUpdates = 0;
        if (!wanted.empty()) {
            show(wanted, true);
            hold(wanted);
            if (audio) {
                const Loaded& record = loaded.at(wanted);
                if (record.sound && audio->device != 0) {
                    const std::lock_guard<std::mutex> lock(audio->mutex);
                    soundVoice = audio->mixer.play(record.sound, 1.0f);
                }
            }
        }
    }
    if (active.empty()) return;
    // Here active equals the wanted name, so a name that isn't empty also means state.playing is
    // set and can be read.
    pose(loaded.at(active), static_cast<double>(state.playing->elapsed));
    // The counter starts from 0 at each switch and matches 10 once, so a cutscene logs this line a
    // single time per run.
    if (++posedUpdates == 10) {
        std::cout << "cutscene " << vorel::assets::printableText(active) << ": " << visibleOriginals(active)
                  << " level figures drawn beside their cast copies, " << visibleOwnModels(active)
                  << " models of their own drawn, " << drivenProps(active) << " level props posed\n";
    }
}

// Uses the same delay test as update, so the view changes over together with the cast. A name that
// isn't loaded gives no view, and nothing is thrown.
std::optional<CutsceneView> InEngine::camera(const vorel::runtime::CutsceneNativeState& state) const {
    if (!state.playing || state.playing->delay > 0) return std::nullopt;
    const auto found = loaded.find(state.playing->name);
    if (found == loaded.end()) return std::nullopt;
    const vorel::assets::Animation& animation = found->second.content.camera;
    const double frame = vorel::runtime::cutsceneCameraFrame(animation, static_cast<double>(state.playing->elapsed));
    const auto camera = vorel::assets::cutsceneCamera(
        animation, static_cast<float>(vorel::assets::cutsceneNormalised(animation, frame)));
    return CutsceneView{vorel::render::cutsceneView(camera), vorel::runtime::cutsceneVerticalFieldOfView(camera)};
}

void InEngine::pose(const Loaded& cutscene, double seconds) {
    // The cast's frame is derived from the camera's animation, the same way camera() does it,
    // which keeps figures and view in step.
    const double frame = vorel::runtime::cutsceneCameraFrame(cutscene.content.camera, seconds);
    for (std::size_t i = 0; i < cutscene.actors.size() && i < cutscene.content.casts.size(); ++i) {
        const vorel::assets::CutsceneCast& cast = cutscene.content.casts[i];
        const Actor& actor = cutscene.actors[i];
        const std::optional<vorel::assets::CutsceneClipFrame> clip = vorel::assets::cutsceneClipAt(cast, frame);
        // The identity is a mere placeholder: in each branch below an actor without a clip is
        // skipped before root is used.
        std::array<float, 16> root = identityMatrix();
        if (clip) {
            root = vorel::assets::actorMatrix(vorel::assets::actorPose(
                *clip->animation, static_cast<float>(vorel::assets::cutsceneNormalised(*clip->animation, clip->frame))));
        }
        if (actor.prop) {
            if (!clip) continue;  // the prop keeps its last pose and place
            const PropStandIn& prop = roster.props.at(*actor.prop);
            scene.setTransform(prop.instance, root);
            scene.pose(prop.poseKey, vorel::assets::skinMatrices(cast.joints, *clip->animation, clip->frame));
        } else if (actor.character) {
            const Figure& figure = *actor.character;
            // Copy and level figure swap places by clip, so outside its clips the character is
            // seen as the level has it and the two never show together from here.
            showFigure(scene, figure.castCopy, clip.has_value());
            showFigure(scene, figure.levelFigure, !clip.has_value());
            if (!clip) continue;
            // The joints from posing the body are passed on to placeCharacter along with the root,
            // so the pose has to come first.
            const auto joints = vorel::render::poseBody(scene, figure.rig, figure.castCopy, *clip->animation, clip->frame);
            vorel::render::placeCharacter(scene, figure.rig, figure.castCopy, joints, root);
        } else {
            showOwnModel(actor, clip.has_value());
            if (!clip) continue;
            if (actor.nodes.empty()) {
                if (!actor.model) continue;
                scene.setTransform(*actor.model, root);
                // The pose is set by model path and not by instance, whereas the root matrix above
                // goes to this actor's instance.
                scene.pose(cast.model, vorel::assets::skinMatrices(cast.joints, *clip->animation, clip->frame));
            } else {
                const auto matrices = vorel::assets::cutsceneNodeMatrices(cast, *clip, root);
                for (std::size_t j = 0; j < actor.nodes.size() && j < matrices.size(); ++j) {
                    if (actor.nodes[j] >= 0) scene.setTransform(static_cast<std::uint64_t>(actor.nodes[j]), matrices[j]);
                }
            }
        }
    }
}

// Works on whole cutscenes at a switch; pose then refines it by clip. Names that aren't loaded are
// passed over, which covers a switch from or to no cutscene. Driven props are not touched, as they
// remain visible throughout.
void InEngine::show(const std::string& name, bool visible) {
    const auto found = loaded.find(name);
    if (found == loaded.end()) return;
    for (const Actor& actor : found->second.actors) {
        showOwnModel(actor, visible);
        if (actor.character) {
            showFigure(scene, actor.character->castCopy, visible);
            showFigure(scene, actor.character->levelFigure, !visible);
        }
    }
}

// Marks the level objects taken over, which cutsceneHolds reports to the character visibility. It
// has to run before the first pose, while a prop's transform is still the level's own.
void InEngine::hold(const std::string& name) {
    const auto found = loaded.find(name);
    if (found == loaded.end()) return;
    for (const Actor& actor : found->second.actors) {
        if (!actor.heldEntity) continue;
        if (actor.prop) {
            cutsceneHold.begin(*actor.heldEntity, scene.instanceTransform(roster.props.at(*actor.prop).instance));
        } else {
            // A character needs no saved place, since its copy is moved and the level figure stays
            // where it is.
            cutsceneHold.begin(*actor.heldEntity);
        }
    }
}

void InEngine::release(const std::string& name) {
    const auto found = loaded.find(name);
    if (found == loaded.end()) return;
    for (const Actor& actor : found->second.actors) {
        if (!actor.heldEntity) continue;
        // The hold ends for characters and props alike; the lines after it put back just the
        // props, from the transform that hold saved.
        const std::optional<std::array<float, 16>> saved = cutsceneHold.end(*actor.heldEntity);
        if (!saved || !actor.prop) continue;
        scene.setTransform(roster.props.at(*actor.prop).instance, *saved);
        std::cout << "cutscene " << vorel::assets::printableText(name) << " ended: level prop at " << (*saved)[12]
                  << ' ' << (*saved)[13] << ' ' << (*saved)[14] << '\n';
    }
}

void InEngine::showOwnModel(const Actor& actor, bool visible) {
    if (actor.model) scene.setInstanceVisible(*actor.model, visible);
    for (const std::int64_t node : actor.nodes) {
        if (node >= 0) scene.setInstanceVisible(static_cast<std::uint64_t>(node), visible);
    }
}

// Judges a character by its body alone, as showFigure switches body, head and hat together.
// Outside its clips a character counts here.
std::uint64_t InEngine::visibleOriginals(const std::string& name) const {
    std::uint64_t count = 0;
    for (const Actor& actor : loaded.at(name).actors) {
        if (actor.character && scene.instanceVisible(actor.character->levelFigure.body)) ++count;
    }
    return count;
}

// An actor made of many nodes counts once, as soon as one of them is visible.
std::uint64_t InEngine::visibleOwnModels(const std::string& name) const {
    std::uint64_t count = 0;
    for (const Actor& actor : loaded.at(name).actors) {
        bool visible = actor.model && scene.instanceVisible(*actor.model);
        for (const std::int64_t node : actor.nodes) {
            visible = visible || (node >= 0 && scene.instanceVisible(static_cast<std::uint64_t>(node)));
        }
        if (visible) ++count;
    }
    return count;
}

// Counts the props the cutscene drives whether or not they have a clip at the moment.
std::uint64_t InEngine::drivenProps(const std::string& name) const {
    std::uint64_t count = 0;
    for (const Actor& actor : loaded.at(name).actors) count += actor.prop ? 1 : 0;
    return count;
}

}  // namespace game_cutscene

// ---- The session's cutscene steps.
namespace game_level {

void LevelSession::loadCutscenes(const std::vector<vorel::runtime::AnimatedProp>& animatedProps) {
    // The object is created even without a player, because the length hook and the update step use
    // inEngine unchecked. The roster is then left unfilled.
    inEngine.emplace(archive, *scene, audio);
    if (!player) return;
    inEngine->roster = game_cutscene::makeRoster(
        archive, drawables.characters, placedCharacters, game_player::playerAppearance(archive), player->instance,
        game_cutscene::levelProps(level, classLookup, placedProps, propInstances, animatedProps));
}

void LevelSession::installCutsceneHooks(vorel::runtime::SceneStartOptions* startOptions) {
    // The script runner loads a cutscene by asking for its length, so this call is also what adds
    // the cast to the scene. inEngine is looked up when the hook runs, so loadCutscenes must have
    // run by then.
    runner.cutscenes.lengthOf = [this](const std::string& name) { return inEngine->load(name); };
    runner.cutscenes.moviesEnabled = true;
    if (startOptions != nullptr) {
        // The startup updates stop once a director cutscene or a cutscene movie plays.
        startOptions->stop = [this] { return runner.cutscenes.playing.has_value() || runner.cutscenes.movie.has_value(); };
    }
}

void LevelSession::updateInEngineCutscene() { inEngine->update(runner.cutscenes); }

// Answers false while there is no inEngine, so the visibility step can ask before cutscenes are
// set up.
bool LevelSession::cutsceneHolds(std::uint64_t key) const { return inEngine && inEngine->cutsceneHold.holds(key); }

}  // namespace game_level
