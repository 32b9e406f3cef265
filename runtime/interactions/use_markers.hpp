#pragma once

// Use markers: flat turning icons on the ground under usable objects near the player. Which
// object kinds get one and which ability each needs, the icon a marker shows, a pool of 32
// slots that fade in and out, their quads and the ground probe that places them.

#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::array<std::uint32_t, 36> kUseMarkerKinds{
    13,  36,  58,  73,  77,  110, 15,  144, 146, 145, 130, 153, 165, 94,  169, 171, 173, 181,
    182, 185, 186, 190, 191, 195, 201, 209, 210, 231, 233, 150, 127, 200, 133, 124, 232, 227};

// Marker texture ids: 0 generic, 1..9 the ability groups, 10 locked.
inline constexpr std::int32_t kUseMarkerTextureGeneric = 0;
inline constexpr std::int32_t kUseMarkerTextureLocked = 10;

bool useMarkerKindListed(std::uint32_t kind);
// The ability an object kind needs; -1 for none.
int useMarkerKindAbility(std::uint32_t kind);
int useMarkerAbilityTexture(int ability);
int useMarkerTexture(int ability, bool locked, bool characterHasIt);

struct UseMarkerCandidate {
    std::string name;  // lower-cased
    std::array<float, 16> matrix{};
    std::array<float, 3> ground{};
    bool visible = false;
    std::int32_t texture = 0;
};

struct UseMarkerQuad {
    struct Corner {
        float x, y, z, u, v;
    };
    std::int32_t texture = 0;
    float alpha = 0.0f;
    std::array<Corner, 4> corners{};
};

struct UseMarkers {
    struct Slot {
        bool used = false;
        std::string name;
        std::array<float, 16> matrix{};
        std::array<float, 3> ground{};
        bool visible = false;
        std::int32_t texture = 0;
        std::uint32_t phase = 0;  // 0 free, 1 fading in, 2 shown, 3 fading out
        float time = 0.0f;
        float hold = 0.0f;

        float value() const;
    };

    std::array<Slot, 32> slots{};
    float clock = 0.0f;  // 60 per second; turns the quads

    // A candidate's ground is read only when it takes a slot: `ground`, when given, measures it
    // then (by the candidate's index) in place of the candidate's own.
    using Ground = std::function<std::array<float, 3>(std::size_t candidate)>;
    void update(const std::vector<UseMarkerCandidate>& candidates, const float* pointA, const float* pointB, float dt,
                const Ground& ground = {});
    std::vector<UseMarkerQuad> quads() const;
    float alpha(const std::string& name) const;
    bool slotted(const std::string& name) const;
    static void show(Slot& slot);
    static void step(Slot& slot, float dt);
};

// The ground under a marker: the matrix applied to the local point, then a probe 5 units down
// the matrix's own up axis; the point itself when nothing is hit.
std::array<float, 3> useMarkerGround(const CollisionWorld& world, const std::array<float, 16>& matrix,
                                     const float* localPoint);

}  // namespace vorel::runtime
