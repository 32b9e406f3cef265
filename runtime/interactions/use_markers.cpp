/*
 * Keeps a small pool of ground icons that fade in near two reference points and fade out again,
 * and builds the quads that draw them. Each update() first ages the slots in use, then refreshes
 * their textures by name, then offers nearby visible candidates to show(), claiming a free slot
 * for a name that has none. Offers renew a slot's hold; when they stop, the hold runs out and
 * step() fades the slot and resets it for reuse. quads(), alpha() and slotted() only read the
 * slots, so fading and turning advance through update() alone.
 */
#include "runtime/interactions/use_markers.hpp"

#include "runtime/player/camera_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace vorel::runtime {
namespace {

constexpr float kFade = 0.15f;       // seconds to fade in or out
constexpr float kHold = 0.1f;        // seconds a marker stays after its last offer
constexpr float kNear = 25.0f;       // distance from either reference point that offers a marker
constexpr float kProbeDepth = 5.0f;  // of the ground probe, along the object's up axis
constexpr std::int32_t kProbeExclude = 0x30;
constexpr std::uint64_t kProbeSkipSurfaces = 0x1000010;

}  // namespace

bool useMarkerKindListed(std::uint32_t kind) {
    return std::find(kUseMarkerKinds.begin(), kUseMarkerKinds.end(), kind) != kUseMarkerKinds.end();
}

// Listed kinds without a case here, such as 13, give -1, which useMarkerTexture() turns into the
// generic icon. Kind 124 gives ability 30, and that gives texture 8.
int useMarkerKindAbility(std::uint32_t kind) {
    switch (kind) {
        case 124: return 30;
        case 127: return 21;
        case 130: return 28;
        case 133: return 31;
        case 144:
        case 145:
        case 146: return 2;
        case 150: return 28;
        case 182: return 25;
        case 186: return 56;
        case 190: return 38;
        case 191: return 55;
        case 195: return 25;
        case 200: return 28;
        case 209: return 29;
        case 210: return 35;
        case 233: return 30;
        default: return -1;
    }
}

// Several abilities share an icon, so a texture cannot be mapped back to one ability. An ability
// without a case gets 0, the same id as the generic icon.
int useMarkerAbilityTexture(int ability) {
    switch (ability) {
        case 2: return 1;
        case 21: return 6;
        case 25: return 1;
        case 26: return 2;
        case 27: return 3;
        case 28: return 4;
        case 29: return 5;
        case 30: return 8;
        case 31: return 9;
        case 35: return 7;
        case 38: return 3;
        case 55: return 2;
        case 56: return 2;
        case 57: return 9;
        case 58: return 5;
        case 60: return 8;
        default: return 0;
    }
}

// The test for -1 must come first: an object that needs no ability shows the generic icon even
// when it is locked.
int useMarkerTexture(int ability, bool locked, bool characterHasIt) {
    if (ability == -1) return kUseMarkerTextureGeneric;
    if (locked || !characterHasIt) return kUseMarkerTextureLocked;
    return useMarkerAbilityTexture(ability);
}

// Derives alpha from the phase and the time within it, so no alpha is stored. The clamp keeps it
// in 0..1 when a long frame carries time past kFade.
float UseMarkers::Slot::value() const {
    switch (phase) {
        case 1: return std::clamp(time / kFade, 0.0f, 1.0f);
        case 2: return 1.0f;
        case 3: return std::clamp(1.0f - time / kFade, 0.0f, 1.0f);
        default: return 0.0f;
    }
}

void UseMarkers::show(Slot& slot) {
    if (slot.phase == 0) {
        slot.phase = 1;
        slot.time = 0.0f;
    } else if (slot.phase == 3) {
        // The fade-in continues from the alpha the fade-out reached.
        slot.time = slot.value() * kFade;
        // The phase changes after value() is read, because value() picks its formula by phase. At
        // 0.05 s into a fade-out alpha is 2/3, so the fade-in resumes at 0.1 s without a jump.
        slot.phase = 1;
    } else if (slot.phase == 2) {
        slot.time = 0.0f;
    }
    slot.hold = kHold;
}

void UseMarkers::step(Slot& slot, float dt) {
    slot.time += dt;
    if (slot.phase == 1 && slot.time >= kFade) slot.phase = 2;
    if (slot.phase == 1 || slot.phase == 2) {
        slot.hold -= dt;
        if (slot.hold <= 0.0f) {
            // The alpha is read before the phase changes, so a fade-in cut short fades out from
            // where it stood: at alpha 0.4 the fade-out starts at 0.09 s of its 0.15.
            const float alpha = slot.value();
            slot.phase = 3;
            slot.time = (1.0f - alpha) * kFade;
        }
    }
    // A slot is released once its alpha scaled to 255 truncates to 3 or less, which is any alpha
    // below 4/255. The reset clears used and name too.
    if (slot.phase == 3) {
        const float scaled = slot.value() * 255.0f;
        if (static_cast<int>(scaled) <= 3) slot = Slot{};
    }
}

void UseMarkers::update(const std::vector<UseMarkerCandidate>& candidates, const float* pointA, const float* pointB,
                        float dt, const Ground& ground) {
    clock += 60.0f * dt;
    for (Slot& slot : slots) {
        if (slot.used) step(slot, dt);
    }
    // The slots in use by name: a busy level offers hundreds of candidates a frame.
    std::unordered_map<std::string_view, Slot*> byName;
    // Built after the step() pass, which can reset a slot and its name. The keys are views into
    // the slots' own strings, so those names must not change while the map is in use.
    for (Slot& slot : slots) {
        if (slot.used) byName.emplace(slot.name, &slot);
    }
    // This pass ignores distance and visibility, so a marker that is already fading out still
    // takes a changed texture. The matrix and ground stay as they were when the slot was claimed.
    for (const UseMarkerCandidate& c : candidates) {
        if (const auto found = byName.find(c.name); found != byName.end()) found->second->texture = c.texture;
    }
    const auto near = [](const std::array<float, 16>& m, const float* p) {
        const float dx = m[12] - p[0];
        const float dy = m[13] - p[1];
        const float dz = m[14] - p[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) < kNear;
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const UseMarkerCandidate& c = candidates[i];
        // A skipped candidate is not hidden at once: its slot just gets no offer, and the hold
        // runs out in step().
        if (!c.visible || !(near(c.matrix, pointA) || near(c.matrix, pointB))) continue;
        const auto found = byName.find(c.name);
        Slot* slot = found != byName.end() ? found->second : nullptr;
        if (slot == nullptr) {
            // When all slots are taken, slot stays null and the candidate gets no marker in this
            // update. Earlier candidates in the list therefore win the free slots.
            for (Slot& s : slots) {
                if (s.used) continue;
                s.used = true;
                s.name = c.name;
                s.matrix = c.matrix;
                s.ground = ground ? ground(i) : c.ground;
                s.visible = c.visible;
                s.texture = c.texture;
                slot = &s;
                // Registers the new slot at once, so a second candidate with the same name reuses
                // it instead of claiming another.
                byName.emplace(s.name, &s);
                break;
            }
        }
        if (slot != nullptr) show(*slot);
    }
}

std::vector<UseMarkerQuad> UseMarkers::quads() const {
    static constexpr float kCorners[4][4] = {{-1, -1, 1, 0}, {1, -1, 0, 0}, {1, 1, 0, 1}, {-1, 1, 1, 1}};
    // The angle is in radians: 60 clock units a second over 240 make 0.25 radians a second, about
    // 25 seconds for a full turn.
    const float angle = clock / 240.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<UseMarkerQuad> out;
    for (const Slot& slot : slots) {
        if (!slot.used) continue;
        const std::array<float, 16>& m = slot.matrix;
        float a[3];
        float b[3];
        // Turns the matrix's first and third axes within their own plane, so the icon spins about
        // the object's up axis and lies flat to it even on a tilted object. Any scale in those
        // axes also scales the quad.
        for (int k = 0; k < 3; ++k) {
            a[k] = c * m[k] - s * m[8 + k];
            b[k] = s * m[k] + c * m[8 + k];
        }
        UseMarkerQuad quad;
        quad.texture = slot.texture;
        quad.alpha = slot.value();
        for (int i = 0; i < 4; ++i) {
            float p[3];
            for (int k = 0; k < 3; ++k) {
                // The 0.1 lifts the quad off the ground point along the up axis. The corner signs
                // reach one axis length each way, so unit axes give a square with sides of 2.
                p[k] = slot.ground[k] + 0.1f * m[4 + k] + kCorners[i][0] * a[k] + kCorners[i][1] * b[k];
            }
            quad.corners[i] = {p[0], p[1], p[2], kCorners[i][2], kCorners[i][3]};
        }
        out.push_back(quad);
    }
    return out;
}

float UseMarkers::alpha(const std::string& name) const {
    for (const Slot& slot : slots) {
        if (slot.used && slot.name == name) return slot.value();
    }
    return 0.0f;
}

// A slot that is fading out still counts until step() resets it.
bool UseMarkers::slotted(const std::string& name) const {
    return std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.used && s.name == name; });
}

std::array<float, 3> useMarkerGround(const CollisionWorld& world, const std::array<float, 16>& m,
                                     const float* localPoint) {
    CollisionVec3 p;
    for (int k = 0; k < 3; ++k) {
        p[k] = m[k] * localPoint[0] + m[4 + k] * localPoint[1] + m[8 + k] * localPoint[2] + m[12 + k];
    }
    const CollisionVec3 down{p[0] - kProbeDepth * m[4], p[1] - kProbeDepth * m[5], p[2] - kProbeDepth * m[6]};
    CameraResetProbe probe;
    probe.world = &world;
    probe.includeMask = -1;
    probe.excludeMask = kProbeExclude;
    probe.triangleSkipMask = kProbeSkipSurfaces;
    const CameraProbeResult hit = probe.nearestHit(p, down);
    return hit.hit ? hit.point : p;
}

}  // namespace vorel::runtime
