// vorel-viewer: a development window onto the game data. It shows models, whole levels with
// their placements, lights and characters, a model posed by an animation or the cast of a
// cutscene with its sound, under a free camera; optionally with the navigation cells drawn
// over the level, and optionally saving one screenshot and ending. Nothing is simulated.
#include "assets/anim.hpp"
#include "assets/archive.hpp"
#include "assets/audio.hpp"
#include "assets/cutscene.hpp"
#include "assets/drawables.hpp"
#include "assets/level.hpp"
#include "assets/nav.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_placements.hpp"
#include "assets/placements.hpp"
#include "audio/mixer.hpp"
#include "game/key_resolver.hpp"
#include "game/pad_device.hpp"
#include "cli/strict.hpp"
#include "qol/bindings.hpp"
#include "qol/input_state.hpp"
#include "qol/qol_window.hpp"
#include "render/character.hpp"
#include "render/frame_state.hpp"
#include "render/render_math.hpp"
#include "render/scene.hpp"
#include "render/scene_textures.hpp"
#include "render/screenshot.hpp"
#include "render/window.hpp"
#include "render/window_creation.hpp"
#include "runtime/player/cutscene_camera.hpp"
#include "runtime/world/lighting.hpp"
#include "tools/viewer/free_camera.hpp"
#include "tools/viewer/nav_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vorel-viewer [--qar F] [--names CSV] [--config CFG] [--exclude WORD]... "
    "[--level levels/.../x.blvl]... [--room NAME] [--nav] [--characters] [--cull none|cw|ccw] "
    "[--brightness F] [--screenshot OUT.bmp] [--yaw DEG] [--pitch DEG] [--eye X,Y,Z] "
    "[--skeleton S.bfnskl --anim A.bfnanm [--frame N] [--fps F]] [--cutscene csdata/models/ID] "
    "[models/<dir>/<model>.bfnmdl...]";
const char* const kCaption = "Tovalun - development model viewer (not gameplay)";
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 600;
// Both the mixer and the device request in openAudio take this rate; if they differed, sound would
// play at the wrong speed.
constexpr int kAudioRate = 48000;
constexpr float kPi = 3.1415927f;

// What the command line asks for; the defaults stand where an option is not given. An empty
// screenshot, skeleton, animation or cutscene means that the feature is off.
struct Options {
    std::string archive = vorel::assets::kDefaultArchivePath;
    std::string names = vorel::assets::kDefaultNameIndexPath;
    std::string config = "config/controls.cfg";
    std::string screenshot;
    std::string room;  // lower-cased; empty: every room
    std::string cull = "ccw";
    std::string skeleton;
    std::string animation;
    std::string cutscene;
    bool nav = false;
    bool characters = false;
    double frame = -1;  // below 0: animate
    // Unset: the rate comes from the animation, or for a cutscene from its camera.
    std::optional<double> fps;
    float brightness = 1;
    std::vector<std::string> excluded;  // lower-cased
    std::vector<std::string> models;
    std::vector<std::string> levels;
    float yaw = 35;     // degrees
    float pitch = -25;  // degrees
    // Empty, so that run places the eye from the scene's bounds, or exactly three numbers.
    std::vector<float> eye;
};

// Any finite value a float holds.
float floatValue(const std::string& text) { return static_cast<float>(strict::real(text, -FLT_MAX, FLT_MAX)); }

double doubleValue(const std::string& text) { return strict::real(text, -DBL_MAX, DBL_MAX); }

// One argument, with the value it takes; `index` moves past the value.
void readArgument(int argc, char** argv, int& index, Options& o) {
    const std::string arg = argv[index];
    // Called just by the options that take a value, so a flag such as --nav leaves index where it
    // is.
    const auto value = [&] { return strict::nextValue(argc, argv, index); };
    if (arg == "--qar") {
        o.archive = value();
    } else if (arg == "--names") {
        o.names = value();
    } else if (arg == "--config") {
        o.config = value();
    } else if (arg == "--exclude") {
        o.excluded.push_back(vorel::render::lower(value()));
    } else if (arg == "--level") {
        o.levels.push_back(value());
    } else if (arg == "--room") {
        // inRoom lower-cases only the placement's side of the comparison, so the option's side has
        // to be lowered here.
        o.room = vorel::render::lower(value());
    } else if (arg == "--nav") {
        o.nav = true;
    } else if (arg == "--characters") {
        o.characters = true;
    } else if (arg == "--cull") {
        o.cull = value();
        if (o.cull != "none" && o.cull != "cw" && o.cull != "ccw") strict::reject("expected none, cw or ccw", o.cull);
    } else if (arg == "--brightness") {
        o.brightness = floatValue(value());
    } else if (arg == "--screenshot") {
        o.screenshot = value();
    } else if (arg == "--yaw") {
        o.yaw = floatValue(value());
    } else if (arg == "--pitch") {
        o.pitch = floatValue(value());
    } else if (arg == "--eye") {
        const std::string text = value();
        std::string spaced = text;
        // "1,2,3" becomes "1 2 3" and splits into three words; the untouched text is kept for the
        // error message.
        std::replace(spaced.begin(), spaced.end(), ',', ' ');
        const std::vector<std::string> words = strict::words(spaced);
        if (words.size() != 3) strict::reject("expected X,Y,Z", text);
        // A repeated --eye replaces the earlier one. Without this the list would grow to six
        // numbers, and run, which tests for three, would ignore them all.
        o.eye.clear();
        for (const std::string& word : words) o.eye.push_back(floatValue(word));
    } else if (arg == "--skeleton") {
        o.skeleton = value();
    } else if (arg == "--anim") {
        o.animation = value();
    } else if (arg == "--frame") {
        o.frame = doubleValue(value());
    } else if (arg == "--fps") {
        const std::string text = value();
        const double fps = doubleValue(text);
        // The rate later divides the cutscene's frame count, so zero must not get through. The
        // negated form would turn away a NaN too.
        if (!(fps > 0)) strict::reject("expected above 0", text);
        o.fps = fps;
    } else if (arg == "--cutscene") {
        o.cutscene = value();
    } else if (!arg.empty() && arg[0] == '-') {
        // The known options have been tried by now, so a leading dash means an unknown one.
        // Whatever is left, even an empty argument, is taken as a model path.
        strict::reject("unknown option", arg);
    } else {
        o.models.push_back(arg);
    }
}

// The checks that compare several options wait until every argument is read, so the order on the
// command line does not matter.
Options parseArguments(int argc, char** argv) {
    Options options;
    strict::readArguments(argc, argv, [&](int& i) { readArgument(argc, argv, i, options); });
    if (options.models.empty() && options.levels.empty() && options.cutscene.empty()) {
        throw std::runtime_error(kUsage);
    }
    // True when exactly one of the two is empty.
    if (options.skeleton.empty() != options.animation.empty()) {
        throw std::runtime_error("--skeleton and --anim go together");
    }
    // run poses the first model argument and calls front() on the list, which must not be empty.
    // Models brought in by a level do not count here.
    if (options.models.empty() && !options.skeleton.empty()) {
        throw std::runtime_error("--anim needs a model argument to pose");
    }
    return options;
}

using Display = vorel::render::SdlDisplay;

// The mixer that SDL's audio thread drains. Every mixer call on either thread holds the mutex.
struct AudioOutput {
    AudioOutput() = default;
    ~AudioOutput() { closeDevice(); }
    // SDL keeps this object's address as the callback's user data, so it has to stay where
    // openAudio saw it.
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Closing waits for a callback that is running, so the mixer outlives the device.
    void closeDevice() {
        // Zero is SDL's mark for no device, so a second call does nothing; run closes explicitly
        // and the destructor closes again. Do not call this with the mutex held: the callback
        // would wait for the lock while SDL waits for the callback.
        if (device != 0) SDL_CloseAudioDevice(device);
        device = 0;
    }

    static void callback(void* user, std::uint8_t* stream, int bytes) {
        // Runs on SDL's thread. A buffer of 1024 frames arrives as 8192 bytes; a count of zero or
        // less mixes no frames.
        AudioOutput& output = *static_cast<AudioOutput*>(user);
        const std::lock_guard<std::mutex> lock(output.mutex);
        // Stereo 32-bit float: 8 bytes a frame.
        output.mixer.mix(reinterpret_cast<float*>(stream), bytes > 0 ? static_cast<std::size_t>(bytes) / 8 : 0);
    }

    vorel::audio::Mixer mixer{kAudioRate};
    std::mutex mutex;
    // 0: no device is open, and the frame loop then plays nothing.
    SDL_AudioDeviceID device = 0;
};

// Opens the default output for the mixer and starts it; SDL's text when it cannot.
std::optional<std::string> openAudio(AudioOutput& output) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string(SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32LSB;
    want.channels = 2;
    // At 48000 frames a second, 1024 frames are about 21 ms of sound for each callback.
    want.samples = 1024;
    want.callback = AudioOutput::callback;
    want.userdata = &output;
    SDL_AudioSpec have{};
    // The last 0 allows SDL no changes to the format: it converts for the hardware itself, so the
    // mixer can count on 48 kHz stereo float and the returned spec needs no check.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output.device == 0) return std::string(SDL_GetError());
    // SDL opens a device paused. From here on the callback can run at any moment, so mixer calls
    // need the mutex.
    SDL_PauseAudioDevice(output.device, 0);
    return std::nullopt;
}

// One member of a cutscene's cast as the scene shows it.
struct Actor {
    std::string path;
    std::uint64_t instance = 0;               // a skinned member's instance
    // Empty for a skinned member, which is how the frame loop tells the two kinds apart; a rigid
    // member without nodes is refused while loading.
    std::vector<std::int64_t> nodeInstances;  // a rigid member's, -1 for a node without one
    vorel::assets::CutsceneCast cast;
};

// room must already be lower-cased: "hall" matches a placement in "Hall". An empty room lets
// everything through.
bool inRoom(const std::string& roomName, const std::string& room) {
    return room.empty() || vorel::render::lower(roomName) == room;
}

// Flushed, so that a reader on a pipe sees each line at once and not when the buffer fills.
void printLine(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The levels' placements: those whose mesh is found count as placed, the others as unresolved.
void addPlacements(vorel::render::Scene& scene, const std::vector<vorel::assets::Placement>& placements,
                   const std::string& room, std::uint64_t& placed, std::uint64_t& unresolved) {
    for (const vorel::assets::Placement& placement : placements) {
        // A placement outside the chosen room enters neither count.
        if (!inRoom(placement.roomName, room)) continue;
        // A missing mesh is counted, not thrown, unlike a model named on the command line: a level
        // still shows with gaps.
        if (scene.addModel(vorel::assets::meshModelPath(placement.meshName), vorel::assets::placementMatrix(placement))) {
            ++placed;
        } else {
            ++unresolved;
        }
    }
}

// Loads whatever the options name, prints a summary, then handles events and draws until the user
// quits or the screenshot is saved. Failures that end the run leave as exceptions for main to
// print; a missing pad or audio device does not end it.
void run(const Options& options) {
    // Bindings, archive and names are read before the display is set up, so a failure here ends
    // the run before a window appears.
    vorel::InputState input(vorel::readBindingsFile(options.config, resolveKey));
    vorel::assets::VaskArchive archive(options.archive);
    archive.loadNames(options.names);

    Display display;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 6);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    PadDevice pad;
    // A pad is optional: if the subsystem does not start, keyboard and mouse still steer.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) pad.openFirst();
    display.window = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | vorel::render::hiddenWindowFlagsFromEnvironment());
    if (display.window == nullptr) throw std::runtime_error(vorel::render::noGlContextMessage(SDL_GetError()));
    display.context = SDL_GL_CreateContext(display.window);
    if (display.context == nullptr) throw std::runtime_error(vorel::render::noGlContextMessage(SDL_GetError()));
    // SDL makes a new context current, and both this check and the swap interval below depend on
    // that.
    const std::string problem = vorel::render::currentGlContextProblem();
    if (!problem.empty()) throw std::runtime_error(vorel::render::noGlContextMessage(problem));
    // The loop has no sleep of its own; waiting for the display's refresh at each swap is what
    // paces it. Where the driver refuses, the loop simply runs faster.
    SDL_GL_SetSwapInterval(1);

    vorel::render::Scene scene(archive, options.excluded);
    const std::array<float, 16> identity = vorel::render::identity();

    // The models named, then those of the levels' model folders.
    std::vector<std::string> modelPaths = options.models;
    for (const std::string& level : options.levels) {
        // Appended after the named models. The room filter is handed over here too, so a level's
        // own models are narrowed like its placements.
        const std::vector<std::string> more = vorel::render::levelModels(archive, level, options.room);
        modelPaths.insert(modelPaths.end(), more.begin(), more.end());
    }
    for (const std::string& path : modelPaths) {
        // A path that is not found ends the run at once. Models go in at the identity, that is, at
        // the coordinates stored in them.
        if (!scene.addModel(path, identity)) throw std::runtime_error("not in archive: " + path);
    }

    const vorel::assets::ClassLookup lookup = vorel::assets::archiveClassLookup(archive);
    std::uint64_t placed = 0;
    std::uint64_t unresolved = 0;
    std::vector<vorel::assets::LightObject> lights;
    for (const std::string& levelPath : options.levels) {
        const vorel::assets::Level level = archive.parseRequired(levelPath, vorel::assets::parseLevel);
        const std::vector<vorel::assets::LightObject> levelLights = vorel::assets::lightObjects(level, lookup);
        // Lights of all the levels are gathered without regard to --room, and the whole list is
        // offered to the lighting each frame.
        lights.insert(lights.end(), levelLights.begin(), levelLights.end());
        vorel::assets::DrawableObjects drawables = vorel::assets::drawableObjects(archive, level, lookup);
        addPlacements(scene, drawables.props, options.room, placed, unresolved);
        addPlacements(scene, drawables.withoutModelPlacements, options.room, placed, unresolved);
        // The characters are filtered beforehand because addLevelCharacters is not given the room.
        std::erase_if(drawables.characters, [&](const vorel::assets::CharacterObject& c) {
            return !inRoom(c.placement.roomName, options.room);
        });
        // Characters appear on request alone, and their number then joins the placed count.
        if (options.characters) placed += vorel::render::addLevelCharacters(scene, archive, drawables.characters);
    }

    // A model posed by a skeleton and an animation.
    const bool posing = !options.skeleton.empty();
    // Declared outside the branch because the frame loop reads them for as long as it runs.
    vorel::assets::Skeleton skeleton;
    vorel::assets::Animation animation;
    double poseRate = 0;
    if (posing) {
        const vorel::assets::VaskEntry* skeletonEntry = archive.find(options.skeleton);
        const vorel::assets::VaskEntry* animationEntry = archive.find(options.animation);
        // Both entries are checked before either is parsed, as the parse calls dereference them.
        if (skeletonEntry == nullptr || animationEntry == nullptr) {
            throw std::runtime_error("skeleton or animation not in archive");
        }
        skeleton = archive.parse(*skeletonEntry, vorel::assets::parseSkeleton);
        animation = archive.parse(*animationEntry, vorel::assets::parseAnimation);
        printLine("posing " + std::to_string(scene.skinnedParts(options.models.front())) + " skinned part(s) with " +
                  std::to_string(skeleton.joints.size()) + " joints, " + std::to_string(animation.frames) + " frames");
        poseRate = options.fps ? *options.fps : vorel::assets::animationFramesPerSecond(animation);
    }

    // Stays closed unless a cutscene with sound is played live. It is declared out here so that
    // the device lasts through the frame loop.
    AudioOutput audio;

    // A cutscene's cast, camera and sound.
    const bool cutscene = !options.cutscene.empty();
    std::vector<Actor> actors;
    vorel::assets::Animation camera;
    std::shared_ptr<const vorel::assets::Sound> sound;
    // -1: nothing has been played yet. The first start passes this value to the mixer's stop,
    // which therefore has to accept it.
    int voice = -1;
    std::uint32_t cutsceneStart = 0;  // 0: not started
    double cutsceneRate = 0;
    // Length of one run through the cutscene, after which it starts again.
    double cutsceneSeconds = 0;
    if (cutscene) {
        // "csdata/models/ID" gives "ID". Without a slash rfind returns npos, and npos + 1 wraps to
        // 0, so the whole text is the id.
        const std::string id = options.cutscene.substr(options.cutscene.rfind('/') + 1);
        vorel::assets::CutsceneContent content = vorel::assets::loadCutscene(archive, id);
        for (vorel::assets::CutsceneCast& cast : content.casts) {
            Actor actor;
            // Copied before cast is moved into the actor below.
            actor.path = cast.model;
            // A member without joints is rigid, and each of its nodes gets an instance to move
            // separately. One with joints is a single instance whose skin is posed.
            if (cast.joints.empty()) {
                const std::vector<std::uint64_t> nodes = scene.addModelNodes(actor.path, identity);
                if (nodes.empty()) throw std::runtime_error("not in archive: " + actor.path);
                // The scene marks a node without a mesh with all ones; the actor keeps -1.
                for (const std::uint64_t node : nodes) {
                    actor.nodeInstances.push_back(node == UINT64_MAX ? -1 : static_cast<std::int64_t>(node));
                }
            } else {
                if (!scene.addModel(actor.path, identity)) throw std::runtime_error("not in archive: " + actor.path);
                // addModel does not return the instance number, so this takes the last one: with
                // 13 instances now present, the new one is 12. Nothing may be added between the
                // two lines.
                actor.instance = scene.instances() - 1;
            }
            actor.cast = std::move(cast);
            actors.push_back(std::move(actor));
        }
        camera = std::move(content.camera);
        printLine("cutscene: " + std::to_string(actors.size()) + " actor(s), " + std::to_string(camera.frames) +
                  " camera frames");
        // Sound belongs to live playback; a screenshot or a fixed frame shows a still moment, so
        // nothing is decoded or opened for them.
        if (!content.audio.empty() && options.screenshot.empty() && options.frame < 0) {
            sound = std::make_shared<const vorel::assets::Sound>(archive.parseRequired(content.audio, vorel::assets::decodeSound));
            // Without a device the cutscene plays on silently. The decoded sound is kept and still
            // counts towards the length below.
            if (const std::optional<std::string> failure = openAudio(audio)) printLine("no audio device: " + *failure);
        }
        cutsceneRate = options.fps ? *options.fps : vorel::assets::animationFramesPerSecond(camera);
        cutsceneSeconds = static_cast<double>(camera.frames) / cutsceneRate;
        if (sound && sound->sampleRate > 0) {
            // The longer of picture and sound decides, so the restart does not cut the sound off.
            // 300 camera frames at 30 a second last 10 s; with 576000 sound frames at 48000 a
            // second the cutscene runs for 12 s.
            cutsceneSeconds = std::max(cutsceneSeconds, static_cast<double>(sound->frames) / sound->sampleRate);
        }
    }

    // The navigation cells of each level's rooms, from the file beside the level.
    if (options.nav) {
        for (const std::string& levelPath : options.levels) {
            const vorel::assets::Level level = archive.parseRequired(levelPath, vorel::assets::parseLevel);
            // Drops the five characters of ".blvl": "levels/a/x.blvl" and a room "Hall" lead to
            // "levels/a/x_hall.bfnnav". A shorter path is kept whole, because the unsigned size()
            // - 5 would wrap.
            const std::string stem = levelPath.size() < 5 ? levelPath : levelPath.substr(0, levelPath.size() - 5);
            for (const vorel::assets::NavRoom& room : level.navRooms) {
                const std::string name = vorel::render::lower(room.name);
                if (!options.room.empty() && name != options.room) continue;
                const std::string path = stem + "_" + name + ".bfnnav";
                const vorel::assets::VaskEntry* entry = archive.find(path);
                // A room with no navigation file is passed over without a message.
                if (entry == nullptr) continue;
                scene.addGeometry(path, viewer::navOverlay(room, archive.parse(*entry, vorel::assets::parseNav)));
            }
        }
    }

    printLine("loaded " + std::to_string(scene.instances()) + " instance(s) (" + std::to_string(placed) + " placed, " +
              std::to_string(unresolved) + " unresolved meshnames), " + std::to_string(scene.triangles()) +
              " triangles, " + std::to_string(scene.missingTextures()) + " missing textures");

    float centre[3];
    float radius = 1;
    // The radius sets the starting distance, the flying speed and the free view's clipping
    // distances, so that a small model and a whole level handle alike. It is taken once; actors
    // that move later do not change it.
    scene.bounds(centre, radius);
    viewer::FreeCamera free;
    free.yaw = options.yaw * kPi / 180.0f;
    // Not clamped here: --pitch -90 starts at about -1.571 and holds until the first drag brings
    // it within 1.5.
    free.pitch = options.pitch * kPi / 180.0f;
    {
        float forward[3];
        float right[3];
        vorel::render::cameraAxes(free.yaw, free.pitch, forward, right);
        // Backs away from the centre against the viewing direction, so the scene starts in the
        // middle of the picture. A radius of 10 puts the eye 22 away, from where the bounding
        // sphere reaches about 0.47 radians to each side, within a field of view of 1 radian.
        for (int i = 0; i < 3; ++i) free.eye[i] = centre[i] - 2.2f * radius * forward[i];
        // Replaces the position alone; yaw and pitch still decide where the camera looks.
        if (options.eye.size() == 3) free.eye = {options.eye[0], options.eye[1], options.eye[2]};
    }
    vorel::render::setDepthTest(true);
    if (options.cull != "none") {
        vorel::render::setCullFace(true);
        // The option names the winding that counts as the front, not the one to be removed: ccw
        // passes true and cw passes false.
        vorel::render::setFrontFace(options.cull == "ccw");
    }

    bool running = true;
    bool dragging = false;
    bool drawnOne = false;
    // The frame last posed, so that a fixed --frame is skinned once and not again for every
    // picture.
    std::optional<double> lastPose;
    // Read after all the loading, so that the time it took does not move the camera in the first
    // frame.
    std::uint32_t previous = SDL_GetTicks();
    while (running) {
        SDL_Event event;
        // Empties the queue before each picture, so that flyCamera sees the newest state of every
        // action.
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Keys and buttons let go while another window has the focus send no release
                    // here; without the reset their actions could stay held and the camera drift.
                    input.reset();
                    dragging = false;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = event.type == SDL_KEYDOWN;
                input.event(vorel::Source::Key, event.key.keysym.sym, down, event.key.repeat != 0);
                // Escape ends the viewer whatever the bindings say; the key has already gone to
                // the input state as well.
                if (down && event.key.keysym.sym == SDLK_ESCAPE) running = false;
                break;
            }
            case SDL_MOUSEMOTION:
                if (dragging) viewer::dragCamera(free, event.motion.xrel, event.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                // Every button goes to the bindings first. The left one also starts and ends the
                // drag, so binding it to an action makes it do both.
                input.event(vorel::Source::Mouse, event.button.button, down, false);
                if (event.button.button == SDL_BUTTON_LEFT) dragging = down;
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // Buttons of a pad other than the opened one are ignored.
                if (pad.controller != nullptr && event.cbutton.which == pad.instanceId) {
                    vorel::runtime::feedPadButton(input, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // A pad plugged in while another is open is left alone.
                if (pad.controller == nullptr) pad.openFirst();
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad.controller != nullptr && event.cdevice.which == pad.instanceId) {
                    // The old pad is closed before another is looked for. The reset lies between
                    // because the lost pad can no longer send releases for buttons that were held.
                    pad.close();
                    input.reset();
                    pad.openFirst();
                }
                break;
            default:
                break;
            }
        }

        // One reading serves the flight, the pose and the cutscene, so all three agree on the time
        // within a frame.
        const std::uint32_t now = SDL_GetTicks();
        viewer::flyCamera(free, input, viewer::frameSeconds(now, previous), radius);

        if (posing) {
            // At 30 frames a second, tick 2500 asks for frame 75. Ticks count from SDL's start,
            // and t is neither wrapped nor clamped here.
            const double t = options.frame >= 0 ? options.frame : static_cast<double>(now) * poseRate / 1000.0;
            if (!lastPose || *lastPose != t) {
                scene.pose(options.models.front(), vorel::assets::skinMatrices(skeleton, animation, t));
                lastPose = t;
            }
        }

        // The free camera's view is the default; a cutscene replaces the matrix, the field of view
        // and both distances below. The flight above still moves the free camera meanwhile.
        std::array<float, 16> viewMatrix = vorel::render::view(free.eye.data(), free.yaw, free.pitch);
        float fieldOfView = 1.0f;
        // Near and far grow with the scene: a radius of 10 gives 0.02 and 200, which leaves the
        // starting distance of 22 well inside.
        float nearDistance = 0.002f * radius;
        float farDistance = 20.0f * radius;
        if (cutscene) {
            double elapsed = 0;
            // Starts the cutscene on the first frame and again once its length has passed; elapsed
            // then stays 0 for this picture. The unsigned difference holds across a wrap of the
            // tick counter.
            if (cutsceneStart == 0 || static_cast<double>(now - cutsceneStart) / 1000.0 >= cutsceneSeconds) {
                cutsceneStart = now;
                if (sound && audio.device != 0) {
                    // One lock covers both calls, so the callback cannot mix a buffer between the
                    // old voice's end and the new one's start.
                    const std::lock_guard<std::mutex> lock(audio.mutex);
                    audio.mixer.stop(voice);
                    voice = audio.mixer.play(sound, 1.0f);
                }
            } else {
                elapsed = static_cast<double>(now - cutsceneStart);
            }
            // When the sound outlasts the camera, the last camera frame is held: of 300 frames at
            // 30 a second, 11 s would give 330, and 299 is used. A frame given with --frame is not
            // clamped.
            const double t = options.frame >= 0
                                 ? options.frame
                                 : std::min(static_cast<double>(camera.frames) - 1.0, elapsed * cutsceneRate / 1000.0);
            for (Actor& actor : actors) {
                std::optional<vorel::assets::CutsceneClipFrame> clip = vorel::assets::cutsceneClipAt(actor.cast, t);
                if (!clip) clip = vorel::assets::cutsceneRestingClip(actor.cast);
                // With neither a clip at t nor a resting one, the member keeps the transform it
                // last had, at first the identity.
                if (!clip) continue;
                const vorel::assets::Animation& clipAnimation = *clip->animation;
                // Uses the frame within the clip, which need not equal the cutscene's t.
                const vorel::assets::ActorPose pose = vorel::assets::actorPose(
                    clipAnimation, static_cast<float>(vorel::assets::cutsceneNormalised(clipAnimation, clip->frame)));
                // Places the whole actor. A skinned member takes it as its instance's transform
                // and is posed separately; for a rigid member it goes into the matrix of each
                // node.
                const std::array<float, 16> root = vorel::assets::actorMatrix(pose);
                if (actor.nodeInstances.empty()) {
                    scene.setTransform(actor.instance, root);
                    scene.pose(actor.path, vorel::assets::skinMatrices(actor.cast.joints, clipAnimation, clip->frame));
                } else {
                    const std::vector<std::array<float, 16>> nodes = vorel::assets::cutsceneNodeMatrices(actor.cast, *clip, root);
                    // Instances and matrices are paired by node index, which is why nodes without
                    // a mesh keep their place as -1 and are skipped here instead of being left out
                    // of the list.
                    for (std::size_t k = 0; k < actor.nodeInstances.size() && k < nodes.size(); ++k) {
                        if (actor.nodeInstances[k] >= 0) {
                            scene.setTransform(static_cast<std::uint64_t>(actor.nodeInstances[k]), nodes[k]);
                        }
                    }
                }
            }
            const vorel::assets::CutsceneCamera shot =
                vorel::assets::cutsceneCamera(camera, static_cast<float>(vorel::assets::cutsceneNormalised(camera, t)));
            viewMatrix = vorel::render::cutsceneView(shot);
            fieldOfView = vorel::runtime::cutsceneVerticalFieldOfView(shot);
            // Fixed distances here, independent of the scene's radius.
            nearDistance = 0.1f;
            farDistance = 4000.0f;
        }

        int width = 0;
        int height = 0;
        // Asked for every frame because the window can be resized. The size in pixels can differ
        // from the window's own size on high-density displays.
        SDL_GL_GetDrawableSize(display.window, &width, &height);
        vorel::render::setViewport({0, 0, width, height});
        vorel::render::clearWindow({0.16f, 0.17f, 0.2f, 1.0f}, true);
        vorel::render::beginFrame(options.brightness);
        // A height of 0 is raised to 1 so that the aspect ratio does not divide by zero.
        const std::array<float, 16> projection = vorel::render::perspective(
            fieldOfView, static_cast<float>(width) / static_cast<float>(std::max(height, 1)), nearDistance, farDistance);
        // The inverse of the view is the camera's placement, whose elements 12 to 14 are its
        // position. Taking it from viewMatrix lights a cutscene from its own camera and not from
        // the free one.
        const std::array<float, 16> placement = vorel::render::rigidInverse(viewMatrix);
        scene.setLighting(vorel::runtime::levelLights(lights, 0), &placement[12]);
        scene.draw(vorel::render::multiply(projection, viewMatrix));

        // The first frame may still show what the window held; the second is the picture.
        if (!options.screenshot.empty()) {
            if (drawnOne) {
                // The picture is taken once drawing has finished and before the swap, which leaves
                // the back buffer's contents undefined.
                vorel::render::waitForGpu();
                vorel::render::saveScreenshot(options.screenshot, width, height);
                printLine("saved " + options.screenshot);
                SDL_GL_SwapWindow(display.window);
                break;
            }
            drawnOne = true;
        }
        SDL_GL_SwapWindow(display.window);
        previous = now;
    }

    // Ends the callback before the window goes and before run's other objects are destroyed.
    audio.closeDevice();
    display.close();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Parsing lies inside the try as well, so usage errors are printed the same way and end
        // with status 1.
        run(parseArguments(argc, argv));
    } catch (const std::exception& e) {
        // Pushes out earlier output first, so that the error comes last when both streams go to
        // one place.
        std::cout.flush();
        std::cerr << "vorel-viewer: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
