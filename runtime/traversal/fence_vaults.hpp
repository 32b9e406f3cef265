#pragma once

#include "assets/anim.hpp"
#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

// A low fence the player vaults over. The matrix is column-major: columns 0 to 2 are its axes,
// column 3 its position.
struct FenceVaultObject {
    std::string name;
    std::array<float, 16> matrix{};
    std::int32_t vaultType = 0;
    std::int32_t faceTowards = 0;
    bool hasUseBound = false;
    std::array<float, 3> useCentre{};
    std::array<float, 3> useHalf{};
};

struct FenceVaultClipData {
    const assets::RootMotion* motion = nullptr;
    float fps = 0;  // 0 counts as 15
    float lastFrame = 0;
};

struct FenceVaultStep {
    std::array<float, 3> position{};
    short heading = 0;
    std::int32_t clip = 0;
    std::int32_t newState = 0;
    bool entered = false;
    bool finished = false;
    float drop = 0;
};

struct FenceVaultApproach {
    std::array<float, 3> target{};
    short targetHeading = 0;
    float approachTime = 0;
};

// The player's vault: state 20 approaching, 326 vaulting, 0 done.
struct FenceVaulter {
    std::array<float, 3> target{};
    short targetHeading = 0;
    float approachTime = 0;
    std::uint64_t vault = 0;
    std::int32_t state = 0;
    std::int32_t pending = 0;
    float progress = 0;
    float clipTime = 0;
    float riseScale = 0;
    std::array<float, 3> startAt{};  // where the current state began (`start` is the call that begins a vault)
    std::array<float, 3> position{};
    short heading = 0;
    std::int32_t clip = 0;

    FenceVaultStep start(const std::vector<FenceVaultObject>& vaults, unsigned long long index, const float* at,
                          short playerHeading, float dt);
    void stepLerp(float dt);
    FenceVaultStep update(const std::vector<FenceVaultObject>& vaults, const FenceVaultClipData& clipData, float dt);
    FenceVaultStep step() const;
};

std::vector<FenceVaultObject> loadFenceVaults(const assets::Level& level,
                                              const std::function<const assets::Level*(const std::string&)>& classLookup);
bool fenceVaultZoneHolds(const FenceVaultObject& vault, const float* position, short heading);
// The first vault not blocked whose zone holds, or -1.
int fenceVaultOffer(const std::vector<FenceVaultObject>& vaults, const float* position, short heading,
                    const std::function<bool(const FenceVaultObject&)>& blocked);
FenceVaultApproach fenceVaultApproach(const FenceVaultObject& vault, const float* position, short heading);
int fenceVaultClip(const FenceVaultObject& vault);
float fenceVaultRiseScale(const FenceVaultObject& vault, float startY, const assets::RootMotion& motion);

}  // namespace vorel::runtime
