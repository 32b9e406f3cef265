#pragma once

// Ziplines: pairs of anchor objects joined by a rope. The player uses the upper anchor or
// catches the rope in the air, slides toward the lower anchor and lets go at the end (or
// earlier with the jump button), dropping off the line with a clip. This file loads and links
// the anchors, answers the use and grab tests and runs the ride once per update.

#include "assets/anim.hpp"
#include "assets/level.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ZiplineAnchor {
    std::string name;  // lower-cased
    std::uint64_t objectIndex = 0;
    std::array<float, 3> position{};
    std::int32_t link = -1;  // partner's index, -1 when unlinked
    float speed = 7.0f;      // "ZipLineSpeed"
    std::int32_t lineType = 1;
    std::int32_t faceTowards = 0;  // "FaceTowards", low 3 bits
    std::array<float, 3> walkCentre{}, walkHalf{};
    bool hasUseBound = false;
    std::array<float, 3> useCentre{}, useHalf{};
    // The anchor's frame: side, up and the horizontal direction toward the partner.
    std::array<float, 3> axisX{1, 0, 0}, axisY{0, 1, 0}, axisZ{0, 0, 1};
    std::array<float, 3> grabCentre{}, grabHalf{};
    float startOffset = 0;  // along axisZ from the anchor to where a ride starts or ends
    bool grabOwner = false;  // carries the grab box of its pair
};

using ZiplineFilter = std::function<bool(const ZiplineAnchor&)>;

struct ZiplineRider {
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kStarting = 1;
    static constexpr std::int32_t kSliding = 2;
    static constexpr std::int32_t kDropping = 3;

    std::int32_t state = kIdle;
    std::int32_t anchor = -1;  // the start (upper) anchor
    float progress = 0;        // 0 at the start point, 1 at the end point
    float rate = 0;
    std::int16_t rideHeading = 0;
    std::uint32_t updates = 0;
    bool endReached = false;
    std::array<float, 3> dropStart{};
    float lastDrop = 0;
    float dropRate = 0;
    std::int32_t jumpCount = -1;  // airborne updates since the jump began, -1 when not counting
};

struct ZiplineInput {
    float dt = 0;
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    bool jump = false;
    std::uint32_t startUpdates = 0;  // of the start clip (22)
    std::uint32_t dropUpdates = 0;   // of the drop clip (23)
    const assets::RootMotion* dropMotion = nullptr;
    float dropFps = 0;
    ZiplineFilter filter;  // true: usable; empty: every anchor
};

struct ZiplineSound {
    bool stop = false;
    std::uint16_t sound = 0;
};

inline constexpr std::uint16_t kZiplineSound = 107;
inline constexpr std::int32_t kZiplineSlideClip = 21;
inline constexpr std::int32_t kZiplineStartClip = 22;
inline constexpr std::int32_t kZiplineDropClip = 23;

struct ZiplineStep {
    bool active = false;
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    std::int32_t clip = 0;
    bool left = false;
    float lastDrop = 0;
    float dropRate = 0;
    std::vector<ZiplineSound> sounds;
};

// The level's anchors in object order, linked.
std::vector<ZiplineAnchor> loadZiplineAnchors(const assets::Level& level,
                                              const std::function<const assets::Level*(const std::string&)>& lookup);
// Every anchor's frame, grab box, start offset and grab owner from the links.
void linkZiplineAnchors(std::vector<ZiplineAnchor>& anchors);

// The first anchor whose line can be used from the ground here, or -1. Lines whose upper end
// has no partner of its own, or whose two ends coincide, cannot be ridden and are passed over.
int ziplineUseTest(const std::vector<ZiplineAnchor>& anchors, const float* position, short heading,
                   const ZiplineFilter& filter);
// The first anchor whose grab box holds the probe, or -1 (same lines passed over).
int ziplineGrabTest(const std::vector<ZiplineAnchor>& anchors, const float* probe, const ZiplineFilter& filter);

// Starts a ride through the anchor; a line that cannot be ridden leaves the rider idle and
// gives an inactive step.
ZiplineStep ziplineEnter(ZiplineRider& rider, const std::vector<ZiplineAnchor>& anchors, int index,
                         const ZiplineInput& input);
// Whether a grab may be tried in this update: from the sixth airborne update after a jump.
bool ziplineJumpTick(ZiplineRider& rider, bool jumpStarted, bool airborne);
ZiplineStep ziplineUpdate(ZiplineRider& rider, const std::vector<ZiplineAnchor>& anchors, const ZiplineInput& input);

}  // namespace vorel::runtime
