/*
 * Runs the fast travel pads: the walk onto a pad, the helicopter's landing, the map, the take-off
 * and the arrival at another pad. load fills pads and helicopters as parallel lists, and one
 * index, such as currentPad, serves both. Requests from outside are only noted, in pendingState or
 * exitRequested; update carries them out through enter and reports what happened as events of a
 * number and a pad index. Clips are timed by the shared clock that update advances, and the end of
 * a clip is what moves the landing and take-off steps on.
 */
#include "runtime/interactions/fast_travel.hpp"

#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/props/prop_animations.hpp"
#include "runtime/script/animation_clip_info.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::runtime {
namespace {

constexpr float kApproachRate = 1.5f;    // of the way per second
// A full circle is 65536 heading units, so this is 11.25 degrees.
constexpr int kApproachTurn = 2048;      // heading units per update
constexpr float kArrivalIdle = 1.0f;     // seconds before the arrival take-off

bool isPad(const assets::LevelObject& object, const assets::Level& classLevel) {
    return static_cast<std::uint8_t>(assets::objectKind(object, classLevel)) == kFastTravelPadKind;
}

std::array<float, 16> startMatrix(const assets::Level& level, const std::string& name) {
    const std::optional<assets::Placement> start = assets::objectStart(level, name);
    return assets::placementMatrix(start ? *start : assets::Placement{});
}

// The first bound with this name counts. Without one hasZone is not set here, and inZone turns
// down a pad that lacks it.
void setZone(FastTravelPad& pad, const assets::Level& classLevel) {
    for (const assets::LevelBound& bound : classLevel.bounds) {
        if (assets::lowerAscii(bound.name) != "usebound") continue;
        pad.zoneCentre = bound.centre;
        pad.zoneHalfSize = bound.extent;
        pad.hasZone = true;
        return;
    }
}

}  // namespace

// A pad comes about in two ways: a level object is itself a pad, or its class contains pads. Only
// the second kind gets an owner and can have a helicopter, which is why arrive considers no other.
void FastTravelPads::load(const assets::Level& level,
                          const std::function<const assets::Level*(const std::string&)>& classLookup) {
    pads.clear();
    helicopters.clear();
    state = 0;
    pendingState = 0;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (classLevel == nullptr) continue;
        const std::array<float, 16> m = startMatrix(level, object.name);
        const std::string outer = assets::lowerAscii(object.name);
        if (isPad(object, *classLevel)) {
            FastTravelPad pad;
            pad.name = outer;
            pad.matrix = m;
            setZone(pad, *classLevel);
            add(std::move(pad), {});
            continue;
        }
        std::string mesh;
        std::array<float, 16> helicopterMatrix{};
        // There is no break, so the last placement named helicopter supplies the mesh and the
        // matrix.
        for (const assets::Placement& placement : assets::objectPlacements(*classLevel, classLookup)) {
            if (assets::lowerAscii(placement.name) != "helicopter") continue;
            mesh = placement.meshName;
            // The placement's own matrix comes first and the outer object's second, which carries
            // a position inside the class out into the level.
            helicopterMatrix = assets::multiply(assets::placementMatrix(placement), m);
        }
        for (const assets::LevelObject& inner : classLevel->objects) {
            const assets::Level* innerClass = classLookup(inner.className);
            if (innerClass == nullptr || !isPad(inner, *innerClass)) continue;
            FastTravelPad pad;
            pad.name = outer + "." + assets::lowerAscii(inner.name);
            pad.owner = outer;
            pad.matrix = assets::multiply(startMatrix(*classLevel, inner.name), m);
            // Pads of one outer object share its helicopter's name, mesh and matrix. With no mesh
            // pad.helicopter stays empty, and hasHelicopter goes by that.
            if (!mesh.empty()) {
                pad.helicopter = outer + ".helicopter";
                pad.helicopterMesh = mesh;
                pad.helicopterMatrix = helicopterMatrix;
            }
            setZone(pad, *innerClass);
            add(std::move(pad), {});
        }
    }
}

// Both lists must grow together, because an index into one is used for the other.
void FastTravelPads::add(FastTravelPad pad, FastTravelHelicopter helicopter) {
    pads.push_back(std::move(pad));
    helicopters.push_back(std::move(helicopter));
}

bool FastTravelPads::hasHelicopter(std::uint64_t pad) const {
    return pad < pads.size() && !pads[pad].helicopter.empty();
}

// Order matters here: the clock moves first, then finished take-offs are cleared, then a waiting
// request is entered, then the current state runs, and last a press of use is looked at. A request
// made by the later steps is therefore entered in the next update.
std::vector<FastTravelEvent> FastTravelPads::update(const assets::PlacedObjectState& objects,
                                                    const FastTravelInput& input, FastTravelPlayer& player) {
    std::vector<FastTravelEvent> events;
    // The player argument is output only; its flags say what the caller should apply for this
    // update.
    player = {};
    clock += propAnimationTicks(input.dt);

    for (std::uint64_t i = 0; i < pads.size(); ++i) {
        if (pads[i].helicopter.empty() || objects.isDisabled(pads[i].name)) continue;
        pads[i].takingOff = current(i, FastTravelClip::takeOff, false);
        // A helicopter disappears when its take-off has ended. Clearing shown keeps event 3 from
        // coming again while the stopped clip stays in its slot.
        if (current(i, FastTravelClip::takeOff, true) && helicopters[i].shown) {
            helicopters[i].shown = false;
            events.push_back({3, i});
        }
    }

    if (exitRequested) {
        exitRequested = false;
        if (hasHelicopter(currentPad)) {
            helicopters[currentPad].shown = true;
            play(currentPad, FastTravelClip::takeOff, 0);
            events.push_back({4, currentPad});
        }
        // Finished at once, and the finish request stays behind: unless an entry in this same
        // update replaces it, the next update reports the finish once more.
        pendingState = 1;
        enter(1, player, events);
    } else if (pendingState != 0) {
        if (pendingState != state) enter(pendingState, player, events);
        pendingState = 0;
    }

    if (state == kFastTravelApproach) {
        if (approaching) {
            // Brings the difference into half a circle so the player turns the short way: from
            // 32000 to -32000 it is -64000, which becomes 1536. The narrowing below wraps 33536
            // back to -32000.
            int turn = static_cast<int>(facing) - static_cast<int>(input.heading);
            if (turn < -32768) turn += 65536;
            if (turn > 32768) turn -= 65536;
            turn = std::clamp(turn, -kApproachTurn, kApproachTurn);
            player.setHeading = true;
            player.heading = static_cast<std::int16_t>(static_cast<int>(input.heading) + turn);
            if (approachProgress < 1.0f) {
                const std::array<float, 16>& m = pads[currentPad].matrix;
                for (int k = 0; k < 3; ++k) {
                    // Moves by approachProgress of the distance still left from this update's
                    // input position. The progress starts at 0 and grows by 1.5 a second, so the
                    // approach lasts about two thirds of a second.
                    player.position[k] = input.position[k] + (m[12 + k] - input.position[k]) * approachProgress;
                }
                player.setPosition = true;
                facing = heading(m);
                player.targetHeading = facing;
                player.setTargetHeading = true;
                approachProgress += kApproachRate * input.dt;
                return events;
            }
            approaching = false;
        }
        // The map is only requested here, once the progress has reached 1; enter sets it up in the
        // next update.
        pendingState = kFastTravelMap;
    } else if (state == kFastTravelMap) {
        // Starting idle replaces the landing clip, so this branch runs once per landing. From then
        // on landed lets the player leave without force.
        if (hasHelicopter(currentPad) && current(currentPad, FastTravelClip::land, true)) {
            play(currentPad, FastTravelClip::idle, 1);
            landed = true;
            events.push_back({2, currentPad});
        }
    } else if (state == kFastTravelArrival) {
        arrivalTime += input.dt;
        // Read before the take-off can be started below, so one that begins in this update is not
        // taken for a finished one.
        const bool tookOff = current(currentPad, FastTravelClip::takeOff, true);
        if (currentPad < helicopters.size() && helicopters[currentPad].slots.count != 0 &&
            currentClip(currentPad) == FastTravelClip::idle && arrivalTime > kArrivalIdle) {
            play(currentPad, FastTravelClip::takeOff, 0);
            events.push_back({4, currentPad});
        }
        if (tookOff) {
            pendingState = 1;
            // The loop at the top has usually hidden the helicopter already; it passes over
            // disabled pads, and for those it happens here. The flag keeps event 3 from being sent
            // twice.
            if (helicopters[currentPad].shown) {
                helicopters[currentPad].shown = false;
                events.push_back({3, currentPad});
            }
        }
    }

    if (state == 0 && input.free && input.usePressed) {
        for (std::uint64_t i = 0; i < pads.size(); ++i) {
            const FastTravelPad& pad = pads[i];
            if (objects.isDisabled(pad.name) || (!pad.owner.empty() && objects.isDisabled(pad.owner))) continue;
            if (!inZone(pad, input.position.data())) continue;
            // The first enabled pad whose zone holds the player settles the press. If its
            // helicopter is still taking off the press is dropped, and no other pad is tried.
            if (!pad.takingOff) {
                currentPad = i;
                pendingState = kFastTravelApproach;
            }
            break;
        }
    }
    return events;
}

// Switches state and raises the event that goes with it. The value 1 is a request to finish and is
// not stored: the state goes back to 0, the only one in which update accepts a press of use.
void FastTravelPads::enter(std::uint16_t next, FastTravelPlayer& player, std::vector<FastTravelEvent>& events) {
    switch (next) {
        case 1:
            state = 0;
            approaching = false;
            events.push_back({6, currentPad});
            break;
        case kFastTravelApproach:
            state = next;
            approachProgress = 0.0f;
            approaching = true;
            player.resetRun = true;
            facing = heading(pads.at(currentPad).matrix);
            player.targetHeading = facing;
            player.setTargetHeading = true;
            if (hasHelicopter(currentPad)) {
                play(currentPad, FastTravelClip::land, 0);
                helicopters[currentPad].shown = true;
            }
            events.push_back({0, currentPad});
            break;
        case kFastTravelMap:
            state = next;
            // Without a helicopter nothing will ever land: the map is ready at once, or the
            // player could never leave it except by backing out.
            landed = !hasHelicopter(currentPad);
            events.push_back({1, currentPad});
            break;
        case kFastTravelArrival:
            state = next;
            arrivalTime = 0.0f;
            play(currentPad, FastTravelClip::idle, 1);
            helicopters.at(currentPad).shown = true;
            events.push_back({5, currentPad});
            break;
        default:
            state = next;
            approaching = false;
            events.push_back({6, currentPad});
            break;
    }
}

// Finds a pad by the hash of its owner's name and requests the arrival there; the first match
// wins. False means that no pad with both an owner and a helicopter has that name, and nothing is
// changed.
bool FastTravelPads::arrive(std::uint32_t nameHash) {
    for (std::uint64_t i = 0; i < pads.size(); ++i) {
        if (pads[i].owner.empty() || pads[i].helicopter.empty()) continue;
        if (assets::nameHash(pads[i].owner) != nameHash) continue;
        currentPad = i;
        pendingState = kFastTravelArrival;
        return true;
    }
    return false;
}

bool FastTravelPads::mapReady() const {
    if (state == kFastTravelApproach) return false;
    if (state == kFastTravelMap) return landed;
    return true;
}

// Without force the player may leave only once the map is up and landed is set. Force also allows
// it during the approach or the landing. The exit itself happens in the next update.
bool FastTravelPads::requestExit(bool force) {
    if (state != kFastTravelApproach && state != kFastTravelMap) return false;
    if (!force && (state == kFastTravelApproach || !landed)) return false;
    exitRequested = true;
    return true;
}

// The clips must be in the order of the FastTravelClip values, which start at 1: play and
// currentClip both use clip - 1 as the index.
void FastTravelPads::setHelicopterClips(std::uint64_t pad, const std::array<AnimationClipInfo, 3>& clips) {
    if (pad < helicopters.size()) helicopters[pad].clips = clips;
}

// Callers give idle mode 1 and the landing and take-off mode 0; it is the latter two whose end
// update waits for.
void FastTravelPads::play(std::uint64_t pad, FastTravelClip clip, std::uint32_t mode) {
    if (pad >= helicopters.size() || clip == FastTravelClip::none) return;
    FastTravelHelicopter& h = helicopters[pad];
    h.slots.start(h.clips[static_cast<std::size_t>(clip) - 1], mode, 0, kWholeClip, 1.0f, 0.0f, clock);
}

FastTravelClip FastTravelPads::currentClip(std::uint64_t pad) const {
    if (pad >= helicopters.size() || helicopters[pad].slots.count == 0) return FastTravelClip::none;
    const FastTravelHelicopter& h = helicopters[pad];
    for (std::uint32_t c = 1; c <= 3; ++c) {
        if (h.clips[c - 1].id == h.slots.slots[0].clipId) return static_cast<FastTravelClip>(c);
    }
    return FastTravelClip::none;
}

// With ended true this asks whether the clip has stopped, with false whether it is still running.
// Both are false when another clip, or none, is in the slot.
bool FastTravelPads::current(std::uint64_t pad, FastTravelClip clip, bool ended) const {
    if (currentClip(pad) != clip) return false;
    return (helicopters[pad].slots.kind(clock) == kModeStopped) == ended;
}

std::int16_t FastTravelPads::heading(const std::array<float, 16>& m) {
    // The factor is 65536 / 2 pi, so a quarter turn is about 16384. Going through 32 bits lets a
    // half turn that reaches 32768 wrap to -32768.
    const float turn = std::atan2(m[8], m[10]) * 10430.378f;
    if (!std::isfinite(turn)) return 0;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(turn));
}

bool FastTravelPads::inZone(const FastTravelPad& pad, const float* point) {
    if (!pad.hasZone) return false;
    const std::array<float, 16>& m = pad.matrix;
    const float d[3] = {point[0] - m[12], point[1] - m[13], point[2] - m[14]};
    for (int k = 0; k < 3; ++k) {
        // Projects the offset from the pad onto each row of its matrix, which gives the point in
        // the pad's own axes as long as those are unit length and perpendicular. A point exactly
        // on the border is outside.
        const float local = d[0] * m[4 * k] + d[1] * m[4 * k + 1] + d[2] * m[4 * k + 2] - pad.zoneCentre[k];
        if (!(std::fabs(local) < pad.zoneHalfSize[k])) return false;
    }
    return true;
}

std::optional<FastTravelHelicopterModel> loadFastTravelHelicopter(assets::VaskArchive& archive,
                                                                  const std::string& meshName) {
    // This order fixes the ids 0 to 2 handed to animationClipInfo, and the pose function uses the
    // same numbers to pick the animation.
    static constexpr const char* kClips[3] = {"land", "idle", "takeoff"};
    FastTravelHelicopterModel model;
    model.model = assets::meshModelPath(meshName);
    const std::string skeletonPath = model.model.substr(0, model.model.rfind('.')) + ".bfnskl";
    const assets::VaskEntry* skeleton = archive.find(skeletonPath);
    if (skeleton == nullptr) return std::nullopt;
    model.skeleton = archive.parse(*skeleton, assets::parseSkeleton);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const assets::VaskEntry* entry = archive.find(PropAnimations::animationPath(meshName, kClips[i]));
        // A helicopter without all three clips is not loaded at all.
        if (entry == nullptr) return std::nullopt;
        model.animations[i] = archive.parse(*entry, assets::parseAnimation);
        model.clips[i] = animationClipInfo(model.animations[i], i);
    }
    return model;
}

std::vector<std::array<float, 16>> fastTravelHelicopterPose(const FastTravelHelicopterModel& model,
                                                            const FastTravelHelicopter& helicopter,
                                                            std::int64_t clock) {
    // An empty result means there is no pose to draw: nothing has been started, or the id is none
    // of the model's three clips.
    if (helicopter.slots.count == 0 || helicopter.slots.slots[0].clipId > 2) return {};
    const std::uint32_t clip = helicopter.slots.slots[0].clipId;
    const assets::Animation& animation = model.animations[clip];
    const std::uint16_t frames = assets::animationLength(animation);
    // The last frame is one less than the length, so 30 frames allow 0 to 29. The zero case keeps
    // the upper limit from falling to -1, below the lower one.
    const float last = frames == 0 ? 0.0f : static_cast<float>(frames - 1);
    const float frame = std::clamp(helicopter.slots.position(0, clock, 0).frame, 0.0f, last);
    return assets::skinMatrices(model.skeleton, animation, frame);
}

}  // namespace vorel::runtime
