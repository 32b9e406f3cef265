/*
 * Finds the fence a player can vault and carries the player over it. Loaded vaults are tested by
 * facing and use box, and the index of the chosen one goes to FenceVaulter::start. From there
 * update runs each frame: state 20 slides the player to a spot in front of the fence, then state
 * 326 follows the clip's root motion from that spot, with its height scaled to the fence. State
 * changes go through pending and take effect at the beginning of the next update. The vaulter
 * keeps an index and not a copy, so the same vault list must be passed throughout.
 */
#include "runtime/traversal/fence_vaults.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/interactions/turn_towards.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traversal/clip_rate.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

V3 column(const std::array<float, 16>& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 facing(short heading) {
    const float h = headingRadians(heading);
    return {gameSin(h), 0, gameCos(h)};
}

}  // namespace

// Vaults keep the level's object order, which decides ties in fenceVaultOffer. One without a use
// box stays in the list but is never offered.
std::vector<FenceVaultObject> loadFenceVaults(const assets::Level& level,
                                              const std::function<const assets::Level*(const std::string&)>& classLookup) {
    std::vector<FenceVaultObject> vaults;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel || assets::objectKind(object, *classLevel) != 189) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        FenceVaultObject vault;
        vault.name = assets::lowerAscii(object.name);
        vault.matrix = assets::placementMatrix(*start);
        vault.vaultType = switchIntParam(object, *classLevel, "VaultType", 0);
        // Keeps the low three bits, so a parameter of 9 acts as 1; the values 0, 6 and 7 set no
        // facing condition.
        vault.faceTowards = switchIntParam(object, *classLevel, "FaceTowards", 0) & 7;
        for (const assets::LevelBound& bound : classLevel->bounds) {
            if (assets::lowerAscii(bound.name) != "usebound") continue;
            vault.hasUseBound = true;
            vault.useCentre = bound.centre;
            vault.useHalf = bound.extent;
        }
        vaults.push_back(vault);
    }
    return vaults;
}

// Combines a facing rule with a box test in the vault's own axes. The comparisons are written
// negated so that a NaN fails them.
bool fenceVaultZoneHolds(const FenceVaultObject& vault, const float* position, short heading) {
    if (!vault.hasUseBound) return false;
    const V3 x = column(vault.matrix, 0), y = column(vault.matrix, 1), z = column(vault.matrix, 2), p = column(vault.matrix, 3);
    const V3 d{position[0] - p[0], position[1] - p[1], position[2] - p[2]};
    // Points from the player to the vault. A player standing on the origin leaves it near zero
    // instead of dividing by zero.
    V3 t{-d[0], -d[1], -d[2]};
    const float length = std::sqrt(dot(t, t));
    if (length > 1.1920929e-7f) {
        for (float& v : t) v /= length;
    }
    const V3 f = facing(heading);
    switch (vault.faceTowards) {
        case 1:
            if (!(dot(f, t) >= 0.0f)) return false;
            break;
        // The player is on the +z side and looks against z; case 3 is the mirror image. Cases 4
        // and 5 ask for the look alone, whichever side the player is on.
        case 2:
            if (!(dot(f, z) <= 0.0f && dot(t, z) <= 0.0f)) return false;
            break;
        case 3:
            if (!(dot(f, z) >= 0.0f && dot(t, z) >= 0.0f)) return false;
            break;
        case 4:
            if (!(dot(f, z) <= 0.0f)) return false;
            break;
        case 5:
            if (!(dot(f, z) >= 0.0f)) return false;
            break;
        default:
            break;
    }
    const float local[3] = {dot(x, d), dot(y, d), dot(z, d)};
    for (int i = 0; i < 3; ++i) {
        // A point exactly on a face is outside: with centre 0 and half extent 0.5, 0.49 passes and
        // 0.5 does not.
        if (!(std::fabs(local[i] - vault.useCentre[i]) < vault.useHalf[i])) return false;
    }
    return true;
}

int fenceVaultOffer(const std::vector<FenceVaultObject>& vaults, const float* position, short heading,
                    const std::function<bool(const FenceVaultObject&)>& blocked) {
    for (std::size_t i = 0; i < vaults.size(); ++i) {
        // An empty function blocks nothing.
        if (blocked && blocked(vaults[i])) continue;
        if (fenceVaultZoneHolds(vaults[i], position, heading)) return static_cast<int>(i);
    }
    return -1;
}

// Drops the player's position onto the line through the vault along its x axis, then steps back
// along z on the player's own side. With the vault at the origin, unturned, and type 1, a player
// at (0.3, 0, 2) gets the target (0.3, 0, 1) and a heading along -z. A player exactly on the line
// counts as being on the -z side.
FenceVaultApproach fenceVaultApproach(const FenceVaultObject& vault, const float* position, short heading) {
    const V3 x = column(vault.matrix, 0), z = column(vault.matrix, 2), p = column(vault.matrix, 3);
    const V3 d{position[0] - p[0], position[1] - p[1], position[2] - p[2]};
    const float e = dot(x, d);
    const V3 base{p[0] + x[0] * e, position[1] + x[1] * e, p[2] + x[2] * e};
    const float v = vault.vaultType == 1 ? 1.0f : 1.55f;
    FenceVaultApproach out;
    float s = 1.0f;
    if (dot(z, d) > 0.0f) {
        for (int k = 0; k < 3; ++k) out.target[k] = base[k] + v * z[k];
        s = -1.0f;
    } else {
        for (int k = 0; k < 3; ++k) out.target[k] = base[k] - v * z[k];
    }
    out.targetHeading = static_cast<short>(radiansHeading(gameAtan2(s * z[0], s * z[2])));
    // d runs from the vault to the player, so a negative product means the player already looks
    // towards it; otherwise the approach takes twice as long, which leaves more time to turn.
    out.approachTime = dot(facing(heading), d) < 0.0f ? 0.1f : 0.2f;
    return out;
}

int fenceVaultClip(const FenceVaultObject& vault) { return vault.vaultType == 1 ? 286 : 287; }

float fenceVaultRiseScale(const FenceVaultObject& vault, float startY, const assets::RootMotion& motion) {
    const float extent = motion.maximum[1] - motion.minimum[1];
    if (extent == 0.0f) return 0.0f;
    return (vault.matrix[13] - startY) / extent;
}

FenceVaultStep FenceVaulter::start(const std::vector<FenceVaultObject>& vaults, unsigned long long index,
                                   const float* at, short playerHeading, float dt) {
    // An index past the end throws out_of_range before any member has changed.
    const FenceVaultObject& object = vaults.at(static_cast<std::size_t>(index));
    const FenceVaultApproach approach = fenceVaultApproach(object, at, playerHeading);
    vault = index;
    target = approach.target;
    targetHeading = approach.targetHeading;
    approachTime = approach.approachTime;
    progress = 0;
    state = 20;
    pending = 0;
    startAt = {at[0], at[1], at[2]};
    position = startAt;
    heading = playerHeading;
    clip = fenceVaultClip(object);
    // The first slice of the approach is taken in the starting frame, so the caller must not also
    // run update for that frame.
    stepLerp(dt);
    FenceVaultStep out;
    out.position = position;
    out.heading = heading;
    out.newState = 20;
    out.entered = true;
    return out;
}

void FenceVaulter::stepLerp(float dt) {
    heading = turnTowards(heading, targetHeading, 3200);
    // The exact comparison works because min sets progress to exactly 1. Arrival and the request
    // for state 326 fall in separate calls: with dt 0.05 and an approach of 0.1, start reaches
    // 0.5, the first update 1, the second sets pending and the third begins the vault.
    if (progress != 1.0f) {
        progress = std::min(progress + dt / approachTime, 1.0f);
        for (int k = 0; k < 3; ++k) position[k] = startAt[k] + (target[k] - startAt[k]) * progress;
    } else {
        pending = 326;
        heading = targetHeading;
    }
}

FenceVaultStep FenceVaulter::step() const {
    FenceVaultStep out;
    out.position = position;
    out.heading = heading;
    out.clip = state == 326 ? clip : 0;
    return out;
}

FenceVaultStep FenceVaulter::update(const std::vector<FenceVaultObject>& vaults, const FenceVaultClipData& clipData,
                                    float dt) {
    FenceVaultStep out;
    if (pending != 0) {
        state = pending;
        pending = 0;
        clipTime = 0;
        // The clip's offsets are added to this point, so it has to be the approach's end before
        // the rise scale is worked out from its height.
        startAt = position;
        riseScale = 0;
        if (clipData.motion && vault < vaults.size()) {
            riseScale = fenceVaultRiseScale(vaults[static_cast<std::size_t>(vault)], startAt[1], *clipData.motion);
        }
        out.newState = state;
        out.entered = true;
    }
    if (state == 20) {
        stepLerp(dt);
        out.position = position;
        out.heading = heading;
        return out;
    }
    if (state != 326) {
        out.position = position;
        out.heading = heading;
        return out;
    }
    // The frame before advancing is used, so the first vaulting update samples the clip at 0 and
    // the end test below sees the frame that was just shown.
    const float c = clipTime;
    clipTime += dt * traversalClipRate(clipData.fps);
    const float yBefore = position[1];
    if (clipData.motion) {
        const V3 r = rootMotionAt(*clipData.motion, c);
        const float a = headingRadians(heading);
        const float sa = gameSin(a);
        const float ca = gameCos(a);
        // Turns the clip's sideways and forward offsets by the heading, so an offset along its z
        // moves the player the way they face.
        position = {startAt[0] + r[0] * ca + r[2] * sa, startAt[1] + r[1] * riseScale, startAt[2] - r[0] * sa + r[2] * ca};
    }
    out.position = position;
    out.heading = heading;
    if (clipData.lastFrame > c) {
        out.clip = clip;
        return out;
    }
    state = 0;
    // The fall of this last update is handed on, and the reported height goes down by it once
    // more: from 1.0 to 0.9 gives a drop of 0.1 and a reported 0.8, while the member stays at 0.9.
    // A rise makes the drop negative.
    out.drop = yBefore - position[1];
    out.position[1] = position[1] - out.drop;
    out.finished = true;
    return out;
}

}  // namespace vorel::runtime
