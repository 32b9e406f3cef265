/*
 * Turns a door object's parameters into counters and distances, steps a small state machine, and
 * turns its state into leaf matrices. doorParams comes first, and its result is only read
 * afterwards. Most messages just set `target`; the next doorUpdate sees that it differs from
 * `state` and calls enter(), which sets the counters and appends the sounds. The messages that act
 * at once write both fields themselves and so produce no sound. doorPose changes nothing, so it
 * can be called at any point between updates.
 */
#include "runtime/world/doors.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/world/effective_param.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace vorel::runtime {

namespace {

constexpr float kPi = 3.14159265358979f;

const assets::LevelParam* findParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                    const char* name) {
    return effectiveParam(object, classLevel, assets::nameHash(name));
}

float floatValue(const assets::LevelParam& p) { return std::bit_cast<float>(p.value); }

// Every type but float is read as a 32-bit integer; a float is truncated toward zero.
std::int32_t intValue(const assets::LevelParam& p) {
    if (p.type == assets::kParamFloat) return static_cast<std::int32_t>(assets::truncatedLowBits(floatValue(p), 32));
    return static_cast<std::int32_t>(p.value);
}

std::int32_t intParam(const assets::LevelObject& o, const assets::Level& c, const char* name, std::int32_t fallback) {
    const assets::LevelParam* p = findParam(o, c, name);
    return p ? intValue(*p) : fallback;
}

float floatParam(const assets::LevelObject& o, const assets::Level& c, const char* name, float fallback) {
    const assets::LevelParam* p = findParam(o, c, name);
    return p ? floatValue(*p) : fallback;
}

std::uint8_t heldByte(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)); }

// A float product truncated toward zero and held to 0..255 (NaN gives 0).
std::uint8_t heldByte(float value) {
    // The negated test also catches NaN. Both limits come before the cast, since converting a
    // float outside the byte's range is undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(value);
}

void sound(std::vector<DoorSoundEvent>& events, bool stop, std::uint16_t id) {
    events.push_back({static_cast<std::uint8_t>(stop ? 1 : 0), id});
}

void soundCheck(const DoorState& s, const DoorParams& p, std::vector<DoorSoundEvent>& events) {
    // An exact match, so the sound starts on the update whose counter equals the delay. A delay of
    // 0 fires in enter(), right after the counter is set to 0.
    if (s.timer == p.openSoundDelay) sound(events, false, p.openingSound);
}

// Enters a state: the target follows, so that the door settles there.
void enter(DoorState& s, const DoorParams& p, std::uint16_t next, std::vector<DoorSoundEvent>& events) {
    const std::uint16_t from = s.state;
    switch (next) {
    case 2:
        // The counter measures progress of the current movement, so a reversal mirrors it to go on
        // from the matching point: with 30 updates of travel, a door 10 into closing starts
        // opening at 20.
        s.timer = from == 4 ? static_cast<std::uint8_t>(p.openCloseFrames - s.timer) : 0;
        s.bounce = p.bounce;
        s.state = 2;
        soundCheck(s, p, events);
        break;
    case 3:
        s.timer = 0;
        sound(events, true, p.openingSound);
        sound(events, false, p.openSound);
        s.state = 3;
        break;
    case 4:
        sound(events, false, p.closingSound);
        s.timer = from == 2 ? static_cast<std::uint8_t>(p.openCloseFrames - s.timer) : 0;
        s.bounce = p.bounce;
        s.state = 4;
        break;
    case 1:
        sound(events, true, p.closingSound);
        sound(events, false, p.shutSound);
        s.state = 1;
        break;
    default:
        s.state = next;
        break;
    }
    s.target = s.state;
}

// One update of travel. The new counter is returned unclipped so that a door of 255 travel
// updates still gets past its end instead of wrapping the 8-bit counter back to 0 forever.
int move(DoorState& s, const DoorParams& p) {
    if (s.bounceHold > 0) {
        --s.bounceHold;
        --s.timer;
        return s.timer;
    }
    const int t = s.timer + 1;
    s.timer = static_cast<std::uint8_t>(std::min(t, 255));
    // Near the end the counter is sent back and the strength halved, so the bounces shrink until
    // the counter gets past the end. With 30 updates and strength 128, reaching 29 gives 30 * 128
    // >> 9 = 7 updates back, to 22; the next time 30 * 64 >> 9 = 3.
    if (s.bounce > 0 && t >= p.openCloseFrames - 1) {
        s.bounceHold = static_cast<std::uint8_t>((p.openCloseFrames * s.bounce) >> 9);
        s.bounce = static_cast<std::uint8_t>(s.bounce >> 1);
    }
    return t;
}

using Matrix = std::array<float, 16>;

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Rotation by `angle` about the vertical axis through `pivot`: T(p) Ry T(-p).
Matrix hinge(float angle, const std::array<float, 3>& pivot) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix m = identity();
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    // The offset is the pivot minus the rotated pivot, so the pivot maps to itself. A quarter turn
    // takes (1, 0, 0) to (0, 0, -1), and the offset (1, 0, 1) brings it back.
    m[12] = pivot[0] - (c * pivot[0] + s * pivot[2]);
    m[13] = 0.0f;
    m[14] = pivot[2] - (-s * pivot[0] + c * pivot[2]);
    return m;
}

}  // namespace

std::int32_t doorFrames(float seconds) {
    const float frames = seconds * 30.0f;
    if (std::isnan(frames)) return 0;
    // As a float, 2147483647 rounds to 2147483648, so `>=` stops every value too large for the
    // cast.
    if (frames >= 2147483647.0f) return 2147483647;
    if (frames <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(frames);
}

DoorParams doorParams(const assets::LevelObject& object, const assets::Level& classLevel, const assets::Model& model,
                      const std::array<float, 3>& zoneCentre, const std::array<float, 3>& zoneHalfSize) {
    const auto& o = object;
    const auto& c = classLevel;
    DoorParams p;
    // The cast to 64 bits picks the integer overload of heldByte; a 32-bit argument would be
    // ambiguous between it and the float one. Ten seconds make 300 updates, held at 255.
    p.openCloseFrames = heldByte(static_cast<std::int64_t>(doorFrames(floatParam(o, c, "openclosetime", 0.0f))));
    p.autoCloseFrames = heldByte(static_cast<std::int64_t>(doorFrames(floatParam(o, c, "autoclosetime", 0.0f))));
    p.openSoundDelay = static_cast<std::uint8_t>(intParam(o, c, "DoorSFXOpenDelay", 0));
    const float bounce = 255.0f * floatParam(o, c, "Bounce", 0.0f);
    p.bounce = bounce >= 255.0f ? 255 : static_cast<std::uint8_t>(assets::truncatedLowBits(bounce, 8));
    p.autoOpen = intParam(o, c, "AutoOpen", 0) != 0;
    p.twoLeaves = model.nodeNames.size() > 1;
    p.type = static_cast<std::uint32_t>(intParam(o, c, "DoorType", 0)) & 31u;
    p.lerpShape = intParam(o, c, "LerpShape", 0);
    p.openingSound = static_cast<std::uint16_t>(intParam(o, c, "ATTR_SFXOpening", 0));
    p.closingSound = static_cast<std::uint16_t>(intParam(o, c, "ATTR_SFXClosing", 0));
    p.shutSound = static_cast<std::uint16_t>(intParam(o, c, "ATTR_SFXShut", 0));
    p.openSound = static_cast<std::uint16_t>(intParam(o, c, "ATTR_SFXOpen", 0));

    const float angle = floatParam(o, c, "OpenAngle", 90.0f) * kPi * 0.0055555557f;
    switch (p.type) {
    case 0: case 2: case 4: case 18: p.openAngle = -angle; break;
    case 1: case 3: case 19: p.openAngle = angle; break;
    default: p.openAngle = 0.0f; break;
    }

    // The slide length comes from the first node's mesh. Without one the slide stays zero and the
    // door does not move. The test for a negative index has to come before the cast to an unsigned
    // one.
    if (p.type >= 5 && p.type <= 17 && !model.meshes.empty() && !model.nodeMeshes.empty() &&
        model.nodeMeshes[0] >= 0 && static_cast<std::size_t>(model.nodeMeshes[0]) < model.meshes.size()) {
        const std::array<float, 3>& e = model.meshes[static_cast<std::size_t>(model.nodeMeshes[0])].extent;
        switch (p.type) {
        case 5: case 9: case 13: p.slide[0] = -2.0f * e[0]; break;
        case 6: case 10: case 14: p.slide[0] = 2.0f * e[0]; break;
        case 7: case 11: case 15: p.slide[1] = 2.0f * e[1]; break;
        case 8: case 12: case 16: p.slide[1] = -2.0f * e[1]; break;
        default: p.slide[2] = 2.0f * e[2]; break;  // 17
        }
    }
    p.zoneCentre = zoneCentre;
    p.zoneHalfSize = zoneHalfSize;
    return p;
}

// Maps progress 0..1 to 0..1, keeping both ends up to rounding. Shapes 1 and 5 are slow at either
// end and give 0.5 at the middle; there shape 2 gives about 0.293 (slow start) and shape 3 about
// 0.707 (slow finish). Other shapes are linear.
float doorEase(float x, std::int32_t shape) {
    switch (shape) {
    case 1: return (std::cos((x - 1.0f) * -kPi) + 1.0f) * 0.5f;
    case 2: return 1.0f - std::cos(x * kPi / 2.0f);
    case 3: return std::sin(x * kPi / 2.0f);
    case 5: return x * x * (3.0f - 2.0f * x);
    default: return x;
    }
}

std::optional<DoorMessage> doorMessageFor(std::uint8_t message) {
    switch (message) {
    case 8: return DoorMessage::CloseNow;
    case 255: return DoorMessage::Open;
    case 254: return DoorMessage::Close;
    case 54: return DoorMessage::OpenNow;
    default: return std::nullopt;
    }
}

void doorMessage(DoorState& s, const DoorParams& p, DoorMessage message, float fraction) {
    switch (message) {
    case DoorMessage::CloseNow:
        s.state = s.target = 1;
        break;
    case DoorMessage::Open:
        if (s.state == 0 || s.state == 1 || s.state == 4) {
            // Only the target changes, so the next doorUpdate enters state 2 with its sound and
            // counter. An open door restarts its wait instead, and an opening one ignores the
            // message.
            s.target = 2;
        } else if (s.state == 3) {
            s.timer = 0;
        }
        break;
    case DoorMessage::Close:
        if (s.state == 2 || s.state == 3) s.target = 4;
        break;
    case DoorMessage::OpenNow:
        s.state = s.target = 3;
        s.timer = p.openCloseFrames;
        break;
    case DoorMessage::SetFraction:
        if ((fraction == 0.0f || fraction == 1.0f) && s.partial) {
            s.partial = false;
            s.target = fraction == 0.0f ? 4 : 2;
            // Leaving a held position: the counter is set from the old fraction so that travel
            // goes on from there. With 30 updates and 0.25 it becomes 7; when closing from state
            // 2, enter() mirrors that to 23.
            s.timer = heldByte(static_cast<float>(p.openCloseFrames) * s.fraction);
        } else {
            s.partial = true;
            s.target = 2;
            s.fraction = fraction;
            s.timer = heldByte(static_cast<float>(p.openCloseFrames) * fraction);
        }
        break;
    }
}

void doorUpdate(DoorState& s, const DoorParams& p, bool inZone, std::vector<DoorSoundEvent>& events) {
    if (s.state != s.target) {
        enter(s, p, s.target, events);
        return;
    }
    switch (s.state) {
    case 1:
        if (p.autoOpen && inZone) enter(s, p, 2, events);
        break;
    case 3:
        if (p.autoCloseFrames == 0) break;
        // A player in the zone keeps the wait at its start, even if the door does not open by
        // itself. The counter cannot wrap, because the door closes once it reaches
        // autoCloseFrames, at most 255.
        s.timer = inZone ? 1 : static_cast<std::uint8_t>(s.timer + 1);
        if (s.timer >= p.autoCloseFrames) enter(s, p, 4, events);
        break;
    case 2: {
        // A door held at a fraction does not advance. Otherwise travel ends on the update after
        // the counter reaches openCloseFrames: with 30 and no bounce, the 31st.
        const int t = s.partial ? s.timer : move(s, p);
        if (t <= p.openCloseFrames) {
            soundCheck(s, p, events);
        } else {
            s.partial = false;
            enter(s, p, 3, events);
        }
        break;
    }
    case 4: {
        const int t = s.partial ? s.timer : move(s, p);
        if (t > p.openCloseFrames) {
            // The counter can be one past the end here, and enter() would then compute -1 and wrap
            // it to 255 when reopening. Pulled back to the end, it mirrors to 0 and opening starts
            // from shut.
            s.timer = p.openCloseFrames;
            s.partial = false;
            enter(s, p, p.autoOpen && inZone ? 2 : 1, events);
        } else if (p.autoOpen && inZone) {
            enter(s, p, 2, events);
        }
        break;
    }
    default:
        break;
    }
}

bool doorZoneContains(const std::array<float, 16>& m, const std::array<float, 3>& point, const DoorParams& p) {
    const float d[3] = {point[0] - m[12], point[1] - m[13], point[2] - m[14]};
    const float half[3] = {p.zoneHalfSize[0], p.zoneHalfSize[1] + 0.25f, p.zoneHalfSize[2] + 4.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const float* column = &m[static_cast<std::size_t>(axis) * 4];
        // Dot products with the matrix columns turn the world offset into the door's own axes,
        // which holds while the columns are perpendicular and of unit length. A NaN fails the
        // negated comparison below and counts as outside.
        const float local = d[0] * column[0] + d[1] * column[1] + d[2] * column[2];
        if (!(std::fabs(local - p.zoneCentre[static_cast<std::size_t>(axis)]) <= half[axis])) return false;
    }
    return true;
}

DoorLeafPoses doorPose(const DoorState& s, const DoorParams& p, const std::array<std::array<float, 3>, 2>& pivots) {
    DoorLeafPoses leaves{identity(), identity()};
    if (s.state == 1) return leaves;
    float fraction;
    if (s.state == 3) {
        fraction = doorEase(1.0f, p.lerpShape);
    } else if (p.openCloseFrames == 0) {
        // No travel time: the door stands where its state says (state 0 keeps its open pose).
        fraction = doorEase(s.state == 2 || s.state == 4 ? 1.0f : 0.0f, p.lerpShape);
    } else {
        fraction = doorEase(static_cast<float>(s.timer) / static_cast<float>(p.openCloseFrames), p.lerpShape);
    }
    const bool goingOpen = s.state == 2 || s.state == 3;
    // The counter rises from 0 in both directions, so closing runs the value down from full: with
    // a full value of 2 and a fraction of 0.25, opening gives 0.5 and closing 1.5.
    const auto value = [&](float full) { return goingOpen ? fraction * full : full - full * fraction; };

    if (p.type == 0 || p.type == 1) {
        const float angle = value(p.openAngle);
        leaves[0] = hinge(angle, pivots[0]);
        if (p.twoLeaves) leaves[1] = hinge(-angle, pivots[1]);
    } else if ((p.type >= 5 && p.type <= 8) || p.type == 17) {
        // Elements 12 to 14 are the translation in column order. Types outside both groups keep
        // the identity.
        for (std::size_t a = 0; a < 3; ++a) {
            const float v = value(p.slide[a]);
            leaves[0][12 + a] = v;
            if (p.twoLeaves) leaves[1][12 + a] = -v;
        }
    }
    return leaves;
}

}  // namespace vorel::runtime
