/*
 * Builds a platform's record from its level settings and drives it as a state machine over
 * progress. platformUpdate acts on the current phase, moves progress, turns or rests at the ends,
 * samples the path or the straight line, and finally copies nextPhase into phase. Requests,
 * messages and the reset write nextPhase rather than phase, so a platform at rest spends one
 * update switching and moves in the one after. The new position is returned to the caller, while
 * r.position stays as loaded.
 */
#include "runtime/props/platform_record.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/props/prop_params.hpp"

#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
constexpr std::uint16_t kLongestWait = 32767;

// A platform setting as an integer: a float truncated toward zero, any other type's 32-bit
// value as it is.
std::optional<std::uint32_t> integerSetting(const assets::LevelParam* p) {
    if (!p) return std::nullopt;
    if (p->type == assets::kParamFloat) return assets::truncatedLowBits(std::bit_cast<float>(p->value), 32);
    return p->value;
}

// "continuuswaittime" seconds as updates: 0 becomes 1, and 32767 or more, a negative count
// or an infinite one 32767. NaN waits one update.
std::uint16_t waitFramesOf(float seconds) {
    // 2.5 seconds give 75 updates; 0.01 seconds give 0.3, which truncates to 0 and ends as 1.
    const double frames = std::trunc(static_cast<double>(seconds * 30.0f));
    // Tested first, because NaN fails both range comparisons and converting it to an integer would
    // be undefined.
    if (std::isnan(frames)) return 1;
    if (frames >= kLongestWait || frames < 0) return kLongestWait;
    if (frames == 0) return 1;
    return static_cast<std::uint16_t>(frames);
}

bool moving(std::uint16_t phase) {
    // Controlled counts as moving although its progress is not stepped: platformUpdate still has
    // to place it at the progress it was given.
    return phase == kPlatformForward || phase == kPlatformBackward || phase == kPlatformControlled;
}

PathVector lerp(const PathVector& a, const PathVector& b, float v) {
    return {a[0] + (b[0] - a[0]) * v, a[1] + (b[1] - a[1]) * v, a[2] + (b[2] - a[2]) * v};
}

}  // namespace

PlatformRecord platformRecordOf(const assets::LevelObject& object, const assets::Level& classLevel,
                                const assets::Level& level) {
    const auto param = [&](const char* name) { return propParam(object, classLevel, name); };
    const auto integer = [&](const char* name, std::uint32_t fallback) {
        return integerSetting(param(name)).value_or(fallback);
    };
    PlatformRecord r;
    r.speed = propFloat(param("speed")).value_or(0.01f);
    r.type = static_cast<std::uint8_t>(integer("type", 0));
    r.orient = static_cast<std::uint8_t>(integer("orient", 0) & 3);
    r.rotateOnly = (integer("rotateonly", 0) & 1) != 0;
    r.looped = (integer("Looped", 0) & 1) != 0;
    r.stopOnUntrigger = (integer("StopOnUntrigger", 0) & 1) != 0;
    const std::uint32_t shape = integer("LerpShape", 0);
    r.lerpShape = static_cast<std::uint16_t>(shape > 5 ? 0 : shape);
    r.lerpSameBackwards = (integer("LerpSameBackwards", 1) & 1) != 0;
    r.resetProgressOnTrigger = (integer("ResetProgressOnTrigger", 1) & 1) != 0;
    r.constantSpeed = (integer("ConstantSpeed", 0) & 1) != 0;
    if (r.type == 0) {
        const std::optional<float> wait = propFloat(param("continuuswaittime"));
        r.waitFrames = wait ? waitFramesOf(*wait) : 1;
        r.phase = r.nextPhase = kPlatformForward;
    }
    // Comes after the type 0 setup so that Controlled wins over its forward start.
    if (integerSetting(param("Controlled")).value_or(0) != 0) r.phase = r.nextPhase = kPlatformControlled;

    if (const std::optional<assets::Placement> start = assets::objectStart(level, object.name)) {
        r.position = start->position;
        const std::array<float, 16> m = assets::placementMatrix(*start);
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) r.rotation[3 * k + j] = m[4 * k + j];
        }
    }
    // Without a path or a found ObjectTo both ends coincide, so the straight line holds the
    // platform at its start.
    r.origin = r.position;
    r.target = r.position;

    const std::string pathName = assets::lowerAscii(assets::effectiveString(object, classLevel, "Platform_Path"));
    if (!pathName.empty()) {
        const std::uint32_t hash = assets::nameHash(pathName);
        for (const assets::LevelPath& path : level.paths) {
            if (path.nameHash != hash) continue;
            // The first hash match ends the search, even if that path has no points.
            if (!path.points.empty()) {
                // Sampling by length fails the load for any type but 0; otherwise a type
                // without a sampler would only fail once the platform moves, so the platform
                // keeps its straight line and the fault is reported at load.
                if (!r.constantSpeed && path.type > 1) {
                    r.pathFault = "path \"" + pathName + "\" of type " + std::to_string(path.type) +
                                  " has no sampler; it moves on a straight line";
                } else {
                    r.path = platformPathOf(path, r.constantSpeed);
                    r.hasPath = true;
                    r.origin = path.points.front();
                    r.target = path.points.back();
                }
            }
            break;
        }
    }

    const assets::LevelParam* to = param("ObjectTo");
    if (!r.hasPath && to && to->type == assets::kParamReference) {
        const std::uint32_t h = assets::objectReferenceHash(*to);
        if (h != 0) {
            for (const assets::LevelObject& other : level.objects) {
                if (assets::nameHash(assets::lowerAscii(other.name)) != h) continue;
                // A matching object without a start placement is passed over and the search goes
                // on; if none is found, the target stays at the start.
                if (const std::optional<assets::Placement> at = assets::objectStart(level, other.name)) {
                    r.target = at->position;
                    break;
                }
            }
        }
    }
    return r;
}

// Gives no position when the phase is at rest, for type 7, and for rotateOnly without a path.
std::optional<PathVector> platformUpdate(PlatformRecord& r, float dt) {
    r.pathRotationChanged = false;
    std::optional<PathVector> result;
    const std::uint16_t phase = r.phase;
    if (moving(phase)) {
        // Speed is progress per thirtieth of a second: 0.01 with a dt of 1/60 adds 0.005.
        const float step = dt * 30 * r.speed;
        if (phase == kPlatformForward) r.progress += step;
        if (phase == kPlatformBackward) r.progress -= step;
        // Type 7 just accumulates progress, with no clamping at the ends and no position.
        if (r.type != 7) {
            float v = r.progress;
            if (phase != kPlatformControlled) {
                // Kept so that a loop carries its overshoot: 1.02 restarts at 0.02, and -0.02 at
                // 0.98.
                const float unclamped = r.progress;
                bool shape = true;
                if (r.progress >= 1) {
                    r.progress = 1;
                    v = 1;
                    bool turn = r.type == 2 || r.type == 3;
                    // Progress is held at 1 while this counts one per update: with waitFrames 3,
                    // the third update at the end turns the platform.
                    if (r.type == 0) turn = ++r.waitCount >= r.waitFrames;
                    if (turn) {
                        r.waitCount = 0;
                        if (r.looped) {
                            r.progress = unclamped - 1;
                            v = r.progress;
                        } else {
                            r.nextPhase = kPlatformBackward;
                        }
                    } else if (r.type != 0) {
                        r.nextPhase = kPlatformArrived;
                    }
                } else if (!(r.progress > 0)) {  // NaN progress lands here too, at 0
                    r.progress = 0;
                    v = 0;
                    bool turn = r.type == 3;
                    if (r.type == 0) turn = ++r.waitCount >= r.waitFrames;
                    if (turn) {
                        r.waitCount = 0;
                        if (r.looped) {
                            r.progress = unclamped + 1;
                            v = r.progress;
                        } else {
                            r.progress = -0.0f;
                            r.nextPhase = kPlatformForward;
                            v = -0.0f;
                        }
                    } else if (r.type == 2 || r.type == 4) {
                        // Type 2 has finished its way back here, so it arrives at the start
                        // instead of turning again.
                        r.nextPhase = kPlatformArrived;
                    } else if (r.type != 0) {
                        r.nextPhase = kPlatformStopped;
                        shape = false;
                    }
                }
                // A stop requested since the last update still lets this pass move once, as phase
                // was read before the commit; its value stays unshaped.
                if (shape && r.nextPhase != kPlatformStopped) v = platformShape(r, v, phase == kPlatformBackward);
            }
            if (r.hasPath && r.path) {
                const PlatformPathPose pose = platformPathPose(*r.path, v, r.constantSpeed, r.orient);
                result = pose.position;
                if (pose.rotation) {
                    // pathForwardRotation leaves two rows unnormalised, so they are scaled before
                    // being stored.
                    r.pathRotation = normalisedPathRotation(*pose.rotation);
                    r.pathRotationChanged = true;
                }
            } else if (!r.rotateOnly) {
                result = lerp(r.origin, r.target, v);
            }
        }
    }
    r.lastProgress = r.progress;
    r.phase = r.nextPhase;
    return result;
}

// Asks for a direction by rewriting nextPhase, whose current value decides whether the request is
// accepted. Under resetProgressOnTrigger, progress is set to value even when the phase was left
// alone, except for type 7.
void platformRequest(PlatformRecord& r, bool backward, float value) {
    std::uint16_t& next = r.nextPhase;
    const bool groupA = r.type == 1 || r.type == 5 || r.type == 6;
    if (groupA) {
        if (!backward) {
            if (next == kPlatformStopped || next == kPlatformHalted || next == kPlatformBackward) {
                next = kPlatformForward;
            } else if (next == kPlatformArrived && r.type != 1) {
                // Type 1 stays arrived on a forward request; a backward one releases it.
                next = kPlatformForward;
            }
        } else if (next == kPlatformHalted || next == kPlatformForward || next == kPlatformArrived) {
            next = kPlatformBackward;
        }
        if (r.resetProgressOnTrigger) r.progress = value;
        return;
    }
    if (!backward) {
        if (next == kPlatformStopped || next == kPlatformHalted) {
            next = kPlatformForward;
        } else if (next == kPlatformArrived && r.type != 7) {
            next = kPlatformForward;
        } else if (next == kPlatformBackward && r.type == 7) {
            next = kPlatformForward;
        }
    }
    if (r.type != 7 && r.resetProgressOnTrigger) r.progress = value;
}

void platformMessage(PlatformRecord& r, std::uint8_t message) {
    if (message == kPlatformStartMessage) {
        // Type 6 ignores a start once progress is above 0, so a repeated start does not restart it
        // midway.
        if (r.type == 6 && r.progress > 0) return;
        // Passing the present progress makes the reset change nothing: a platform stopped at 0.4
        // resumes from 0.4 rather than 0.
        platformRequest(r, false, r.stopOnUntrigger ? r.progress : 0.0f);
    } else if (message == kPlatformStopMessage) {
        if (r.stopOnUntrigger) {
            r.nextPhase = kPlatformStopped;
        } else if (r.type != 6 && r.type != 7) {
            // Types 1 and 5 run backward from here, starting at 1 when progress is reset.
            platformRequest(r, true, 1.0f);
        }
    }
}

float platformShape(const PlatformRecord& r, float value, bool backward) {
    // Kept as the data expects it: the shaped value is computed as 1 − (1 − v) in floats.
    if (r.lerpShape != 0 && backward && r.lerpSameBackwards) return 1.0f - (1.0f - value);
    return value;
}

// Zero, negative and NaN speeds become kTiny, so the direction comes from the phase alone.
void setPlatformSpeed(PlatformRecord& r, float speed) { r.speed = speed >= kTiny ? speed : kTiny; }

void setPlatformOrigin(PlatformRecord& r, const PathVector& point) { r.origin = point; }

void setPlatformTarget(PlatformRecord& r, const PathVector& point) { r.target = point; }

void movePlatform(PlatformRecord& r, float value, bool backward) { platformRequest(r, backward, value); }

// The phase change takes effect at the end of the next update, and types above 6 keep their
// nextPhase. The origin is returned, not written to position.
PathVector platformReset(PlatformRecord& r) {
    if (r.type == 0) {
        r.nextPhase = kPlatformForward;
    } else if (r.type <= 6) {
        r.nextPhase = kPlatformStopped;
    }
    r.progress = 0;
    return r.origin;
}

// The phase test covers types 2 and 4, which can arrive at progress 0.
bool platformReached(const PlatformRecord& r) { return r.progress >= 1 || r.phase == kPlatformArrived; }

}  // namespace vorel::runtime
